#include "liveview/FrameDecoder.h"

#include "liveview/PlaneScaler.h"
#include "platform/core/Clock.h"
#include "platform/core/CriticalSection.h"
#include "platform/core/Trace.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

std::mutex g_hookMutex;
CFrameDecoder::OpenHook g_openHook;
vyra::Clock* g_clock = nullptr;

// Room after the last row: swscale's vector code may store a few bytes past a row's end.
constexpr size_t kSwsSlack = 64;
// Rows of a picture scaled and converted in one go; a multiple of every chroma reduction.
constexpr int kBandRows = 32;
static_assert(CFrameDecoder::kInputPadding == AV_INPUT_BUFFER_PADDING_SIZE);

vyra::CriticalSection& CodecMutex()
{
    return vyra::NamedMutex("FFMPEG_CODEC_CLOSE");
}

// The JPEG formats carry their full range in the format; swscale wants the plain format and
// the range told apart.
AVPixelFormat PlainFormat(AVPixelFormat f, bool& fullRange)
{
    fullRange = true;
    switch (f) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        fullRange = false;
        return f;
    }
}

// A converter from the decoded picture's format and size to `to` at the given size (0: the
// decoded size); to == AV_PIX_FMT_NONE keeps the decoded (plain) format, for scaling alone.
SwsContext* CachedConverter(SwsContext* old, int fromWidth, int fromHeight, AVPixelFormat format,
    AVPixelFormat to, int toWidth = 0, int toHeight = 0, int flags = SWS_FAST_BILINEAR)
{
    bool fullRange = false;
    const AVPixelFormat from = PlainFormat(format, fullRange);
    if (to == AV_PIX_FMT_NONE)
        to = from;
    if (toWidth <= 0 || toHeight <= 0) {
        toWidth = fromWidth;
        toHeight = fromHeight;
    }
    SwsContext* s = sws_getCachedContext(
        old, fromWidth, fromHeight, from, toWidth, toHeight, to, flags, nullptr, nullptr, nullptr);
    if (s && fullRange) {
        const int* coeffs = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(s, coeffs, 1, coeffs, 1, 0, 1 << 16, 1 << 16);
    }
    return s;
}

SwsContext* CachedConverter(SwsContext* old, const AVFrame* f, AVPixelFormat to)
{
    return CachedConverter(old, f->width, f->height, AVPixelFormat(f->format), to);
}

// 8-bit planar pictures (the JPEG formats, grey) are scaled plane by plane by our own scaler:
// the number of planes and the chroma planes' reduction; false for any other format.
bool OwnScalable(AVPixelFormat format, int& planes, int& log2w, int& log2h)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || (desc->flags & ~uint64_t(AV_PIX_FMT_FLAG_PLANAR)) != 0
        || (desc->nb_components != 1 && desc->nb_components != 3))
        return false;
    for (int c = 0; c < desc->nb_components; ++c)
        if (desc->comp[c].depth != 8 || desc->comp[c].step != 1 || desc->comp[c].shift != 0
            || desc->comp[c].plane != c)
            return false;
    planes = desc->nb_components;
    log2w = desc->log2_chroma_w;
    log2h = desc->log2_chroma_h;
    return true;
}

} // namespace

struct CFrameDecoder::Private {
    AVCodecContext* ctx = nullptr;
    AVFrame* decoded = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr; // to BGRA, the kept picture
    SwsContext* swsBgr = nullptr; // to BGR24, snapshots
    // Scaling happens on the planes first (swscale's vector code does planar scaling; its
    // scaled packed output is plain C), then the planes of the output size become BGRA.
    SwsContext* swsScale = nullptr;
    // 8-bit planar formats: one scaler per plane (each keeps the rows the next band starts
    // with); scaled holds one band of kBandRows rows.
    CPlaneScaler planeScalers[3];
    int bandPlanes = 0;
    int log2w = 0;
    int log2h = 0;
    std::vector<uint8_t> scaledPlanes; // only grows
    uint8_t* scaled[4] = {};
    int scaledStride[4] = {};
    std::vector<uint8_t> input; // the JPEG with FFmpeg's zero padding
    PictureBuffer picture; // the kept picture
    std::vector<uint8_t> bgrRows; // top-down BGR24 rows before the flip into the caller's buffer
    bool kept = false; // decoded holds the last decoded image

