/*
 * Holds the accounts and the current user in globals guarded by g_csAccounts, and decides who may
 * change which account. A checked edit finds the current account, asks MayManage about the grades,
 * cuts a copy down with LimitToGrantor and stores that copy; the Unchecked forms skip the rights
 * but keep the name rules. The current user is either an ID looked up in the list or, after a
 * logout, a guest object kept outside it. Readers such as FindAccount and GetAccounts copy
 * accounts out under the lock. Public methods call each other with the lock held, so the lock must
 * allow re-entry by the same thread.
 */
#include "accounts/UACManager.h"

#include "accounts/AccountDefaults.h"
#include "accounts/AuthorityRegistry.h"

#include <functional>

AccountList g_AccountList;
vyra::CriticalSection g_csAccounts;
// Empty when no stored account is current, which includes the time a detached guest stands in.
QString g_strCurrentUserID;
// Set by Logout and cleared by the login and switch checks after SetCurrentUser. On its own it
// does not select the guest: FindCurrent also needs g_loggedOutGuest.
uint8_t g_bLoggedOut = 0;
CUACManager g_UACManager;

namespace {
// The current account while g_bLoggedOut is set (guarded by g_csAccounts).
std::unique_ptr<CAccount> g_loggedOutGuest;
} // namespace

// The helpers below run with g_csAccounts held by their caller.

CAccount* CUACManager::FindByName(const QString& name) const
{
    // "No current user" has the empty name; it must never borrow an unnamed account's rights.
    if (name.isEmpty())
        return nullptr;
    // The first match wins, so with two accounts of one name the later one cannot be reached by
    // name.
    for (const auto& account : g_AccountList) {
        if (account->GetName() == name)
            return account.get();
    }
    return nullptr;
}

CAccount* CUACManager::FindCurrent() const
{
    // The detached guest is not in g_AccountList and has to be tried before the ID. When a stored
    // guest account is used, g_loggedOutGuest is null and the search by ID below finds it.
    if (g_bLoggedOut && g_loggedOutGuest)
        return g_loggedOutGuest.get();
    if (g_strCurrentUserID.isEmpty())
        return nullptr;
    for (const auto& account : g_AccountList) {
        if (account->GetID() == g_strCurrentUserID)
            return account.get();
    }
    return nullptr;
}

bool CUACManager::MayManage(int targetGrade) const
{
    const CAccount* current = FindCurrent();
    // Asked at each edit: an account that gave up the right in an open dialog edits no more.
    if (!current || !current->HasAuthority_AccountManager())
        return false;
    const int grade = current->GetGrade();
    if (grade == kGradeAdministrator)
        return true;
    // A smaller number is a higher grade, and equals may not manage each other: a
    // non-Administrator of grade 2 may manage grade 3, but not 2 or 1. A negative grade on either
    // side is refused.
    return grade >= 0 && targetGrade >= 0 && grade < targetGrade;
}

namespace {

// `wanted`'s keys the grantor may give, then `kept`'s keys it may not.
QStringList LimitList(const QStringList& wanted, const QStringList& kept,
    const std::function<bool(const QString&)>& mayGive)
{
    QStringList out;
    // For example, with wanted A, B and kept C, D, and a grantor who may give only A and C, the
    // result is A, D. B is refused, C goes because the grantor may remove it, and D stays because
    // it is out of the grantor's reach.
    for (const QString& key : wanted) {
        if (mayGive(key) && !out.contains(key))
            out.append(key);
    }
    for (const QString& key : kept) {
        if (!mayGive(key) && !out.contains(key))
            out.append(key);
    }
    return out;
}

} // namespace

