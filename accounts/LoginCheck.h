#pragma once

#include <QString>

// The rules of the login at start-up, apart from its window: reads the account file (or, on a
// new installation, creates the first Administrator and the file), checks the typed name and
// password and makes the account current. UI thread only.
//
// Only a new installation, where nothing at all stands at the account file's path, makes the
// typed name the first Administrator. A file that is there but cannot be read or parsed (cut
// short, damaged, a folder in its place) refuses every login and is left as it is, for the
// operator to restore: it must never hand the machine to whoever logs in first.
class CLoginCheck {
public:
    enum class Result {
        Ok, // the account is now the current user
        EmptyInput, // the name or the password is empty
        NoMatch, // no account of that name with that password
        AccountFileDamaged, // the account file exists but cannot be read; nobody logs in
    };

    // String-table id of the message for AccountFileDamaged (%1: the file's path).
    static constexpr int kDamagedFileMessageId = 9301;

    explicit CLoginCheck(const QString& accountFilePath);

    Result Login(const QString& userName, const QString& password);

    // The folder of the account file: the brand folder in the common application-data folder.
    static QString AccountDataFolder();
    // Creates the folder (owner-only) when it is missing.
    static bool EnsureAccountDataFolder(const QString& folder);
    static QString AccountFilePath(const QString& folder);

private:
    // False when the file exists but gives no account list.
    bool ReadAccountFile(const QString& userName, const QString& password);

    QString m_path;
};
