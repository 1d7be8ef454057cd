/*
 * Rebuilds interlaced frames in place by one of two routes. The motion route copies one field
 * aside, asks the toolbox where the picture moves, turns the reported boxes into a mask and writes
 * line-doubled pixels under it. The median route keeps the previous call's odd field, spread to
 * full height, and computes the rows between the even field's lines from it. Both use
 * m_interpolated and the same toolbox, so calls on one instance must not overlap, and frames must
 * come in time order.
 */
#include "imaging/Deinterlace.h"

#include "imaging/PixelKernels.h"

#include <algorithm>
#include <cstring>

namespace NIQ_MEM2 {

CDeinterlace::CDeinterlace()
    : m_field(FrameBytes)
    , m_saved(FrameBytes)
    , m_colourMask(FrameBytes)
    , m_interpolated(FrameBytes)
    , m_unused(FrameBytes)
    , m_fieldRed(Width, MaxHeight)
    , m_fieldGreen(Width, MaxHeight)
    , m_fieldBlue(Width, MaxHeight)
    , m_mask(Width, MaxHeight)
    , m_maskWork(Width, MaxHeight)
    , m_window(Width, MaxHeight)
    , m_union(Width, MaxHeight)
    , m_fullRed(Width, MaxHeight)
    , m_fullGreen(Width, MaxHeight)
    , m_fullBlue(Width, MaxHeight)
    , m_toolbox(std::make_unique<CImageToolbox>())
{
    m_toolbox->SetWorkWidth(320).SetWorkHeight(240);
}

CDeinterlace::~CDeinterlace() = default;

bool CDeinterlace::FrameOk(int height, ConstBytes frame) const
{
    // An even height gives both fields the same number of rows, and the upper limit keeps every
    // row inside the buffers allocated by the constructor.
    return height >= 2 && height <= MaxHeight && height % 2 == 0
        && frame.size() >= static_cast<size_t>(height) * RowBytes;
}

bool CDeinterlace::ExtractField(int height, ConstBytes frame, Bytes field, bool odd) const
{
    // The field buffer must hold a full-size frame whatever the height, because all of it is
    // cleared below. Rows past the extracted ones therefore read as zero.
    if (height < 0 || height > MaxHeight || field.size() < static_cast<size_t>(FrameBytes)
        || frame.size() < static_cast<size_t>(height) * RowBytes)
        return false;
    std::memset(field.data(), 0, FrameBytes);
    int k = 0;
    for (int r = odd ? 1 : 0; r < height; r += 2, ++k)
        std::memcpy(field.data() + static_cast<size_t>(k) * RowBytes,
            frame.data() + static_cast<size_t>(r) * RowBytes, RowBytes);
    return true;
}

bool CDeinterlace::SpreadField(
    const RowImage& field, int width, int fieldHeight, RowImage& full, bool onEvenRows) const
{
    // The source and target must be different images, since clearing the target first would wipe
    // the field before it is copied.
    if (!field.Fits(width, fieldHeight) || !full.Fits(width, 2 * fieldHeight) || &field == &full)
        return false;
    for (int r = 0; r < 2 * fieldHeight; ++r)
        std::memset(full[r], 0, width);
    for (int k = 0; k < fieldHeight; ++k)
        std::memcpy(full[onEvenRows ? 2 * k : 2 * k + 1], field[k], width);
    return true;
}

uint8_t CDeinterlace::MedianPixel(
    ConstBytes P, ConstBytes C, ConstBytes N, int width, int row, int column, int channel)
{
    if (width < 3 || row < 1 || column < 1 || column + 1 >= width || channel < 0 || channel > 2)
        return 0;
    // Row + 1 is read in full from the current frame, so row + 2 complete rows must exist. For
    // width 768 and row 2 that is 4 * 768 * 3 = 9216 bytes.
    const size_t need = (static_cast<size_t>(row + 2) * width) * 3;
    if (P.size() < need || C.size() < need || N.size() < need)
        return 0;
    auto at = [&](ConstBytes img, int r, int c) -> int {
        return img[(static_cast<size_t>(r) * width + c) * 3 + channel];
    };
    const int r = row, c = column;
    int d[6] = {
        std::abs(at(P, r, c - 1) - at(N, r, c + 1)),
        std::abs(at(P, r, c) - at(N, r, c)),
        std::abs(at(P, r, c + 1) - at(N, r, c - 1)),
        std::abs(at(C, r - 1, c - 1) - at(C, r + 1, c + 1)),
        std::abs(at(C, r - 1, c) - at(C, r + 1, c)),
        std::abs(at(C, r - 1, c + 1) - at(C, r + 1, c - 1)),
    };
    std::sort(d, d + 6);
    int v[5] = { (d[0] + d[1]) / 2, at(C, r - 1, c), at(C, r + 1, c), at(P, r, c), at(N, r, c) };
    std::sort(v, v + 5);
    // The middle of five sorted values. With 100 above, 110 below, 105 before, 108 after and a
    // difference term of 2, the order is 2, 100, 105, 108, 110 and the result is 105.
    return static_cast<uint8_t>(v[2]);
}

bool CDeinterlace::IsEdge(const RowImage& plane, int row, int column, int threshold)
{
    // This test comes before the bounds check, so a negative threshold makes even border and
    // outside positions count as edges.
    if (threshold < 0)
        return true;
    if (row < 1 || column < 1 || row + 1 >= plane.Height() || column + 1 >= plane.Width())
        return false;
    // Compares the rows above and below in the left and right neighbour columns, not in the
    // pixel's own column. With threshold 20, values 100 and 130 make an edge, while a difference
    // of exactly 20 does not.
    return std::abs(plane[row - 1][column - 1] - plane[row + 1][column - 1]) > threshold
        || std::abs(plane[row - 1][column + 1] - plane[row + 1][column + 1]) > threshold;
}

namespace {

// Row i of the line-doubled field, on packed bytes: line doubling works on every byte alike, so
// doubling the packed field equals doubling its three colour planes one by one.
IMAGING_CLONES
void DoubledRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int n)
{
    // The sum is formed as int, so it cannot wrap at 255, and the half is dropped: 255 and 254
    // give 254.
    for (int k = 0; k < n; ++k)
        out[k] = static_cast<uint8_t>((a[k] + b[k]) >> 1);
}

} // namespace

