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
        : BareMjpegDecode(std::vector<std::vector<uint8_t>> { jpeg }, lowres)
    {
    }
    // Several pictures through one decoder, as a stream's pictures go.
    explicit BareMjpegDecode(const std::vector<std::vector<uint8_t>>& pictures, int lowres = 0)
    {
        for (const std::vector<uint8_t>& p : pictures) {
            m_in.push_back(p);
            m_in.back().resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            m_size.push_back(int(p.size()));
        }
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

    size_t Count() const { return m_in.size(); }

    void Once(size_t i = 0)
    {
        m_pkt->data = m_in[i].data();
        m_pkt->size = m_size[i];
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
    std::vector<std::vector<uint8_t>> m_in;
    std::vector<int> m_size;
    AVCodecContext* m_ctx = nullptr;
    AVPacket* m_pkt = nullptr;
    AVFrame* m_out = nullptr;
};
