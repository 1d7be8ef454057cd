/*
 * Converts, resizes, crops and saves 8-bit images, finds Otsu thresholds, and turns pairs of grey
 * frames into stretched difference images and dilated masks. The image operations check buffer
 * sizes first and then hand most pixel work to the kernels in detail, so the packed, window and
 * row-table variants differ mainly in how rows are addressed. The column table is shared state
 * with two uses: ResizeToGrey fills it with source columns, while FillRowTable fills it with row
 * starts that RowTableRows reads. FillRowTable must therefore run again after a resize before any
 * operation that works through the row table.
 */
#include "imaging/IPAAdvance.h"

#include "imaging/PixelKernels.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NIQ_MEM2 {

using detail::PackedFits;
using detail::PackedRows;
using detail::Rect;
using detail::WindowFits;

CIPAAdvance::CIPAAdvance()
{
    // The table must exist at full size from the start, because ResizeToGrey and FillRowTable
    // refuse to work with a shorter one.
    AllocRowTable();
}

CIPAAdvance::CIPAAdvance(int p1, int p2, int p3, int p4)
    : m_p1(p1)
    , m_p2(p2)
    , m_p3(p3)
    , m_p4(p4)
{
    AllocRowTable();
}

CIPAAdvance::~CIPAAdvance() = default;

void CIPAAdvance::Init(int p1, int p2)
{
    m_p1 = p1;
    m_p2 = p2;
}

bool CIPAAdvance::RgbToGrey(ConstBytes src, int width, int height, int bpp, Bytes grey) const
{
    if (bpp < 3 || !PackedFits(src.size(), width, height, bpp)
        || !PackedFits(grey.size(), width, height))
        return false;
    // Rows carry no padding, so the whole image is converted as one long row. The cast makes the
    // pixel count a size_t product instead of an int one.
    detail::GreyRow(src.data(), grey.data(), static_cast<size_t>(width) * height, bpp);
    return true;
}

bool CIPAAdvance::ResizeToGrey(
    ConstBytes src, int width, int height, int bpp, Bytes grey, int outWidth, int outHeight)
{
    // The output sizes are divisors below, so zero has to be refused here. The table size is
    // tested too, since FreeRowTable may have emptied it.
    if (bpp < 3 || width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0
        || outWidth > ColumnTableSize || static_cast<int>(m_columns.size()) < ColumnTableSize
        || !PackedFits(src.size(), width, height, bpp)
        || !PackedFits(grey.size(), outWidth, outHeight))
        return false;
    const float sx = static_cast<float>(static_cast<double>(width) / outWidth);
    const float sy = static_cast<float>(static_cast<double>(height) / outHeight);
    // Columns are rounded to the nearest source column, and this overwrites any row starts left by
    // FillRowTable. Reducing 10 columns to 4 gives a step of 2.5 and picks 0, 3, 5 and 8. The
    // clamp matters when enlarging: from 2 columns to 8, the last one computes as 2 and is held at
    // 1.
    for (int j = 0; j < outWidth; ++j)
        m_columns[j] = std::min(static_cast<int>(j * sx + 0.5), width - 1);
    // The picked pixels of a row are gathered (blue, green, red) and converted in one call.
    std::vector<uint8_t> picked(static_cast<size_t>(outWidth) * 3 + 1);
    const int32_t* columns = m_columns.data();
    for (int i = 0; i < outHeight; ++i) {
        // Rows are truncated, not rounded as the columns are: a step of 2.5 picks rows 0, 2, 5 and
        // 7.
        const int row = std::min(static_cast<int>(i * sy), height - 1);
        const uint8_t* srow = src.data() + static_cast<size_t>(row) * width * bpp;
        uint8_t* drow = grey.data() + static_cast<size_t>(i) * outWidth;
        // The order must stay left to right: a four-byte copy spills into the next slot, and the
        // next iteration then overwrites that spare byte with its own pixel.
        for (int j = 0; j < outWidth; ++j) {
            const int col = columns[j];
            const uint8_t* px = srow + static_cast<size_t>(col) * bpp;
            // Four bytes where a fourth follows in the row (the spare lands in the next slot,
            // or in the buffer's extra byte).
            if (bpp > 3 || col + 1 < width)
                std::memcpy(picked.data() + 3 * j, px, 4);
            else
                std::memcpy(picked.data() + 3 * j, px, 3);
        }
        detail::GreyRow(picked.data(), drow, static_cast<size_t>(outWidth), 3);
    }
    return true;
}

