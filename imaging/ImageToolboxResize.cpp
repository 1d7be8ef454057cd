// The resizers of CImageToolbox: nearest neighbour, averaging and line doubling.
#include "imaging/ImageToolbox.h"

#include "imaging/PixelKernels.h"
#include "imaging/ToolboxChecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NIQ_MEM2 {

using detail::ColourOk;
using detail::PackedFits;
using detail::PackedOk;

namespace {

// Nearest-neighbour source columns (rounded) into the table and the row ratio.
void NearestColumns(std::vector<int32_t>& table, int srcWidth, int dstWidth)
{
    const float ratio = static_cast<float>(srcWidth) / static_cast<float>(dstWidth);
    for (int x = 0; x < dstWidth; ++x)
        table[x] = std::min(static_cast<int32_t>(x * ratio + 0.5), srcWidth - 1);
}

inline int NearestRow(int y, float ratio, int srcHeight)
{
    return std::min(static_cast<int>(y * ratio), srcHeight - 1);
}

// Copies the three-byte pixels at the byte offsets at[0..n-1], which grow by at least three
// bytes each: all but the last move as four bytes, the spare byte landing where the next
// pixel goes (and being read from inside the next source pixel).
void PickPixels3(const uint8_t* row, const int32_t* at, uint8_t* d, int n)
{
    if (n <= 0)
        return;
    for (int x = 0; x + 1 < n; ++x)
        std::memcpy(d + 3 * x, row + at[x], 4);
    std::memcpy(d + 3 * (n - 1), row + at[n - 1], 3);
}

// ((200 - fy) P + fy D) / 200 for every byte: the averaging resize with fx = 0.
IMAGING_CLONES_WIDE
void BlendRows(const uint8_t* p, const uint8_t* dn, uint8_t* o, size_t n, unsigned fy)
{
    const uint16_t wp = static_cast<uint16_t>(200u - fy), wd = static_cast<uint16_t>(fy);
    for (size_t i = 0; i < n; ++i)
        o[i] = static_cast<uint8_t>(static_cast<uint16_t>(wp * p[i] + wd * dn[i]) / 200u);
}

inline bool ResizeArgsOk(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    return srcWidth > 0 && srcHeight > 0 && dstWidth > 0 && dstHeight > 0
        && dstWidth <= CImageToolbox::TableSize && dstHeight <= CImageToolbox::MaxHeight;
}

} // namespace

int CImageToolbox::ResizeToGrey(ConstBytes src, int srcWidth, int srcHeight, int channels,
    Bytes dst, int dstWidth, int dstHeight)
{
    if (!ResizeArgsOk(srcWidth, srcHeight, dstWidth, dstHeight)
        || !ColourOk(src, srcWidth, srcHeight, channels)
        || !PackedFits(dst.size(), dstWidth, dstHeight))
        return -1;
    NearestColumns(m_columnMap, srcWidth, dstWidth);
    // A local pointer: byte stores could alias the vector's own pointer and force a reload.
    const int32_t* columns = m_columnMap.data();
    const float ry = static_cast<float>(srcHeight) / static_cast<float>(dstHeight);
    std::vector<uint8_t> picked(static_cast<size_t>(dstWidth) * 3 + 1);
    for (int y = 0; y < dstHeight; ++y) {
        const uint8_t* s
            = src.data() + static_cast<size_t>(NearestRow(y, ry, srcHeight)) * srcWidth * channels;
        uint8_t* d = dst.data() + static_cast<size_t>(y) * dstWidth;
        // The picked pixels gathered (four bytes where a fourth follows in the row, the spare
        // landing in the next slot or the extra byte) and converted in one call.
        for (int x = 0; x < dstWidth; ++x) {
            const int col = columns[x];
            const uint8_t* px = s + static_cast<size_t>(col) * channels;
            if (channels > 3 || col + 1 < srcWidth)
                std::memcpy(picked.data() + 3 * x, px, 4);
            else
                std::memcpy(picked.data() + 3 * x, px, 3);
        }
        detail::GreyRow(picked.data(), d, static_cast<size_t>(dstWidth), 3);
    }
    return 0;
}

