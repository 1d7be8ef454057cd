/*
 * Hands one JPEG to FFmpeg's MJPEG decoder and reports the size of the picture that comes out, or
 * 0x0 when a step from allocation to decoding fails.
 */
#include "SimTestUtil.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace simtest {

std::pair<int, int> DecodeJpeg(const uint8_t* data, int size)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::pair<int, int> result { 0, 0 };
    if (ctx && pkt && frame && avcodec_open2(ctx, codec, nullptr) == 0) {
        pkt->data = const_cast<uint8_t*>(data);
        pkt->size = size;
        if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0)
            result = { frame->width, frame->height };
    }
    // These calls accept null pointers, so a failed allocation needs no path of its own.
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return result;
}

} // namespace simtest
