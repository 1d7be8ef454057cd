#include "imaging/PixelKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace NIQ_MEM2::detail {

bool PackedFits(size_t size, int w, int h, int bpp)
{
    if (w < 0 || h < 0 || bpp < 1)
        return false;
    return static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * static_cast<uint64_t>(bpp) <= size;
}

bool WindowFits(int x, int y, int w, int h, int W, int H)
{
    if (x < 0 || y < 0 || w < 0 || h < 0 || W < 0 || H < 0)
        return false;
    return static_cast<int64_t>(x) + w <= W && static_cast<int64_t>(y) + h <= H;
}

std::vector<uint8_t*> PackedRows(uint8_t* base, int stride, int height)
{
    std::vector<uint8_t*> rows(height > 0 ? height : 0);
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = base + y * static_cast<size_t>(stride);
    return rows;
}

std::vector<const uint8_t*> PackedRows(const uint8_t* base, int stride, int height)
{
    std::vector<const uint8_t*> rows(height > 0 ? height : 0);
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = base + y * static_cast<size_t>(stride);
    return rows;
}

void Histogram(const uint8_t* const* rows, Rect r, uint32_t hist[256])
{
    // Four partial histograms taken in turn: runs of equal pixels (flat areas) then update
    // four different counters instead of waiting on one. Bytes are loaded one by one, which
    // costs fewer instructions per pixel than taking them apart from a wide load.
    uint32_t part[4][256] = {};
    for (int y = r.y0; y < r.y1; ++y) {
        const uint8_t* row = rows[y];
        int x = r.x0;
        for (; x + 4 <= r.x1; x += 4) {
            ++part[0][row[x]];
            ++part[1][row[x + 1]];
            ++part[2][row[x + 2]];
            ++part[3][row[x + 3]];
        }
        for (; x < r.x1; ++x)
            ++part[0][row[x]];
    }
    for (int i = 0; i < 256; ++i)
        hist[i] = part[0][i] + part[1][i] + part[2][i] + part[3][i];
}

int OtsuFromHistogram(const uint32_t hist[256], double pixels, bool classTwoFromReplaced)
{
    double p[256];
    for (int i = 0; i < 256; ++i)
        p[i] = hist[i] / pixels;
    double P[256], M[256];
    P[0] = p[0];
    M[0] = 0.0 * p[0];
    for (int i = 1; i < 256; ++i) {
        P[i] = P[i - 1] + p[i];
        M[i] = M[i - 1] + i * p[i];
    }
    const double mt = M[255];

    // Class weights and means of every threshold t = 1..254 (index t).
    double w0[255], w1[255], m0[255], m1[255];
    for (int t = 1; t <= 254; ++t) {
        w0[t] = P[t];
        if (std::fabs(w0[t]) < 1e-9)
            w0[t] = 1e-9;
        w1[t] = classTwoFromReplaced ? 1.0 - w0[t] : 1.0 - P[t];
        if (std::fabs(w1[t]) < 1e-9)
            w1[t] = 1e-9;
        m0[t] = M[t] / w0[t];
        m1[t] = (mt - M[t]) / w1[t];
    }
    // The score of a threshold is the sum of its two classes' squared deviations, each class
    // summed bin by bin in increasing order. Summing that way for every threshold costs 256 x
    // 254 steps; instead every score is first estimated from running sums (the same quantity,
    // rounded differently: by about 1e-11 on scores below 65025, far less than the margin)
    // and only the thresholds whose estimate comes near the least are scored exactly. The
    // answer is the exact rule's: the first threshold with the least exact score.
    int bins[256];
    int used = 0;
    double c0[256], c1[256], c2[256]; // running sums of p, i p and i^2 p up to bin i
    double s0 = 0, s1 = 0, s2 = 0;
    for (int i = 0; i < 256; ++i) {
        if (hist[i] != 0)
            bins[used++] = i;
        s0 += p[i];
        s1 += i * p[i];
        s2 += static_cast<double>(i) * i * p[i];
        c0[i] = s0;
        c1[i] = s1;
        c2[i] = s2;
    }
    double estimate[255];
    double least = 0;
    for (int t = 1; t <= 254; ++t) {
        const double a = m0[t], b = m1[t];
        const double one = c2[t] - 2 * a * c1[t] + a * a * c0[t];
        const double two
            = (c2[255] - c2[t]) - 2 * b * (c1[255] - c1[t]) + b * b * (c0[255] - c0[t]);
        estimate[t] = one + two;
        if (t == 1 || estimate[t] < least)
            least = estimate[t];
    }
    const double margin = 1e-7 * (1 + std::fabs(least));
    double best = 1.7e308;
    int result = 0;
    for (int t = 1; t <= 254; ++t) {
        if (estimate[t] > least + margin)
            continue;
        double sum0 = 0, sum1 = 0;
        for (int k = 0; k < used; ++k) {
            const int i = bins[k];
            const double d = static_cast<double>(i) - (i <= t ? m0[t] : m1[t]);
            (i <= t ? sum0 : sum1) += d * d * p[i];
        }
        const double v0 = sum0 / w0[t];
        const double v1 = sum1 / w1[t];
        const double score = w0[t] * v0 + w1[t] * v1;
        if (score < best) {
            best = score;
            result = t;
        }
    }
    return result;
}

