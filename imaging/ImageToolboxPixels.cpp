// Pixel conversions, channel moves, copies, crops and mask logic of CImageToolbox.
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

// Converts, moves, crops and combines images held either as packed bytes (rows end to end, no
// padding) or as row images addressed by line. Apart from the two single-pixel colour conversions,
// the public methods check sizes before the first write and leave the destination untouched on
// refusal, reported as false or, where a number is returned, as -1. Colour pixels are read and
// written blue first, then green, then red. No object state is read or changed, so results depend
// on the arguments alone and calls need no order; the mask operations share one checked pixel loop
// and differ only in the function given to it.
inline uint8_t GreyFloat(const uint8_t* px)
{
    const float v = 0.299f * px[2] + 0.587f * px[1] + 0.114f * px[0];
    return static_cast<uint8_t>(static_cast<int>(v));
}

inline bool RectFits(int width, int height, int x, int y, int w, int h)
{
    // The argument order changes here: the window goes first and the image size last, the reverse
    // of this helper's own parameters.
    return detail::WindowFits(x, y, w, h, width, height);
}

} // namespace

// Treats the packed image as one long row. The result is -1 on refusal and otherwise the last grey
// byte written, so 0 is a valid success (a black last pixel or an empty image): compare with -1
// rather than testing for zero.
int CImageToolbox::RgbToGrey(ConstBytes src, int width, int height, int channels, Bytes dst) const
{
    if (!ColourOk(src, width, height, channels) || !PackedFits(dst.size(), width, height))
        return -1;
    const size_t n = static_cast<size_t>(width) * height;
    detail::GreyRow(src.data(), dst.data(), n, channels);
    // With n at 0 the index n - 1 would wrap round to a huge value, hence the test.
    return n ? dst[n - 1] : 0;
}

// Goes line by line because the destination rows are reached through dst[y], while the source
// offset assumes packed lines of width * channels bytes.
bool CImageToolbox::RgbToGreyRows(
    ConstBytes src, int width, int height, int channels, RowImage& dst) const
{
    if (!ColourOk(src, width, height, channels) || !dst.Fits(width, height))
        return false;
    for (int y = 0; y < height; ++y)
        detail::GreyRow(src.data() + static_cast<size_t>(y) * width * channels, dst[y],
            static_cast<size_t>(width), channels);
    return true;
}

// Uses GreyFloat, which cuts the fraction off, where RgbToGreyRows uses the GreyRow kernel;
// compare their output before putting one in place of the other. Blue 10, green 20, red 30 gives
// 1.14 + 11.74 + 8.97 = 21.85, stored as 21.
bool CImageToolbox::RgbToGreyRowsF(
    ConstBytes src, int width, int height, int channels, RowImage& dst) const
{
    if (!ColourOk(src, width, height, channels) || !dst.Fits(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src.data() + static_cast<size_t>(y) * width * channels;
        uint8_t* d = dst[y];
        for (int x = 0; x < width; ++x)
            d[x] = GreyFloat(s + static_cast<size_t>(x) * channels);
    }
    return true;
}

// The pixel size is kept and the grey value repeated in the first three bytes; a fourth byte in
// dst is left as it was. The grey value is complete before its pixel is written, so src and dst
// may be the same buffer.
bool CImageToolbox::RgbToGreyInPlace(
    ConstBytes src, int width, int height, int channels, Bytes dst) const
{
    if (!ColourOk(src, width, height, channels) || !PackedFits(dst.size(), width, height, channels))
        return false;
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t g = GreyFloat(src.data() + i * channels);
        uint8_t* d = dst.data() + i * channels;
        d[0] = d[1] = d[2] = g;
    }
    return true;
}

