// The video wall's controller on the test window: made, it answers the wall link and puts the
// disconnect of every server at the frame's place for it in the shutdown order.
#include "mainframe/ControllerLinks.h"
#include "mainframe/MainFrame.h"
#include "mainframe/wall/WallController.h"
#include "tests/common/RecordingFrameServices.h"

#include <gtest/gtest.h>

using namespace vyra;

TEST(WallControllerTest, AnswersTheWallLinkAndDisconnectsTheServersInItsShutdownPlace)
{
    test::RecordingFrameServices frame;
    ControllerLinks links;
    WallController wall(frame, links);
    EXPECT_EQ(&links.Wall(), static_cast<IWall*>(&wall));
    EXPECT_EQ(wall.WallPane(), nullptr);
    EXPECT_EQ(wall.ShowWallPane(), nullptr) << "no pane before the document";

    ASSERT_EQ(frame.ShutdownSteps().size(), 1u);
    const test::RecordingFrameServices::Step& step = frame.ShutdownSteps().front();
    EXPECT_EQ(step.order, int(CMainFrame::kShutdownWallServers));
    EXPECT_EQ(step.name, QStringLiteral("video-wall servers"));
    step.run(); // without a document there is nothing to disconnect
}
