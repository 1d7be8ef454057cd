// The fisheye core against pictures made by this test's own forward model of an equidistant
// lens: markers painted where known directions land must come out where the views aim.
#include "sdk/dewarp/DewarpView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace dewarp;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The test's own model: where a (pan, tilt) direction lands in a w x h picture whose lens
// circle has radius h / 2 and a 180-degree field.
void Forward(Mount mount, double pan, double tilt, int w, int h, double& x, double& y)
{
    // theta is the angle away from the lens axis and az the direction around it in the picture,
    // with y growing downwards; both are in radians.
    double theta = 0, az = 0;
    const double p = pan * kPi / 180, t = tilt * kPi / 180;
    if (mount == Mount::Wall) {
        // On a wall the axis points at the horizon, so the direction becomes a unit vector with dz
        // along that axis. dy is negated so that a positive tilt lands above the centre of the
        // picture.
        const double dx = std::cos(t) * std::sin(p), dy = -std::sin(t),
                     dz = std::cos(t) * std::cos(p);
        theta = std::acos(dz);
        az = std::atan2(dy, dx);
    } else if (mount == Mount::Ceiling) {
        theta = kPi / 2 - t; // tilt below the horizon
        az = p;
    } else {
        theta = kPi / 2 + t; // tilt above the horizon, negative; the picture mirrored
        // The negated azimuth does the mirroring: in a 900 x 900 picture pan 90 at tilt -45 lands
        // at (450, 225), above the centre, while a ceiling marker at pan 90, tilt 45 lands below
        // it at (450, 675).
        az = -p;
    }
    // The distance from the centre grows in proportion to theta, and 90 degrees falls on the edge
    // of the circle. A ceiling marker at pan 0, tilt 45 in a 900 x 900 picture gets r = 450 * 0.5
    // = 225 and lands at (675, 450).
    const double r = (h / 2.0) * theta / (kPi / 2);
    x = w / 2.0 + r * std::cos(az);
    y = h / 2.0 + r * std::sin(az);
}

// A black bottom-up BGR picture with white discs at the given top-down points.
std::vector<uint8_t> Picture(int w, int h, const std::vector<std::pair<double, double>>& marks)
{
    std::vector<uint8_t> img(size_t(w) * size_t(h) * 3, 0);
    for (auto [mx, my] : marks)
        for (int y = int(my) - 4; y <= int(my) + 4; ++y)
            for (int x = int(mx) - 4; x <= int(mx) + 4; ++x) {
                // A disc near the border is clipped here, because the index computed below has no
                // bounds check of its own.
                if (x < 0 || y < 0 || x >= w || y >= h)
                    continue;
                // The half pixel measures from the pixel's centre. Centroid uses the same
                // convention, so a disc drawn at mx is read back near mx without a half-pixel
                // bias.
                if (std::hypot(x + 0.5 - mx, y + 0.5 - my) > 2.5)
                    continue;
                uint8_t* p = &img[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3];
                p[0] = p[1] = p[2] = 255;
            }
    return img;
}

// Centroid (top-down) of the bright pixels of an output region; false when none.
bool Centroid(const std::vector<uint8_t>& out, int w, int h, int x0, int y0, int rw, int rh,
    double& cx, double& cy)
{
    double sum = 0, sx = 0, sy = 0;
    for (int y = y0; y < y0 + rh; ++y)
        for (int x = x0; x < x0 + rw; ++x) {
            // One colour channel is enough, since the markers are white on black.
            const double v = out[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3];
            // The floor drops faint interpolated fringes, and also the value 7 that one test puts
            // in its output beforehand, so neither pulls the centroid.
            if (v < 40)
                continue;
            sum += v;
            sx += v * (x + 0.5);
            sy += v * (y + 0.5);
        }
    // With nothing bright the division is skipped and cx and cy keep their old values, so a caller
    // must check the result before using them.
    if (sum <= 0)
        return false;
    cx = sx / sum;
    cy = sy / sum;
    return true;
}

// Angles in degrees, in the argument order of SetPosition. The tilt is positive in the ceiling
// cases and negative in the ground ones.
struct Aim {
    double pan, tilt, fov;
};

} // namespace