bool CDeinterlace::Deinterlace(int height, Bytes frame, int fieldSelector, int mode)
{
    if (!FrameOk(height, frame))
        return false;
    const int n = height;
    CImageToolbox& tb = *m_toolbox;

    // The chosen field, packed into consecutive rows.
    const int first = fieldSelector != 0 ? 1 : 0;
    // The field must be copied out before any output is written, because the output loop
    // overwrites the rows it came from.
    for (int k = 0, r = first; r < n; r += 2, ++k)
        std::memcpy(m_field.data() + static_cast<size_t>(k) * RowBytes,
            frame.data() + static_cast<size_t>(r) * RowBytes, RowBytes);
    const int fieldRows = (n - first + 1) / 2;

    tb.SetDifferenceFraction(0.07f);
    RegionList regions;
    const bool moving = tb.DetectMotion(frame, Width, n, regions);
    // Returning here also means that mode 1 shows no mask for a still picture.
    if (moving && regions.empty())
        return true; // nothing moves: the frame stays as it came

    // The motion mask: the union of the moving boxes (far edges included; a box that does not
    // fit in the frame adds nothing), or everything when there is nothing to compare yet.
    tb.FillRows(m_mask, Width, n, moving ? 0 : 255);
    if (moving) {
        for (const RegionInfo& r : regions) {
            // Taking the minimum and the absolute difference accepts boxes whose edges come in
            // swapped order.
            const int x = std::min(r.left, r.right), y = std::min(r.top, r.bottom);
            const int w = std::abs(r.right - r.left), bh = std::abs(r.bottom - r.top);
            if (!detail::WindowFits(x, y, w, bh, Width, n))
                continue;
            // The far column and row belong to the box, so left 10 and right 20 set 11 pixels. The
            // clamp keeps a box that ends on the frame's border from writing past the row.
            const int x1 = std::min(x + w, Width - 1), y1 = std::min(y + bh, n - 1);
            for (int row = y; row <= y1; ++row)
                std::memset(m_mask[row] + x, 255, x1 - x + 1);
        }
    }

    std::vector<uint8_t>& line = m_interpolated; // one doubled row at a time
    for (int i = 0; i < n; ++i) {
        const uint8_t* a
            = m_field.data() + static_cast<size_t>(std::min(i / 2, fieldRows - 1)) * RowBytes;
        const uint8_t* interp = a;
        // Even rows copy field row i / 2, and odd rows average it with the next one: row 5 mixes
        // field rows 2 and 3. In a 576-row frame, row 575 has no field row 288 to mix with, so it
        // repeats row 287.
        if (i % 2 == 1 && i / 2 + 1 < fieldRows) {
            DoubledRow(a, a + RowBytes, line.data(), RowBytes);
            interp = line.data();
        }
        uint8_t* out = frame.data() + static_cast<size_t>(i) * RowBytes;
        const uint8_t* mask = m_mask[i];
        if (mode == 0) {
            for (int x = 0; x < Width; ++x) {
                if (mask[x] == 0)
                    continue;
                out[3 * x] = interp[3 * x];
                out[3 * x + 1] = interp[3 * x + 1];
                out[3 * x + 2] = interp[3 * x + 2];
            }
        } else if (mode == 1) {
            // The whole row is replaced here, not just the masked pixels. The mask goes into the
            // third byte, red, so moving areas show at full red.
            for (int x = 0; x < Width; ++x) {
                out[3 * x] = interp[3 * x];
                out[3 * x + 1] = interp[3 * x + 1];
                out[3 * x + 2] = mask[x];
            }
        }
    }
    return true;
}

