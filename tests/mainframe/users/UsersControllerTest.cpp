// The users' controller on the test window: the rights refresh re-dresses the ribbon for the
// new user's rights and runs the panes' steps last, nothing without a document; the two
// account dialogs are made hidden, shown by their commands and follow the language until the
// controller goes. No main frame.
#include "mainframe/users/UsersController.h"
#include "accounts/SwitchUserDlg.h"
#include "accounts/UACSettingDlg.h"
#include "app/VyraClientDoc.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/RecordingCameraControl.h"
#include "tests/common/RecordingDeviceTab.h"
#include "tests/common/RecordingFrameServices.h"
#include "tests/common/RecordingSequences.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vyra;

namespace {

struct UsersOnTheirOwn {
    UsersOnTheirOwn()
    {
        links.Use(static_cast<ISequences&>(sequences));
        links.Use(static_cast<IDeviceTab&>(deviceTab));
        links.Use(static_cast<ICameraControl&>(cameraControl));
    }
    test::RecordingFrameServices frame;
    ControllerLinks links;
    test::RecordingSequences sequences;
    test::RecordingDeviceTab deviceTab;
    test::RecordingCameraControl cameraControl; // no task pane
};

} // namespace

TEST(UsersControllerTest, RightsRefreshRedressesTheRibbonAndRunsThePaneStepsLast)
{
    UsersOnTheirOwn t;
    UsersController users(t.frame, t.links);
    ASSERT_EQ(&t.links.Users(), static_cast<IUsers*>(&users));
    QStringList seenByStep; // what the window was asked before the pane's step ran
    int steps = 0;
    users.AddUserRightsStep([&] {
        ++steps;
        seenByStep = t.frame.calls;
    });

    // Without a document nothing changes, and the steps wait.
    users.ApplyUserRights();
    EXPECT_TRUE(t.frame.calls.isEmpty());
    EXPECT_TRUE(t.sequences.calls.isEmpty());
    EXPECT_EQ(steps, 0);

    CVyraClientDoc doc;
    t.frame.document = &doc;
    RibbonBar& ribbon = *t.frame.Ribbon();
    struct Case {
        int tabBefore;
        bool all; // every right, or none of the tabs' and the two buttons'
        bool busy; // a sequence is shown
        int tabAfter;
        const char* sequenceCalls;
    };
    const Case cases[] = {
        { kRibbonTabPlayback, false, false, kRibbonTabLiveview,
            "StopTourForUserSwitch,FillSequenceCombos" },
        { kRibbonTabLiveview, true, false, kRibbonTabLiveview,
            "StopTourForUserSwitch,ShowLiveviewProfile,FillSequenceCombos" },
        { kRibbonTabLiveview, true, true, kRibbonTabLiveview,
            "StopTourForUserSwitch,FillSequenceCombos" },
        { kRibbonTabEmap, true, false, kRibbonTabEmap, "StopTourForUserSwitch" },
    };
    for (const Case& c : cases) {
        for (const RibbonTabRow& tab : RibbonTabRows())
            ribbon.SetTabVisible(tab.id, true);
        ASSERT_TRUE(ribbon.SelectTab(c.tabBefore));
        ribbon.SetEnabled(cmd::kAddNvr, false);
        ribbon.SetEnabled(cmd::kSettings, !c.all);
        t.frame.rights = CFrameRights::All();
        if (!c.all) {
            t.frame.rights.emap = t.frame.rights.playback = t.frame.rights.matrix = false;
            t.frame.rights.deviceAdd = t.frame.rights.setting = false;
        }
        t.sequences.busy = c.busy;
        t.frame.Clear();
        t.sequences.Clear();
        steps = 0;

        users.ApplyUserRights();
        EXPECT_EQ(ribbon.CurrentTabId(), c.tabAfter) << c.tabBefore;
        for (const int tab : { kRibbonTabEmap, kRibbonTabPlayback, kRibbonTabVideoWall })
            EXPECT_EQ(ribbon.FindTab(tab)->IsVisible(), c.all) << c.tabBefore << " " << tab;
        EXPECT_TRUE(ribbon.FindTab(kRibbonTabLiveview)->IsVisible());
        EXPECT_EQ(ribbon.State(cmd::kSettings).enabled, c.all);
        // A control that starts off is only ever switched off by the rights.
        EXPECT_FALSE(ribbon.State(cmd::kAddNvr).enabled);
        EXPECT_EQ(t.sequences.calls.join(QLatin1Char(',')), QString::fromLatin1(c.sequenceCalls))
            << c.tabBefore;
        const QStringList asked { QStringLiteral("RefreshRights"),
            QStringLiteral("UpdateCurrentUserLabel"), QStringLiteral("UpdatePaneToggles") };
        EXPECT_EQ(t.frame.calls, asked);
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(seenByStep, asked);
    }
}

TEST(UsersControllerTest, DialogsShowOnTheirCommandsAndLeaveTheLanguageRegistryWithTheController)
{
    UsersOnTheirOwn t;
    test::SignedInAdministrator admin; // the account dialog opens only with its right
    auto users = std::make_unique<UsersController>(t.frame, t.links);
    users->RegisterCommands();
    CSwitchUserDlg* switchUser = users->SwitchUserDialog();
    CUACSettingDlg* accounts = users->AccountDialog();
    ASSERT_NE(switchUser, nullptr);
    ASSERT_NE(accounts, nullptr);
    EXPECT_FALSE(switchUser->isVisible());
    EXPECT_FALSE(accounts->isVisible());
    EXPECT_EQ(t.frame.DialogRegistry().Dialogs().size(), 2u);

    ASSERT_TRUE(t.frame.ExecuteCommand(cmd::kSwitchUser, {}));
    EXPECT_TRUE(switchUser->isVisible());
    EXPECT_FALSE(accounts->isVisible());
    ASSERT_TRUE(t.frame.ExecuteCommand(cmd::kAccountManage, {}));
    EXPECT_TRUE(accounts->isVisible());
    t.frame.DialogRegistry().UpdateAll();

    users.reset();
    EXPECT_TRUE(t.frame.DialogRegistry().Dialogs().empty());
}
