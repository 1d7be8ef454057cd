#include "liveview/PlaneScaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A plane in a buffer of exactly its rows (no byte after the last row's end), so a read past a
// row's end shows under the address sanitizer.
struct Plane {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    Plane(int w, int h, int s, uint8_t fill)
        : width(w)
        , height(h)
        , stride(s)
        , bytes(size_t(s) * size_t(h - 1) + size_t(w), fill)
    {
    }
    uint8_t* Row(int y) { return bytes.data() + size_t(y) * size_t(stride); }
};

} // namespace

// The vector kernels give the same bytes as the plain one for reductions, enlargements, widths
// under one block, reductions to under half (blocks that do not fit one load) and odd sizes,
// band by band as in one go, and nothing is written between the destination's rows.
TEST(PlaneScaler, VectorPathMatchesThePlainOneAndStaysInsideTheRows)
{
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {
        { 1920, 1080, 1280, 720 },
        { 960, 540, 640, 360 },
        { 17, 9, 8, 5 },
        { 5, 3, 40, 30 },
        { 100, 10, 7, 3 },
        { 1000, 20, 130, 20 },
        { 1, 1, 9, 9 },
        { 9, 1, 1, 1 },
        { 33, 33, 16, 16 },
        { 640, 480, 641, 481 },
    };
    std::mt19937 random(7);
    for (const auto& c : cases) {
        Plane src(c.sw, c.sh, c.sw + 5, 0);
        for (uint8_t& b : src.bytes)
            b = uint8_t(random());
        Plane plain(c.dw, c.dh, c.dw + 3, 0xEE);
        CPlaneScaler scaler;
        ASSERT_TRUE(scaler.Scale(src.bytes.data(), src.stride, c.sw, c.sh, plain.bytes.data(),
            plain.stride, c.dw, c.dh, CPlaneScaler::Kernel::Plain));
        for (const auto kernel : { CPlaneScaler::Kernel::Ssse3, CPlaneScaler::Kernel::Avx2 }) {
            Plane vector(c.dw, c.dh, c.dw + 3, 0xEE);
            // The scaler's tables were made for the plain run: they serve every kernel.
            if (!scaler.Scale(src.bytes.data(), src.stride, c.sw, c.sh, vector.bytes.data(),
                    vector.stride, c.dw, c.dh, kernel))
                continue; // not on this processor
            EXPECT_EQ(vector.bytes, plain.bytes)
                << int(kernel) << ": " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
        }
        // Band by band (five rows at a time, each into a buffer of its own) gives the same rows.
        Plane band(c.dw, 5, c.dw, 0);
        for (int y = 0; y < c.dh; y += 5) {
            ASSERT_TRUE(scaler.ScaleRows(src.bytes.data(), src.stride, c.sw, c.sh,
                band.bytes.data(), band.stride, c.dw, c.dh, y, 5));
            for (int r = 0; r < 5 && y + r < c.dh; ++r)
                ASSERT_EQ(0, std::memcmp(band.Row(r), plain.Row(y + r), size_t(c.dw)))
                    << c.dw << "x" << c.dh << " row " << y + r;
        }
        for (int y = 0; y + 1 < c.dh; ++y)
            for (int x = c.dw; x < plain.stride; ++x)
                ASSERT_EQ(plain.Row(y)[x], 0xEE) << c.dw << " row " << y << " byte " << x;
    }
}

// Pixel centres stay aligned: a halved ramp gives the mean of each pair, an unchanged size
// copies, a flat plane stays flat at any size, and an enlargement keeps the edge pixels.
TEST(PlaneScaler, BilinearValues)
{
    CPlaneScaler scaler;
    {
        Plane ramp(8, 2, 8, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x)
                ramp.Row(y)[x] = uint8_t(10 * x + 100 * y);
        Plane out(4, 1, 4, 0);
        scaler.Scale(ramp.bytes.data(), 8, 8, 2, out.bytes.data(), 4, 4, 1);
        EXPECT_EQ(out.bytes, (std::vector<uint8_t> { 55, 75, 95, 115 }));
        Plane same(8, 2, 8, 0);
        scaler.Scale(ramp.bytes.data(), 8, 8, 2, same.bytes.data(), 8, 8, 2);
        EXPECT_EQ(same.bytes, ramp.bytes);
    }
    for (const int w : { 3, 64, 333 }) {
        Plane flat(50, 40, 50, 77);
        Plane out(w, w / 2 + 1, w, 0);
        scaler.Scale(flat.bytes.data(), 50, 50, 40, out.bytes.data(), w, w, w / 2 + 1);
        EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), 77)) << w;
    }
    Plane two(2, 1, 2, 0);
    two.bytes = { 0, 200 };
    Plane wide(40, 1, 40, 0);
    scaler.Scale(two.bytes.data(), 2, 2, 1, wide.bytes.data(), 40, 40, 1);
    EXPECT_EQ(wide.bytes.front(), 0);
    EXPECT_EQ(wide.bytes.back(), 200);
    for (int x = 1; x < 40; ++x)
        EXPECT_LE(wide.bytes[size_t(x - 1)], wide.bytes[size_t(x)]);
}