bool CDeinterlace::DeinterlaceMedian(int height, Bytes frame)
{
    if (!FrameOk(height, frame))
        return false;
    const int n = height;
    const int h = n / 2;
    CImageToolbox& tb = *m_toolbox;
    // The saved buffer holds the previous frame, the colour-mask buffer the even field and the
    // interpolated buffer the odd field.
    std::vector<uint8_t>& previous = m_saved;
    std::vector<uint8_t>& even = m_colourMask;
    std::vector<uint8_t>& odd = m_interpolated;

    // The field and the output may be the same buffer, because the channels are split into
    // separate planes before the merge writes anything.
    auto spreadInto = [&](const std::vector<uint8_t>& field, bool onEven, Bytes out) {
        tb.SplitChannels(field, Width, h, 3, m_fieldRed, m_fieldGreen, m_fieldBlue);
        SpreadField(m_fieldRed, Width, h, m_fullRed, onEven);
        SpreadField(m_fieldGreen, Width, h, m_fullGreen, onEven);
        SpreadField(m_fieldBlue, Width, h, m_fullBlue, onEven);
        tb.MergeChannels(m_fullRed, m_fullGreen, m_fullBlue, Width, n, 3, out);
    };

    // The first frame has no predecessor, so it only supplies the stored odd field and is returned
    // unchanged.
    if (m_counter == 0) {
        ExtractField(n, frame, previous, true);
        spreadInto(previous, true, previous);
        ++m_counter;
        return true;
    }
    // Both fields must be taken before the next step overwrites the frame. The even field then
    // lies on odd rows and the odd field on even rows, so the even rows of the frame are the ones
    // left to compute.
    ExtractField(n, frame, even, false);
    ExtractField(n, frame, odd, true);
    spreadInto(even, false, frame);
    spreadInto(odd, true, odd);
    // The bounds keep a row above and below, and a column on each side, for every median. Only
    // even rows are written and only odd rows of the frame are read, so results never feed into
    // later pixels.
    for (int r = 2; r < n - 1; r += 2)
        for (int c = 1; c <= Width - 2; ++c)
            for (int ch = 0; ch < 3; ++ch)
                frame[(static_cast<size_t>(r) * Width + c) * 3 + ch]
                    = MedianPixel(previous, frame, odd, Width, r, c, ch);
    // The odd field is already spread to full height, so the next call can use it directly as its
    // previous picture.
    std::memcpy(previous.data(), odd.data(), FrameBytes);
    return true;
}

} // namespace NIQ_MEM2