// Hue comes out in degrees from 0 to below 360, or -1 for black; saturation and value run from 0
// to 1. For R 200, G 100, B 150 the largest is red and delta is 100/255, so hue is -0.5 * 60 =
// -30, turned to 330, and saturation is 0.5.
void CImageToolbox::RgbToHsv(uint8_t R, uint8_t G, uint8_t B, float& hue, float& sat, float& val)
{
    const float r = R / 255.0f, g = G / 255.0f, b = B / 255.0f;
    const float mx = std::max({ r, g, b });
    const float mn = std::min({ r, g, b });
    val = mx;
    // Black has to leave before the division by mx below.
    if (mx == 0.0f) {
        sat = 0.0f;
        hue = -1.0f;
        return;
    }
    const float delta = mx - mn;
    sat = delta / mx;
    if (delta == 0.0f) {
        hue = 0.0f; // a grey pixel has no hue; 0 rather than a division by zero
        return;
    }
    // Exact float comparison works because mx is a copy of one of the three. A tie gives the same
    // hue either way: equal red and green with less blue make 60 degrees in both branches.
    if (mx == r)
        hue = (g - b) / delta;
    else if (mx == g)
        hue = (b - r) / delta + 2.0f;
    else
        hue = (r - g) / delta + 4.0f;
    hue *= 60.0f;
    // Only the red branch can go negative, when blue exceeds green; the other two start from 2 and
    // 4 and subtract at most 1.
    if (hue < 0.0f)
        hue += 360.0f;
}

// Chroma is signed around 0, with no offset of 128 added, and is taken from the already truncated
// y, so y must be set first.
void CImageToolbox::RgbToYCbCr(uint8_t r, uint8_t g, uint8_t b, uint8_t& y, int8_t& cb, int8_t& cr)
{
    const float yf = 0.299f * r + 0.587f * g + 0.114f * b;
    y = static_cast<uint8_t>(static_cast<int>(yf));
    // The factors keep the result within a signed byte: pure blue has y = 29 and gives 226 *
    // 0.5647 = 127.6, cut to 127; pure yellow has y = 225 and gives -127.
    cb = static_cast<int8_t>(static_cast<int>(static_cast<float>(b - y) * 0.5647f));
    cr = static_cast<int8_t>(static_cast<int>(static_cast<float>(r - y) * 0.7132f));
}

// Channel is a byte position in the pixel, so 0 picks blue from a colour image laid out as in
// SplitChannels.
bool CImageToolbox::ChannelToRows(
    ConstBytes src, int width, int height, int channels, RowImage& dst, int channel) const
{
    if (!PackedOk(src, width, height, channels) || channel < 0 || channel >= channels
        || !dst.Fits(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        // The channel offset is added once here; stepping by whole pixels then stays on that
        // channel.
        const uint8_t* s = src.data() + static_cast<size_t>(y) * width * channels + channel;
        uint8_t* d = dst[y];
        if (channels == 1)
            std::memcpy(d, s, width);
        else
            for (int x = 0; x < width; ++x)
                d[x] = s[static_cast<size_t>(x) * channels];
    }
    return true;
}

// The inverse of MergeChannels for the first three bytes. The three planes must be different
// images, or the later stores replace the earlier ones.
bool CImageToolbox::SplitChannels(ConstBytes src, int width, int height, int channels,
    RowImage& red, RowImage& green, RowImage& blue) const
{
    if (!ColourOk(src, width, height, channels) || !red.Fits(width, height)
        || !green.Fits(width, height) || !blue.Fits(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src.data() + static_cast<size_t>(y) * width * channels;
        uint8_t *r = red[y], *g = green[y], *b = blue[y];
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = s + static_cast<size_t>(x) * channels;
            b[x] = p[0];
            g[x] = p[1];
            r[x] = p[2];
        }
    }
    return true;
}

// Takes the first byte of each pixel, which is blue in a colour image. The write position never
// passes the read position, so dst may start at the same address as src.
bool CImageToolbox::TakeChannel(
    ConstBytes src, int width, int height, int channels, Bytes dst) const
{
    if (!PackedOk(src, width, height, channels) || !PackedFits(dst.size(), width, height))
        return false;
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i * channels];
    return true;
}

