// The vectorised and restructured loops against the rules written out plainly, pixel by pixel,
// on random images (edges, odd sizes and the cases that take the general path included).
#include "imaging/IPAAdvance.h"
#include "imaging/ImageToolbox.h"
#include "imaging/PixelKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace NIQ_MEM2;

namespace {

// Values are rng() % levels spread over the byte range. With 256 levels the factor is 255 / 255 =
// 1; with 5 it is 255 / 4 = 63, giving 0, 63, 126, 189 and 252.
RowImage RandomRows(int w, int h, std::mt19937& rng, int levels = 256)
{
    RowImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img[y][x] = static_cast<uint8_t>(rng() % levels * (255 / std::max(1, levels - 1)));
    return img;
}

// out(p) = max (or min) of src(p + sign * entry) over the entries inside the image; 0 (max)
// or 255 (min) when none is.
uint8_t PlainMorph(const RowImage& src, int w, int h, int x, int y, OffsetTable table, int sign,
    bool max, int threshold = -1)
{
    uint8_t v = max ? 0 : 255;
    for (const Offset& o : table) {
        const int sx = x + sign * o.col, sy = y + sign * o.row;
        if (sx < 0 || sy < 0 || sx >= w || sy >= h)
            continue;
        uint8_t s = src[sy][sx];
        // A threshold of -1 compares the grey values themselves. From 0 up the pixel first becomes
        // 255 or 0, and a pixel equal to the threshold counts as set.
        if (threshold >= 0)
            s = s >= threshold ? 255 : 0;
        v = max ? std::max(v, s) : std::min(v, s);
    }
    return v;
}

} // namespace

TEST(FastPathTest, MorphologyMatchesThePlainRule)
{
    std::mt19937 rng(17);
    CImageToolbox tb;
    // Neither hand-written table is its own mirror image, so swapping the sign between dilation
    // and erosion shows up, which a symmetric table would hide.
    const Offset gappy[] = { { 0, -3 }, { 0, 0 }, { 0, 2 }, { -1, 4 }, { 1, -1 } };
    const Offset wide[]
        = { { 0, -4 }, { 0, -3 }, { 0, -2 }, { 0, -1 }, { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 3 } };
    const OffsetTable tables[]
        = { tb.Disk21(), tb.Square9(), OffsetTable(gappy), OffsetTable(wide) };
    const std::pair<int, int> sizes[] = { { 1, 1 }, { 3, 2 }, { 4, 7 }, { 37, 29 }, { 70, 5 } };
    for (auto [w, h] : sizes) {
        for (OffsetTable table : tables) {
            const RowImage src = RandomRows(w, h, rng);
            RowImage dil(w, h), ero(w, h), thr(w, h);
            ASSERT_TRUE(tb.DilateGrey(src, w, h, dil, table));
            ASSERT_TRUE(tb.ErodeGrey(src, w, h, ero, table));
            ASSERT_TRUE(tb.ThresholdAndDilate(src, w, h, thr, 128, table));
            // Erosion is expected to use at most the first 21 entries. The min keeps first()
            // within shorter tables, such as the gappy one with 5.
            const OffsetTable first = table.first(std::min<size_t>(table.size(), 21));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Dilation spreads a source pixel q to q + entry, so seen from the output
                    // pixel the source lies at p - entry, hence sign -1. Erosion looks at p +
                    // entry and uses +1.
                    ASSERT_EQ(dil[y][x], PlainMorph(src, w, h, x, y, table, -1, true))
                        << w << "x" << h << " " << x << "," << y;
                    ASSERT_EQ(ero[y][x], PlainMorph(src, w, h, x, y, first, 1, false))
                        << w << "x" << h << " " << x << "," << y;
                    ASSERT_EQ(thr[y][x], PlainMorph(src, w, h, x, y, table, -1, true, 128))
                        << w << "x" << h << " " << x << "," << y;
                }
        }
    }
}