void ThresholdDilate(const uint8_t* const* in, uint8_t* const* out, Rect r, int threshold,
    OffsetTable offsets, int sign)
{
    const int w = r.Width();
    const int h = r.Height();
    if (w <= 0 || h <= 0)
        return;
    const int thr = std::clamp(threshold, 0, 256);
    // A threshold keeps the order of values, so the maximum of the thresholded neighbours is
    // the thresholded maximum; above 0 the empty neighbourhood's 0 stays 0 as well. The output
    // is written row by row, so that path needs rows that do not share memory with the input.
    if (thr >= 1) {
        const uint8_t *inLo = in[r.y0] + r.x0, *inHi = inLo, *outLo = out[r.y0] + r.x0,
                      *outHi = outLo;
        for (int y = r.y0; y < r.y1; ++y) {
            inLo = std::min<const uint8_t*>(inLo, in[y] + r.x0);
            inHi = std::max<const uint8_t*>(inHi, in[y] + r.x0);
            outLo = std::min<const uint8_t*>(outLo, out[y] + r.x0);
            outHi = std::max<const uint8_t*>(outHi, out[y] + r.x0);
        }
        if (std::less<const uint8_t*>()(inHi + w, outLo + 1)
            || std::less<const uint8_t*>()(outHi + w, inLo + 1)) {
            MorphThreshold(in, out, r, offsets, sign, MorphOp::Max, thr);
            return;
        }
    }
    // Passing pixels as 0/255; the dilation of a 0/255 image is its maximum filter.
    auto pass = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(w) * h);
    std::vector<const uint8_t*> passRows(r.y1);
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = pass.get() + static_cast<size_t>(y) * w;
        ThresholdRow(in[r.y0 + y] + r.x0, dst, w, thr, false);
        passRows[r.y0 + y] = dst - r.x0;
    }
    Morph(passRows.data(), out, r, offsets, sign, MorphOp::Max);
}

void FloodFill(uint8_t* const* img, Rect r, int sx, int sy, uint8_t label)
{
    if (sx < r.x0 || sx >= r.x1 || sy < r.y0 || sy >= r.y1)
        return;
    img[sy][sx] = label;
    if (label == 255)
        return; // growing 255 into 255 changes nothing
    // Span fill: every run of 255 reached is labelled whole when found, then the rows above and
    // below are searched along it (one column further each side, for diagonal neighbours).
    struct Span {
        int x0, x1, y;
    };
    std::vector<Span> stack;
    auto grow = [&](uint8_t* row, int x, int y) {
        int a = x, b = x;
        while (a - 1 >= r.x0 && row[a - 1] == 255)
            row[--a] = label;
        while (b + 1 < r.x1 && row[b + 1] == 255)
            row[++b] = label;
        stack.push_back({ a, b, y });
    };
    grow(img[sy], sx, sy);
    while (!stack.empty()) {
        const Span s = stack.back();
        stack.pop_back();
        const int from = std::max(s.x0 - 1, r.x0);
        const int to = std::min(s.x1 + 1, r.x1 - 1);
        for (int ny = s.y - 1; ny <= s.y + 1; ny += 2) {
            if (ny < r.y0 || ny >= r.y1)
                continue;
            uint8_t* row = img[ny];
            for (int x = from; x <= to; ++x) {
                if (row[x] != 255)
                    continue;
                row[x] = label;
                grow(row, x, ny);
                x = stack.back().x1 + 1;
            }
        }
    }
}