// Repeats the grey value in every channel, a fourth one included, unlike MergeChannels, which
// leaves it alone.
bool CImageToolbox::RowsToPacked(
    const RowImage& src, int width, int height, int channels, Bytes dst) const
{
    if (!src.Fits(width, height) || channels < 1
        || !PackedFits(dst.size(), width, height, channels))
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src[y];
        uint8_t* d = dst.data() + static_cast<size_t>(y) * width * channels;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                d[static_cast<size_t>(x) * channels + c] = s[x];
    }
    return true;
}

// Needs separate buffers when channels is above 1: with three channels the first pixel fills bytes
// 0 to 2, which would destroy grey values 1 and 2 before they are read.
bool CImageToolbox::GreyToPacked(
    ConstBytes src, int width, int height, int channels, Bytes dst) const
{
    if (!PackedFits(src.size(), width, height) || channels < 1
        || !PackedFits(dst.size(), width, height, channels))
        return false;
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            dst[i * channels + c] = src[i];
    return true;
}

// Bytes after the third in a pixel are not written, so a caller wanting a defined fourth channel
// must fill it beforehand.
bool CImageToolbox::MergeChannels(const RowImage& red, const RowImage& green, const RowImage& blue,
    int width, int height, int channels, Bytes dst) const
{
    if (!red.Fits(width, height) || !green.Fits(width, height) || !blue.Fits(width, height)
        || channels < 3 || !PackedFits(dst.size(), width, height, channels))
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t *r = red[y], *g = green[y], *b = blue[y];
        uint8_t* d = dst.data() + static_cast<size_t>(y) * width * channels;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = d + static_cast<size_t>(x) * channels;
            p[0] = b[x];
            p[1] = g[x];
            p[2] = r[x];
        }
    }
    return true;
}

// Copies only the top left width by height part; the rest of dst keeps its old pixels. The zone
// detector depends on this when it puts a small crop into a full-size image. Returns height on
// success, and copying an image onto itself succeeds without moving anything.
int CImageToolbox::CopyRows(RowImage& dst, const RowImage& src, int width, int height) const
{
    if (!dst.Fits(width, height) || !src.Fits(width, height))
        return -1;
    if (&dst != &src)
        for (int y = 0; y < height; ++y)
            std::memmove(dst[y], src[y], width);
    return height;
}

int CImageToolbox::FillRows(RowImage& img, int width, int height, uint8_t value) const
{
    if (!img.Fits(width, height))
        return -1;
    for (int y = 0; y < height; ++y)
        std::memset(img[y], value, width);
    return height;
}

// A border wider than the image is cut to its size, so the whole image is then cleared instead of
// the row index going below 0. With height 10 and borderRows 2, rows 0, 1, 8 and 9 are cleared.
bool CImageToolbox::ClearBorder(
    RowImage& img, int width, int height, int borderRows, int borderCols) const
{
    if (!img.Fits(width, height) || borderRows < 0 || borderCols < 0)
        return false;
    const int br = std::min(borderRows, height);
    const int bc = std::min(borderCols, width);
    for (int y = 0; y < br; ++y) {
        std::memset(img[y], 0, width);
        std::memset(img[height - 1 - y], 0, width);
    }
    for (int y = 0; y < height; ++y) {
        std::memset(img[y], 0, bc);
        std::memset(img[y] + width - bc, 0, bc);
    }
    return true;
}

