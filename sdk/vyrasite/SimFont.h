#pragma once

// A tiny 5x7 bitmap font for the texts burnt into simulated frames.

#include <cstdint>

namespace vyrasim {

// Rows of the glyph (7 entries, bit 4 = leftmost column); unknown characters give a box,
// lower-case letters the upper-case glyph.
const uint8_t* GlyphRows(char ch);
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

} // namespace vyrasim