const QString& TooManyLabelsMessage()
{
    static const QString text = QStringLiteral("--Error! too many labels. \n");
    return text;
}

QString LabelCountMessage(int count)
{
    return QStringLiteral("  number of labels : %1 \n").arg(count);
}

int LabelComponents(uint8_t* const* img, Rect r, int& count, QString* message)
{
    int next = 10;
    for (int y = r.y0; y < r.y1; ++y) {
        uint8_t* row = img[y];
        for (int x = r.x0; x < r.x1; ++x) {
            const void* hit = std::memchr(row + x, 255, static_cast<size_t>(r.x1 - x));
            if (!hit)
                break;
            x = static_cast<int>(static_cast<const uint8_t*>(hit) - row);
            if (next > 254) {
                if (message)
                    *message = TooManyLabelsMessage();
                return -1;
            }
            FloodFill(img, r, x, y, static_cast<uint8_t>(next));
            ++next;
        }
    }
    count = next - 10;
    if (message)
        *message = LabelCountMessage(count);
    return 0;
}

void CollectLabelStats(const uint8_t* const* img, Rect r, int minStartX, int minStartY,
    int maxStartX, int maxStartY, LabelStats& s)
{
    for (int i = 0; i < 256; ++i) {
        s.count[i] = 0;
        s.sumX[i] = s.sumY[i] = 0;
        s.minX[i] = minStartX;
        s.minY[i] = minStartY;
        s.maxX[i] = maxStartX;
        s.maxY[i] = maxStartY;
    }
    for (int y = r.y0; y < r.y1; ++y) {
        const uint8_t* row = img[y];
        for (int x = r.x0; x < r.x1; ++x) {
            const uint8_t v = row[x];
            if (v == 0)
                continue;
            ++s.count[v];
            s.sumX[v] += x;
            s.sumY[v] += y;
            if (x < s.minX[v])
                s.minX[v] = x;
            if (x > s.maxX[v])
                s.maxX[v] = x;
            if (y < s.minY[v])
                s.minY[v] = y;
            if (y > s.maxY[v])
                s.maxY[v] = y;
        }
    }
}

IMAGING_CLONES_WIDE
void GreyRow(const uint8_t* src, uint8_t* dst, size_t n, int channels)
{
    if (channels == 3) {
        // t = 299 R + 587 G + 114 B = 8 hi + lo with hi = 37 R + 73 G + 14 B and
        // lo = 3 R + 3 G + 2 B, so t / 1000 = (hi + lo / 8) / 125 exactly (nested floors):
        // every step fits 16 bits, twice as many pixels per vector as 32-bit sums.
        for (size_t i = 0; i < n; ++i) {
            const uint16_t b = src[3 * i], g = src[3 * i + 1], r = src[3 * i + 2];
            const uint16_t hi = static_cast<uint16_t>(37 * r + 73 * g + 14 * b);
            const uint16_t lo = static_cast<uint16_t>(3 * r + 3 * g + 2 * b);
            const uint16_t u = static_cast<uint16_t>(hi + (lo >> 3));
            dst[i] = static_cast<uint8_t>(u / 125u);
        }
    } else {
        // t / 1000 as t * 0.001f truncated: exact for every t up to 255000.
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = src + i * channels;
            const int t = 299 * p[2] + 587 * p[1] + 114 * p[0];
            dst[i] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(t) * 0.001f));
        }
    }
}

IMAGING_CLONES_WIDE
void AbsDiffCut(
    const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, int cut, int& mn, int& mx)
{
    if (cut > 255) {
        std::memset(out, 0, n);
        if (n) {
            mn = std::min(mn, 0);
            mx = std::max(mx, 0);
        }
        return;
    }
    const uint8_t c = static_cast<uint8_t>(std::max(cut, 0));
    for (size_t i = 0; i < n; ++i) {
        const uint8_t d = static_cast<uint8_t>(std::max(a[i], b[i]) - std::min(a[i], b[i]));
        out[i] = d >= c ? d : 0;
    }
    uint8_t lo = 255, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        lo = std::min(lo, out[i]);
        hi = std::max(hi, out[i]);
    }
    if (n) {
        mn = std::min<int>(mn, lo);
        mx = std::max<int>(mx, hi);
    }
}

