// Thresholds, frame differencing, linear and median filters and morphology of CImageToolbox.
#include "imaging/ImageToolbox.h"

#include "imaging/PixelKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NIQ_MEM2 {

using detail::PackedFits;

namespace {

// Source and destination of a neighbourhood operation: within their rows and not the same
// rows (every such operation reads pixels that a shared buffer would already have changed).
bool NeighbourhoodOk(const RowImage& src, int width, int height, const RowImage& dst)
{
    // Fits bounds the size of each image; the last test compares the addresses of the two RowImage
    // objects, so the caller has to pass images that own separate rows.
    return src.Fits(width, height) && dst.Fits(width, height) && &src != &dst;
}

// Turns a fraction of full scale into a grey cut, rounding down: 0.5 gives 127.5 and so 127. A
// fraction of 1 gives 255, and nothing here limits values outside 0 to 1.
inline int CutOf(float fraction)
{
    return static_cast<int>(static_cast<double>(fraction) * 255.0);
}

// Visits, for row y, every table entry whose source row y + sign * dr lies inside, with the
// column range [xb, xe) for which x + sign * dc lies inside as well.
template <class F> void ForEachShift(OffsetTable table, int y, int width, int height, int sign, F f)
{
    for (const Offset& o : table) {
        const int ys = y + sign * o.row;
        const int s = sign * o.col;
        if (ys < 0 || ys >= height)
            continue;
        // The bounds keep x + s inside the row for each x handed on. With width 10 and s = 3 the
        // range is [0, 7), with s = -3 it is [3, 10). A shift wider than the row gives xb >= xe,
        // so a loop over the range does nothing.
        f(ys, s, std::max(0, -s), std::min(width, width - s));
    }
}

} // namespace

bool CImageToolbox::Threshold(
    const RowImage& src, int width, int height, RowImage& dst, unsigned threshold) const
{
    if (!src.Fits(width, height) || !dst.Fits(width, height))
        return false;
    // The cap at 256 comes before the cast to int, so a huge unsigned threshold can't turn
    // negative. 256 already lies above every byte value, so the cap loses no distinction between
    // thresholds.
    for (int y = 0; y < height; ++y)
        detail::ThresholdRow(
            src[y], dst[y], width, static_cast<int>(std::min(threshold, 256u)), false);
    return true;
}

bool CImageToolbox::ThresholdAndDilate(const RowImage& src, int width, int height, RowImage& dst,
    unsigned threshold, OffsetTable table) const
{
    if (!src.Fits(width, height) || !dst.Fits(width, height))
        return false;
    // Every passing pixel paints its entries: dst(p) is set when src(p - entry) passes.
    detail::ThresholdDilate(src.Rows(), dst.Rows(), { 0, 0, width, height },
        static_cast<int>(std::min(threshold, 256u)), table, -1);
    return true;
}

namespace {

// Cut absolute difference of n bytes; widens min and max to what was written.
void CutDifference(
    const uint8_t* cur, const uint8_t* ref, uint8_t* out, size_t n, int cut, int& mn, int& mx)
{
    detail::AbsDiffCut(cur, ref, out, n, cut, mn, mx);
}

// (value - min) * 255 / (max - min) for every value, through a table of the 256 possible ones.
struct StretchTable {
    // range is the divisor of the stretch, so an instance may be built only when lo and hi differ;
    // both callers test this first. With lo = 20 and hi = 120 the value 70 becomes 50 * 255 / 100
    // = 127.
    int mn, range;
    StretchTable(int lo, int hi)
        : mn(lo)
        , range(hi - lo)
    {
    }
};

void Stretch(uint8_t* p, size_t n, const StretchTable& t)
{
    detail::StretchRow(p, n, t.mn, t.range);
}

} // namespace

// Works in two steps, because the stretch needs the extremes of the whole image: first the cut
// differences go to dst, then dst is stretched in place. All channels share one minimum and
// maximum, so they are scaled alike.
bool CImageToolbox::DifferencePacked(ConstBytes cur, int width, int height, int channels,
    ConstBytes ref, Bytes dst, float fraction) const
{
    // The channel count is tested first, so the size checks never see a zero or negative one.
    if (channels < 1 || !PackedFits(cur.size(), width, height, channels)
        || !PackedFits(ref.size(), width, height, channels)
        || !PackedFits(dst.size(), width, height, channels))
        return false;
    const size_t n = static_cast<size_t>(width) * height * channels;
    // The extremes start the wrong way round so that the first difference written replaces both.
    int mn = 255, mx = 0;
    CutDifference(cur.data(), ref.data(), dst.data(), n, CutOf(fraction), mn, mx);
    // With no bytes the extremes are still 255 and 0, which differ, hence the separate test of n.
    // Equal extremes mean a flat result; it stays as written, since the range to divide by would
    // be zero.
    if (n && mn != mx)
        Stretch(dst.data(), n, StretchTable(mn, mx));
    return true;
}

