// The live grids' controller on the test window: the grid buttons of each tab choose that tab's
// grid and remember what the tab keeps, without the main frame.
#include "mainframe/live/LiveController.h"
#include "liveview/CustomLayout.h"
#include "liveview/LiveviewHost.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "tests/common/RecordingDeviceTab.h"
#include "tests/common/RecordingFrameServices.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

using namespace vyra;

TEST(LiveControllerTest, GridButtonsChooseTheGridOfTheTabInFront)
{
    const QString keptKey = g_strLayoutKey;
    test::SignedInAdministrator admin; // the buttons choose a grid for a user with the right
    test::RecordingFrameServices frame;
    ControllerLinks links;
    test::RecordingDeviceTab deviceTab; // the selection lies in the device tree
    links.Use(static_cast<IDeviceTab&>(deviceTab));
    LiveController live(frame, links);
    ASSERT_EQ(&links.LiveGrid(), static_cast<ILiveGrid*>(&live));
    live.RegisterCommands();

    struct Case {
        int tab;
        int id;
        int layout; // the tab's grid afterwards
        int state; // the tab's remembered state afterwards
        const char* layoutKey;
        int profileSaves; // the live profile is saved after a Liveview grid only
    };
    const Case cases[] = {
        { kRibbonTabPlayback, cmd::kLayout2x2, 2, 2, "2", 0 },
        { kRibbonTabPlayback, cmd::kLayout4x4, 4, 2, "4", 0 }, // above 2: the state stays
        { kRibbonTabVideoWall, cmd::kLayout1x1, 1, 0, "4", 0 },
        { kRibbonTabLiveview, cmd::kLayout3x3, 3, 3, "3", 1 },
        { kRibbonTabEmap, cmd::kLayout1x1, 3, 3, "3", 1 }, // 1x1 belongs to the three grids
    };
    for (const Case& c : cases) {
        frame.currentTab = c.tab;
        live.SetSingleCellIndex(5);
        ASSERT_TRUE(frame.ExecuteCommand(c.id, {}));
        const int tab = c.tab == kRibbonTabEmap ? kRibbonTabLiveview : c.tab;
        EXPECT_EQ(live.GetTabLayout(tab), c.layout) << c.tab << " " << c.id;
        EXPECT_EQ(live.GetTabState(tab), c.state) << c.tab << " " << c.id;
        EXPECT_EQ(g_strLayoutKey, QString::fromLatin1(c.layoutKey)) << c.tab << " " << c.id;
        EXPECT_EQ(frame.Count(QStringLiteral("SaveLastProfile")), c.profileSaves) << c.tab;
        if (c.tab == kRibbonTabLiveview) {
            EXPECT_EQ(live.SingleCellIndex(), -1) << "a new grid leaves the single view";
        }
    }

    // The live-view model's questions about the window come from the window.
    ILiveviewHost& host = links.LiveGrid().LiveviewHost();
    frame.fullScreen = true;
    frame.paneFlags[0] = false;
    EXPECT_EQ(host.CurrentTab(), kRibbonTabEmap);
    EXPECT_TRUE(host.IsFullScreen());
    EXPECT_FALSE(host.IsDevicePaneVisible());
    EXPECT_EQ(host.CurrentCellCount(), 9);
    g_strLayoutKey = keptKey;
}