// The source offset counts pixels first and bytes last: for width 640, x 10, y 5 and three
// channels the first line starts at (5 * 640 + 10) * 3 = 9630. Lines are moved with memcpy, so the
// buffers must not overlap.
bool CImageToolbox::CropPacked(ConstBytes src, int width, int height, int channels, int x, int y,
    int w, int h, Bytes dst) const
{
    if (!RectFits(width, height, x, y, w, h) || !PackedOk(src, width, height, channels)
        || !PackedFits(dst.size(), w, h, channels))
        return false;
    const size_t row = static_cast<size_t>(w) * channels;
    for (int r = 0; r < h; ++r)
        std::memcpy(dst.data() + r * row,
            src.data() + (static_cast<size_t>(y + r) * width + x) * channels, row);
    return true;
}

bool CImageToolbox::CropRows(
    const RowImage& src, int width, int height, int x, int y, int w, int h, RowImage& dst) const
{
    if (!RectFits(width, height, x, y, w, h) || !src.Fits(width, height) || !dst.Fits(w, h)
        || &src == &dst)
        return false;
    // Clears dst over its full size rather than just w by h, so nothing from an earlier, larger
    // crop remains around the new one. This is also why src and dst may not be the same image
    // here.
    FillRows(dst, dst.Width(), dst.Height(), 0);
    for (int r = 0; r < h; ++r)
        std::memcpy(dst[r], src[y + r] + x, w);
    return true;
}

// Unlike CropRows, accepts the same image for src and dst, and leaves the pixels of dst outside w
// by h as they were.
bool CImageToolbox::CropRowsChecked(
    const RowImage& src, int width, int height, int x, int y, int w, int h, RowImage& dst) const
{
    if (!RectFits(width, height, x, y, w, h) || !src.Fits(width, height) || !dst.Fits(w, h))
        return false;
    // No clearing in this case, since it would wipe the source. Going downwards works because line
    // r is written after being read from line y + r, never above it; with y = 0 both are one line
    // and overlap, which memmove allows.
    if (&src == &dst) {
        for (int r = 0; r < h; ++r)
            std::memmove(dst[r], src[y + r] + x, w);
        return true;
    }
    FillRows(dst, w, h, 0);
    for (int r = 0; r < h; ++r)
        std::memcpy(dst[r], src[y + r] + x, w);
    return true;
}

// Builds a mask of 0 and 255: pixels already at 255 stay, the rectangle is added, and any other
// value becomes 0. Both ends count, so x = 10 and w = 5 paint columns 10 to 15, six in all; the
// loops stop at the image edge.
bool CImageToolbox::PaintRectangle(
    const RowImage& src, int width, int height, int x, int y, int w, int h, RowImage& dst) const
{
    if (!RectFits(width, height, x, y, w, h) || !src.Fits(width, height)
        || !dst.Fits(width, height))
        return false;
    for (int r = 0; r < height; ++r) {
        const bool rowIn = r >= y && r <= y + h;
        for (int c = 0; c < width; ++c) {
            const uint8_t v = src[r][c];
            dst[r][c] = v == 255 || (rowIn && c >= x && c <= x + w) ? 255 : 0;
        }
    }
    return true;
}

// Uses the same inclusive bounds as PaintRectangle, but pixels inside keep their value instead of
// becoming 255.
bool CImageToolbox::KeepRectangle(
    const RowImage& src, int width, int height, int x, int y, int w, int h, RowImage& dst) const
{
    if (!RectFits(width, height, x, y, w, h) || !src.Fits(width, height)
        || !dst.Fits(width, height))
        return false;
    for (int r = 0; r < height; ++r) {
        const bool rowIn = r >= y && r <= y + h;
        for (int c = 0; c < width; ++c)
            dst[r][c] = rowIn && c >= x && c <= x + w ? src[r][c] : 0;
    }
    return true;
}

// Works on single bytes, so the channels of one pixel can end up different. The threshold itself
// counts as set: at 128, 127 gives 0 and 128 gives 255.
bool CImageToolbox::ThresholdPacked(
    ConstBytes src, int width, int height, int channels, Bytes dst, int threshold) const
{
    if (!PackedOk(src, width, height, channels) || !PackedFits(dst.size(), width, height, channels))
        return false;
    const size_t n = static_cast<size_t>(width) * height * channels;
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i] < threshold ? 0 : 255;
    return true;
}

