#include "imaging/PixelKernels.h"

#include <algorithm>
#include <cmath>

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
    // Four partial histograms keep successive equal pixels from stalling on one counter.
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

    // Empty bins add an exact +0.0 to the variance sums, so they are left out; every sum still
    // runs in increasing bin order and so comes out bit for bit as the full loop would.
    int bins[256];
    int nb = 0;
    for (int i = 0; i < 256; ++i)
        if (hist[i] != 0)
            bins[nb++] = i;

    double best = 1.7e308;
    int result = 0;
    for (int t = 1; t <= 254; ++t) {
        double w0 = P[t];
        if (std::fabs(w0) < 1e-9)
            w0 = 1e-9;
        double w1 = classTwoFromReplaced ? 1.0 - w0 : 1.0 - P[t];
        if (std::fabs(w1) < 1e-9)
            w1 = 1e-9;
        const double m0 = M[t] / w0;
        const double m1 = (mt - M[t]) / w1;
        double s0 = 0.0, s1 = 0.0;
        for (int k = 0; k < nb; ++k) {
            const int i = bins[k];
            if (i <= t) {
                const double d = i - m0;
                s0 += d * d * p[i];
            } else {
                const double d = i - m1;
                s1 += d * d * p[i];
            }
        }
        const double v0 = s0 / w0;
        const double v1 = s1 / w1;
        const double score = w0 * v0 + w1 * v1;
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
    // Passing pixels as 0/255 first, so that every offset becomes one shifted OR of a row.
    std::vector<uint8_t> pass(static_cast<size_t>(w) * h);
    const int thr = std::clamp(threshold, 0, 256);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = in[r.y0 + y] + r.x0;
        uint8_t* dst = pass.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            dst[x] = src[x] >= thr ? 255 : 0;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = out[r.y0 + y] + r.x0;
        std::fill(dst, dst + w, 0);
        for (const Offset& o : offsets) {
            const int ys = y + sign * o.row;
            if (ys < 0 || ys >= h)
                continue;
            const int s = sign * o.col;
            const uint8_t* src = pass.data() + static_cast<size_t>(ys) * w;
            const int xb = std::max(0, -s);
            const int xe = std::min(w, w - s);
            for (int x = xb; x < xe; ++x)
                dst[x] |= src[x + s];
        }
    }
}

void FloodFill(uint8_t* const* img, Rect r, int sx, int sy, uint8_t label)
{
    if (sx < r.x0 || sx >= r.x1 || sy < r.y0 || sy >= r.y1)
        return;
    img[sy][sx] = label;
    if (label == 255)
        return; // growing 255 into 255 changes nothing
    std::vector<std::pair<int, int>> stack;
    stack.reserve(256);
    stack.emplace_back(sx, sy);
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        const int ya = std::max(y - 1, r.y0), yb = std::min(y + 1, r.y1 - 1);
        const int xa = std::max(x - 1, r.x0), xb = std::min(x + 1, r.x1 - 1);
        for (int ny = ya; ny <= yb; ++ny) {
            uint8_t* row = img[ny];
            for (int nx = xa; nx <= xb; ++nx) {
                if (row[nx] == 255) {
                    row[nx] = label;
                    stack.emplace_back(nx, ny);
                }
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
            if (row[x] != 255)
                continue;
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

} // namespace NIQ_MEM2::detail