TEST(FastPathTest, ThresholdAndDilateEveryThresholdAndInPlace)
{
    std::mt19937 rng(23);
    CImageToolbox tb;
    CIPAAdvance ipa;
    const int w = 23, h = 17;
    // At 0 every pixel counts as set, while 256 and 300 lie above any byte and must set nothing.
    // Cut to a byte, 300 would wrongly become 44.
    for (int threshold : { 0, 1, 2, 100, 255, 256, 300 }) {
        const RowImage src = RandomRows(w, h, rng, 5);
        RowImage out(w, h), same(w, h);
        ASSERT_TRUE(tb.ThresholdAndDilate(src, w, h, out, threshold, tb.Disk21()));
        tb.CopyRows(same, src, w, h);
        ASSERT_TRUE(tb.ThresholdAndDilate(same, w, h, same, threshold, tb.Disk21()));
        // The analyser's packed form on a window: only the window is read and written.
        std::vector<uint8_t> packed(w * h), mask(w * h, 7);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                packed[y * w + x] = src[y][x];
        ASSERT_TRUE(
            ipa.ThresholdAndDilateWindow(packed, 3, 2, 15, 11, w, h, mask, threshold, tb.Disk21()));
        const int t = std::min(threshold, 256);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t expect = PlainMorph(src, w, h, x, y, tb.Disk21(), -1, true, t);
                ASSERT_EQ(out[y][x], expect) << threshold << " " << x << "," << y;
                ASSERT_EQ(same[y][x], expect) << threshold << " " << x << "," << y;
                const bool inside = x >= 3 && x < 18 && y >= 2 && y < 13;
                // The mask was filled with 7, which is neither 0 nor 255, so a write outside the
                // window shows.
                if (!inside) {
                    ASSERT_EQ(mask[y * w + x], 7);
                    continue;
                }
                uint8_t v = 0;
                // A set pixel just outside the window, such as one at x = 2, must not spread into
                // it. Entries are added here but subtracted in the whole-image rule; the two agree
                // only for a table that mirrors onto itself.
                for (const Offset& o : tb.Disk21()) {
                    const int sx = x + o.col, sy = y + o.row;
                    if (sx >= 3 && sx < 18 && sy >= 2 && sy < 13 && src[sy][sx] >= t)
                        v = 255;
                }
                ASSERT_EQ(mask[y * w + x], v) << threshold << " " << x << "," << y;
            }
    }
}

TEST(FastPathTest, AveragingResizeMatchesTheFormula)
{
    std::mt19937 rng(5);
    CImageToolbox tb;
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {
        { 640, 480, 320, 240 }, // whole steps both ways
        { 1280, 720, 320, 240 }, { 640, 360, 320, 240 }, // whole column steps, blended rows
        { 768, 576, 320, 240 }, // the general path
        { 9, 7, 3, 5 }, { 5, 4, 5, 4 }, { 3, 3, 7, 2 }, // enlarging
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> src(static_cast<size_t>(c.sw) * c.sh * 3);
        for (auto& v : src)
            v = static_cast<uint8_t>(rng());
        std::vector<uint8_t> out(static_cast<size_t>(c.dw) * c.dh * 3);
        ASSERT_EQ(tb.ResizeAverage(src, c.sw, c.sh, 3, out, c.dw, c.dh), 0);
        // Steps are hundredths of a source pixel. From 768 to 320 the step is 240, so x = 1 lands
        // at 2.40: sx = 2 and fx = 40. From 640 to 320 it is 200 and fx stays 0.
        const unsigned xStep = c.sw * 100u / c.dw, yStep = c.sh * 100u / c.dh;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) {
                const unsigned fx = x * xStep % 100u, fy = y * yStep % 100u;
                const int sx = static_cast<int>(x * xStep / 100u);
                const int sy = static_cast<int>(y * yStep / 100u);
                // The last column and row stand in for their missing neighbour. From 3 to 7
                // columns the step is 42, so x = 5 gives sx = 2 and rx stays 2.
                const int rx = sx + 1 < c.sw ? sx + 1 : sx, dy = sy + 1 < c.sh ? sy + 1 : sy;
                for (int ch = 0; ch < 3; ++ch) {
                    const unsigned P = src[(static_cast<size_t>(sy) * c.sw + sx) * 3 + ch];
                    const unsigned R = src[(static_cast<size_t>(sy) * c.sw + rx) * 3 + ch];
                    const unsigned D = src[(static_cast<size_t>(dy) * c.sw + sx) * 3 + ch];
                    // P is weighted once per direction, so the weights add up to 200 and the
                    // diagonal neighbour takes no part. With fx = fy = 40 and P, R, D = 10, 20, 30
                    // the sum is 600 + 800 + 600 + 1200 = 3200, which gives 16. The division
                    // truncates.
                    const unsigned expect
                        = ((100u - fx) * P + fx * R + (100u - fy) * P + fy * D) / 200u;
                    ASSERT_EQ(out[(static_cast<size_t>(y) * c.dw + x) * 3 + ch], expect)
                        << c.sw << "x" << c.sh << " " << x << "," << y << " " << ch;
                }
            }
    }
}