    // The decoded picture scaled to outWidth x outHeight and converted into dst, band by band.
    void ScaleInBands(int outWidth, int outHeight, uint8_t* const dst[4], const int dstStride[4])
    {
        const AVFrame* f = decoded;
        for (int y = 0; y < outHeight; y += kBandRows) {
            const int rows = std::min(kBandRows, outHeight - y);
            planeScalers[0].ScaleRows(f->data[0], f->linesize[0], f->width, f->height, scaled[0],
                scaledStride[0], outWidth, outHeight, y, rows);
            const int cy = y >> log2h;
            const int crows = AV_CEIL_RSHIFT(y + rows, log2h) - cy;
            for (int c = 1; c < bandPlanes; ++c)
                planeScalers[c].ScaleRows(f->data[c], f->linesize[c],
                    AV_CEIL_RSHIFT(f->width, log2w), AV_CEIL_RSHIFT(f->height, log2h), scaled[c],
                    scaledStride[c], AV_CEIL_RSHIFT(outWidth, log2w),
                    AV_CEIL_RSHIFT(outHeight, log2h), cy, crows);
            sws_scale(sws, scaled, scaledStride, y, rows, dst, dstStride);
        }
    }

    Private()
    {
        decoded = av_frame_alloc();
        packet = av_packet_alloc();
    }
    ~Private()
    {
        sws_freeContext(sws);
        sws_freeContext(swsBgr);
        sws_freeContext(swsScale);
        av_packet_free(&packet);
        av_frame_free(&decoded);
    }
};

CFrameDecoder::CFrameDecoder()
    : d(std::make_unique<Private>())
{
}

CFrameDecoder::~CFrameDecoder()
{
    Close();
}

void CFrameDecoder::SetOpenHook(OpenHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_openHook = std::move(hook);
}

void CFrameDecoder::SetClock(vyra::Clock* clock)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_clock = clock;
}

bool CFrameDecoder::IsOpen() const
{
    return d->ctx != nullptr;
}

bool CFrameDecoder::Open(int dataSize, int lowres)
{
    if (d->ctx && lowres == m_lowres)
        return true;
    if (!d->ctx && (dataSize <= kMinOpenSize || dataSize >= kMaxOpenSize))
        return false;
    Close();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return false;
    ctx->lowres = std::clamp(lowres, 0, int(codec->max_lowres));
    OpenHook hook;
    vyra::Clock* clock;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_openHook;
        clock = g_clock ? g_clock : &vyra::SystemClock();
    }
    bool opened = false;
    {
        vyra::CsLock lock(CodecMutex());
        for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
            const int r = hook ? hook() : avcodec_open2(ctx, codec, nullptr);
            if (r >= 0) {
                opened = true;
                break;
            }
            if (attempt + 1 < kOpenAttempts)
                clock->SleepMs(kOpenPauseMs);
        }
    }
    if (!opened) {
        avcodec_free_context(&ctx);
        return false;
    }
    d->ctx = ctx;
    m_lowres = ctx->lowres;
    return true;
}

void CFrameDecoder::Close()
{
    if (!d->ctx)
        return;
    av_frame_unref(d->decoded);
    d->kept = false;
    vyra::CsLock lock(CodecMutex());
    avcodec_free_context(&d->ctx);
}

