#include "liveview/LiveviewView.h"

#include "liveview/CellMenu.h"
#include "liveview/LiveviewHost.h"
#include "liveview/ViewerManager.h"
#include "tests/common/RecordingLiveviewHost.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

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
    const vyra::test::SignedInAdministrator admin; // zoom is the user's, on a tile it may use
    vyra::test::RecordingLiveviewHost host;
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

TEST(LiveviewViewTest, DoubleClickTogglesTheSingleViewUnlessASequenceIsBusy)
{
    struct Case {
        bool layoutSelected, tourRunning;
        int tab;
        bool toggles;
    } cases[] = {
        { false, false, kTabLiveview, true },
        { true, false, kTabLiveview, false }, // a sequence layout is being edited
        { false, true, kTabLiveview, false },
        { false, false, kTabEmap, false },
    };
    for (const Case& c : cases) {
        vyra::test::RecordingLiveviewHost host;
        host.sequenceLayoutSelected = c.layoutSelected;
        host.sequenceBusy = c.tourRunning;
        host.tab = c.tab;
        CLiveviewView cell(&host);
        cell.resize(160, 90);
        cell.SetCellIndex(1);
        cell.OnInitialUpdate();
        QTest::mouseDClick(&cell, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(host.Count(QStringLiteral("OnChooseView")), c.toggles ? 1 : 0)
            << c.layoutSelected << c.tourRunning << c.tab;
    }
}

TEST(LiveviewViewTest, EmptyCellShowsTheBackgroundPictureWhenThereIsOne)
{
    vyra::test::RecordingLiveviewHost host;
    CLiveviewView cell(&host);
    cell.resize(200, 100);
    cell.SetCellIndex(0);
    cell.OnInitialUpdate();
    EXPECT_EQ(cell.grab().toImage().pixelColor(2, 95), QColor(Qt::white)) << "no picture: white";

    // A 100 x 100 picture, blue with a green pixel (1, 1): the cell is wider, so the picture
    // fills the height in the middle and the sides take the colour of pixel (1, 1).
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.setPixelColor(1, 1, Qt::green);
    host.cellBackground = picture;
    const QImage shot = cell.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 50), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(100, 95), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(197, 50), QColor(Qt::green));
}

TEST(LiveviewViewTest, CellsMarkThemselvesAsViewsOfTheClientArea)
{
    // The frame enables and disables the views of its client area by this property.
    vyra::test::RecordingLiveviewHost host;
    CLiveviewView cell(&host);
    EXPECT_TRUE(cell.property("vyraDocumentView").toBool());
    EXPECT_FALSE(QWidget().property("vyraDocumentView").toBool());
}

// On the Video Wall tab a cell's camera is looked up among the cameras of the wall device
// selected in the wall pane: a wall camera this client lacks gets its stream commands, a key the
// wall device does not know gets none.
TEST(LiveviewViewTest, WallCellMenuTakesTheCameraOfTheSelectedWallDevice)
{
    vyra::test::RecordingLiveviewHost host;
    host.tab = kTabVideoWall;
    CSiteInfo wallCamera(nullptr);
    host.wallCameras[QStringLiteral("wallnvr/7")] = &wallCamera;
    struct Case {
        const char* key;
        bool streamChange;
    } cases[] = { { "wallnvr/7", true }, { "elsewhere/1", false } };
    for (const Case& c : cases) {
        CLiveviewView cell(&host);
        cell.resize(160, 90);
        cell.SetCellIndex(0);
        cell.OnInitialUpdate();
        cell.RegisterViewer(QString::fromLatin1(c.key));
        CellMenuInput in = cell.MenuInput();
        EXPECT_EQ(in.hasCamera, c.streamChange) << c.key;
        in.rightStream = true; // an operator with the stream right
        in.tileWaiting = false; // and a tile that shows its picture
        const auto items = CCellMenu::Shape(in);
        const CellMenuItem* stream = CCellMenu::Find(items, 334);
        ASSERT_TRUE(stream) << c.key;
        EXPECT_EQ(stream->enabled, c.streamChange) << c.key;
    }
}