bool CIPAAdvance::GreyToPacked(ConstBytes grey, int width, int height, Bytes packed) const
{
    if (!PackedFits(grey.size(), width, height) || !PackedFits(packed.size(), width, height, 3))
        return false;
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i)
        packed[3 * i] = packed[3 * i + 1] = packed[3 * i + 2] = grey[i];
    return true;
}

bool CIPAAdvance::TakeChannel(ConstBytes src, int width, int height, int bpp, Bytes out) const
{
    if (!PackedFits(src.size(), width, height, bpp) || !PackedFits(out.size(), width, height))
        return false;
    const size_t n = static_cast<size_t>(width) * height;
    // Keeps the first byte of each pixel, which is blue in the packed colour layout. With three
    // bytes per pixel, source bytes 0, 3 and 6 become outputs 0, 1 and 2.
    for (size_t i = 0; i < n; ++i)
        out[i] = src[i * bpp];
    return true;
}

bool CIPAAdvance::CropImage(
    ConstBytes src, int W, int H, int bpp, int x, int y, int w, int h, Bytes out) const
{
    if (!WindowFits(x, y, w, h, W, H) || !PackedFits(src.size(), W, H, bpp)
        || !PackedFits(out.size(), w, h, bpp))
        return false;
    const size_t rowBytes = static_cast<size_t>(w) * bpp;
    // The source offset steps over whole rows of W pixels and then x more. With W 100, three bytes
    // per pixel, x 10 and y 2, the first copy starts at byte 630. Because of memcpy, out must not
    // overlap src.
    for (int r = 0; r < h; ++r)
        std::memcpy(out.data() + r * rowBytes,
            src.data() + (static_cast<size_t>(y + r) * W + x) * bpp, rowBytes);
    return true;
}

bool CIPAAdvance::CopyRows(RowImage& out, const RowImage& in, int width, int height) const
{
    if (!out.Fits(width, height) || !in.Fits(width, height))
        return false;
    for (int r = 0; r < height; ++r)
        std::memcpy(out[r], in[r], width);
    return true;
}

void CIPAAdvance::AlignSize(int& width, int& height)
{
    // Rounds down to a multiple of four, so 1283 becomes 1280 and a size of 1 to 3 becomes 0.
    width = width / 4 * 4;
    height = height / 4 * 4;
}

bool CIPAAdvance::WriteBitmap(
    ConstBytes pixels, int width, int height, int16_t bitsPerPixel, const QString& path)
{
    if (width < 0 || height < 0 || bitsPerPixel <= 0)
        return false;
    // The product is formed in 64 bits, so large dimensions cannot wrap before the comparison with
    // the buffer size.
    const uint64_t imageSize
        = static_cast<uint64_t>(width) * height * static_cast<uint64_t>(bitsPerPixel / 8);
    // The file size, header included, has to fit the 32-bit field written at offset 2. Testing
    // this before the file is opened means refused arguments leave an existing file untouched.
    if (imageSize > pixels.size() || imageSize > 0xFFFFFFFFull - 54)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    uint8_t header[54] = {};
    // Stores the lowest byte first whatever the host byte order, as the format requires: 54
    // becomes the bytes 54, 0, 0, 0.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    // The 14-byte file header and the 40-byte info header put the pixels at offset 54. A 640 by
    // 480 image at 24 bits has 921600 pixel bytes and a file size of 921654.
    put32(2, static_cast<uint32_t>(54 + imageSize));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    header[26] = 1;
    header[28] = static_cast<uint8_t>(bitsPerPixel);
    header[29] = static_cast<uint8_t>(static_cast<uint16_t>(bitsPerPixel) >> 8);
    put32(34, static_cast<uint32_t>(imageSize));
    bool ok = file.write(reinterpret_cast<const char*>(header), 54) == 54;
    // A failed header write skips the pixels. After any failed write the incomplete file stays on
    // disk and only the result tells the caller.
    ok = ok
        && file.write(reinterpret_cast<const char*>(pixels.data()), static_cast<qint64>(imageSize))
            == static_cast<qint64>(imageSize);
    file.close();
    return ok;
}

// ---- thresholds and differences ----

int CIPAAdvance::OtsuThresholdPacked(ConstBytes grey, int width, int height) const
{
    if (width <= 0 || height <= 0 || !PackedFits(grey.size(), width, height))
        return 0;
    const auto rows = PackedRows(grey.data(), width, height);
    uint32_t hist[256];
    detail::Histogram(rows.data(), { 0, 0, width, height }, hist);
    return detail::OtsuFromHistogram(hist, static_cast<double>(width) * height, false);
}

