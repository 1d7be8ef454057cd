#pragma once

#include <QString>

// The rules of the login at start-up, apart from its window: reads the account file (or, on a
// new installation, creates the first Administrator and the file), checks the typed name and
// password and makes the account current. UI thread only.
class CLoginCheck {
public:
    enum class Result {
        Ok, // the account is now the current user
        EmptyInput, // the name or the password is empty
        NoMatch, // no account of that name with that password
    };

    explicit CLoginCheck(const QString& accountFilePath);

    Result Login(const QString& userName, const QString& password);

    // The folder of the account file: the brand folder in the common application-data folder.
    static QString AccountDataFolder();
    // Creates the folder (owner-only) when it is missing.
    static bool EnsureAccountDataFolder(const QString& folder);
    static QString AccountFilePath(const QString& folder);

private:
    void ReadAccountFile(const QString& userName, const QString& password);

    QString m_path;
};