bool CFrameDecoder::DecodePacket(const uint8_t* data, int size, bool padded)
{
    // The old picture goes back to the codec's pool first, so the new one is written into the
    // buffer just read (still in the cache) rather than into one more.
    d->kept = false;
    av_frame_unref(d->decoded);
    if (padded) {
        d->packet->data = const_cast<uint8_t*>(data);
    } else {
        // FFmpeg reads a little past the end of its input; the engine's buffer has no room.
        const size_t room = size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE;
        if (d->input.size() < room)
            d->input.resize(room);
        std::memcpy(d->input.data(), data, size_t(size));
        std::memset(d->input.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        d->packet->data = d->input.data();
    }
    d->packet->size = size;
    const bool got = ReceivePicture();
    d->packet->data = nullptr;
    d->packet->size = 0;
    if (!got) {
        av_frame_unref(d->decoded);
        return false;
    }
    return true;
}

bool CFrameDecoder::ReceivePicture()
{
    // One send; the picture may take up to three receives.
    if (avcodec_send_packet(d->ctx, d->packet) < 0)
        return false;
    for (int pass = 0; pass < 3; ++pass) {
        const int r = avcodec_receive_frame(d->ctx, d->decoded);
        if (r == 0)
            return d->decoded->width == d->ctx->width && d->decoded->height == d->ctx->height
                && d->ctx->width > 0 && d->ctx->height > 0;
        if (r != AVERROR(EAGAIN))
            return false;
    }
    return false;
}

bool CFrameDecoder::Decode(const uint8_t* data, int size, int outWidth, int outHeight)
{
    return DecodeFrom(data, size, outWidth, outHeight, false);
}

bool CFrameDecoder::DecodePadded(const uint8_t* data, int size, int outWidth, int outHeight)
{
    return DecodeFrom(data, size, outWidth, outHeight, true);
}

void CFrameDecoder::SwapPicture(PictureBuffer& other)
{
    d->picture.fullWidth = m_frame.FullWidth;
    d->picture.fullHeight = m_frame.FullHeight;
    d->picture.Swap(other);
    m_frame = DecodedFrame();
}

bool CFrameDecoder::DecodeFrom(
    const uint8_t* data, int size, int outWidth, int outHeight, bool padded)
{
    m_tooLarge = false;
    if (!d->ctx || !data || size <= 0)
        return false;
    if (!DecodePacket(data, size, padded))
        return false;
    // The picture kept from before stays when this one is refused.
    const int fullW = d->ctx->coded_width > 0 ? d->ctx->coded_width : d->decoded->width;
    const int fullH = d->ctx->coded_height > 0 ? d->ctx->coded_height : d->decoded->height;
    m_tooLarge = fullW > kMaxSide || fullH > kMaxSide;
    if (m_tooLarge || (m_pixelLimit > 0 && int64_t(fullW) * fullH > m_pixelLimit)) {
        av_frame_unref(d->decoded);
        return false;
    }
    d->kept = true;
    if (!ConvertDecoded(outWidth, outHeight)) {
        av_frame_unref(d->decoded);
        d->kept = false;
        return false;
    }
    return true;
}

bool CFrameDecoder::Rescale(int outWidth, int outHeight)
{
    return d->ctx && d->kept && ConvertDecoded(outWidth, outHeight);
}

bool CFrameDecoder::ConvertDecoded(int outWidth, int outHeight)
{
    const AVFrame* f = d->decoded;
    if (outWidth <= 0 || outHeight <= 0 || outWidth > 5000 || outHeight > 5000) {
        outWidth = f->width;
        outHeight = f->height;
    }
    const AVPixelFormat format = AVPixelFormat(f->format);
    const uint8_t* const* planes = f->data;
    const int* planeStride = f->linesize;
    // 8-bit planar pictures are scaled by our own scaler and converted band by band, each
    // band while it is still in the cache; others go through swscale's planar scaler first.
    bool banded = false;
    if (outWidth != f->width || outHeight != f->height) {
        bool fullRange;
        const AVPixelFormat plain = PlainFormat(format, fullRange);
        banded = OwnScalable(plain, d->bandPlanes, d->log2w, d->log2h);
        const int rows = banded ? std::min(kBandRows, outHeight) : outHeight;
        const int need = av_image_get_buffer_size(plain, outWidth, rows, 64);
        if (need <= 0)
            return false;
        if (d->scaledPlanes.size() < size_t(need) + kSwsSlack)
            d->scaledPlanes.resize(size_t(need) + kSwsSlack);
        if (av_image_fill_arrays(
                d->scaled, d->scaledStride, d->scaledPlanes.data(), plain, outWidth, rows, 64)
            < 0)
            return false;
        if (!banded) {
            d->swsScale = CachedConverter(d->swsScale, f->width, f->height, format, AV_PIX_FMT_NONE,
                outWidth, outHeight, SWS_BILINEAR);
            if (!d->swsScale)
                return false;
            sws_scale(d->swsScale, f->data, f->linesize, 0, f->height, d->scaled, d->scaledStride);
        }
        planes = d->scaled;
        planeStride = d->scaledStride;
    }
    d->sws = CachedConverter(d->sws, outWidth, outHeight, format, AV_PIX_FMT_BGRA);
    if (!d->sws)
        return false;
    const int stride = outWidth * 4;
    uint8_t* dst[4] = { d->picture.Reserve(size_t(stride) * size_t(outHeight) + kSwsSlack), nullptr,
        nullptr, nullptr };
    int dstStride[4] = { stride, 0, 0, 0 };
    if (banded)
        d->ScaleInBands(outWidth, outHeight, dst, dstStride);
    else
        sws_scale(d->sws, planes, planeStride, 0, outHeight, dst, dstStride);
    d->picture.Wrap(outWidth, outHeight, stride);
    m_frame.Width = outWidth;
    m_frame.Height = outHeight;
    m_frame.FullWidth = d->ctx->coded_width > 0 ? d->ctx->coded_width : f->width;
    m_frame.FullHeight = d->ctx->coded_height > 0 ? d->ctx->coded_height : f->height;
    m_frame.Lowres = m_lowres;
    m_frame.Stride = stride;
    m_frame.Pixels = d->picture.bytes.data();
    m_frame.Image = &d->picture.image;
    return true;
}

int CFrameDecoder::DecodeBgr24BottomUp(
    const uint8_t* data, int size, uint8_t* out, int capacity, int* width, int* height)
{
    if (!d->ctx || !data || size <= 0 || !out || m_lowres != 0)
        return -1;
    if (!DecodePacket(data, size))
        return -1;
    const AVFrame* f = d->decoded;
    const int w = f->width;
    const int h = f->height;
    if (int64_t(w) * h * 3 > capacity) {
        av_frame_unref(d->decoded);
        return -1;
    }
    d->swsBgr = CachedConverter(d->swsBgr, f, AV_PIX_FMT_BGR24);
    if (!d->swsBgr) {
        vyra::Trace(QStringLiteral("img_convert_ctx == NULL \n"));
        av_frame_unref(d->decoded);
        return -1;
    }
    // swscale's vector code reads and writes a little past a row, so it converts into our own
    // padded rows; the caller's buffer is then filled bottom row first.
    const size_t row = size_t(w) * 3;
    const int scratchStride = int((row + 63) & ~size_t(63));
    const size_t scratchBytes = size_t(scratchStride) * size_t(h) + kSwsSlack;
    if (d->bgrRows.size() < scratchBytes)
        d->bgrRows.resize(scratchBytes);
    uint8_t* dst[4] = { d->bgrRows.data(), nullptr, nullptr, nullptr };
    int dstStride[4] = { scratchStride, 0, 0, 0 };
    sws_scale(d->swsBgr, f->data, f->linesize, 0, h, dst, dstStride);
    for (int y = 0; y < h; ++y)
        std::memcpy(out + size_t(h - 1 - y) * row,
            d->bgrRows.data() + size_t(y) * size_t(scratchStride), row);
    *width = w;
    *height = h;
    av_frame_unref(d->decoded);
    return 0;
}

int CFrameDecoder::ChooseLowres(int frameWidth, int frameHeight, int needWidth, int needHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return 0;
    int k = 0;
    while (k < 3 && (frameWidth >> (k + 1)) >= needWidth && (frameHeight >> (k + 1)) >= needHeight)
        ++k;
    return k;
}

struct CRowConverter::Private {
    // Scaling: per output column the byte offset of its left source pixel, the step to the
    // right one (0 at the last column) and the right one's weight (0..256).
    std::vector<uint32_t> xOffset;
    std::vector<uint8_t> xStep;
    std::vector<uint16_t> xWeight;
};

namespace {

// One row of BGR24 into 0xffRRGGBB words. Reads exactly width x 3 bytes.
void BgrRowScalar(const uint8_t* s, uint32_t* d, int width)
{
    for (int x = 0; x < width; ++x, s += 3)
        d[x] = 0xff000000u | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | uint32_t(s[0]);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four pixels per shuffle. A 16-byte load covers 5 1/3 pixels, so the vector loop stops while
// at least 16 bytes of the row remain and the scalar loop finishes the row.
__attribute__((target("ssse3"))) void BgrRowSsse3(const uint8_t* s, uint32_t* d, int width)
{
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; width - x >= 6; x += 4, s += 12) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_shuffle_epi8(in, shuffle), alpha));
    }
    BgrRowScalar(s, d + x, width - x);
}