void LookupRow(uint8_t* p, size_t n, const uint8_t* table)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = table[p[i]];
}

IMAGING_CLONES_WIDE
void ThresholdRow(const uint8_t* src, uint8_t* dst, int n, int threshold, bool strict)
{
    if (threshold > 255) {
        std::memset(dst, 0, n);
        return;
    }
    const uint8_t t = static_cast<uint8_t>(std::max(threshold, 0));
    if (strict)
        for (int x = 0; x < n; ++x)
            dst[x] = src[x] > t ? 255 : 0;
    else
        for (int x = 0; x < n; ++x)
            dst[x] = src[x] >= t ? 255 : 0;
}

IMAGING_CLONES_WIDE
void StretchRow(uint8_t* p, size_t n, int mn, int range)
{
    // (v - mn) * 255 / range exactly, all in 16 bits: q = (v - mn) * 255 <= 65025; the
    // estimate q * floor(65536 / range) / 65536 is the quotient or one less, and the check
    // (e + 1) * range <= q (at most q + range < 65536) settles which.
    if (range == 1) {
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>((p[i] - mn) * 255);
        return;
    }
    const uint16_t m = static_cast<uint16_t>(65536 / range);
    const uint16_t d = static_cast<uint16_t>(range);
    const uint8_t base = static_cast<uint8_t>(mn);
    for (size_t i = 0; i < n; ++i) {
        const uint16_t q = static_cast<uint16_t>(static_cast<uint8_t>(p[i] - base) * 255);
        uint16_t e = static_cast<uint16_t>((static_cast<uint32_t>(q) * m) >> 16);
        e = static_cast<uint16_t>(e + (static_cast<uint16_t>((e + 1) * d) <= q));
        p[i] = static_cast<uint8_t>(e);
    }
}

IMAGING_CLONES_WIDE
void ScaleRow(uint8_t* p, size_t n, unsigned factor)
{
    const uint8_t f = static_cast<uint8_t>(factor);
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(p[i] * f);
}

IMAGING_CLONES_WIDE
void MedianRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int n)
{
    // With each column of three sorted, the median of the nine is the median of the largest
    // low, the middle middle and the smallest high; a column is sorted once for the three
    // windows it belongs to. Columns go through a small block so that it stays in cache.
    auto sort2 = [](uint8_t& x, uint8_t& y) {
        const uint8_t low = std::min(x, y);
        y = std::max(x, y);
        x = low;
    };
    constexpr int Block = 512;
    uint8_t lo[Block + 2], md[Block + 2], hi[Block + 2];
    for (int x0 = 1; x0 + 1 < n; x0 += Block) {
        const int x1 = std::min(n - 1, x0 + Block); // outputs x0..x1-1, columns x0-1..x1
        const int columns = x1 - x0 + 2;
        const uint8_t *ca = a + x0 - 1, *cb = b + x0 - 1, *cc = c + x0 - 1;
        for (int k = 0; k < columns; ++k) {
            uint8_t p = ca[k], q = cb[k], r = cc[k];
            sort2(p, q);
            sort2(q, r);
            sort2(p, q);
            lo[k] = p;
            md[k] = q;
            hi[k] = r;
        }
        uint8_t* out = d + x0;
        // By value: std::min and std::max return references, which would read as gathers.
        auto vmin = [](uint8_t x, uint8_t y) -> uint8_t { return x < y ? x : y; };
        auto vmax = [](uint8_t x, uint8_t y) -> uint8_t { return x < y ? y : x; };
        for (int k = 0; k < columns - 2; ++k) {
            const uint8_t l = vmax(vmax(lo[k], lo[k + 1]), lo[k + 2]);
            const uint8_t h = vmin(vmin(hi[k], hi[k + 1]), hi[k + 2]);
            const uint8_t m0 = md[k], m1 = md[k + 1], m2 = md[k + 2];
            const uint8_t m = vmax(vmin(m0, m1), vmin(vmax(m0, m1), m2));
            out[k] = vmax(vmin(l, m), vmin(vmax(l, m), h));
        }
    }
}

} // namespace NIQ_MEM2::detail