int CIPAAdvance::OtsuThresholdWindow(
    ConstBytes grey, int x, int y, int w, int h, int stride, int imageHeight) const
{
    if (w <= 0 || h <= 0 || !WindowFits(x, y, w, h, stride, imageHeight)
        || !PackedFits(grey.size(), stride, imageHeight))
        return 0;
    const auto rows = PackedRows(grey.data(), stride, imageHeight);
    uint32_t hist[256];
    // The rows span the whole image, so the window is passed in image coordinates with exclusive
    // ends: x 10 and w 20 become 10 and 30.
    detail::Histogram(rows.data(), { x, y, x + w, y + h }, hist);
    return detail::OtsuFromHistogram(hist, static_cast<double>(w) * h, false);
}

int CIPAAdvance::OtsuThreshold(const RowImage& grey, int width, int height) const
{
    if (width <= 0 || height <= 0 || !grey.Fits(width, height))
        return 0;
    uint32_t hist[256];
    detail::Histogram(grey.Rows(), { 0, 0, width, height }, hist);
    return detail::OtsuFromHistogram(hist, static_cast<double>(width) * height, false);
}

namespace {

inline int CutOf(float f)
{
    // Turns a fraction of full scale into a grey level, dropping the remainder: 0.1f gives 25 and
    // 1.0f gives 255.
    return static_cast<int>(static_cast<double>(f) * 255.0);
}

// Cut difference of n bytes; returns the largest value written.
inline int CutDifference(const uint8_t* cur, const uint8_t* prev, uint8_t* out, size_t n, int cut)
{
    // The extremes start inverted so that the first pixel can replace them. The minimum is not
    // used; a maximum of 0 tells callers that there is nothing to stretch.
    int mn = 255, mx = 0;
    detail::AbsDiffCut(cur, prev, out, n, cut, mn, mx);
    return mx;
}

inline void MultiplyBytes(uint8_t* p, size_t n, unsigned factor)
{
    detail::ScaleRow(p, n, factor);
}

} // namespace

bool CIPAAdvance::DifferenceScaledPacked(
    ConstBytes cur, int width, int height, ConstBytes prev, float f, Bytes out) const
{
    if (!PackedFits(cur.size(), width, height) || !PackedFits(prev.size(), width, height)
        || !PackedFits(out.size(), width, height))
        return false;
    const size_t n = static_cast<size_t>(width) * height;
    const int m = CutDifference(cur.data(), prev.data(), out.data(), n, CutOf(f));
    // Skipping a maximum of 0 avoids a division by zero. The factor is a whole number, so a
    // maximum of 100 is doubled to 200, and from 128 upwards the factor is 1. Factor times maximum
    // never exceeds 255, so no byte wraps.
    if (m > 0)
        MultiplyBytes(out.data(), n, 255u / m);
    return true;
}

bool CIPAAdvance::DifferenceScaledWindow(ConstBytes cur, int W, int H, ConstBytes prev, int x,
    int y, int w, int h, float f, Bytes out) const
{
    // Only an output that is too small gives false. It is checked on its own because it gets
    // cleared even when the window or the inputs do not fit.
    if (!PackedFits(out.size(), W, H))
        return false;
    // This happens before cur and prev are read, so out must not share memory with either.
    std::fill_n(out.data(), static_cast<size_t>(W) * H, 0);
    if (!WindowFits(x, y, w, h, W, H) || !PackedFits(cur.size(), W, H)
        || !PackedFits(prev.size(), W, H))
        return true; // the window does not fit: the output stays clear
    const int cut = CutOf(f);
    int m = 0;
    for (int r = y; r < y + h; ++r) {
        const size_t at = static_cast<size_t>(r) * W + x;
        // The maximum is taken over the whole window before any stretching, so every row gets the
        // same factor.
        m = std::max(m, CutDifference(cur.data() + at, prev.data() + at, out.data() + at, w, cut));
    }
    if (m > 0) {
        // The stretch factor is single precision and the product is taken in double, so 100
        // stretched by 2.55f gives 254.
        const float scale = 255.0f / static_cast<float>(m);
        uint8_t table[256];
        // Entries above m may wrap when cut to a byte, but they are never looked up, because no
        // value in the window exceeds m.
        for (int v = 0; v < 256; ++v)
            table[v] = static_cast<uint8_t>(static_cast<int>(v * static_cast<double>(scale)));
        for (int r = y; r < y + h; ++r)
            detail::LookupRow(out.data() + static_cast<size_t>(r) * W + x, w, table);
    }
    return true;
}