int CImageToolbox::ResizeNearest(ConstBytes src, int srcWidth, int srcHeight, int channels,
    Bytes dst, int dstWidth, int dstHeight)
{
    if (!ResizeArgsOk(srcWidth, srcHeight, dstWidth, dstHeight)
        || !PackedOk(src, srcWidth, srcHeight, channels)
        || !PackedFits(dst.size(), dstWidth, dstHeight, channels))
        return -1;
    NearestColumns(m_columnMap, srcWidth, dstWidth);
    // A local pointer: byte stores could alias the vector's own pointer and force a reload.
    const int32_t* columns = m_columnMap.data();
    const float ry = static_cast<float>(srcHeight) / static_cast<float>(dstHeight);
    for (int y = 0; y < dstHeight; ++y) {
        const uint8_t* s
            = src.data() + static_cast<size_t>(NearestRow(y, ry, srcHeight)) * srcWidth * channels;
        uint8_t* d = dst.data() + static_cast<size_t>(y) * dstWidth * channels;
        if (channels == 3) {
            // Four bytes at a time where a source byte follows the pixel in its row; the spare
            // byte is overwritten by the next pixel, so the last one moves as three.
            for (int x = 0; x + 1 < dstWidth; ++x) {
                const int col = columns[x];
                const uint8_t* p = s + static_cast<size_t>(col) * 3;
                if (col + 1 < srcWidth)
                    std::memcpy(d + 3 * x, p, 4);
                else
                    std::memcpy(d + 3 * x, p, 3);
            }
            std::memcpy(
                d + 3 * (dstWidth - 1), s + static_cast<size_t>(columns[dstWidth - 1]) * 3, 3);
            continue;
        }
        for (int x = 0; x < dstWidth; ++x)
            std::memcpy(d + static_cast<size_t>(x) * channels,
                s + static_cast<size_t>(columns[x]) * channels, channels);
    }
    return 0;
}

int CImageToolbox::ResizeAverage(ConstBytes src, int srcWidth, int srcHeight, int channels,
    Bytes dst, int dstWidth, int dstHeight)
{
    if (!ResizeArgsOk(srcWidth, srcHeight, dstWidth, dstHeight)
        || !PackedOk(src, srcWidth, srcHeight, channels)
        || !PackedFits(dst.size(), dstWidth, dstHeight, channels))
        return -1;
    const unsigned xStep = static_cast<unsigned>(srcWidth) * 100u / static_cast<unsigned>(dstWidth);
    const unsigned yStep
        = static_cast<unsigned>(srcHeight) * 100u / static_cast<unsigned>(dstHeight);
    for (int x = 0; x < dstWidth; ++x) {
        const unsigned p = x * xStep;
        m_fractionTable[x] = static_cast<int32_t>(p % 100u);
        m_indexTable[x] = static_cast<int32_t>(p / 100u);
    }
    const size_t rowBytes = static_cast<size_t>(srcWidth) * channels;
    // Byte offsets of each destination column's pixel and of its right neighbour.
    int32_t at[TableSize], right[TableSize];
    for (int x = 0; x < dstWidth; ++x) {
        const int sx = m_indexTable[x];
        at[x] = sx * channels;
        right[x] = (sx + 1 < srcWidth ? sx + 1 : sx) * channels;
    }
    // A whole-number column step (the usual 2x or 4x reduction) leaves every fx at 0: a row
    // with fy = 0 is then the picked pixels themselves, any other row a blend of two rows.
    const bool wholeColumns = channels == 3 && xStep >= 100u && xStep % 100u == 0;
    std::vector<uint8_t> pickedP, pickedD;
    for (int y = 0; y < dstHeight; ++y) {
        const unsigned q = y * yStep;
        const unsigned fy = q % 100u;
        const int sy = static_cast<int>(q / 100u);
        const uint8_t* row = src.data() + sy * rowBytes;
        const uint8_t* below = sy + 1 < srcHeight ? row + rowBytes : row;
        uint8_t* d = dst.data() + static_cast<size_t>(y) * dstWidth * channels;
        if (wholeColumns) {
            if (fy == 0) {
                PickPixels3(row, at, d, dstWidth);
                continue;
            }
            pickedP.resize(static_cast<size_t>(dstWidth) * 3);
            pickedD.resize(pickedP.size());
            PickPixels3(row, at, pickedP.data(), dstWidth);
            PickPixels3(below, at, pickedD.data(), dstWidth);
            BlendRows(pickedP.data(), pickedD.data(), d, pickedP.size(), fy);
            continue;
        }
        for (int x = 0; x < dstWidth; ++x) {
            const unsigned fx = static_cast<unsigned>(m_fractionTable[x]);
            // (100 - fx) P + fx R + (100 - fy) P + fy D with the two P terms joined.
            const unsigned wp = 200u - fx - fy;
            const uint8_t* P = row + at[x];
            const uint8_t* R = row + right[x];
            const uint8_t* D = below + at[x];
            uint8_t* o = d + static_cast<size_t>(x) * channels;
            if (channels == 3) {
                o[0] = static_cast<uint8_t>((wp * P[0] + fx * R[0] + fy * D[0]) / 200u);
                o[1] = static_cast<uint8_t>((wp * P[1] + fx * R[1] + fy * D[1]) / 200u);
                o[2] = static_cast<uint8_t>((wp * P[2] + fx * R[2] + fy * D[2]) / 200u);
            } else {
                for (int c = 0; c < channels; ++c)
                    o[c] = static_cast<uint8_t>((wp * P[c] + fx * R[c] + fy * D[c]) / 200u);
            }
        }
    }
    return 0;
}

