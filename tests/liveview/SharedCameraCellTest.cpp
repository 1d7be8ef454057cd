// One camera shown in two cells: closing one of them ("This Camera") leaves the other playing;
// closing the last one stops the camera. On the Live View and the Video Wall tab alike (the wall
// tab never plays a stopped camera again by itself).
#include "tests/common/DemoOperatorFixture.h"

#include "liveview/CellMenu.h"
#include "mainframe/MainFrame.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

struct Tab {
    const char* name;
    int tab;
};

class SharedCameraCellTest : public test::DemoOperatorFixture,
                             public ::testing::WithParamInterface<Tab> {
protected:
    SharedCameraCellTest()
        : DemoOperatorFixture(QStringLiteral("shared-camera-cell"))
    {
    }
};

} // namespace

TEST_P(SharedCameraCellTest, ClosingOneOfTwoCellsKeepsTheOtherPlaying)
{
    StartOperating(QSize(1400, 900));
    if (GetParam().tab == kRibbonTabLiveview) {
        ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    } else {
        ASSERT_TRUE(m_ribbon->SelectTab(GetParam().tab));
        // The display-mode buttons rest until a wall is selected; the command is what they send.
        ASSERT_TRUE(m_frame->OnCommand(cmd::kLayout2x2, {}));
    }
    ASSERT_EQ(Cells().size(), 4u);
    CSiteInfo* door = Camera(QStringLiteral("Front Door"));
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(DropAndPlay(Cells()[0], door));
    ASSERT_TRUE(DropAndPlay(Cells()[1], door));

    ASSERT_TRUE(Cells()[0]->OnCellCommand(cellcmd::kDisableThis));
    ASSERT_EQ(TileAt(Cells()[0]), nullptr);
    EXPECT_TRUE(door->IsPlaying()) << "the other cell still shows it";
    ASSERT_NE(TileAt(Cells()[1]), nullptr);
    EXPECT_TRUE(ShowsPicture(Cells()[1])) << "the other cell goes on showing pictures";

    ASSERT_TRUE(Cells()[1]->OnCellCommand(cellcmd::kDisableThis));
    ASSERT_EQ(TileAt(Cells()[1]), nullptr);
    EXPECT_FALSE(door->IsPlaying()) << "no cell shows it any more";
}

INSTANTIATE_TEST_SUITE_P(Tabs, SharedCameraCellTest,
    ::testing::Values(Tab { "Liveview", kRibbonTabLiveview }, Tab { "VideoWall", kRibbonTabVideoWall }),
    [](const ::testing::TestParamInfo<Tab>& info) { return std::string(info.param.name); });