// Changes `edited` in place so that it differs from `stored` only where the grantor has the right
// itself. `stored` is null for a new account. An Administrator is not limited.
void CUACManager::LimitToGrantor(const CAccount& grantor, const CAccount* stored, CAccount& edited)
{
    if (grantor.GetGrade() == kGradeAdministrator)
        return;
    for (int i = 0; i < kAuthorityCount; ++i) {
        if (grantor.HasAuthority(i))
            continue;
        const QString id = QString::fromLatin1(g_AuthorityIDs[i]);
        // A flag the grantor lacks goes back to its stored value, so it can be neither given nor
        // taken away. In a new account it becomes 0.
        edited.SetAuthority(id, stored ? stored->GetAuthorityFlag(id) : 0);
    }
    QStringList wanted, kept, grantorGroups;
    const auto device = [&grantor](const QString& key) { return grantor.IsDeviceAllowed(key); };
    const auto layout = [&grantor](const QString& key) { return grantor.IsNVRAllowed(key); };
    grantor.GetGroupList(grantorGroups);
    // A group counts as the grantor's to give only if its key is allowed and is not in the
    // grantor's own group list.
    const auto group = [&](const QString& key) {
        return grantor.IsNVRAllowed(key) && !grantorGroups.contains(key);
    };

    // With no stored account the grantor's own list is the one kept, so its entries for keys the
    // grantor is not allowed pass on to the new account. The layout and group lists below work the
    // same way.
    edited.GetDeviceList(wanted);
    (stored ? *stored : grantor).GetDeviceList(kept);
    edited.SetDeviceList(LimitList(wanted, kept, device));
    edited.GetNVRList(wanted);
    // A new account keeps nothing here, unlike in the other lists. Without the clear, the device
    // keys read above would be taken for kept entries.
    kept.clear();
    if (stored)
        stored->GetNVRList(kept);
    edited.SetNVRList(LimitList(wanted, kept, device));
    edited.GetLayoutList(wanted);
    (stored ? *stored : grantor).GetLayoutList(kept);
    edited.SetLayoutList(LimitList(wanted, kept, layout));
    edited.GetGroupList(wanted);
    (stored ? *stored : grantor).GetGroupList(kept);
    edited.SetGroupList(LimitList(wanted, kept, group));
}

bool CUACManager::AddAccount(const CAccount& source)
{
    vyra::CsLock lock(g_csAccounts);
    const CAccount* current = FindCurrent();
    if (!current || !MayManage(source.GetGrade()))
        return false;
    // The limits are applied to a copy, as the caller's account is const and must stay as it was.
    CAccount limited;
    limited.CopyFrom(source);
    LimitToGrantor(*current, nullptr, limited);
    return AddAccountUnchecked(limited);
}

// Needs no current user, which is what lets the first login of a new installation create its
// Administrator. An empty name or one already in the list is refused.
bool CUACManager::AddAccountUnchecked(const CAccount& source)
{
    vyra::CsLock lock(g_csAccounts);
    if (source.GetName().isEmpty() || AccountExists(source.GetName()))
        return false;
    auto account = std::make_unique<CAccount>();
    account->CopyFrom(source);
    g_AccountList.push_back(std::move(account));
    return true;
}

bool CUACManager::DeleteAccount(const QString& name)
{
    vyra::CsLock lock(g_csAccounts);
    const CAccount* target = FindByName(name);
    if (!target || !MayManage(target->GetGrade()))
        return false;
    return DeleteAccountUnchecked(name);
}

bool CUACManager::DeleteAccountUnchecked(const QString& name)
{
    vyra::CsLock lock(g_csAccounts);
    const CAccount* target = FindByName(name);
    if (!target)
        return false;
    for (auto it = g_AccountList.begin(); it != g_AccountList.end(); ++it) {
        // Compares the object and not the name, so of two namesakes only the one FindByName chose
        // is removed. The erase destroys `target` and invalidates the iterator, hence the
        // immediate return.
        if (it->get() == target) {
            g_AccountList.erase(it);
            return true;
        }
    }
    return false;
}

bool CUACManager::UpdateAccount(const QString& name, const CAccount& source)
{
    vyra::CsLock lock(g_csAccounts);
    CAccount* target = FindByName(name);
    const CAccount* current = FindCurrent();
    // Both grades are tested: the stored one, so that a higher account cannot be edited, and the
    // new one, so that an account cannot be raised to a grade the current user may not manage.
    if (!current || !target || !MayManage(target->GetGrade()) || !MayManage(source.GetGrade()))
        return false;
    CAccount limited;
    limited.CopyFrom(source);
    LimitToGrantor(*current, target, limited);
    target->CopyFrom(limited);
    return true;
}

