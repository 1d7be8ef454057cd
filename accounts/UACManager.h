#pragma once

#include "accounts/Account.h"
#include "platform/core/CriticalSection.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

using AccountList = std::vector<std::unique_ptr<CAccount>>;

// All accounts in file order; new accounts are appended.
extern AccountList g_AccountList;
// Guards g_AccountList, every account in it and g_strCurrentUserID: every operation of
// g_UACManager holds it from its lookup to its last read or change, readers included, so a
// rights question never walks a list that a change is rebuilding. Never held while waiting
// for another thread.
extern vyra::CriticalSection g_csAccounts;
// ID of the logged-in account; empty at start. It names no account after the account is
// deleted or the list is reloaded, which means "no current user".
extern QString g_strCurrentUserID;
// 1 after a logout, 0 after a login or a user switch. While it is 1 the current account is
// the stored account of the guest's name, or else the detached guest of CUACManager::Logout.
extern uint8_t g_bLoggedOut;

// The account manager: the one object every subsystem asks about the current user. It has no
// data of its own; it works on the globals above. Any thread may ask it (each operation takes
// g_csAccounts; the answers are copies); the changes come from the UI thread's dialogs. Code
// that touches the globals directly (tests, the file reader) takes g_csAccounts itself.
//
// Checking pattern for callers:
//     CAccount account;
//     g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
//     if (account.HasAuthority_Playback()) ...
// With no current user the temporary account stays a Guest with no flags: every permission is
// refused, every device and layout key allowed.
class CUACManager {
public:
    // The operator-driven changes follow the rank rule: the current account is an
    // Administrator, or its grade is strictly more privileged than the target's (for an
    // update, than both the stored and the new grade). With no current user they are refused.
    bool AddAccount(const CAccount& source);
    bool DeleteAccount(const QString& name);
    bool UpdateAccount(const QString& name, const CAccount& source);
    // Sets the password of the account of that name, by the same rank rule: an Administrator
    // may change any password, its own included; anyone else only those of lower grades. The
    // empty password is refused: the login never accepts it.
    bool ChangePassword(const QString& name, const QString& newPlainPassword);

    // What a manager who is not an Administrator may give another account: only the rights it
    // holds itself and the devices and layouts it may use. Everything else of `edited` is put
    // back as `stored` has it (not cleared, not granted); for a new account (no stored one) a
    // right the grantor lacks is refused and a device or layout it is denied stays denied.
    // AddAccount and UpdateAccount apply it for the current user.
    static void LimitToGrantor(const CAccount& grantor, const CAccount* stored, CAccount& edited);

    // The program's own accounts (the first Administrator of a new installation, the guest
    // of a logout) bypass the rank rule. Never use them for an operator's request.
    bool AddAccountUnchecked(const CAccount& source);
    bool DeleteAccountUnchecked(const QString& name);

    // Deep copies of every account in list order; the caller owns them.
    bool GetAccounts(AccountList& out) const;
    void ClearAccounts(AccountList& list) const;

    // Copies the first account of that name into out; false (out untouched) when none. The
    // empty name finds nothing.
    bool FindAccount(const QString& name, CAccount& out) const;
    bool AccountExists(const QString& name) const;

    // Makes the first account of that name current and drops the logged-out guest. The
    // caller clears g_bLoggedOut.
    bool SetCurrentUser(const QString& name);
    // Logs out and sets g_bLoggedOut. When the list holds an account named like the guest
    // (the guest settings), that account becomes current with its own grade, rights and
    // lists, and stays in the list. Otherwise a detached guest built from the guest settings
    // (grade 4, every flag 0, refusing every key) becomes current; it is never in
    // g_AccountList, so it is never saved.
    void Logout();
    bool GetCurrentAccount(CAccount& out) const;
    // Empty when there is no current user and while the detached guest is current.
    QString GetCurrentUserName() const;
    // 4 (Guest) when there is no current user and for the detached guest.
    int GetCurrentUserGrade() const;

    QString GetIDByName(const QString& name) const;

    // The account file ("AccountData.xml"). SaveAccounts writes the list enciphered, through a
    // temporary file (mode 0600) and a rename; false when the file was not written.
    bool SaveAccounts(const QString& path, QString* error = nullptr) const;
    // The whole plain file as text, without a leading byte-order mark; false when the file
    // cannot be opened or holds 3 bytes or less.
    bool ReadTextFile(QString& out, const QString& path) const;
    // Replaces the list by the accounts of the text. 0 when the list now holds an account;
    // a failure code otherwise (a text that does not parse, or has no "AccountList", leaves
    // the list as it was).
    long LoadAccountsFromXml(const QString& text);
    // The document text that SaveAccounts enciphers.
    QByteArray WriteAccountsXml() const;

private:
    CAccount* FindByName(const QString& name) const;
    CAccount* FindCurrent() const;
    bool MayManage(int targetGrade) const;
};

extern CUACManager g_UACManager;

// Result codes of LoadAccountsFromXml.
inline constexpr long kAccountsOk = 0;
inline constexpr long kAccountsEmpty = static_cast<long>(0x80004005); // E_FAIL
inline constexpr long kAccountsNoDocument = 1; // the text does not parse
inline constexpr long kAccountsNoList = 2; // no "AccountList" under the root: list untouched
