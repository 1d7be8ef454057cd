#pragma once
// Accounts for rights tests and the operator's way of changing user: the switch-user dialog that
// the ribbon's "Switch User" opens, filled in and confirmed, or its Logout button.

#include "accounts/Account.h"
#include "accounts/AuthorityRegistry.h"
#include "accounts/SwitchUserDlg.h"
#include "accounts/UACManager.h"
#include "accounts/UACPanelTree.h"
#include "accounts/UACSettingDlg.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/users/UsersController.h"
#include "platform/ui/RibbonBar.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace vyra::test {

// What an account of a test may not do or see.
struct Refusals {
    std::initializer_list<int> rights; // permission kinds whose flag is 0
    QStringList devices; // device keys of the Device list
    QStringList layouts; // layout and group keys of the Layout list
    QStringList groups; // group keys of the Group list
};

// Adds a Power User (password "pw") holding every right but the refused ones.
inline void AddPowerUser(const QString& name, const Refusals& refused = {})
{
    auto user = std::make_unique<CAccount>(name, QStringLiteral("pw"), 1);
    for (int i = 0; i < kAuthorityCount; ++i)
        user->SetAuthorityByIndex(
            i, std::find(refused.rights.begin(), refused.rights.end(), i) == refused.rights.end());
    user->SetDeviceList(refused.devices);
    user->SetLayoutList(refused.layouts);
    user->SetGroupList(refused.groups);
    CsLock lock(g_csAccounts);
    g_AccountList.push_back(std::move(user));
}

// The same, replacing an account of that name: every right but the kinds in `without`, denied
// the device keys `denied`.
inline void PutPowerUser(
    const QString& name, std::initializer_list<int> without, const QStringList& denied = {})
{
    {
        CsLock lock(g_csAccounts);
        std::erase_if(g_AccountList, [&](const auto& a) { return a->GetName() == name; });
    }
    AddPowerUser(name, Refusals { without, denied, {}, {} });
}

// An Administrator signed in for the life of the object (tests without the frame's login); the
// account list is emptied again at the end.
class SignedInAdministrator {
public:
    SignedInAdministrator()
    {
        CsLock lock(g_csAccounts);
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        g_bLoggedOut = 0;
    }
    ~SignedInAdministrator()
    {
        CsLock lock(g_csAccounts);
        g_AccountList.clear();
        g_strCurrentUserID.clear();
    }
    SignedInAdministrator(const SignedInAdministrator&) = delete;
    SignedInAdministrator& operator=(const SignedInAdministrator&) = delete;
};

// Switch User to `name` through the frame's dialog: the name and password typed, OK pressed;
// true when the dialog took it.
inline bool SwitchUserTo(CMainFrame& frame, const QString& name, const QString& password = "pw")
{
    if (!frame.OnCommand(cmd::kSwitchUser, {}))
        return false;
    CSwitchUserDlg* dlg = frame.Controllers().users->SwitchUserDialog();
    if (!dlg || !dlg->isVisible())
        return false;
    auto* user = dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_USERNAME));
    auto* pw = dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_PASSWORD));
    user->clear();
    pw->clear();
    QTest::keyClicks(user, name);
    QTest::keyClicks(pw, password);
    QTest::mouseClick(
        dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_OK)), Qt::LeftButton);
    return !dlg->isVisible() && g_UACManager.GetCurrentUserName() == name && !g_bLoggedOut;
}

inline void SwitchUser(CMainFrame& frame, const QString& user, const QString& password)
{
    ASSERT_TRUE(SwitchUserTo(frame, user, password));
}

// Logout through the frame's dialog; true when the program is logged out.
inline bool TryLogOut(CMainFrame& frame)
{
    if (!frame.OnCommand(cmd::kSwitchUser, {}))
        return false;
    CSwitchUserDlg* dlg = frame.Controllers().users->SwitchUserDialog();
    if (!dlg || !dlg->isVisible())
        return false;
    QTest::mouseClick(
        dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_LOGOUT)), Qt::LeftButton);
    return !dlg->isVisible() && g_bLoggedOut == 1;
}

// The Account Manager from the ribbon: the account's item selected, the NVR channel `key`
// unticked in its device list, Apply pressed (the account file written to `accountFile`) and the
// dialog closed; true when the account was saved without that channel.
inline bool DenyInAccountManager(
    CMainFrame& frame, const QString& account, const QString& key, const QString& accountFile)
{
    if (!frame.GetRibbonBar()->Execute(cmd::kAccountManage))
        return false;
    CUACSettingDlg* dlg = frame.Controllers().users->AccountDialog();
    if (!dlg || !dlg->isVisible())
        return false;
    dlg->SetAccountFilePath(accountFile);
    dlg->AccountTree()->setCurrentItem(dlg->FindItem(account));
    const int channel = dlg->DeviceModel().Find(CUACPanelItem::Channel, key);
    if (channel <= 0)
        return false;
    dlg->Panel(1)->ClickItem(channel);
    dlg->findChild<QPushButton*>(QString::number(CUACSettingDlg::IDC_APPLY))->click();
    QTest::keyClick(dlg, Qt::Key_Escape);
    CAccount stored;
    return g_UACManager.FindAccount(account, stored) && !stored.IsDeviceAllowed(key);
}

inline void LogOut(CMainFrame& frame)
{
    ASSERT_TRUE(TryLogOut(frame));
}

} // namespace vyra::test
