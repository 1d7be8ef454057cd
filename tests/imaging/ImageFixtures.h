#pragma once

// Small image builders shared by the imaging tests.

#include <cstdint>
#include <vector>

namespace imaging_test {

struct Bgr {
    uint8_t b, g, r;
};

// Packed 3-byte colour image filled with one colour.
inline std::vector<uint8_t> SolidFrame(int w, int h, Bgr c)
{
    std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < f.size(); i += 3) {
        f[i] = c.b;
        f[i + 1] = c.g;
        f[i + 2] = c.r;
    }
    return f;
}

inline void PaintRect(std::vector<uint8_t>& f, int w, int x, int y, int rw, int rh, Bgr c)
{
    for (int r = y; r < y + rh; ++r)
        for (int col = x; col < x + rw; ++col) {
            const size_t at = (static_cast<size_t>(r) * w + col) * 3;
            f[at] = c.b;
            f[at + 1] = c.g;
            f[at + 2] = c.r;
        }
}

// A deterministic textured grey-ish frame (so that grey levels vary).
inline std::vector<uint8_t> TexturedFrame(int w, int h, uint32_t seed = 1)
{
    std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3);
    uint32_t s = seed;
    for (auto& v : f) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(s >> 24);
    }
    return f;
}

} // namespace imaging_test
