#pragma once

// Loops shared by the image operations of the analysers and of the toolbox. Every kernel works
// on rows addressed through a row-pointer table and on a half-open rectangle of them; the
// public operations check their buffers and rectangles before they get here.

#include "imaging/NeighbourOffsets.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Hot row loops are built twice, for AVX2 and for the baseline, and picked at load time. Not
// under the thread sanitizer: GCC's version selector runs before the sanitizer's runtime has
// started and crashes the program at load, so that build keeps the baseline loops only.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)                               \
    && !defined(__SANITIZE_THREAD__)
#define VYRA_IMAGING_CLONED 1
#define IMAGING_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define IMAGING_CLONES
#endif

// Integer loops that gain from 64-byte vectors where the processor has them (no floating-point
// sums: AVX-512 would allow fused multiply-adds, which round differently).
#if defined(VYRA_IMAGING_CLONED)
#define IMAGING_CLONES_WIDE __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define IMAGING_CLONES_WIDE
#endif

namespace NIQ_MEM2::detail {

struct Rect {
    int x0, y0, x1, y1; // columns x0..x1-1, rows y0..y1-1
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

// True when w x h pixels of bpp bytes fit in a buffer of size bytes (w, h >= 0, bpp >= 1).
bool PackedFits(size_t size, int w, int h, int bpp = 1);
// True when the window (x, y, w, h) is non-negative and lies inside a W x H image.
bool WindowFits(int x, int y, int w, int h, int W, int H);

// Row-pointer table of a packed one-byte image.
std::vector<uint8_t*> PackedRows(uint8_t* base, int stride, int height);
std::vector<const uint8_t*> PackedRows(const uint8_t* base, int stride, int height);

void Histogram(const uint8_t* const* rows, Rect r, uint32_t hist[256]);

// Otsu's within-class-variance minimum over t = 1..254, first t on ties, 0 when none.
// classTwoFromReplaced selects w1 = 1 - w0 after w0's floor (else w1 = 1 - P(t)).
int OtsuFromHistogram(const uint32_t hist[256], double pixels, bool classTwoFromReplaced);

// mask(p) = 255 when some in(p + sign * offset) inside r is >= threshold, else 0; only r is
// read and written.
void ThresholdDilate(const uint8_t* const* in, uint8_t* const* out, Rect r, int threshold,
    OffsetTable offsets, int sign);

// Labels every 8-connected 255-component of r in raster order of its first pixel, from 10.
// Returns 0 and sets count, or -1 on the 246th component (the image stays partly labelled).
int LabelComponents(uint8_t* const* img, Rect r, int& count, QString* message);
// Gives the seed the label and grows it into 8-connected 255-pixels of r.
void FloodFill(uint8_t* const* img, Rect r, int sx, int sy, uint8_t label);

// Integer grey (299 R + 587 G + 114 B) / 1000 of n packed pixels (blue, green, red first).
void GreyRow(const uint8_t* src, uint8_t* dst, size_t n, int channels);
// out = |a - b|, 0 where below cut; widens [mn, mx] to the values written.
void AbsDiffCut(
    const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, int cut, int& mn, int& mx);
void LookupRow(uint8_t* p, size_t n, const uint8_t* table);
// (v - mn) * 255 / range (unsigned integer division) for every v >= mn; range > 0.
void StretchRow(uint8_t* p, size_t n, int mn, int range);
// v * factor for values whose product stays within a byte.
void ScaleRow(uint8_t* p, size_t n, unsigned factor);
void ThresholdRow(const uint8_t* src, uint8_t* dst, int n, int threshold, bool strict);

enum class MorphOp { Max, Min };
// dst(p) = max (or min) of src(p + sign * entry) over the entries inside r; 0 (max) or 255
// (min) when none is. Only r is read and written; src and dst must differ.
void Morph(const uint8_t* const* src, uint8_t* const* dst, Rect r, OffsetTable table, int sign,
    MorphOp op);
// Morph, then each written row thresholded as ThresholdRow (non-strict) when threshold >= 0.
void MorphThreshold(const uint8_t* const* src, uint8_t* const* dst, Rect r, OffsetTable table,
    int sign, MorphOp op, int threshold);

// 3 x 3 median of columns 1..n-2 of the middle row b.
void MedianRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int n);

const QString& TooManyLabelsMessage();
QString LabelCountMessage(int count);

// Per-label statistics of a label image.
struct LabelStats {
    uint32_t count[256];
    int64_t sumX[256];
    int64_t sumY[256];
    int minX[256], maxX[256], minY[256], maxY[256];
};
void CollectLabelStats(const uint8_t* const* img, Rect r, int minStartX, int minStartY,
    int maxStartX, int maxStartY, LabelStats& s);

} // namespace NIQ_MEM2::detail