// Brightens the difference by one whole-number gain instead of stretching it, so zero stays zero
// and the ratios between pixels are kept.
bool CImageToolbox::DifferenceScaled(
    ConstBytes cur, int width, int height, ConstBytes ref, RowImage& dst, float fraction) const
{
    if (!PackedFits(cur.size(), width, height) || !PackedFits(ref.size(), width, height)
        || !dst.Fits(width, height))
        return false;
    const int cut = CutOf(fraction);
    int mn = 255, mx = 0;
    for (int y = 0; y < height; ++y) {
        // The row offset is computed as size_t, so y * width can't overflow int on a large image.
        const size_t at = static_cast<size_t>(y) * width;
        CutDifference(cur.data() + at, ref.data() + at, dst[y], width, cut, mn, mx);
    }
    // An all-zero difference has no peak to divide by and is left alone. The gain is rounded down,
    // so the peak can't pass 255: mx = 100 gives k = 2 and a peak of 200, while any mx from 128 up
    // gives k = 1 and changes nothing.
    if (mx > 0) {
        const unsigned k = 255u / static_cast<unsigned>(mx);
        for (int y = 0; y < height; ++y)
            detail::ScaleRow(dst[y], width, k);
    }
    return true;
}

// Does for one channel and a row image what DifferencePacked does for packed bytes. The extremes
// are gathered over all rows before the first one is stretched; stretching row by row would give
// each row its own contrast.
bool CImageToolbox::DifferenceStretched(
    ConstBytes cur, int width, int height, ConstBytes ref, RowImage& dst, float fraction) const
{
    if (!PackedFits(cur.size(), width, height) || !PackedFits(ref.size(), width, height)
        || !dst.Fits(width, height))
        return false;
    const int cut = CutOf(fraction);
    int mn = 255, mx = 0;
    for (int y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * width;
        CutDifference(cur.data() + at, ref.data() + at, dst[y], width, cut, mn, mx);
    }
    // An empty image leaves the extremes at their starting values, which differ, so the size has
    // to be tested as well as mn != mx.
    if (width > 0 && height > 0 && mn != mx) {
        const StretchTable table(mn, mx);
        for (int y = 0; y < height; ++y)
            Stretch(dst[y], width, table);
    }
    return true;
}

// Sorts the caller's array in place, so its order is lost. Eight passes of neighbour swaps are
// enough for nine values, since each pass carries the largest remaining one to its place; v[4]
// then has four values on either side.
uint8_t CImageToolbox::MedianOf9(uint8_t v[9])
{
    for (int pass = 0; pass < 8; ++pass)
        for (int i = 0; i < 8; ++i)
            if (v[i] > v[i + 1])
                std::swap(v[i], v[i + 1]);
    return v[4];
}

// The first and last rows lack a neighbour row and are not written, so dst keeps what it held
// there. An image of fewer than three rows succeeds without any change.
bool CImageToolbox::Median3x3(const RowImage& src, int width, int height, RowImage& dst) const
{
    if (!NeighbourhoodOk(src, width, height, dst))
        return false;
    // The median of nine through a fixed min/max network: the same value MedianOf9's sort
    // gives, in a form the compiler runs across many pixels at once.
    for (int y = 1; y + 1 < height; ++y)
        detail::MedianRow(src[y - 1], src[y], src[y + 1], dst[y], width);
    return true;
}

namespace {

// Scales, drops the fraction, then takes the size without the sign, so edges of both directions
// come out bright. Scale 0.5 and s = -301 give -150.5, then -150, then 150; anything beyond 255 is
// held at 255, as a plain cast would wrap.
inline uint8_t ClampAbs(float scale, int s)
{
    const int v = static_cast<int>(scale * static_cast<float>(s));
    const int a = v < 0 ? -v : v;
    return static_cast<uint8_t>(a > 255 ? 255 : a);
}

// Shared loop of the 3x3 filters: kernel gets the rows above, at and below y plus the column, and
// returns the unscaled integer sum. It may read x - 1 and x + 1, so the outermost rows and columns
// are skipped and dst keeps its old content there.
template <class K>
bool Linear3x3(const RowImage& src, int width, int height, RowImage& dst, float scale, K kernel)
{
    if (!NeighbourhoodOk(src, width, height, dst))
        return false;
    for (int y = 1; y + 1 < height; ++y) {
        const uint8_t *a = src[y - 1], *b = src[y], *c = src[y + 1];
        uint8_t* d = dst[y];
        for (int x = 1; x + 1 < width; ++x)
            d[x] = ClampAbs(scale, kernel(a, b, c, x));
    }
    return true;
}

} // namespace

