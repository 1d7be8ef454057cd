#pragma once

// Small JPEG pictures made with FFmpeg's own encoder, for the decoder and drawing tests.

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace livetest {

// Encodes top-down 24-bit BGR rows as a baseline JPEG (4:4:4, best quality).
inline std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& bgr, int w, int h)
{
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = w;
    ctx->height = h;
    ctx->pix_fmt = AV_PIX_FMT_YUVJ444P;
    ctx->time_base = { 1, 25 };
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * 1;
    ctx->qmin = ctx->qmax = 1;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVFrame* f = av_frame_alloc();
    f->format = ctx->pix_fmt;
    f->width = w;
    f->height = h;
    f->quality = ctx->global_quality;
    av_frame_get_buffer(f, 0);
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGR24, w, h, AV_PIX_FMT_YUVJ444P,
        SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    // swscale's 24-bit reader runs a few bytes past each row: the rows go into a copy with room.
    const int stride = (w * 3 + 63) & ~63;
    std::vector<uint8_t> padded(size_t(stride) * size_t(h) + 64);
    for (int y = 0; y < h; ++y)
        std::memcpy(padded.data() + size_t(y) * size_t(stride), bgr.data() + size_t(y) * size_t(w) * 3,
            size_t(w) * 3);
    const uint8_t* src[4] = { padded.data(), nullptr, nullptr, nullptr };
    const int srcStride[4] = { stride, 0, 0, 0 };
    sws_scale(sws, src, srcStride, 0, h, f->data, f->linesize);
    sws_freeContext(sws);
    AVPacket* pkt = av_packet_alloc();
    if (avcodec_send_frame(ctx, f) >= 0 && avcodec_receive_packet(ctx, pkt) >= 0)
        out.assign(pkt->data, pkt->data + pkt->size);
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&ctx);
    return out;
}

// A picture of four flat quadrants in the given BGR colours: top-left, top-right, bottom-left,
// bottom-right.
inline std::vector<uint8_t> Quadrants(int w, int h, const uint8_t colours[4][3])
{
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int q = (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
            for (int c = 0; c < 3; ++c)
                bgr[(size_t(y) * w + x) * 3 + c] = colours[q][c];
        }
    return bgr;
}

} // namespace livetest
