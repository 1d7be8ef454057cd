/*
 * Checks the typed login against a copy of the stored account before anything changes, then makes
 * that account current.
 */
#include "accounts/SwitchUserCheck.h"

#include "accounts/UACManager.h"

CSwitchUserCheck::Result CSwitchUserCheck::Switch(const QString& userName, const QString& password)
{
    if (userName.isEmpty() || password.isEmpty())
        return Result::EmptyInput;
    QString digest = password;
    HashPassword(digest);
    CAccount account;
    if (!g_UACManager.FindAccount(userName, account) || !account.CheckPasswordDigest(digest))
        return Result::NoMatch;
    // The lock is not held between the two calls, so the account may have been deleted since
    // FindAccount.
    if (!g_UACManager.SetCurrentUser(userName))
        return Result::NoMatch;
    g_bLoggedOut = 0;
    return Result::Ok;
}

void CSwitchUserCheck::Logout()
{
    g_UACManager.Logout();
}
