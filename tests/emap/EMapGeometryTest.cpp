// The picture map's geometry: fit, zoom limits, visible window, drops, panning and the icon
// push at the picture's edge.
#include "emap/EMapGeometry.h"
#include "emap/EMapItem.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

TEST(EMapGeometryTest, TallPictureInWideViewPlacesDropsPansAndPushesIcons)
{
    CEMapGeometry g;
    g.Load(800, 1200, 1000, 700);
    EXPECT_DOUBLE_EQ(g.Scale(), 0.75);
    EXPECT_EQ(g.Area(), QRect(267, 0, 466, 700));
    EXPECT_EQ(g.Origin(), QPoint(67, 100));
    const EMapEdges window = g.VisibleWindow();
    EXPECT_EQ(window.left, 67);
    EXPECT_EQ(window.top, 100);
    EXPECT_EQ(window.right, 532);
    EXPECT_EQ(window.bottom, 799);
    EXPECT_EQ(g.PicturePoint(367, 100), QPoint(222, 266));
    EXPECT_FALSE(g.OnPicture(266, 10));
    EXPECT_TRUE(g.OnPicture(267, 10));
    EXPECT_FALSE(g.OnPicture(733, 10));

    // A style-1 icon (32 x 32) of site (100, 140) sticks out at the top-left corner.
    const QRect icon = g.IconRect(g.ToZoomedCoord(100), g.ToZoomedCoord(140), 16, 16);
    EXPECT_TRUE(g.IsVisible(g.ToZoomedCoord(100), g.ToZoomedCoord(140)));
    for (double degrees : { 0.0, 90.0 }) {
        const auto corners = g.IconCorners(icon, degrees);
        double left = 1e9;
        double top = 1e9;
        for (const QPointF& p : corners) {
            left = std::min(left, p.x());
            top = std::min(top, p.y());
        }
        EXPECT_DOUBLE_EQ(left, 267) << degrees;
        EXPECT_DOUBLE_EQ(top, 0) << degrees;
    }
    EXPECT_EQ(g.IconCorners(icon, 0)[0], QPointF(267, 0));

    // Panning stops with the visible window on the picture's edge (one pixel in on the right).
    CEMapGeometry right = g;
    EXPECT_TRUE(right.Pan(150, 0));
    EXPECT_DOUBLE_EQ(right.Centre().x(), 310);
    CEMapGeometry left = g;
    EXPECT_TRUE(left.Pan(-150, 0));
    EXPECT_DOUBLE_EQ(left.Centre().x(), 489);
}

TEST(EMapGeometryTest, SmallPictureRefitsAndWheelZoomStaysBetweenFitAndEight)
{
    CEMapGeometry g;
    g.Load(400, 200, 1000, 800);
    EXPECT_DOUBLE_EQ(g.Scale(), 2.5);
    EXPECT_EQ(g.Area(), QRect(0, 150, 1000, 500));
    // The whole picture fits: panning moves nothing.
    EXPECT_FALSE(g.Pan(100, 100));

    for (int notch = 0; notch < 5; ++notch) {
        ASSERT_TRUE(g.SetZoom(1.25));
        g.FitToWindow(1000, 800);
    }
    EXPECT_NEAR(g.Scale(), 7.6294, 1e-4);
    EXPECT_FALSE(g.SetZoom(1.25)); // 9.54 is above the limit
    EXPECT_NEAR(g.Scale(), 7.6294, 1e-4);
    bool refit = false;
    for (int notch = 0; notch < 6 && !refit; ++notch) {
        ASSERT_TRUE(g.SetZoom(0.75));
        refit = g.FitToWindow(1000, 800);
    }
    EXPECT_TRUE(refit);
    EXPECT_DOUBLE_EQ(g.Scale(), 2.5);
    EXPECT_EQ(g.Area(), QRect(0, 150, 1000, 500));
}

TEST(EMapGeometryTest, NoPictureRefusesZoomAndPan)
{
    CEMapGeometry g;
    EXPECT_FALSE(g.SetZoom(1.25));
    EXPECT_FALSE(g.Pan(10, 10));
    EXPECT_TRUE(g.Area().isEmpty());
}

TEST(EMapGeometryTest, OnlyCuteAndSpeedDomeNeverTurn)
{
    for (int style = 1; style <= 6; ++style)
        EXPECT_EQ(EMapIconAngle(style, 3), style == 3 || style == 4 ? 0.0 : 135.0) << style;
}

} // namespace