namespace {

// Two-pass labelling written out plainly: each pixel's neighbours looked up with bounds checks,
// the equivalence table kept in one array.
struct PlainTwoPass {
    // eq[x] is never above x: a root holds its own number and other labels point to a smaller one.
    // Find relies on this to terminate, and the flattening in the constructor to need a single
    // pass.
    std::array<uint8_t, 256> eq;
    std::vector<uint8_t> labels;
    int count = 0;
    int result = 0;

    int Find(int x) const
    {
        while (eq[x] < x)
            x = eq[x];
        return x;
    }
    // Redirects the whole chain from x, its old root included, to the new root. The old link must
    // be read before it is overwritten, or the rest of the chain is lost. With 14 -> 12 and root
    // 11, both eq[14] and eq[12] become 11.
    void SetRoot(int x, int root)
    {
        for (;;) {
            const int old = eq[x];
            eq[x] = static_cast<uint8_t>(root);
            if (old >= x)
                break;
            x = old;
        }
    }
    // Both roots are found before either chain is changed, and the smaller one wins, which keeps
    // links pointing downwards. Equal labels return without touching the table.
    void Union(int a, int b)
    {
        const int ra = Find(a);
        if (a == b)
            return;
        const int rb = Find(b);
        SetRoot(a, std::min(ra, rb));
        SetRoot(b, std::min(ra, rb));
    }

    PlainTwoPass(const std::vector<uint8_t>& mask, int w, int h)
        : labels(mask.size(), 0)
    {
        for (int i = 0; i < 256; ++i)
            eq[i] = static_cast<uint8_t>(i);
        // Only the value 255 counts as a neighbour, while any non-zero pixel gets a label below. A
        // 128 pixel can therefore take a label from a neighbour but never passes one on.
        auto on = [&](int y, int x) {
            return y >= 0 && x >= 0 && y < h && x < w && mask[y * w + x] == 255;
        };
        auto at = [&](int y, int x) -> uint8_t& { return labels[y * w + x]; };
        // Shortens the path to the root but returns the label as given, not its root; the final
        // pass resolves it.
        auto take = [&](int l) {
            SetRoot(l, Find(l));
            return l;
        };
        int next = 10;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The check comes before the zero test, so once label 254 is used up any further
                // pixel fails, even an empty one. The early return leaves labels and table
                // unresolved and count at 0.
                if (next > 254) {
                    result = -1;
                    return;
                }
                if (mask[y * w + x] == 0)
                    continue;
                int label;
                // The pixel above touches the other three neighbours, so when it is set their
                // labels are already linked and no union is needed. This is why it is tested
                // first.
                if (on(y - 1, x)) {
                    label = take(at(y - 1, x));
                } else if (on(y - 1, x + 1)) {
                    // The upper right pixel touches neither the upper left nor the left one, so
                    // two components can meet here and must be merged. If both of those are set,
                    // one union is enough because they touch each other.
                    const int ur = at(y - 1, x + 1);
                    if (on(y - 1, x - 1)) {
                        Union(ur, at(y - 1, x - 1));
                        label = std::min<int>(ur, at(y - 1, x - 1));
                    } else if (on(y, x - 1)) {
                        Union(ur, at(y, x - 1));
                        label = std::min<int>(ur, at(y, x - 1));
                    } else {
                        label = take(ur);
                    }
                } else if (on(y - 1, x - 1)) {
                    label = take(at(y - 1, x - 1));
                } else if (on(y, x - 1)) {
                    label = take(at(y, x - 1));
                } else {
                    label = next++;
                }
                at(y, x) = static_cast<uint8_t>(label);
            }
        // Going upwards, the entry that eq[i] points to has already been resolved, so one lookup
        // reaches the root. With 14 -> 12 -> 10, i = 12 yields 10 and i = 14 then reads eq[12] =
        // 10.
        for (int i = 0; i < 256; ++i)
            eq[i] = eq[eq[i]];
        for (uint8_t& l : labels)
            l = eq[l];
        // Counts labels handed out, not components: two arms that join further down still count as
        // 2.
        count = next - 10;
    }
};

} // namespace