namespace {

// Pixels are read before the same position is written, so dst may also be an operand. Without b,
// the operation gets the pixel of a twice.
template <class Op>
bool PixelWise(const RowImage& a, int width, int height, const RowImage* b, RowImage& dst, Op op)
{
    if (!a.Fits(width, height) || (b && !b->Fits(width, height)) || !dst.Fits(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* pa = a[y];
        const uint8_t* pb = b ? (*b)[y] : pa;
        uint8_t* d = dst[y];
        for (int x = 0; x < width; ++x)
            d[x] = op(pa[x], pb[x]);
    }
    return true;
}

} // namespace

// Only 255 counts as set here, whereas AndMasks and OrMasks take any nonzero value: 100 becomes
// 255, not 0.
bool CImageToolbox::InvertMask(const RowImage& src, int width, int height, RowImage& dst) const
{
    return PixelWise(src, width, height, nullptr, dst,
        [](uint8_t a, uint8_t) -> uint8_t { return a == 255 ? 0 : 255; });
}

// The difference wraps modulo 256 instead of stopping at 0: 10 - 20 is stored as 246.
bool CImageToolbox::Subtract(
    const RowImage& a, int width, int height, const RowImage& b, RowImage& dst) const
{
    return PixelWise(a, width, height, &b, dst,
        [](uint8_t x, uint8_t y) -> uint8_t { return static_cast<uint8_t>(x - y); });
}

bool CImageToolbox::AndMasks(
    const RowImage& a, int width, int height, const RowImage& b, RowImage& dst) const
{
    return PixelWise(a, width, height, &b, dst,
        [](uint8_t x, uint8_t y) -> uint8_t { return x && y ? 255 : 0; });
}

bool CImageToolbox::OrMasks(
    const RowImage& a, int width, int height, const RowImage& b, RowImage& dst) const
{
    return PixelWise(a, width, height, &b, dst,
        [](uint8_t x, uint8_t y) -> uint8_t { return x || y ? 255 : 0; });
}

// A nonzero mode gives the geometric mean of the two pixels; mode 0 marks with 255 the pixels that
// are zero in both.
bool CImageToolbox::CombineMasks(
    const RowImage& a, int width, int height, const RowImage& b, RowImage& dst, int mode) const
{
    if (mode != 0)
        return PixelWise(a, width, height, &b, dst, [](uint8_t x, uint8_t y) -> uint8_t {
            // The product is formed as int and is at most 65025, whose root 255 still fits a byte.
            // Pixels 100 and 200 give 20000 and a root of 141.4, stored as 141.
            const int p = x * y;
            return p == 0
                ? 0
                : static_cast<uint8_t>(static_cast<int>(std::sqrt(static_cast<float>(p))));
        });
    // The sum is an int as well, so 128 + 128 is 256 and not mistaken for zero.
    return PixelWise(a, width, height, &b, dst,
        [](uint8_t x, uint8_t y) -> uint8_t { return x + y == 0 ? 255 : 0; });
}

// The mask has as many channels as the images and is compared byte by byte, so a single-channel
// mask has to be widened first, for example with GreyToPacked.
bool CImageToolbox::SelectByMask(ConstBytes a, int width, int height, int channels, ConstBytes b,
    ConstBytes mask, Bytes dst, uint8_t maskValue) const
{
    if (!PackedOk(a, width, height, channels) || !PackedOk(b, width, height, channels)
        || !PackedOk(mask, width, height, channels)
        || !PackedFits(dst.size(), width, height, channels))
        return false;
    const size_t n = static_cast<size_t>(width) * height * channels;
    for (size_t i = 0; i < n; ++i)
        dst[i] = mask[i] == maskValue ? a[i] : b[i];
    return true;
}

} // namespace NIQ_MEM2
