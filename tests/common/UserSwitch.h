#pragma once
// Accounts for rights tests and the operator's way of changing user: the switch-user dialog that
// the ribbon's "Switch User" opens, filled in and confirmed, or its Logout button.

#include "accounts/SwitchUserDlg.h"
#include "accounts/UACManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/users/UsersController.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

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
    for (int i = 0; i < 42; ++i)
        user->SetAuthorityByIndex(
            i, std::find(refused.rights.begin(), refused.rights.end(), i) == refused.rights.end());
    user->SetDeviceList(refused.devices);
    user->SetLayoutList(refused.layouts);
    user->SetGroupList(refused.groups);
    CsLock lock(g_csAccounts);
    g_AccountList.push_back(std::move(user));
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

inline CSwitchUserDlg* OpenSwitchUser(CMainFrame& frame)
{
    EXPECT_TRUE(frame.OnCommand(cmd::kSwitchUser, {}));
    CSwitchUserDlg* dlg = frame.Controllers().users->SwitchUserDialog();
    EXPECT_TRUE(dlg && dlg->isVisible());
    return dlg;
}

// Types the name and password into the dialog and presses OK.
inline void SwitchUser(CMainFrame& frame, const QString& user, const QString& password)
{
    CSwitchUserDlg* dlg = OpenSwitchUser(frame);
    ASSERT_TRUE(dlg);
    QTest::keyClicks(
        dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_USERNAME)), user);
    QTest::keyClicks(
        dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_PASSWORD)), password);
    QTest::mouseClick(
        dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_OK)), Qt::LeftButton);
    ASSERT_EQ(g_UACManager.GetCurrentUserName(), user);
}

inline void LogOut(CMainFrame& frame)
{
    CSwitchUserDlg* dlg = OpenSwitchUser(frame);
    ASSERT_TRUE(dlg);
    QTest::mouseClick(
        dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_LOGOUT)), Qt::LeftButton);
    ASSERT_EQ(g_bLoggedOut, 1);
}

} // namespace vyra::test
