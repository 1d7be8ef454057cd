#pragma once
// Accounts for the rights tests of the main window, and the change of user as the operator
// makes it: "Switch User" (62510) opens the switch-user dialog, the name and password are typed
// and OK is pressed, or its Logout button is pressed. Header only; links the client.

#include "accounts/Account.h"
#include "accounts/AuthorityRegistry.h"
#include "accounts/SwitchUserDlg.h"
#include "accounts/UACManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/users/UsersController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <initializer_list>

namespace vyra::test {

// Puts (replacing one of that name) a Power User `name` with the password "pw", every
// permission flag set but those of the kinds in `without`, denied the device keys `denied`.
inline void PutPowerUser(
    const QString& name, std::initializer_list<int> without, const QStringList& denied = {})
{
    auto user = std::make_unique<CAccount>(name, QStringLiteral("pw"), 1);
    for (int i = 0; i < kAuthorityCount; ++i)
        user->SetAuthorityByIndex(i, std::find(without.begin(), without.end(), i) == without.end());
    user->SetDeviceList(denied);
    std::erase_if(g_AccountList, [&](const auto& a) { return a->GetName() == name; });
    g_AccountList.push_back(std::move(user));
}

// Switch User to `name` through the frame's dialog; true when the dialog took it.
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

// Logout through the frame's dialog; true when the program is logged out.
inline bool LogOut(CMainFrame& frame)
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

} // namespace vyra::test
