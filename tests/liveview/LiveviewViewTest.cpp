#include "liveview/LiveviewView.h"

#include "liveview/LiveviewHost.h"
#include "liveview/ViewerManager.h"

#include <gtest/gtest.h>

namespace {

struct ViewHost : ILiveviewHost {
    CViewerManager viewers;
    int CurrentTab() const override { return kTabLiveview; }
    int GetTabLayout(int) const override { return 2; }
    void OnChooseView(int) override { }
    CViewerManager* Viewers() override { return &viewers; }
};

} // namespace

TEST(LiveviewViewTest, WheelStepsAreWholeNotches)
{
    struct Case {
        std::vector<int> deltas;
        std::vector<int> steps; // after each delta
    } cases[] = {
        { { 120, -120, 240 }, { 1, -1, 2 } },
        { { 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8 },
            { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { { -8, -8, 16 }, { 0, 0, 0 } },
        { { 60, 60, -60, -60, -60, -60 }, { 0, 1, 0, -1, 0, -1 } },
    };
    for (const Case& c : cases) {
        int acc = 0;
        for (size_t i = 0; i < c.deltas.size(); ++i)
            EXPECT_EQ(CLiveviewView::TakeWheelSteps(acc, c.deltas[i]), c.steps[i]) << i;
    }
}

TEST(LiveviewViewTest, ImageZoomStepsStayInsideThePicture)
{
    ViewHost host;
    host.viewers.SetLiveAllowedQuery([](const QString&) { return true; });
    CLiveviewView cell(&host);
    cell.resize(320, 180);
    cell.SetCellIndex(0);
    cell.OnInitialUpdate();
    cell.AssignDevice(QStringLiteral("nvr/cam"), true);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(host.viewers.FindByCellIndex(0, &tile));
    auto& d = tile->Display();
    d.SourceWidth = 1280;
    d.SourceHeight = 720;
    d.ZoomWidth = 1280;
    d.ZoomHeight = 720;
    struct Case {
        int direction, cx, cy;
        int zoom, left, top, width;
    } cases[] = {
        { +1, 640, 360, 2, 320, 180, 640 },
        { 0, 0, 0, 2, 0, 0, 640 }, // a pan to the corner stops at the edge
        { 0, 5000, 5000, 2, 640, 360, 640 },
        { +1, 640, 360, 3, 427, 240, 426 },
        { +1, 640, 360, 4, 480, 270, 320 },
        { +1, 640, 360, 5, 512, 288, 256 },
        { +1, 640, 360, 6, 534, 300, 213 },
        { +1, 640, 360, 7, 549, 309, 182 },
        { +1, 0, 0, 7, 549, 309, 182 }, // at 7 a further step in changes nothing
        { -1, 640, 360, 6, 534, 300, 213 },
    };
    for (const Case& c : cases) {
        cell.StepZoom(c.direction, c.cx, c.cy);
        EXPECT_EQ(d.ZoomFactor, c.zoom);
        EXPECT_EQ(d.ZoomLeft, c.left) << c.zoom;
        EXPECT_EQ(d.ZoomTop, c.top) << c.zoom;
        EXPECT_EQ(d.ZoomWidth, c.width) << c.zoom;
    }
    for (int i = 0; i < 8; ++i)
        cell.StepZoom(-1, 0, 0);
    EXPECT_EQ(d.ZoomFactor, 1) << "out at 1 stays at 1";
    EXPECT_EQ(d.ZoomWidth, 1280);
}
