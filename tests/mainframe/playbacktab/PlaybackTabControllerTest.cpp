// The Playback tab's controller on the test window: entering sets the tab's grid and arranges
// the panes (the time line shown except the first time, the event panes as remembered, the
// tool and map panes closed), leaving closes the time line and forgets the playback state; the
// time line and the time search have their steps in the shutdown. No main frame.
#include "mainframe/playbacktab/PlaybackTabController.h"
#include "devices/FrameState.h"
#include "devices/PlaybackState.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "platform/ui/DockingPaneManager.h"
#include "playback/PBTimeLineDlg.h"
#include "tests/common/RecordingFrameServices.h"
#include "tests/common/RecordingLiveGrid.h"

#include <gtest/gtest.h>

using namespace vyra;

TEST(PlaybackTabControllerTest, EnteringArrangesThePanesAndLeavingClosesTheTimeLine)
{
    enum Pane { kTool, kMap, kEvent, kAdvEvent, kTimeLine };
    const int ids[] = { kPaneTool, kPaneMap, kPaneEvent, kPaneAdvEvent, kPaneTimeLine };
    struct Case {
        bool first;
        int kept; // the tab's layout kept by the grid
        bool eventShown, advEventShown; // the remembered pane flags 2 and 4
        const char* gridCalls;
        const char* open; // the panes open afterwards, one letter each: T M E A L (time line)
    };
    const Case cases[] = {
        { true, 0, true, false, "SelectLayout 137 2", "E" },
        { false, 3, false, true, "SelectLayout 137 3,OnChooseView 4", "AL" },
        { false, 12, true, true, "SelectLayout 137 2,OnChooseView 4", "EAL" },
    };
    for (const Case& c : cases) {
        test::RecordingFrameServices frame;
        ControllerLinks links;
        test::RecordingLiveGrid grid;
        links.Use(static_cast<ILiveGrid&>(grid));
        PlaybackTabController playback(frame, links);
        ASSERT_EQ(&links.PlaybackTab(), static_cast<IPlaybackTab*>(&playback));
        playback.RegisterCommands();

        DockingPaneManager& panes = *frame.Panes();
        for (int pane : { kTool, kMap, kEvent, kAdvEvent }) {
            panes.CreatePane(ids[pane], QStringLiteral("pane"), QSize(200, 200),
                DockingPaneManager::Direction::Left);
            panes.ShowPane(ids[pane]);
        }
        panes.ClosePane(kPaneAdvEvent);
        frame.paneFlags = { true, true, c.eventShown, false, c.advEventShown, false, true };
        grid.tabLayouts[kRibbonTabPlayback] = c.kept;

        playback.EnterPlaybackTab(c.first);
        EXPECT_EQ(CFrameState::CurrentView(), int(CFrameState::ViewPlayback));
        EXPECT_EQ(grid.calls.join(QLatin1Char(',')), QString::fromLatin1(c.gridCalls)) << c.kept;
        QString open;
        for (int pane : { kTool, kMap, kEvent, kAdvEvent, kTimeLine })
            if (!panes.IsPaneClosed(ids[pane]))
                open += QLatin1Char("TMEAL"[pane]);
        EXPECT_EQ(open, QString::fromLatin1(c.open)) << c.kept;
        // The tool pane closes for Playback, but the operator's choice stays for the way back.
        EXPECT_TRUE(frame.PaneFlag(1)) << "the tool pane's flag is kept";
        EXPECT_EQ(frame.PaneFlag(3), !c.first);
        EXPECT_EQ(frame.Calls(QStringLiteral("SetTimer")),
            QStringList { QStringLiteral("SetTimer 7 1000") });
        EXPECT_EQ(frame.GetPaneDialog(kPaneTimeLine) != nullptr, !c.first);
        EXPECT_EQ(playback.TimeLineDlg(), frame.GetPaneDialog(kPaneTimeLine));

        g_nPlayState = 1;
        g_nShownSpeed = 3;
        playback.LeavePlaybackTab();
        EXPECT_TRUE(panes.IsPaneClosed(kPaneTimeLine));
        EXPECT_FALSE(frame.PaneFlag(3));
        EXPECT_EQ(CFrameState::CurrentView(), 0);
        EXPECT_EQ(g_nPlayState, 0);
        EXPECT_EQ(g_nShownSpeed, 0);

        QStringList steps;
        for (const auto& step : frame.ShutdownSteps()) {
            steps << QStringLiteral("%1 %2").arg(step.order).arg(step.name);
            step.run();
        }
        EXPECT_EQ(steps,
            QStringList(
                { QStringLiteral("%1 playback list").arg(IFrameServices::kShutdownClosingFlag),
                    QStringLiteral("%1 time line timer").arg(IFrameServices::kShutdownTimers),
                    QStringLiteral("%1 time search").arg(IFrameServices::kShutdownTimeSearch) }));
    }
}
