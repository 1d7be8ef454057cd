#include "accounts/LoginCheck.h"

#include "accounts/UACManager.h"
#include "platform/core/Paths.h"
#include "platform/core/Trace.h"
#include "platform/ui/StoredFile.h"
#include "runtime/Globals.h"
#include "settings/SettingsCipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

CLoginCheck::CLoginCheck(const QString& accountFilePath)
    : m_path(accountFilePath)
{
}

QString CLoginCheck::AccountDataFolder()
{
    // The start-up accepts the brand only as a single path component.
    QString folder = vyra::Paths::CommonAppDataFolder();
    if (!vyra::g_szBrand.isEmpty())
        folder += QLatin1Char('/') + vyra::g_szBrand;
    return folder;
}

bool CLoginCheck::EnsureAccountDataFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    // The folder holds the password digests of every account.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QString CLoginCheck::AccountFilePath(const QString& folder)
{
    return folder + QStringLiteral("/AccountData.xml");
}

bool CLoginCheck::ReadAccountFile(const QString& userName, const QString& password)
{
    // Read again on every attempt, as the file may have been replaced meanwhile.
    QString text;
    if (vyra::DecryptSettingsFile(m_path, text) || g_UACManager.ReadTextFile(text, m_path)) {
        const long loaded = g_UACManager.LoadAccountsFromXml(text);
        if (loaded == kAccountsOk || loaded == kAccountsEmpty)
            return true;
        vyra::StoredFile::NoteUnreadable(m_path, QStringLiteral("no account list"));
        return false;
    }
    // Anything at the path (a short or damaged file, a folder, a link) is not a new
    // installation.
    struct stat st { };
    if (::lstat(QFile::encodeName(m_path).constData(), &st) == 0 || errno != ENOENT) {
        vyra::StoredFile::NoteUnreadable(m_path);
        return false;
    }
    // New installation: the first login becomes the first Administrator.
    CAccount first(userName, password, kGradeAdministrator);
    first.ApplyGradeDefaults(first.GetGrade());
    g_UACManager.AddAccountUnchecked(first);
    QString error;
    EnsureAccountDataFolder(QFileInfo(m_path).absolutePath());
    if (!g_UACManager.SaveAccounts(m_path, &error))
        vyra::StoredFile::ReportWriteFailure(m_path, error);
    return true;
}

CLoginCheck::Result CLoginCheck::Login(const QString& userName, const QString& password)
{
    if (userName.isEmpty() || password.isEmpty())
        return Result::EmptyInput;
    // Accounts of an earlier read never stand in for a damaged file.
    if (!ReadAccountFile(userName, password))
        return Result::AccountFileDamaged;

    QString digest = password;
    HashPassword(digest);
    AccountList accounts;
    g_UACManager.GetAccounts(accounts);
    for (const auto& account : accounts) {
        if (account->GetName() != userName || account->GetPassword() != digest)
            continue;
        // The rest of the program resolves the current user by name, which finds the first
        // account of that name; a later namesake must not log in with the first one's rights.
        if (account->GetID() != g_UACManager.GetIDByName(userName)) {
            vyra::Trace(QStringLiteral("Login: refused, the account name is not unique"));
            return Result::NoMatch;
        }
        g_UACManager.SetCurrentUser(userName);
        g_bLoggedOut = 0;
        return Result::Ok;
    }
    return Result::NoMatch;
}
