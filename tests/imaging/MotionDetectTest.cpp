#include "imaging/MotionDetect.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

using namespace NIQ_MEM2;
using namespace imaging_test;

namespace {

RegionInfo Marker()
{
    RegionInfo r;
    r.x = 4242;
    return r;
}

} // namespace

TEST(MotionDetectTest, FirstFrameAndSizeChangeReportNothing)
{
    CMotionDetect md;
    RegionList out = { Marker() };
    const auto grey = SolidFrame(640, 480, { 50, 50, 50 });
    md.Detect(grey, 640, 480, 0.0f, out, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x, 4242);
    // Identical frames: nothing moves, the list is cleared.
    md.Detect(grey, 640, 480, 0.0f, out, 1);
    EXPECT_TRUE(out.empty());
    // Another size initialises again and leaves the list alone.
    out = { Marker() };
    const auto small = SolidFrame(320, 240, { 200, 200, 200 });
    md.Detect(small, 320, 240, 0.0f, out, 1);
    ASSERT_EQ(out.size(), 1u);
    // A frame shorter than its size says is refused.
    md.Detect(small, 640, 480, 0.0f, out, 1);
    EXPECT_EQ(out[0].x, 4242);
}

TEST(MotionDetectTest, MovingSquareIsReportedInFramePixels)
{
    CMotionDetect md;
    RegionList out;
    auto frame = SolidFrame(640, 480, { 0, 0, 0 });
    md.Detect(frame, 640, 480, 0.0f, out, 1);
    // A white square at work columns 150..169 (frame 300..339) appears.
    PaintRect(frame, 640, 300, 200, 40, 40, { 255, 255, 255 });
    md.Detect(frame, 640, 480, 0.0f, out, 1);
    ASSERT_EQ(out.size(), 1u);
    // Work centre 159/160 scaled by 2; the box is the dilated square.
    EXPECT_NEAR(out[0].x, 320, 2);
    EXPECT_NEAR(out[0].y, 220, 2);
    EXPECT_EQ(out[0].left, (150 - 2) * 2);
    EXPECT_EQ(out[0].right, (169 + 2) * 2);
    EXPECT_EQ(out[0].count, 24 * 24 - 4);
}

TEST(MotionDetectTest, SensitivitySetsTheCut)
{
    // With sensitivity 0 a change of 51 grey levels counts and 50 does not; with sensitivity 1
    // only black to white counts.
    struct Case {
        float sensitivity;
        uint8_t from, to;
        bool moves;
    } cases[] = {
        { 0.0f, 0, 51, true },
        { 0.0f, 0, 50, false },
        { 1.0f, 0, 254, false },
        { 1.0f, 0, 255, true },
    };
    for (const Case& c : cases) {
        CMotionDetect md;
        RegionList out;
        auto frame = SolidFrame(320, 240, { c.from, c.from, c.from });
        md.Detect(frame, 320, 240, c.sensitivity, out, 1);
        PaintRect(frame, 320, 100, 100, 10, 10, { c.to, c.to, c.to });
        md.Detect(frame, 320, 240, 0.5f /* not read after the first frame */, out, 1);
        EXPECT_EQ(!out.empty(), c.moves) << c.sensitivity << " " << int(c.to);
    }
}

TEST(MotionDetectTest, IntervalSkipsFrames)
{
    for (uint32_t interval : { 1u, 2u, 3u }) {
        CMotionDetect md;
        RegionList out;
        auto a = SolidFrame(320, 240, { 0, 0, 0 });
        auto b = a;
        PaintRect(b, 320, 100, 100, 20, 20, { 255, 255, 255 });
        md.Detect(a, 320, 240, 0.0f, out, interval);
        int processed = 0;
        for (int i = 1; i <= 6; ++i) {
            out = { Marker() };
            md.Detect(i % 2 ? b : a, 320, 240, 0.0f, out, interval);
            processed += !(out.size() == 1 && out[0].x == 4242);
        }
        EXPECT_EQ(processed, 6 / static_cast<int>(interval)) << interval;
    }
}

TEST(MotionDetectTest, SettingConvertsMergeDistance)
{
    CMotionDetect md;
    MotionSetting s;
    s.mergeDistance = 10;
    s.minBlob = 99;
    md.SetSetting(s);
    EXPECT_EQ(md.GetSetting().mergeDistance, 10u);
    EXPECT_EQ(md.GetSetting().minBlob, 5);
}

TEST(MotionDetectTest, AreasReachingPastTheWorkImageGiveNoRegions)
{
    // Each area watches a moving square that lies inside the work image; only the areas that
    // themselves lie inside it report the square.
    struct Case {
        AreaRect area; // left, right, top, bottom
        int squareX, squareY;
        bool reported;
    } cases[] = {
        { { 60, 0, 80, 0 }, 20, 20, true }, // inverted edges: the real rectangle
        { { 200, 320, 100, 240 }, 250, 150, true }, // touching the far edges
        { { 200, 400, 100, 200 }, 250, 150, false }, // past the right edge
        { { 200, 300, 100, 300 }, 250, 150, false }, // past the bottom edge
        { { -10, 100, 0, 100 }, 20, 20, false }, // left of the image
        { { 0, 100, -1, 100 }, 20, 20, false }, // above the image
    };
    for (const Case& c : cases) {
        CMotionDetect md;
        RegionList out = { Marker() };
        auto frame = SolidFrame(320, 240, { 0, 0, 0 });
        md.DetectInAreas(frame, 320, 240, 0.0f, { c.area }, out, 1);
        PaintRect(frame, 320, c.squareX, c.squareY, 10, 10, { 255, 255, 255 });
        md.DetectInAreas(frame, 320, 240, 0.0f, {}, out, 1);
        ASSERT_EQ(out.size(), c.reported ? 1u : 0u) << c.area.left << "," << c.area.top;
        if (c.reported) {
            EXPECT_NEAR(out[0].x, c.squareX + 4, 1);
        }
    }
}
