// The core on the synthetic room: each view looks at the wall it aims at, and the pictures are
// saved for review next to the fisheye they come from.
#include "sdk/dewarp/DewarpView.h"
#include "sdk/dewarp/FisheyeScene.h"
#include "tests/common/RoomWalls.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace dewarp;

namespace {

// Turns the core's bottom-up BGR into a top-down image, swapping the first and third bytes for
// qRgb.
QImage ToImage(const std::vector<uint8_t>& bgr, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &bgr[(size_t(h - 1 - y) * w + size_t(x)) * 3];
            img.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    return img;
}

void SaveBeside(const QImage& fisheye, const QImage& view, const QString& name)
{
    QImage both(fisheye.width() + view.width(), std::max(fisheye.height(), view.height()),
        QImage::Format_RGB32);
    // QImage does not initialise its pixels, and the shorter picture leaves a strip uncovered.
    both.fill(Qt::black);
    QPainter p(&both);
    p.drawImage(0, 0, fisheye);
    p.drawImage(fisheye.width(), 0, view);
    // Painting must be finished before the image is saved.
    p.end();
    both.save(vyra::test::ShotsDir() + QStringLiteral("/") + name);
}

} // namespace

TEST(DewarpShots, CeilingQuadLooksAtTheFourWalls)
{
    const int in = 960, w = 640, h = 480;
    const auto fisheye = RenderRoom(Mount::Ceiling, in, in);
    DewarpView view;
    view.SetMount(Mount::Ceiling);
    view.SetLayout(Layout::Quad);
    view.SetInputSize(in, in);
    view.SetOutputSize(w, h);
    // One pan per pane, in the order upper left, upper right, lower left, lower right.
    const double pans[4] = { 0, 90, 179, 270 };
    for (int i = 0; i < 4; ++i)
        view.SetPosition(i, pans[i], 20, 90);
    std::vector<uint8_t> out(size_t(w) * h * 3);
    ASSERT_TRUE(view.Render(fisheye.data(), out.data()));
    const QImage img = ToImage(out, w, h);
    // Pan 0 looks east, then south, west and north: the picture is not mirrored.
    EXPECT_EQ(vyra::test::WallAt(img, QRect(140, 40, 40, 40)), 'E');
    // Each patch is centred 60 rows above the middle of its pane. With f = 160 / tan(45) = 160
    // that is about 20.6 degrees up, which cancels the tilt of 20 below the horizon, so the patch
    // looks almost level at the wall.
    EXPECT_EQ(vyra::test::WallAt(img, QRect(460, 40, 40, 40)), 'S');
    EXPECT_EQ(vyra::test::WallAt(img, QRect(140, 280, 40, 40)), 'W');
    EXPECT_EQ(vyra::test::WallAt(img, QRect(460, 280, 40, 40)), 'N');
    SaveBeside(
        ToImage(fisheye, in, in).scaled(480, 480), img, QStringLiteral("dewarp-ceiling-quad.png"));
}

// No position is set: the strip is drawn with the view's defaults, and the camera faces north.
TEST(DewarpShots, WallPerimeterSweepsFromWestToEast)
{
    const int in = 960, w = 960, h = 320;
    const auto fisheye = RenderRoom(Mount::Wall, in, in);
    DewarpView view;
    view.SetMount(Mount::Wall);
    view.SetLayout(Layout::Strip);
    view.SetInputSize(in, in);
    view.SetOutputSize(w, h);
    std::vector<uint8_t> out(size_t(w) * h * 3);
    ASSERT_TRUE(view.Render(fisheye.data(), out.data()));
    const QImage img = ToImage(out, w, h);
    // The patches sit near the left edge, at the centre and near the right edge of the 960
    // columns, so a mirrored strip would swap W and E and fail.
    EXPECT_EQ(vyra::test::WallAt(img, QRect(20, 140, 30, 30)), 'W');
    EXPECT_EQ(vyra::test::WallAt(img, QRect(465, 140, 30, 30)), 'N');
    EXPECT_EQ(vyra::test::WallAt(img, QRect(910, 140, 30, 30)), 'E');
    SaveBeside(ToImage(fisheye, in, in).scaled(320, 320), img,
        QStringLiteral("dewarp-wall-perimeter.png"));
}