// Each pane is aimed at a direction whose landing point Forward works out independently, so a
// marker painted there must appear in the middle of that pane.
TEST(DewarpCore, QuadPanesCentreTheMarkersTheyAimAt)
{
    const int inW = 900, inH = 900, outW = 640, outH = 480;
    struct Case {
        const char* name;
        Mount mount;
        Aim aims[4];
    } cases[] = {
        { "ceiling", Mount::Ceiling,
            { { 0, 45, 90 }, { 90, 45, 90 }, { 179, 45, 90 }, { 270, 45, 90 } } },
        { "ground", Mount::Ground,
            { { 0, -45, 90 }, { 90, -45, 90 }, { 179, -45, 90 }, { 270, -45, 90 } } },
        { "wall", Mount::Wall, { { 0, 0, 180 }, { -45, 0, 90 }, { 0, 0, 90 }, { 45, 0, 90 } } },
        { "wall, aimed up and down", Mount::Wall,
            { { 20, 30, 60 }, { -60, -20, 70 }, { 70, 10, 100 }, { -10, -40, 140 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DewarpView view;
        view.SetMount(c.mount);
        view.SetLayout(Layout::Quad);
        ASSERT_TRUE(view.SetInputSize(inW, inH));
        ASSERT_TRUE(view.SetOutputSize(outW, outH));
        for (int i = 0; i < 4; ++i)
            view.SetPosition(i, c.aims[i].pan, c.aims[i].tilt, c.aims[i].fov);
        // Pane origins in index order: upper left, upper right, lower left, lower right, each pane
        // being 320 x 240.
        const int qx[4] = { 0, outW / 2, 0, outW / 2 }, qy[4] = { 0, 0, outH / 2, outH / 2 };
        // One marker at a time: wide panes would see their neighbours' markers too.
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            double x = 0, y = 0;
            Forward(c.mount, c.aims[i].pan, c.aims[i].tilt, inW, inH, x, y);
            const auto in = Picture(inW, inH, { { x, y } });
            std::vector<uint8_t> out(size_t(outW) * outH * 3, 7);
            ASSERT_TRUE(view.Render(in.data(), out.data()));
            double cx = 0, cy = 0;
            ASSERT_TRUE(Centroid(out, outW, outH, qx[i], qy[i], outW / 2, outH / 2, cx, cy));
            // For pane 3 the expected centre is (320 + 160, 240 + 120) = (480, 360), with one
            // pixel of tolerance.
            EXPECT_NEAR(cx, qx[i] + outW / 4.0, 1.0);
            EXPECT_NEAR(cy, qy[i] + outH / 4.0, 1.0);
        }
        // The four positions are set before the first Render and only the input picture changes
        // afterwards, so the four frames must share one table.
        EXPECT_EQ(view.TableBuilds(), 1);
    }
}

// The picture stays the same while the view turns from pan 30 to pan 20, which moves the marker
// from the centre to 10 degrees right of it. That checks the scale of the projection as well as
// its aim.
TEST(DewarpCore, WallViewPannedThirtyDegreesCentresTheMarkerAtYawThirty)
{
    const int inW = 1000, inH = 1000, outW = 400, outH = 300;
    double mx = 0, my = 0;
    Forward(Mount::Wall, 30, 0, inW, inH, mx, my);
    const auto in = Picture(inW, inH, { { mx, my } });
    DewarpView view;
    view.SetMount(Mount::Wall);
    ASSERT_TRUE(view.SetInputSize(inW, inH));
    ASSERT_TRUE(view.SetOutputSize(outW, outH));
    std::vector<uint8_t> out(size_t(outW) * outH * 3);
    for (double pan : { 30.0, 20.0 }) {
        view.SetPosition(0, pan, 0, 60);
        ASSERT_TRUE(view.Render(in.data(), out.data()));
        double cx = 0, cy = 0;
        ASSERT_TRUE(Centroid(out, outW, outH, 0, 0, outW, outH, cx, cy));
        // A rectilinear view of 60 degrees: 10 degrees right of the centre lies at
        // f tan(10), f = (w / 2) / tan(30).
        const double expect
            = outW / 2.0 + (pan == 30 ? 0 : (outW / 2.0) / std::tan(kPi / 6) * std::tan(kPi / 18));
        // For pan 20, f = 200 / tan(30) = 346.4 and f * tan(10) = 61.1, so the marker is expected
        // near column 261.1.
        EXPECT_NEAR(cx, expect, 1.0) << pan;
        EXPECT_NEAR(cy, outH / 2.0, 1.0);
    }
}

// One picture can hold all four markers, because 90 degrees of pan puts them 180 columns apart and
// each is looked for in its own window.
TEST(DewarpCore, StripColumnsFollowTheAzimuth)
{
    const int inW = 800, inH = 800, outW = 720, outH = 180;
    for (Mount mount : { Mount::Ceiling, Mount::Ground }) {
        SCOPED_TRACE(int(mount));
        const double tilt = mount == Mount::Ceiling ? 40 : -40;
        std::vector<std::pair<double, double>> marks;
        // These pans keep the search windows inside the picture: the first covers columns 70 to
        // 109 and the last 610 to 649, out of 720.
        const double pans[] = { 45, 135, 225, 315 };
        for (double pan : pans) {
            double x = 0, y = 0;
            Forward(mount, pan, tilt, inW, inH, x, y);
            marks.emplace_back(x, y);
        }
        const auto in = Picture(inW, inH, marks);
        DewarpView view;
        view.SetMount(mount);
        view.SetLayout(Layout::Strip);
        view.SetInputSize(inW, inH);
        view.SetOutputSize(outW, outH);
        std::vector<uint8_t> out(size_t(outW) * outH * 3);
        ASSERT_TRUE(view.Render(in.data(), out.data()));
        for (double pan : pans) {
            // Two output columns a degree: the marker's column is 2 x pan.
            const int col = int(pan * 2);
            double cx = 0, cy = 0;
            // The window spans the full height, so the test fixes the column of a marker but not
            // its row.
            ASSERT_TRUE(Centroid(out, outW, outH, col - 20, 0, 40, outH, cx, cy)) << pan;
            EXPECT_NEAR(cx, pan * 2, 1.0) << pan;
        }
    }
}

// The taps are filled by hand with random positions, which tests Gather's arithmetic and memory
// layout apart from any lens geometry.
TEST(DewarpCore, GatherMatchesADoublePrecisionBilinearReference)
{
    std::mt19937 rng(7);
    const int inW = 37, inH = 23, outW = 64, outH = 48;
    std::vector<uint8_t> in(size_t(inW) * inH * 3);
    for (auto& b : in)
        b = uint8_t(rng() & 0xFF);
    RemapTable table;
    ASSERT_TRUE(ResetTable(table, inW, inH, outW, outH));
    std::uniform_real_distribution<double> ux(0, inW - 1), uy(0, inH - 1);
    std::vector<std::pair<double, double>> points;
    for (Tap& t : table.taps) {
        const double sx = ux(rng), sy = uy(rng);
        // The top-left sample stops one short of the last column and row (35 and 21 here), so that
        // its right and lower neighbours exist.
        int ix = std::min(int(sx), inW - 2), iy = std::min(int(sy), inH - 2);
        // Fractions are stored in 1/256 steps and may reach 256 itself: 0.999 * 256 rounds to 256,
        // which would not fit in a byte.
        t.fx = uint16_t(std::lround((sx - ix) * 256));
        t.fy = uint16_t(std::lround((sy - iy) * 256));
        // The offset is the byte position of the top-left sample in the bottom-up buffer, so the
        // row below it in the picture lies one stride earlier. For ix = 3, iy = 2 it is (23 - 1 -
        // 2) * 37 * 3 + 9 = 2229.
        t.offset = (inH - 1 - iy) * inW * 3 + ix * 3;
        points.emplace_back(sx, sy);
    }
    // A negative offset marks an output pixel that sees nothing of the input.
    table.taps[5].offset = -1;
    // The buffer starts at 1, not 0, so the black expected at pixel 5 must have been written by
    // Gather.
    std::vector<uint8_t> out(size_t(outW) * outH * 3, 1);
    Gather(table, in.data(), out.data());
    auto at = [&](int x, int y, int k) {
        return double(in[(size_t(inH - 1 - y) * inW + size_t(x)) * 3 + size_t(k)]);
    };
    int worst = 0;
    for (int i = 0; i < outW * outH; ++i) {
        // Taps run row by row from the top of the output, while the output buffer itself is
        // bottom-up, hence the flipped row in px.
        const int ox = i % outW, oy = i / outW;
        const uint8_t* px = &out[(size_t(outH - 1 - oy) * outW + size_t(ox)) * 3];
        if (i == 5) {
            EXPECT_EQ(px[0] + px[1] + px[2], 0) << "outside is black";
            continue;
        }
        const auto [sx, sy] = points[size_t(i)];
        const int x0 = std::min(int(sx), inW - 2), y0 = std::min(int(sy), inH - 2);
        const double fx = sx - x0, fy = sy - y0;
        for (int k = 0; k < 3; ++k) {
            const double ref = at(x0, y0, k) * (1 - fx) * (1 - fy)
                + at(x0 + 1, y0, k) * fx * (1 - fy) + at(x0, y0 + 1, k) * (1 - fx) * fy
                + at(x0 + 1, y0 + 1, k) * fx * fy;
            worst = std::max(worst, int(std::abs(std::lround(ref) - px[k])));
        }
    }
    // Rounding a fraction to 1/256 shifts it by at most 1/512, about half a level on a full 0 to
    // 255 step, so a difference of one level is allowed.
    EXPECT_LE(worst, 1);
}

TEST(DewarpCore, TablesAreRebuiltOnlyOnAChangeAndStayInsideTheInput)
{
    DewarpView view;
    const int inW = 320, inH = 240;
    std::vector<uint8_t> in(size_t(inW) * inH * 3, 200), out(160 * 120 * 3);
    view.SetInputSize(inW, inH);
    view.SetOutputSize(160, 120);
    view.SetPosition(0, 0, 45, 90);
    ASSERT_TRUE(view.Render(in.data(), out.data()));
    ASSERT_TRUE(view.Render(in.data(), out.data()));
    EXPECT_EQ(view.TableBuilds(), 1);
    // builds is the running total after the change, not the increase, so the rows depend on their
    // order and all act on the same view.
    struct Change {
        const char* what;
        std::function<void()> apply;
        int builds;
    } changes[] = {
        { "same position", [&] { view.SetPosition(0, 0, 45, 90); }, 1 },
        { "same sizes", [&] { view.SetInputSize(inW, inH), view.SetOutputSize(160, 120); }, 1 },
        { "position", [&] { view.SetPosition(0, 10, 45, 90); }, 2 },
        { "mount", [&] { view.SetMount(Mount::Wall); }, 3 },
        { "layout", [&] { view.SetLayout(Layout::Quad); }, 4 },
        { "output size", [&] { view.SetOutputSize(160, 100); }, 5 },
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        ASSERT_TRUE(view.Render(in.data(), out.data()));
        EXPECT_EQ(view.TableBuilds(), c.builds);
    }
    const int stride = inW * 3;
    // This is the table of the last change, a wall quad of 160 x 100. Taps outside the lens are
    // skipped, as they read nothing.
    for (const Tap& t : view.Table().taps)
        if (t.offset >= 0) {
            // A tap reads two pixels, bytes offset to offset + 5, in its own row and in the row
            // one stride earlier. Both bounds must hold or Gather would read outside the frame.
            EXPECT_GE(t.offset - stride, 0);
            EXPECT_LE(t.offset + 5, inW * inH * 3 - 1);
        }
    RemapTable bad;
    // An input one pixel wide has no right-hand neighbour to interpolate with, so it must be
    // refused.
    EXPECT_FALSE(ResetTable(bad, 1, 10, 10, 10));
    EXPECT_FALSE(ResetTable(bad, 8193, 10, 10, 10));
    EXPECT_FALSE(view.SetOutputSize(0, 10));
}

// The marker is at pan 15 and the view at pan 0, so it must show right of the centre. On the wall
// f is 100 / tan(45) = 100, which puts it about 27 columns to the right, well past the 10
// required.
TEST(DewarpCore, AGrowingPanTurnsRightOnEveryMount)
{
    const int inW = 600, inH = 600, outW = 200, outH = 150;
    for (auto [mount, tilt] :
        { std::pair { Mount::Ceiling, 45.0 }, { Mount::Ground, -45.0 }, { Mount::Wall, 0.0 } }) {
        SCOPED_TRACE(int(mount));
        double x = 0, y = 0;
        Forward(mount, 15, tilt, inW, inH, x, y);
        const auto in = Picture(inW, inH, { { x, y } });
        DewarpView view;
        view.SetMount(mount);
        view.SetInputSize(inW, inH);
        view.SetOutputSize(outW, outH);
        view.SetPosition(0, 0, tilt, 90);
        std::vector<uint8_t> out(size_t(outW) * outH * 3);
        ASSERT_TRUE(view.Render(in.data(), out.data()));
        double cx = 0, cy = 0;
        ASSERT_TRUE(Centroid(out, outW, outH, 0, 0, outW, outH, cx, cy));
        EXPECT_GT(cx, outW / 2.0 + 10);
    }
}