namespace {

// The middle row has weight zero in this kernel, so only the rows above and below are passed. The
// sum can reach 4 * 255 = 1020 either way, hence the limit: 200 above and 100 below give 800 - 400
// = 400, stored as 255.
IMAGING_CLONES
void SobelRowsUnit(const uint8_t* a, const uint8_t* c, uint8_t* d, int n)
{
    for (int x = 1; x + 1 < n; ++x) {
        const int s = (a[x - 1] + 2 * a[x] + a[x + 1]) - (c[x - 1] + 2 * c[x] + c[x + 1]);
        const int v = s < 0 ? -s : s;
        d[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

} // namespace

bool CImageToolbox::SobelRows(
    const RowImage& src, int width, int height, RowImage& dst, float scale) const
{
    // At scale 1 the single-precision product is the integer sum itself.
    if (scale == 1.0f) {
        // Linear3x3 makes this check itself on the other path; here it must come before the loop,
        // because SobelRowsUnit reads and writes its rows without any test.
        if (!NeighbourhoodOk(src, width, height, dst))
            return false;
        for (int y = 1; y + 1 < height; ++y)
            SobelRowsUnit(src[y - 1], src[y + 1], dst[y], width);
        return true;
    }
    return Linear3x3(src, width, height, dst, scale,
        [](const uint8_t* a, const uint8_t*, const uint8_t* c, int x) {
            // Row above minus row below, the centre column counting double, so it answers to
            // brightness changes from row to row. The formula must stay equal to the one in
            // SobelRowsUnit, or scale 1 would give other results than its neighbours.
            return (a[x - 1] + 2 * a[x] + a[x + 1]) - (c[x - 1] + 2 * c[x] + c[x + 1]);
        });
}

bool CImageToolbox::SobelColumns(
    const RowImage& src, int width, int height, RowImage& dst, float scale) const
{
    return Linear3x3(src, width, height, dst, scale,
        [](const uint8_t* a, const uint8_t* b, const uint8_t* c, int x) {
            // Right column minus left column, the middle row counting double: 10 on the left and
            // 50 on the right give 200 - 40 = 160 before scaling.
            return (a[x + 1] + 2 * b[x + 1] + c[x + 1]) - (a[x - 1] + 2 * b[x - 1] + c[x - 1]);
        });
}

bool CImageToolbox::Laplacian(
    const RowImage& src, int width, int height, RowImage& dst, float scale) const
{
    return Linear3x3(src, width, height, dst, scale,
        [](const uint8_t* a, const uint8_t* b, const uint8_t* c, int x) {
            // The weights add up to zero, so a flat area gives 0. A pixel 10 brighter than all
            // eight neighbours gives 80 before scaling.
            return 8 * b[x]
                - (a[x - 1] + a[x] + a[x + 1] + b[x - 1] + b[x + 1] + c[x - 1] + c[x] + c[x + 1]);
        });
}

// Takes the two diagonal differences of the 2x2 block that starts at the pixel and combines them
// as a length: differences of 30 and 40 give 50. Only the right and lower neighbours are read, but
// the loops leave the same one-pixel border as the 3x3 filters.
bool CImageToolbox::RobertsMagnitude(
    const RowImage& src, int width, int height, RowImage& dst, float scale) const
{
    if (!NeighbourhoodOk(src, width, height, dst))
        return false;
    for (int y = 1; y + 1 < height; ++y) {
        const uint8_t *b = src[y], *c = src[y + 1];
        uint8_t* d = dst[y];
        for (int x = 1; x + 1 < width; ++x) {
            const int I = b[x] - c[x + 1];
            const int J = b[x + 1] - c[x];
            const int v = static_cast<int>(std::sqrt(static_cast<float>(I * I + J * J)) * scale);
            // The length is never negative, so the lower limit matters only for a negative scale,
            // which gives 0 here and not the absolute value ClampAbs would return.
            d[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
    return true;
}

// Compares row y with the rows two above and two below; the rows next to it are not read. Two rows
// at the top and bottom and one column at each side of dst therefore stay as they were.
bool CImageToolbox::Convolve5x3(
    const RowImage& src, int width, int height, RowImage& dst, float scale) const
{
    if (!NeighbourhoodOk(src, width, height, dst))
        return false;
    for (int y = 2; y + 2 < height; ++y) {
        const uint8_t *a = src[y - 2], *b = src[y], *c = src[y + 2];
        uint8_t* d = dst[y];
        for (int x = 1; x + 1 < width; ++x) {
            // Six outer pixels of weight 1 balance the centre's -6, so flat areas give 0. Outer
            // pixels of 100 around a centre of 90 give 600 - 540 = 60.
            const int s = (a[x - 1] + a[x] + a[x + 1]) - 6 * b[x] + (c[x - 1] + c[x] + c[x + 1]);
            d[x] = ClampAbs(scale, s);
        }
    }
    return true;
}

bool CImageToolbox::DilateGrey(
    const RowImage& src, int width, int height, RowImage& dst, OffsetTable table) const
{
    if (!NeighbourhoodOk(src, width, height, dst))
        return false;
    // The -1 here and the 1 in ErodeGrey apply the table in opposite directions, so an asymmetric
    // table is mirrored between the two.
    detail::Morph(src.Rows(), dst.Rows(), { 0, 0, width, height }, table, -1, detail::MorphOp::Max);
    return true;
}

bool CImageToolbox::ErodeGrey(
    const RowImage& src, int width, int height, RowImage& dst, OffsetTable table) const
{
    if (!NeighbourhoodOk(src, width, height, dst))
        return false;
    // Only the first 21 entries take part in the erosion, while DilateGrey uses the whole table.
    // The minimum is needed because first() must not be asked for more entries than there are: a
    // table of 9 is used whole, one of 30 is cut to 21.
    const OffsetTable first = table.first(std::min<size_t>(table.size(), 21));
    detail::Morph(src.Rows(), dst.Rows(), { 0, 0, width, height }, first, 1, detail::MorphOp::Min);
    return true;
}

// Only adds to dst: pixels that are hit become 255 and the others keep what dst held, so the
// caller must fill dst beforehand. A source pixel counts only if it is exactly 255.
bool CImageToolbox::DilateBinary(
    const RowImage& src, int width, int height, RowImage& dst, OffsetTable table) const
{
    if (!NeighbourhoodOk(src, width, height, dst))
        return false;
    // One flag per column, collected over all table entries before the row is written; it is
    // reused and so cleared for each row.
    std::vector<uint8_t> hit(width);
    for (int y = 0; y < height; ++y) {
        std::fill(hit.begin(), hit.end(), 0);
        ForEachShift(table, y, width, height, 1, [&](int ys, int s, int xb, int xe) {
            const uint8_t* p = src[ys];
            for (int x = xb; x < xe; ++x)
                hit[x] |= p[x + s] == 255;
        });
        uint8_t* d = dst[y];
        for (int x = 0; x < width; ++x)
            if (hit[x])
                d[x] = 255;
    }
    return true;
}

// Only clears pixels in dst; survivors keep what dst held, so the caller must prepare it. A pixel
// is cleared when any table entry lands on a zero or outside the image. ForEachShift silently
// skips what lies outside, so it can't serve here.
bool CImageToolbox::ErodeBinary(
    const RowImage& src, int width, int height, RowImage& dst, OffsetTable table) const
{
    if (!NeighbourhoodOk(src, width, height, dst))
        return false;
    std::vector<uint8_t> kill(width);
    for (int y = 0; y < height; ++y) {
        std::fill(kill.begin(), kill.end(), 0);
        for (const Offset& o : table) {
            const int ys = y + o.row;
            if (ys < 0 || ys >= height) {
                // The entry misses the image for the whole row, so every pixel of it is cleared
                // and no later entry can change that.
                std::fill(kill.begin(), kill.end(), 1);
                break;
            }
            const int s = o.col;
            const int xb = std::max(0, -s), xe = std::min(width, width - s);
            // Columns whose shifted position falls off the left or right edge are cleared. With
            // width 10 and s = 3, xe is 7 and columns 7 to 9 go. The limits by width and 0 keep
            // both loops inside the row when the shift is wider than the image.
            for (int x = 0; x < std::min(xb, width); ++x)
                kill[x] = 1;
            for (int x = std::max(xe, 0); x < width; ++x)
                kill[x] = 1;
            const uint8_t* p = src[ys];
            for (int x = xb; x < xe; ++x)
                kill[x] |= p[x + s] == 0;
        }
        uint8_t* d = dst[y];
        for (int x = 0; x < width; ++x)
            if (kill[x])
                d[x] = 0;
    }
    return true;
}

} // namespace NIQ_MEM2