using RowFn = void (*)(const uint8_t*, uint32_t*, int);
RowFn PickRowFn()
{
    return __builtin_cpu_supports("ssse3") ? BgrRowSsse3 : BgrRowScalar;
}
#else
using RowFn = void (*)(const uint8_t*, uint32_t*, int);
RowFn PickRowFn()
{
    return BgrRowScalar;
}
#endif

} // namespace

void BottomUpBgrToBgra(const uint8_t* rows, int width, int height, uint8_t* out)
{
    if (!rows || !out || width <= 0 || height <= 0)
        return;
    static const RowFn convertRow = PickRowFn();
    auto* pixels = reinterpret_cast<uint32_t*>(out);
    const size_t row = size_t(width) * 3;
    // The last row in memory is the top of the picture.
    for (int y = 0; y < height; ++y)
        convertRow(rows + size_t(height - 1 - y) * row, pixels + size_t(y) * size_t(width), width);
}

CRowConverter::CRowConverter()
    : d(std::make_unique<Private>())
{
}

CRowConverter::~CRowConverter() = default;

namespace {

// Where output position i of n falls between source positions 0..size-1, pixel centres aligned:
// the lower source index and the upper one's weight out of 256.
inline void SourcePosition(int i, int n, int size, int& low, int& weight)
{
    ScalePosition(i, n, size, 8, low, weight);
}

} // namespace

