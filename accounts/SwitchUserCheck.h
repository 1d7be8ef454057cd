#pragma once

#include <QString>

// The rules of switching user while the program runs, apart from the window: checks the typed
// name and password against the accounts in memory (the account file is not read again) and
// makes the account current, or logs out. Neither writes the account file. UI thread only.
class CSwitchUserCheck {
public:
    enum class Result {
        Ok, // the account is now the current user and g_bLoggedOut is 0
        EmptyInput, // the name or the password is empty; nothing changed
        NoMatch, // no account of that name with that password; nothing changed
    };

    // The password is hashed once; only the first account of the name can match, since the
    // rest of the program resolves the current user by name.
    static Result Switch(const QString& userName, const QString& password);
    // The stored guest-named account, or else a detached guest, becomes current
    // (CUACManager::Logout).
    static void Logout();
};
