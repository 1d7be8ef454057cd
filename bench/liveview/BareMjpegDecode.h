#pragma once

// FFmpeg's MJPEG decoder alone (send and receive, no conversion): the floor the benchmarks put
// beside the client's figures.

#include <QElapsedTimer>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

class BareMjpegDecode {
public:
    explicit BareMjpegDecode(const std::vector<uint8_t>& jpeg, int lowres = 0)
        : m_in(jpeg)
        , m_size(int(jpeg.size()))
    {
        m_in.resize(m_in.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        m_ctx = avcodec_alloc_context3(codec);
        m_ctx->lowres = lowres;
        avcodec_open2(m_ctx, codec, nullptr);
        m_pkt = av_packet_alloc();
        m_out = av_frame_alloc();
    }
    ~BareMjpegDecode()
    {
        av_frame_free(&m_out);
        av_packet_free(&m_pkt);
        avcodec_free_context(&m_ctx);
    }
    BareMjpegDecode(const BareMjpegDecode&) = delete;
    BareMjpegDecode& operator=(const BareMjpegDecode&) = delete;

    void Once()
    {
        m_pkt->data = m_in.data();
        m_pkt->size = m_size;
        avcodec_send_packet(m_ctx, m_pkt);
        avcodec_receive_frame(m_ctx, m_out);
        av_frame_unref(m_out);
    }
    // Wall time of one picture over `rounds` decodes after one to warm up.
    double MsPerPicture(int rounds)
    {
        Once();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < rounds; ++i)
            Once();
        return double(t.nsecsElapsed()) / 1e6 / rounds;
    }

private:
    std::vector<uint8_t> m_in;
    int m_size;
    AVCodecContext* m_ctx = nullptr;
    AVPacket* m_pkt = nullptr;
    AVFrame* m_out = nullptr;
};