TEST(FastPathTest, TwoPassLabellingMatchesThePlainRule)
{
    std::mt19937 rng(29);
    CImageToolbox tb;
    struct Case {
        int w, h, density; // per cent of non-zero pixels
    } cases[] = { { 1, 1, 100 }, { 9, 1, 50 }, { 1, 9, 50 }, { 31, 17, 45 }, { 64, 48, 55 },
        { 40, 30, 20 }, { 33, 33, 8 }, { 100, 60, 15 }, { 17, 29, 70 } };
    for (const Case& c : cases) {
        for (int round = 0; round < 4; ++round) {
            std::vector<uint8_t> mask(static_cast<size_t>(c.w) * c.h);
            for (auto& v : mask)
                v = rng() % 100 < static_cast<unsigned>(c.density) ? (rng() % 9 == 0 ? 128 : 255)
                                                                   : 0;
            RowImage rows(c.w, c.h), labels(c.w, c.h);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    rows[y][x] = mask[y * c.w + x];
            const PlainTwoPass plain(mask, c.w, c.h);
            int count = -7;
            QString message;
            const int r = tb.LabelTwoPass(rows, c.w, c.h, labels, count, message);
            ASSERT_EQ(r, plain.result) << c.w << "x" << c.h << " " << round;
            // Labels and table are compared after a failed run as well, so the tested code has to
            // stop at the same pixel and leave the same unresolved state.
            EXPECT_EQ(tb.GetEquivalenceTable(), plain.eq) << c.w << "x" << c.h << " " << round;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    ASSERT_EQ(labels[y][x], plain.labels[y * c.w + x])
                        << c.w << "x" << c.h << " " << round << " " << x << "," << y;
            if (r == 0) {
                EXPECT_EQ(count, plain.count);
            }
        }
    }
    // Exactly 245 isolated dots, the last one on the last pixel, fit; one more pixel after it
    // (even a zero one) runs out of labels.
    for (int extra : { 0, 1 }) {
        // The dots sit at x = 0, 2, ... 488, so the row is 489 pixels wide, or 490 with a zero at
        // the end. The last dot keeps label 254 even when the call fails.
        const int w = 2 * 245 - 1 + extra;
        RowImage rows(w, 1), labels(w, 1);
        for (int x = 0; x < 2 * 245; x += 2)
            rows[0][x] = 255;
        int count = 0;
        QString message;
        EXPECT_EQ(tb.LabelTwoPass(rows, w, 1, labels, count, message), extra ? -1 : 0);
        EXPECT_EQ(labels[0][w - 1 - extra], 254);
    }
}

TEST(FastPathTest, GreyMatchesIntegerDivisionForEveryColour)
{
    // (299 R + 587 G + 114 B) / 1000 for all 2^24 colours, a blue value per call.
    std::vector<uint8_t> px(256 * 256 * 3), grey(256 * 256);
    for (int b = 0; b < 256; ++b) {
        // Green is the low byte of i and red the high byte, so each call covers 65536 colours.
        // Exact multiples are delicate: white gives 255000 / 1000 = 255, and a division falling
        // slightly short would yield 254.
        for (int i = 0; i < 256 * 256; ++i) {
            px[3 * i] = static_cast<uint8_t>(b);
            px[3 * i + 1] = static_cast<uint8_t>(i & 255);
            px[3 * i + 2] = static_cast<uint8_t>(i >> 8);
        }
        detail::GreyRow(px.data(), grey.data(), grey.size(), 3);
        for (int i = 0; i < 256 * 256; ++i)
            ASSERT_EQ(grey[i], (299 * (i >> 8) + 587 * (i & 255) + 114 * b) / 1000)
                << "b " << b << " g " << (i & 255) << " r " << (i >> 8);
    }
}

TEST(FastPathTest, MedianMatchesTheSortedNineOnEveryWidth)
{
    // Full-range values, widths around the column block, and the one- and two-column edges.
    std::mt19937 rng(31);
    CImageToolbox tb;
    for (int w : { 1, 2, 3, 4, 5, 17, 511, 512, 513, 514, 1100 }) {
        const int h = 4;
        const RowImage src = RandomRows(w, h, rng);
        RowImage dst(w, h);
        // Border pixels have no full 3 x 3 neighbourhood and must keep the 9 written here. At
        // widths 1 and 2 that is the whole image, yet the call still has to return true.
        tb.FillRows(dst, w, h, 9);
        ASSERT_TRUE(tb.Median3x3(src, w, h, dst));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (y == 0 || y == h - 1 || x == 0 || x == w - 1) {
                    ASSERT_EQ(dst[y][x], 9) << w << " " << x << "," << y;
                    continue;
                }
                uint8_t v[9];
                int k = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        v[k++] = src[y + dy][x + dx];
                ASSERT_EQ(dst[y][x], CImageToolbox::MedianOf9(v)) << w << " " << x << "," << y;
            }
    }
}

