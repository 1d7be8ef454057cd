#include "liveview/ImageRotate.h"

#include <gtest/gtest.h>

#include <QImage>

#include <numeric>

namespace {

std::vector<uint8_t> Pattern(int w, int h)
{
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
    std::iota(v.begin(), v.end(), uint8_t(1));
    for (size_t i = 0; i < v.size(); i += 3)
        v[i] = static_cast<uint8_t>(i / 3); // pixel index in the first byte
    return v;
}

} // namespace

TEST(ImageRotate, AngleTable)
{
    struct Case {
        int angle;
        bool ok;
        int w, h;
    };
    const Case cases[]
        = { { 90, true, 4, 6 }, { 450, true, 4, 6 }, { -90, true, 4, 6 }, { 180, true, 6, 4 },
              { 270, true, 4, 6 }, { 0, false, 6, 4 }, { 360, false, 6, 4 }, { 45, false, 6, 4 } };
    for (const Case& c : cases) {
        NIQ_MEM2::CImageRotate r;
        auto frame = Pattern(6, 4);
        const auto before = frame;
        int w = 6, h = 4;
        EXPECT_EQ(r.Rotate(frame.data(), w, h, frame.data(), &w, &h, 3, c.angle), c.ok) << c.angle;
        EXPECT_EQ(w, c.w) << c.angle;
        EXPECT_EQ(h, c.h) << c.angle;
        if (!c.ok) {
            EXPECT_EQ(frame, before) << c.angle;
        }
    }
    // -90 is 270 and 450 is 90.
    NIQ_MEM2::CImageRotate r;
    auto a = Pattern(5, 3), b = Pattern(5, 3);
    int w = 5, h = 3, w2 = 5, h2 = 3;
    r.Rotate(a.data(), w, h, a.data(), &w, &h, 3, -90);
    r.Rotate(b.data(), w2, h2, b.data(), &w2, &h2, 3, 270);
    EXPECT_EQ(a, b);
}

TEST(ImageRotate, FourTurnsAreIdentityForAnySize)
{
    for (auto [w0, h0] : { std::pair { 640, 480 }, { 7, 5 }, { 1, 9 }, { 3, 1 }, { 6, 6 } }) {
        NIQ_MEM2::CImageRotate r;
        auto frame = Pattern(w0, h0);
        const auto start = frame;
        int w = w0, h = h0;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(r.Rotate(frame.data(), w, h, frame.data(), &w, &h, 3, 90));
        EXPECT_EQ(w, w0);
        EXPECT_EQ(h, h0);
        EXPECT_EQ(frame, start) << w0 << "x" << h0;
        // Two half turns too, also for widths that are no multiple of four.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(r.Rotate(frame.data(), w, h, frame.data(), &w, &h, 3, 180));
        EXPECT_EQ(frame, start);
    }
}

TEST(ImageRotate, EveryPixelIsCoveredForOddSizes)
{
    // Distinct source and destination: a destination pre-filled with a marker must be fully
    // overwritten.
    NIQ_MEM2::CImageRotate r;
    const int w0 = 7, h0 = 5;
    std::vector<uint8_t> src(w0 * h0 * 3);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i % 250);
    for (int angle : { 90, 180, 270 }) {
        std::vector<uint8_t> dst(src.size(), 0xFF);
        int w = w0, h = h0;
        ASSERT_TRUE(r.Rotate(src.data(), w0, h0, dst.data(), &w, &h, 3, angle));
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xFF), 0) << angle;
    }
}

TEST(ImageRotate, WorkBufferOnlyGrows)
{
    NIQ_MEM2::CImageRotate r;
    auto big = Pattern(64, 48);
    int w = 64, h = 48;
    r.Rotate(big.data(), w, h, big.data(), &w, &h, 3, 90);
    const size_t size = r.WorkBufferSize();
    auto small = Pattern(16, 8);
    w = 16, h = 8;
    r.Rotate(small.data(), w, h, small.data(), &w, &h, 3, 90);
    EXPECT_EQ(r.WorkBufferSize(), size);
}

TEST(ImageRotate, RightNinetyTurnsClockwiseOnScreen)
{
    // A bottom-up frame (row 0 is the bottom line) with a red mark in its top-left corner as
    // seen on screen must show the mark top-right after a right turn.
    const int w0 = 8, h0 = 6;
    std::vector<uint8_t> frame(w0 * h0 * 3, 0);
    auto at = [&](int x, int screenY, int w, int h) { return ((h - 1 - screenY) * w + x) * 3; };
    frame[at(0, 0, w0, h0) + 2] = 255; // BGR red
    NIQ_MEM2::CImageRotate r;
    int w = w0, h = h0;
    ASSERT_TRUE(r.Rotate(frame.data(), w, h, frame.data(), &w, &h, 3, 90));
    // Draw it the way the pump does (bottom-up rows, flipped when blitted) and look at it.
    QImage shown(frame.data(), w, h, w * 3, QImage::Format_BGR888);
    shown = shown.mirrored(false, true);
    EXPECT_EQ(shown.pixelColor(w - 1, 0), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 0, 0));
}