bool CRowConverter::Convert(const uint8_t* rows, int w, int h, int outW, int outH)
{
    if (!rows || w <= 0 || h <= 0)
        return false;
    if (outW > 0 && outH > 0 && outW <= 5000 && outH <= 5000 && (outW != w || outH != h))
        return ConvertScaled(rows, w, h, outW, outH);
    BottomUpBgrToBgra(rows, w, h, m_picture.Reserve(size_t(w) * size_t(h) * 4));
    m_picture.Wrap(w, h, w * 4);
    m_picture.fullWidth = w;
    m_picture.fullHeight = h;
    return true;
}

void CRowConverter::SwapPicture(PictureBuffer& other)
{
    m_picture.Swap(other);
}

bool CRowConverter::ConvertScaled(const uint8_t* rows, int w, int h, int outW, int outH)
{
    auto* pixels = reinterpret_cast<uint32_t*>(m_picture.Reserve(size_t(outW) * size_t(outH) * 4));
    if (d->xOffset.size() != size_t(outW) || m_scaledFrom != w) {
        d->xOffset.resize(size_t(outW));
        d->xStep.resize(size_t(outW));
        d->xWeight.resize(size_t(outW));
        for (int x = 0; x < outW; ++x) {
            int low, weight;
            SourcePosition(x, outW, w, low, weight);
            d->xOffset[size_t(x)] = uint32_t(low) * 3;
            d->xStep[size_t(x)] = low < w - 1 ? 3 : 0;
            d->xWeight[size_t(x)] = uint16_t(weight);
        }
        m_scaledFrom = w;
    }
    const size_t row = size_t(w) * 3;
    for (int y = 0; y < outH; ++y) {
        int top, wy;
        SourcePosition(y, outH, h, top, wy);
        const int below = std::min(top + 1, h - 1);
        // Row r from the top is row h - 1 - r in memory.
        const uint8_t* r0 = rows + size_t(h - 1 - top) * row;
        const uint8_t* r1 = rows + size_t(h - 1 - below) * row;
        uint32_t* out = pixels + size_t(y) * size_t(outW);
        for (int x = 0; x < outW; ++x) {
            const uint32_t off = d->xOffset[size_t(x)];
            const uint32_t step = d->xStep[size_t(x)];
            const uint32_t wx = d->xWeight[size_t(x)];
            const uint8_t* a = r0 + off;
            const uint8_t* b = r1 + off;
            uint32_t px = 0xff000000u;
            for (int c = 0; c < 3; ++c) {
                const uint32_t upper = a[c] * (256 - wx) + a[c + step] * wx;
                const uint32_t lower = b[c] * (256 - wx) + b[c + step] * wx;
                const uint32_t v
                    = (upper * uint32_t(256 - wy) + lower * uint32_t(wy) + 32768) >> 16;
                px |= v << (8 * c);
            }
            out[x] = px;
        }
    }
    m_picture.Wrap(outW, outH, outW * 4);
    m_picture.fullWidth = w;
    m_picture.fullHeight = h;
    return true;
}