TEST(FastPathTest, NearestResizeMatchesThePlainPick)
{
    std::mt19937 rng(37);
    CImageToolbox tb;
    const int sizes[][4] = { { 640, 480, 320, 240 }, { 1280, 1024, 320, 256 }, { 7, 5, 3, 2 },
        { 3, 2, 8, 5 }, { 5, 5, 5, 5 }, { 1, 1, 4, 3 }, { 9, 4, 1, 1 } };
    for (const auto& c : sizes) {
        const int sw = c[0], sh = c[1], dw = c[2], dh = c[3];
        std::vector<uint8_t> src(static_cast<size_t>(sw) * sh * 3);
        for (auto& v : src)
            v = static_cast<uint8_t>(rng());
        std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 3);
        ASSERT_EQ(tb.ResizeNearest(src, sw, sh, 3, out, dw, dh), 0);
        const float rx = static_cast<float>(sw) / static_cast<float>(dw);
        const float ry = static_cast<float>(sh) / static_cast<float>(dh);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // Columns are rounded and rows truncated. From 7 to 3 columns x = 2 gives 4.67 +
                // 0.5, column 5; from 5 to 2 rows y = 1 gives 2.5, row 2. Enlarging 3 to 8, x = 7
                // gives 3.125, which the min brings back to column 2.
                const int sx = std::min(static_cast<int>(x * rx + 0.5), sw - 1);
                const int sy = std::min(static_cast<int>(y * ry), sh - 1);
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(out[(static_cast<size_t>(y) * dw + x) * 3 + ch],
                        src[(static_cast<size_t>(sy) * sw + sx) * 3 + ch])
                        << sw << "x" << sh << " " << x << "," << y;
            }
    }
}

TEST(FastPathTest, ResizeToGreyMatchesThePlainPick)
{
    std::mt19937 rng(41);
    CImageToolbox tb;
    CIPAAdvance ipa;
    const int sizes[][5] = { { 1280, 720, 320, 240, 3 }, { 7, 5, 3, 2, 3 }, { 3, 2, 8, 5, 3 },
        { 9, 6, 4, 3, 4 }, { 2, 2, 2, 2, 4 }, { 1, 1, 3, 3, 3 } };
    for (const auto& c : sizes) {
        const int sw = c[0], sh = c[1], dw = c[2], dh = c[3], bpp = c[4];
        std::vector<uint8_t> src(static_cast<size_t>(sw) * sh * bpp);
        for (auto& v : src)
            v = static_cast<uint8_t>(rng());
        // Bytes are in blue, green, red order. With four bytes per pixel the fourth is random here
        // and must not affect the result.
        auto grey = [&](int x, int y) {
            const uint8_t* p = &src[(static_cast<size_t>(y) * sw + x) * bpp];
            return (299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000;
        };
        std::vector<uint8_t> a(static_cast<size_t>(dw) * dh), b(a.size());
        ASSERT_EQ(tb.ResizeToGrey(src, sw, sh, bpp, a, dw, dh), 0);
        ASSERT_TRUE(ipa.ResizeToGrey(src, sw, sh, bpp, b, dw, dh));
        const float rx = static_cast<float>(sw) / static_cast<float>(dw);
        const float ry = static_cast<float>(sh) / static_cast<float>(dh);
        // The second class is checked against its own ratio, divided in double precision and then
        // narrowed, while the rounding of columns and truncation of rows stay the same.
        const float sx = static_cast<float>(static_cast<double>(sw) / dw);
        const float sy = static_cast<float>(static_cast<double>(sh) / dh);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                const int tx = std::min(static_cast<int>(x * rx + 0.5), sw - 1);
                const int ty = std::min(static_cast<int>(y * ry), sh - 1);
                ASSERT_EQ(a[static_cast<size_t>(y) * dw + x], grey(tx, ty))
                    << sw << "x" << sh << " " << x << "," << y;
                const int ix = std::min(static_cast<int>(x * sx + 0.5), sw - 1);
                const int iy = std::min(static_cast<int>(y * sy), sh - 1);
                ASSERT_EQ(b[static_cast<size_t>(y) * dw + x], grey(ix, iy))
                    << sw << "x" << sh << " " << x << "," << y;
            }
    }
}