int CImageToolbox::ResizeAverageRows(
    const RowImage& src, int srcWidth, int srcHeight, RowImage& dst, int dstWidth, int dstHeight)
{
    if (!ResizeArgsOk(srcWidth, srcHeight, dstWidth, dstHeight) || !src.Fits(srcWidth, srcHeight)
        || !dst.Fits(dstWidth, dstHeight) || &src == &dst)
        return -1;
    const unsigned xStep = static_cast<unsigned>(srcWidth) * 100u / static_cast<unsigned>(dstWidth);
    const unsigned yStep
        = static_cast<unsigned>(srcHeight) * 100u / static_cast<unsigned>(dstHeight);
    for (int x = 0; x < dstWidth; ++x) {
        const unsigned p = x * xStep;
        m_fractionTable[x] = static_cast<int32_t>(p % 100u);
        m_indexTable[x] = static_cast<int32_t>(p / 100u);
    }
    for (int y = 0; y < dstHeight; ++y) {
        const unsigned q = y * yStep;
        const unsigned fy = q % 100u;
        const int sy = static_cast<int>(q / 100u);
        const uint8_t* row = src[sy];
        const uint8_t* below = sy + 1 < srcHeight ? src[sy + 1] : row;
        uint8_t* d = dst[y];
        for (int x = 0; x < dstWidth; ++x) {
            const unsigned fx = static_cast<unsigned>(m_fractionTable[x]);
            const int sx = m_indexTable[x];
            const int rx = sx + 1 < srcWidth ? sx + 1 : sx;
            const unsigned P = row[sx], R = row[rx], D = below[sx];
            d[x] = static_cast<uint8_t>(
                ((100u - fx) * P + fx * R + (100u - fy) * P + fy * D) / 200u);
        }
    }
    return 0;
}

int CImageToolbox::LineDouble(
    const RowImage& field, int, int, RowImage& dst, int width, int frameHeight) const
{
    const int fieldRows = (frameHeight + 1) / 2;
    if (frameHeight < 0 || !field.Fits(width, fieldRows) || !dst.Fits(width, frameHeight))
        return -1;
    for (int i = 0; i < frameHeight; ++i) {
        const uint8_t* f = field[i / 2];
        uint8_t* d = dst[i];
        if (i % 2 == 0 || i / 2 + 1 >= fieldRows) {
            std::memmove(d, f, width);
            continue;
        }
        const uint8_t* g = field[i / 2 + 1];
        for (int x = 0; x < width; ++x)
            d[x] = static_cast<uint8_t>((f[x] + g[x]) / 2);
    }
    return 0;
}

} // namespace NIQ_MEM2