bool CIPAAdvance::DifferenceScaled(
    ConstBytes cur, int width, int height, ConstBytes prev, RowImage& out, float f) const
{
    if (!PackedFits(cur.size(), width, height) || !PackedFits(prev.size(), width, height)
        || !out.Fits(width, height))
        return false;
    const int cut = CutOf(f);
    int m = 0;
    for (int r = 0; r < height; ++r) {
        const size_t at = static_cast<size_t>(r) * width;
        m = std::max(m, CutDifference(cur.data() + at, prev.data() + at, out[r], width, cut));
    }
    // Stretching needs a second pass, since the maximum is known only after the last row. It uses
    // the whole-number factor of DifferenceScaledPacked, not the fractional one of the window
    // variant.
    if (m > 0)
        for (int r = 0; r < height; ++r)
            MultiplyBytes(out[r], width, 255u / m);
    return true;
}

bool CIPAAdvance::ThresholdAndDilatePacked(
    ConstBytes in, int width, int height, Bytes out, int threshold, OffsetTable offsets) const
{
    if (!PackedFits(in.size(), width, height) || !PackedFits(out.size(), width, height))
        return false;
    const auto src = PackedRows(in.data(), width, height);
    const auto dst = PackedRows(out.data(), width, height);
    // src and dst are tables of pointers into the callers' buffers, so the kernel's output lands
    // directly in out.
    detail::ThresholdDilate(src.data(), dst.data(), { 0, 0, width, height }, threshold, offsets, 1);
    return true;
}

bool CIPAAdvance::ThresholdAndDilateWindow(ConstBytes in, int x, int y, int w, int h, int stride,
    int imageHeight, Bytes out, int threshold, OffsetTable offsets) const
{
    if (!WindowFits(x, y, w, h, stride, imageHeight) || !PackedFits(in.size(), stride, imageHeight)
        || !PackedFits(out.size(), stride, imageHeight))
        return false;
    const auto src = PackedRows(in.data(), stride, imageHeight);
    const auto dst = PackedRows(out.data(), stride, imageHeight);
    detail::ThresholdDilate(src.data(), dst.data(), { x, y, x + w, y + h }, threshold, offsets, 1);
    return true;
}

bool CIPAAdvance::ThresholdAndDilate(const RowImage& in, int width, int height, RowImage& out,
    int threshold, OffsetTable offsets) const
{
    if (!in.Fits(width, height) || !out.Fits(width, height))
        return false;
    detail::ThresholdDilate(in.Rows(), out.Rows(), { 0, 0, width, height }, threshold, offsets, 1);
    return true;
}

// ---- column table ----

void CIPAAdvance::AllocRowTable()
{
    // Also brings the table back after FreeRowTable, and resets every entry to 0 if it already
    // existed.
    m_columns.assign(ColumnTableSize, 0);
}

bool CIPAAdvance::FillRowTable(int stride, int count)
{
    // The product is tested in 64 bits so that every row start fits an int32_t. A refusal leaves
    // the table as it was.
    if (static_cast<int>(m_columns.size()) < ColumnTableSize || count < 0 || count > ColumnTableSize
        || stride < 0 || static_cast<int64_t>(stride) * count > INT32_MAX)
        return false;
    // Clears the entries beyond count, which could otherwise keep source columns from an earlier
    // ResizeToGrey.
    std::fill(m_columns.begin(), m_columns.end(), 0);
    for (int i = 0; i < count; ++i)
        m_columns[i] = stride * i;
    return true;
}

void CIPAAdvance::FreeRowTable()
{
    // clear alone keeps the memory, hence the shrink request. Until AllocRowTable runs again,
    // ResizeToGrey and FillRowTable return false.
    m_columns.clear();
    m_columns.shrink_to_fit();
}

bool CIPAAdvance::RowTableRows(const uint8_t* base, size_t size, int width, int height,
    std::vector<const uint8_t*>& rows) const
{
    if (width < 0 || height < 0 || height > static_cast<int>(m_columns.size()))
        return false;
    rows.resize(height);
    for (int i = 0; i < height; ++i) {
        const int32_t start = m_columns[i];
        // The table may have been filled for another image or by ResizeToGrey, so each row is
        // checked against this buffer. With width 640 and 307200 bytes, a start of 306560 ends
        // exactly at the limit and passes. On failure rows is only partly filled and must not be
        // used.
        if (start < 0 || static_cast<uint64_t>(start) + width > size)
            return false;
        rows[i] = base + start;
    }
    return true;
}

} // namespace NIQ_MEM2
