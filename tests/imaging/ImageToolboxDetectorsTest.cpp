// The motion, skin-ellipse and colour detectors of the image toolbox.
#include "imaging/ImageToolbox.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

using namespace NIQ_MEM2;
using namespace imaging_test;

TEST(ToolboxMotionTest, FirstCallStoresTheReferenceOnly)
{
    CImageToolbox tb;
    RegionInfo marker;
    marker.x = 4242;
    RegionList out = { marker };
    const auto frame = TexturedFrame(768, 576);
    const auto copy = frame;
    EXPECT_FALSE(tb.DetectMotion(frame, 768, 576, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(tb.GetCurrentWidth(), 320);
    EXPECT_EQ(tb.GetCurrentHeight(), 240);
    EXPECT_TRUE(tb.DetectMotion(frame, 768, 576, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(frame, copy);

    // A small frame is processed at its own size with the area scaled to it.
    CImageToolbox small;
    const auto f = SolidFrame(160, 120, { 0, 0, 0 });
    small.DetectMotion(f, 160, 120, out);
    EXPECT_EQ(small.GetCurrentWidth(), 160);
    small.DetectMotion(f, 160, 120, out);
    EXPECT_EQ(small.GetMinimumArea(), 11u * 19200u / 10000u);
}

// After each detection the saved frame is the examined grey image followed by zeros, also from
// the third frame on (the resized colour frame passes through it first).
TEST(ToolboxMotionTest, SavedFrameIsTheGreyImageThenZeros)
{
    CImageToolbox tb;
    RegionList out;
    const auto frame = TexturedFrame(768, 576);
    std::vector<uint8_t> saved(CImageToolbox::LeftoverSize);
    for (int call = 1; call <= 4; ++call) {
        tb.DetectMotion(frame, 768, 576, out);
        if (call == 1)
            continue;
        int w = 0, h = 0;
        ASSERT_TRUE(tb.CopySavedFrameExamined(saved, w, h));
        const size_t n = size_t(tb.GetCurrentWidth()) * tb.GetCurrentHeight();
        ASSERT_LE(3 * n, saved.size());
        size_t stale = 0;
        for (size_t i = n; i < 3 * n; ++i)
            stale += saved[i] != 0;
        EXPECT_EQ(stale, 0u) << "call " << call;
    }
}

TEST(ToolboxMotionTest, ReportsChangedSquaresAboveTheMinimumArea)
{
    struct Case {
        int side; // at working scale (frame is 640 x 480, twice the working size)
        size_t regions;
    } cases[] = { { 20, 1 }, { 3, 0 } };
    for (const Case& c : cases) {
        CImageToolbox tb;
        RegionList out;
        auto frame = SolidFrame(640, 480, { 0, 0, 0 });
        tb.DetectMotion(frame, 640, 480, out);
        PaintRect(frame, 640, 200, 200, 2 * c.side, 2 * c.side, { 255, 255, 255 });
        ASSERT_TRUE(tb.DetectMotion(frame, 640, 480, out));
        ASSERT_EQ(out.size(), c.regions) << c.side;
        if (c.regions) {
            EXPECT_NEAR(out[0].x, 200 + c.side, 4);
            EXPECT_LE(out[0].left, 200);
            EXPECT_GE(out[0].right, 200 + 2 * c.side - 2);
            EXPECT_LE(out[0].right2, 320); // the second box stays at working scale
        }
    }
}

TEST(ToolboxMotionTest, DistantObjectsGiveAtMostTwoRegions)
{
    CImageToolbox tb;
    RegionList out;
    auto frame = SolidFrame(320, 240, { 0, 0, 0 });
    tb.DetectMotion(frame, 320, 240, out);
    PaintRect(frame, 320, 10, 10, 20, 20, { 255, 255, 255 });
    PaintRect(frame, 320, 280, 200, 20, 20, { 255, 255, 255 });
    PaintRect(frame, 320, 280, 10, 20, 20, { 255, 255, 255 });
    ASSERT_TRUE(tb.DetectMotion(frame, 320, 240, out));
    EXPECT_EQ(out.size(), 2u);
}

TEST(ToolboxMotionTest, LaterFramesOfAnotherSizeAreComparedAtTheFirstSize)
{
    struct Case {
        int firstW, firstH, laterW, laterH, current;
    } cases[] = {
        { 640, 480, 200, 100, 320 }, // downscaled: the small frame is brought to 320 x 240
        { 768, 576, 640, 480, 320 },
        { 200, 100, 100, 50, 200 }, // not downscaled: a smaller frame is brought to 200 x 100
        { 200, 100, 640, 480, 200 },
    };
    for (const Case& c : cases) {
        CImageToolbox tb;
        RegionList out;
        const auto first = SolidFrame(c.firstW, c.firstH, { 9, 9, 9 });
        EXPECT_FALSE(tb.DetectMotion(first, c.firstW, c.firstH, out));
        auto later = SolidFrame(c.laterW, c.laterH, { 9, 9, 9 });
        EXPECT_TRUE(tb.DetectMotion(later, c.laterW, c.laterH, out)) << c.laterW;
        EXPECT_TRUE(out.empty()) << c.laterW;
        EXPECT_EQ(tb.GetCurrentWidth(), c.current);
        // Motion in the frame of the new size is found and reported in its own pixels.
        const int side = c.laterW / 5, x = c.laterW / 2, y = c.laterH / 4;
        PaintRect(later, c.laterW, x, y, side, side, { 255, 255, 255 });
        ASSERT_TRUE(tb.DetectMotion(later, c.laterW, c.laterH, out));
        ASSERT_EQ(out.size(), 1u) << c.laterW;
        EXPECT_NEAR(out[0].x, x + side / 2, c.laterW / 20) << c.laterW;
        EXPECT_NEAR(out[0].y, y + side / 2, c.laterH / 10) << c.laterW;
        EXPECT_EQ(tb.GetCurrentWidth(), c.current);
    }
    // Frames beyond the toolbox limit or their buffer are refused.
    CImageToolbox tb;
    RegionList out;
    const auto small = SolidFrame(200, 100, { 9, 9, 9 });
    tb.DetectMotion(small, 200, 100, out);
    const auto huge = SolidFrame(1281, 2, { 0, 0, 0 });
    EXPECT_FALSE(tb.DetectMotion(huge, 1281, 2, out));
    EXPECT_FALSE(tb.DetectMotion(small, 640, 480, out));
}

TEST(ToolboxMotionTest, ZonesThatDoNotFitAreSkipped)
{
    // Motion in the top right corner of a 768 x 576 frame, seen through one zone at a time.
    struct Case {
        AreaRect zone; // left, right, top, bottom in frame pixels
        bool reported;
    } cases[] = {
        { { 600, 768, 0, 100 }, true }, // 250 + 70 columns at 320 x 240: fits
        { { 768, 600, 100, 0 }, true }, // the same, inverted
        { { 600, 800, 0, 100 }, false }, // 250 + 83 > 320: skipped, not clipped
        { { 600, 768, 0, 700 }, false }, // past the bottom
        { { 900, 1000, 0, 100 }, false }, // outside the frame entirely
    };
    for (const Case& c : cases) {
        CImageToolbox tb;
        tb.SetZones({ c.zone });
        RegionList out;
        auto frame = SolidFrame(768, 576, { 0, 0, 0 });
        tb.DetectMotionInZones(frame, 768, 576, out);
        EXPECT_TRUE(out.empty());
        PaintRect(frame, 768, 660, 20, 48, 48, { 255, 255, 255 });
        tb.DetectMotionInZones(frame, 768, 576, out);
        ASSERT_EQ(out.size(), c.reported ? 1u : 0u) << c.zone.left << "," << c.zone.right;
        if (c.reported) {
            EXPECT_NEAR(out[0].x, 684, 6);
            EXPECT_NEAR(out[0].y, 44, 6);
        }
    }

    // Several zones: each is scaled and offset on its own.
    CImageToolbox tb;
    tb.SetZones({ { 300, 0, 200, 0 }, { 400, 640, 250, 480 }, { 700, 800, 500, 600 } });
    RegionList out;
    auto frame = SolidFrame(640, 480, { 0, 0, 0 });
    tb.DetectMotionInZones(frame, 640, 480, out);
    PaintRect(frame, 640, 100, 100, 40, 40, { 255, 255, 255 });
    PaintRect(frame, 640, 500, 350, 40, 40, { 255, 255, 255 });
    tb.DetectMotionInZones(frame, 640, 480, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].x, 120, 4);
    EXPECT_NEAR(out[1].x, 520, 4);
    EXPECT_NEAR(out[1].y, 370, 4);
}

TEST(ToolboxMotionTest, TimedDetectorComparesConsecutiveFrames)
{
    CImageToolbox tb;
    RegionList out;
    auto frame = SolidFrame(640, 480, { 0, 0, 0 });
    EXPECT_FALSE(tb.DetectMotionTimed(frame, 640, 480, out));
    EXPECT_TRUE(tb.DetectMotionTimed(frame, 640, 480, out));
    EXPECT_TRUE(out.empty());
    PaintRect(frame, 640, 100, 100, 40, 40, { 255, 255, 255 });
    EXPECT_TRUE(tb.DetectMotionTimed(frame, 640, 480, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 120, 4);
}

TEST(ToolboxColourTest, SkinPixelTests)
{
    struct Case {
        uint8_t r, g, b;
        bool skinRg;
    } cases[] = {
        { 0, 0, 0, false },
        { 200, 120, 90, true },
        { 200, 190, 180, false },
        { 255, 0, 0, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CImageToolbox::IsSkinRg(c.r, c.g, c.b), c.skinRg)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_TRUE(CImageToolbox::IsSkinYCbCr(192, 135, 115)); // Cb -20, Cr 30
    EXPECT_FALSE(CImageToolbox::IsSkinYCbCr(200, 120, 90)); // Cr 42 above (220 - Cb) / 6
    EXPECT_FALSE(CImageToolbox::IsSkinYCbCr(0, 0, 255));
    EXPECT_FALSE(CImageToolbox::IsSkinYCbCr(255, 255, 255));
}

TEST(ToolboxColourTest, EllipseFitAndDrawing)
{
    CImageToolbox tb;
    RowImage edges(100, 100);
    int cx = 0, cy = 0, r = 0, score = 0;
    EXPECT_FALSE(tb.FitEllipse(edges, 10, 10, 60, 80, cx, cy, r, score));
    EXPECT_EQ(cx, -1);
    EXPECT_EQ(cy, -1);
    EXPECT_EQ(r, -1);

    // A drawn outline is found again; the reported radius is the candidate's plus the step.
    ASSERT_TRUE(tb.DrawEllipses(edges, 10, 10, 60, 80, 0, 0, nullptr));
    score = 50;
    ASSERT_TRUE(tb.FitEllipse(edges, 10, 10, 60, 80, cx, cy, r, score));
    EXPECT_GT(score, 50);
    EXPECT_GE(r, 25 * 4 / 5);
    // The same score again is not above the one passed in.
    int score2 = score;
    EXPECT_FALSE(tb.FitEllipse(edges, 10, 10, 60, 80, cx, cy, r, score2));
}

TEST(ToolboxColourTest, DetectorsOnPlainFrames)
{
    CImageToolbox tb;
    RegionList out = { RegionInfo() };
    const auto grey = SolidFrame(320, 240, { 128, 128, 128 });
    EXPECT_TRUE(tb.DetectSkinEllipses(grey, 320, 240, out, 90, 50));
    EXPECT_TRUE(out.empty());

    RegionInfo rec;
    const auto uniform = SolidFrame(64, 48, { 40, 80, 120 });
    EXPECT_FALSE(tb.FindRatioRegion(uniform, 64, 48, rec, 90));

    // A patch whose red-to-green ratio is 1.35 times the frame's is the ratio region.
    auto patch = SolidFrame(64, 48, { 50, 100, 100 });
    PaintRect(patch, 64, 10, 10, 8, 8, { 50, 100, 140 });
    EXPECT_TRUE(tb.FindRatioRegion(patch, 64, 48, rec, 90));
    EXPECT_NEAR(rec.x, 13, 1);
    EXPECT_EQ(rec.left, 8);

    RegionList chroma;
    EXPECT_TRUE(tb.FindChromaRegions(patch, 64, 48, chroma, 90));
}

TEST(ToolboxColourTest, RegionPairsAroundAReference)
{
    CImageToolbox tb;
    tb.SetExaminedBox(100, 100);
    auto region = [](int x, int y) {
        RegionInfo r;
        r.x = x;
        r.y = y;
        return r;
    };
    RegionList list = { region(0, 0), region(50, 0) };
    EXPECT_TRUE(tb.FindRegionPairs(list, 25, 40));
    ASSERT_EQ(list.size(), 2u);
    RegionList left = { region(0, 0), region(50, 0) };
    EXPECT_FALSE(tb.FindRegionPairs(left, -10, 40));
    EXPECT_EQ(left.size(), 2u);
}
