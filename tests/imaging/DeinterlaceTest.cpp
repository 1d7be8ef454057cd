#include "imaging/Deinterlace.h"
#include "imaging/DeinterlaceEx.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

using namespace NIQ_MEM2;
using namespace imaging_test;

namespace {

constexpr int W = 768;

// Even rows dark, odd rows bright: a still interlaced picture.
std::vector<uint8_t> Combed(int h, uint8_t even, uint8_t odd)
{
    std::vector<uint8_t> f(static_cast<size_t>(W) * h * 3);
    for (int y = 0; y < h; ++y)
        std::fill_n(f.begin() + static_cast<size_t>(y) * W * 3, W * 3, y % 2 ? odd : even);
    return f;
}

uint8_t At(const std::vector<uint8_t>& f, int x, int y, int c = 0)
{
    return f[(static_cast<size_t>(y) * W + x) * 3 + c];
}

} // namespace

TEST(DeinterlaceTest, FirstCallDoublesTheWholeField)
{
    CDeinterlace d;
    auto frame = Combed(64, 20, 200);
    ASSERT_TRUE(d.Deinterlace(64, frame, 0, 0));
    // Even field doubled: every row now 20 (the last odd row repeats the last field row).
    for (int y = 0; y < 64; ++y)
        ASSERT_EQ(At(frame, 100, y), 20) << y;
}

TEST(DeinterlaceTest, StillSceneIsLeftAlone)
{
    CDeinterlace d;
    auto first = Combed(64, 20, 200);
    d.Deinterlace(64, first, 0, 0);
    auto frame = Combed(64, 20, 200);
    const auto before = frame;
    ASSERT_TRUE(d.Deinterlace(64, frame, 0, 0));
    EXPECT_EQ(frame, before);
}

TEST(DeinterlaceTest, StillSceneAtAnotherHeightIsLeftAlone)
{
    // A PAL-height frame and then an NTSC-height one of the same still scene: the second is
    // compared with the first, not taken as a fresh start that doubles the whole field.
    CDeinterlace d;
    auto first = Combed(576, 100, 110);
    ASSERT_TRUE(d.Deinterlace(576, first, 0, 0));
    auto frame = Combed(480, 100, 110);
    const auto before = frame;
    ASSERT_TRUE(d.Deinterlace(480, frame, 0, 0));
    EXPECT_EQ(frame, before);
}

// A short first frame fixes a detection size wider than a later full-height frame can be brought
// to: that frame starts the comparison again, like a first frame, and motion in the frames after
// it is found where it is.
TEST(DeinterlaceTest, ShortFrameThenFullHeightFramesStartAgainAndFindMotion)
{
    CDeinterlace d;
    auto first = Combed(96, 20, 200);
    ASSERT_TRUE(d.Deinterlace(96, first, 0, 0));
    auto full = Combed(576, 20, 200);
    ASSERT_TRUE(d.Deinterlace(576, full, 0, 1));
    for (int y = 0; y < 576; y += 25)
        ASSERT_EQ(At(full, 400, y, 2), 255) << "nothing to compare yet: all doubled, row " << y;
    auto still = Combed(576, 20, 200);
    const auto before = still;
    ASSERT_TRUE(d.Deinterlace(576, still, 0, 0));
    EXPECT_EQ(still, before);
    auto moved = Combed(576, 20, 200);
    PaintRect(moved, W, 300, 200, 96, 96, { 90, 90, 90 });
    ASSERT_TRUE(d.Deinterlace(576, moved, 0, 1));
    EXPECT_EQ(At(moved, 340, 240, 2), 255);
    EXPECT_EQ(At(moved, 50, 50, 2), 0);
    EXPECT_EQ(At(moved, 700, 500, 2), 0);
}

TEST(DeinterlaceTest, OnlyTheMovingBoxIsDoubled)
{
    CDeinterlace d;
    auto a = Combed(576, 20, 200);
    d.Deinterlace(576, a, 1, 0);
    auto b = Combed(576, 20, 200);
    PaintRect(b, W, 300, 200, 96, 96, { 90, 90, 90 });
    const auto before = b;
    ASSERT_TRUE(d.Deinterlace(576, b, 1, 0));
    // Far from the box: unchanged; in the box's middle: odd field doubled (90 everywhere).
    EXPECT_EQ(At(b, 50, 50), At(before, 50, 50));
    EXPECT_EQ(At(b, 50, 51), At(before, 51 - 1 + 1, 51));
    EXPECT_EQ(At(b, 340, 240), 90);
    EXPECT_NE(b, before);

    // Mode 1 shows the motion mask in red: 255 in the box, 0 outside.
    CDeinterlace m;
    auto c = Combed(576, 20, 200);
    m.Deinterlace(576, c, 1, 1);
    auto e = Combed(576, 20, 200);
    PaintRect(e, W, 300, 200, 96, 96, { 90, 90, 90 });
    ASSERT_TRUE(m.Deinterlace(576, e, 1, 1));
    EXPECT_EQ(At(e, 340, 240, 2), 255);
    EXPECT_EQ(At(e, 50, 50, 2), 0);
}

TEST(DeinterlaceTest, MedianMethod)
{
    CDeinterlace d;
    auto frame = Combed(8, 20, 200);
    const auto before = frame;
    ASSERT_TRUE(d.DeinterlaceMedian(8, frame));
    EXPECT_EQ(frame, before);
    ASSERT_TRUE(d.DeinterlaceMedian(8, frame));
    // Row 0 black; the even field (20) moved to the odd rows.
    for (int x = 0; x < W; ++x)
        ASSERT_EQ(At(frame, x, 0), 0);
    EXPECT_EQ(At(frame, 100, 1), 20);
    EXPECT_EQ(At(frame, 100, 3), 20);
    EXPECT_EQ(At(frame, 0, 2), 0);
    EXPECT_EQ(At(frame, 767, 2), 0);
}

TEST(DeinterlaceTest, RefusesFramesThatDoNotFit)
{
    CDeinterlace d;
    auto frame = Combed(8, 1, 2);
    EXPECT_FALSE(d.Deinterlace(578, frame, 0, 0));
    EXPECT_FALSE(d.Deinterlace(7, frame, 0, 0));
    EXPECT_FALSE(d.Deinterlace(10, frame, 0, 0));
    EXPECT_FALSE(d.DeinterlaceMedian(10, frame));
    EXPECT_EQ(CDeinterlace::MedianPixel(frame, frame, frame, W, 7, 5, 0), 0);

    CDeinterlaceEx ex;
    std::vector<uint8_t> tiny(10);
    EXPECT_FALSE(ex.Filter(4, 4, tiny));
    std::vector<uint8_t> big(769 * 576 * 3);
    EXPECT_FALSE(ex.Filter(769, 576, big));
}

TEST(DeinterlaceTest, VerticalSmoothing)
{
    CDeinterlaceEx ex;
    const int w = 5, h = 6;
    std::vector<uint8_t> f(w * h * 3);
    for (int y = 0; y < h; ++y)
        std::fill_n(f.begin() + y * w * 3, w * 3, y % 2 ? 255 : 0);
    ASSERT_TRUE(ex.Filter(w, h, f));
    EXPECT_EQ(f[0], 0);
    for (int y = 1; y < h - 1; ++y)
        EXPECT_EQ(f[y * w * 3 + 4], 127) << y;
    EXPECT_EQ(f[(h - 1) * w * 3], 255);
}
