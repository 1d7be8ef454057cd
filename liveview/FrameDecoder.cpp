#include "liveview/FrameDecoder.h"

#include "platform/core/Clock.h"
#include "platform/core/CriticalSection.h"
#include "platform/core/Trace.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

std::mutex g_hookMutex;
CFrameDecoder::OpenHook g_openHook;
vyra::Clock* g_clock = nullptr;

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

SwsContext* CachedConverter(SwsContext* old, const AVFrame* f, AVPixelFormat to)
{
    bool fullRange = false;
    const AVPixelFormat from = PlainFormat(AVPixelFormat(f->format), fullRange);
    SwsContext* s = sws_getCachedContext(old, f->width, f->height, from, f->width, f->height, to,
        SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (s && fullRange) {
        const int* coeffs = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(s, coeffs, 1, coeffs, 1, 0, 1 << 16, 1 << 16);
    }
    return s;
}

} // namespace

struct CFrameDecoder::Private {
    AVCodecContext* ctx = nullptr;
    AVFrame* decoded = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr; // to BGRA, the kept picture
    SwsContext* swsBgr = nullptr; // to BGR24, snapshots
    std::vector<uint8_t> input; // the JPEG with FFmpeg's zero padding
    std::vector<uint8_t> pixels; // the kept picture; only grows
    QImage image;
    const uint8_t* imageBits = nullptr;

    Private()
    {
        decoded = av_frame_alloc();
        packet = av_packet_alloc();
    }
    ~Private()
    {
        sws_freeContext(sws);
        sws_freeContext(swsBgr);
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
    vyra::CsLock lock(CodecMutex());
    avcodec_free_context(&d->ctx);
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

bool CFrameDecoder::Decode(const uint8_t* data, int size)
{
    if (!d->ctx || !data || size <= 0)
        return false;
    // FFmpeg reads a little past the end of its input; the engine's buffer has no room for it.
    const size_t padded = size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE;
    if (d->input.size() < padded)
        d->input.resize(padded);
    std::memcpy(d->input.data(), data, size_t(size));
    std::memset(d->input.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    d->packet->data = d->input.data();
    d->packet->size = size;
    const bool got = ReceivePicture();
    d->packet->data = nullptr;
    d->packet->size = 0;
    if (!got) {
        av_frame_unref(d->decoded);
        return false;
    }
    const AVFrame* f = d->decoded;
    d->sws = CachedConverter(d->sws, f, AV_PIX_FMT_BGRA);
    if (!d->sws) {
        av_frame_unref(d->decoded);
        return false;
    }
    const int stride = f->width * 4;
    const size_t bytes = size_t(stride) * size_t(f->height);
    if (d->pixels.size() < bytes)
        d->pixels.resize(bytes);
    uint8_t* dst[4] = { d->pixels.data(), nullptr, nullptr, nullptr };
    int dstStride[4] = { stride, 0, 0, 0 };
    sws_scale(d->sws, f->data, f->linesize, 0, f->height, dst, dstStride);

    if (d->imageBits != d->pixels.data() || d->image.width() != f->width
        || d->image.height() != f->height) {
        d->image = QImage(d->pixels.data(), f->width, f->height, stride, QImage::Format_RGB32);
        d->imageBits = d->pixels.data();
    }
    m_frame.Width = f->width;
    m_frame.Height = f->height;
    m_frame.FullWidth = d->ctx->coded_width > 0 ? d->ctx->coded_width : f->width;
    m_frame.FullHeight = d->ctx->coded_height > 0 ? d->ctx->coded_height : f->height;
    m_frame.Lowres = m_lowres;
    m_frame.Stride = stride;
    m_frame.Pixels = d->pixels.data();
    m_frame.Image = &d->image;
    av_frame_unref(d->decoded);
    return true;
}

int CFrameDecoder::DecodeBgr24BottomUp(
    const uint8_t* data, int size, uint8_t* out, int capacity, int* width, int* height)
{
    if (!d->ctx || !data || size <= 0 || !out || m_lowres != 0)
        return -1;
    const size_t padded = size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE;
    if (d->input.size() < padded)
        d->input.resize(padded);
    std::memcpy(d->input.data(), data, size_t(size));
    std::memset(d->input.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    d->packet->data = d->input.data();
    d->packet->size = size;
    const bool got = ReceivePicture();
    d->packet->data = nullptr;
    d->packet->size = 0;
    if (!got) {
        av_frame_unref(d->decoded);
        return -1;
    }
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
    // Bottom row first: start at the last row and walk up.
    uint8_t* dst[4] = { out + size_t(h - 1) * size_t(w) * 3, nullptr, nullptr, nullptr };
    int dstStride[4] = { -w * 3, 0, 0, 0 };
    sws_scale(d->swsBgr, f->data, f->linesize, 0, h, dst, dstStride);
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
    SwsContext* sws = nullptr;
    std::vector<uint8_t> pixels; // only grows
    ~Private() { sws_freeContext(sws); }
};

CRowConverter::CRowConverter()
    : d(std::make_unique<Private>())
{
}

CRowConverter::~CRowConverter() = default;

bool CRowConverter::Convert(const uint8_t* rows, int w, int h)
{
    if (!rows || w <= 0 || h <= 0)
        return false;
    d->sws = sws_getCachedContext(d->sws, w, h, AV_PIX_FMT_BGR24, w, h, AV_PIX_FMT_BGRA, SWS_POINT,
        nullptr, nullptr, nullptr);
    if (!d->sws)
        return false;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    if (d->pixels.size() < bytes)
        d->pixels.resize(bytes);
    // The last row in memory is the top of the picture: read upwards.
    const uint8_t* src[4] = { rows + size_t(h - 1) * size_t(w) * 3, nullptr, nullptr, nullptr };
    const int srcStride[4] = { -w * 3, 0, 0, 0 };
    uint8_t* dst[4] = { d->pixels.data(), nullptr, nullptr, nullptr };
    const int dstStride[4] = { w * 4, 0, 0, 0 };
    sws_scale(d->sws, src, srcStride, 0, h, dst, dstStride);
    if (m_image.constBits() != d->pixels.data() || m_image.width() != w || m_image.height() != h)
        m_image = QImage(d->pixels.data(), w, h, w * 4, QImage::Format_RGB32);
    return true;
}