bool CUACManager::ChangePassword(const QString& name, const QString& newPlainPassword)
{
    vyra::CsLock lock(g_csAccounts);
    CAccount* target = FindByName(name);
    // Takes the plain password. An empty one is refused before anything changes, in line with the
    // login checks, which reject empty input.
    if (!target || newPlainPassword.isEmpty() || !MayManage(target->GetGrade()))
        return false;
    target->SetPassword(newPlainPassword);
    return true;
}

bool CUACManager::GetAccounts(AccountList& out) const
{
    vyra::CsLock lock(g_csAccounts);
    // Whatever the caller's list held is dropped first. The copies then belong to the caller and
    // can be read without the lock.
    ClearAccounts(out);
    for (const auto& account : g_AccountList) {
        auto copy = std::make_unique<CAccount>();
        copy->CopyFrom(*account);
        out.push_back(std::move(copy));
    }
    return true;
}

void CUACManager::ClearAccounts(AccountList& list) const
{
    list.clear();
}

bool CUACManager::FindAccount(const QString& name, CAccount& out) const
{
    vyra::CsLock lock(g_csAccounts);
    const CAccount* account = FindByName(name);
    if (!account)
        return false;
    out.CopyFrom(*account);
    return true;
}

bool CUACManager::AccountExists(const QString& name) const
{
    vyra::CsLock lock(g_csAccounts);
    return FindByName(name) != nullptr;
}

bool CUACManager::SetCurrentUser(const QString& name)
{
    vyra::CsLock lock(g_csAccounts);
    const CAccount* account = FindByName(name);
    if (!account)
        return false;
    g_strCurrentUserID = account->GetID();
    // Dropping the guest here makes FindCurrent go by the new ID at once, even before the caller
    // has set g_bLoggedOut back to 0.
    g_loggedOutGuest.reset();
    return true;
}

void CUACManager::Logout()
{
    vyra::CsLock lock(g_csAccounts);
    g_bLoggedOut = 1;
    // A site that stored an account of the guest's name gave its guests rights: the logout
    // uses that account as stored (no password asked) and leaves it in the list.
    if (const CAccount* stored = FindByName(CAccountDefaults::GuestUserName())) {
        g_strCurrentUserID = stored->GetID();
        g_loggedOutGuest.reset();
        return;
    }
    auto guest = std::make_unique<CAccount>(
        CAccountDefaults::GuestUserName(), CAccountDefaults::GuestPassword(), kGradeGuest);
    // Every flag is cleared, whatever the constructor set, so the detached guest starts with no
    // permission.
    for (const auto& authority : guest->Authorities())
        authority->SetAllowed(0);
    guest->SetRefuseEveryKey(true);
    g_loggedOutGuest = std::move(guest);
    // No stored account may remain current. From here FindCurrent returns the guest for as long as
    // g_bLoggedOut is set.
    g_strCurrentUserID.clear();
}

bool CUACManager::GetCurrentAccount(CAccount& out) const
{
    vyra::CsLock lock(g_csAccounts);
    const CAccount* account = FindCurrent();
    if (!account)
        return false;
    out.CopyFrom(*account);
    return true;
}

QString CUACManager::GetCurrentUserName() const
{
    vyra::CsLock lock(g_csAccounts);
    // A detached guest is reported as no name, although FindCurrent would return it. A stored
    // guest account is reported by its name.
    if (g_bLoggedOut && g_loggedOutGuest)
        return QString();
    const CAccount* account = FindCurrent();
    return account ? account->GetName() : QString();
}

int CUACManager::GetCurrentUserGrade() const
{
    vyra::CsLock lock(g_csAccounts);
    const CAccount* account = FindCurrent();
    // With no current account the answer is the guest grade, so callers need no separate case for
    // it.
    return account ? account->GetGrade() : kGradeGuest;
}

QString CUACManager::GetIDByName(const QString& name) const
{
    vyra::CsLock lock(g_csAccounts);
    const CAccount* account = FindByName(name);
    // Gives the ID of the first account of that name, or an empty string. CLoginCheck::Login
    // compares it with the account it matched, to turn away a later namesake.
    return account ? account->GetID() : QString();
}
