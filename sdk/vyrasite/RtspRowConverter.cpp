#include "sdk/vyrasite/RtspRowConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstring>

namespace vyraonvif {

namespace {

// Same size in and out, so libswscale takes its unscaled YUV-to-RGB path; the flag only
// matters for pictures that path cannot take (odd heights), where it is the cheapest filter.
constexpr int kFlags = SWS_FAST_BILINEAR;
// Pictures whose width is a multiple of this are written straight into the caller's rows.
constexpr int kWholeGroup = 16;
// Bytes after the last row the converter may write into.
constexpr size_t kSlack = 64;

SwsContext* MakeContext(int width, int height, AVPixelFormat format)
{
    SwsContext* sws = sws_alloc_context();
    if (!sws)
        return nullptr;
    av_opt_set_int(sws, "srcw", width, 0);
    av_opt_set_int(sws, "srch", height, 0);
    av_opt_set_int(sws, "src_format", format, 0);
    av_opt_set_int(sws, "dstw", width, 0);
    av_opt_set_int(sws, "dsth", height, 0);
    av_opt_set_int(sws, "dst_format", AV_PIX_FMT_BGR24, 0);
    av_opt_set_int(sws, "sws_flags", kFlags, 0);
    // Each stream converts on the thread that asks; slice threads would only compete with the
    // other streams for the same cores.
    av_opt_set_int(sws, "threads", 1, 0);
    if (sws_init_context(sws, nullptr, nullptr) < 0) {
        sws_freeContext(sws);
        return nullptr;
    }
    return sws;
}

} // namespace

RowConverter::~RowConverter()
{
    sws_freeContext(m_sws);
}

bool RowConverter::CanConvert(int format)
{
    return format >= 0 && sws_isSupportedInput(AVPixelFormat(format));
}

bool RowConverter::Convert(const AVFrame& frame, std::vector<uint8_t>& rows)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    const int w = frame.width, h = frame.height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || !frame.data[0]
        || !CanConvert(frame.format)) {
        rows.clear();
        return false;
    }
    if (!m_sws || w != m_width || h != m_height || frame.format != m_format) {
        sws_freeContext(m_sws);
        m_sws = MakeContext(w, h, AVPixelFormat(frame.format));
        m_width = w;
        m_height = h;
        m_format = frame.format;
        if (!m_sws) {
            rows.clear();
            return false;
        }
    }
    const size_t rowBytes = size_t(w) * 3;
    const size_t bytes = rowBytes * size_t(h);
    rows.resize(bytes + kSlack);
    if (w % kWholeGroup == 0) {
        // Bottom-up rows: start at the last row and walk backwards.
        uint8_t* dst[4] = { rows.data() + size_t(h - 1) * rowBytes, nullptr, nullptr, nullptr };
        int dstStride[4] = { -int(rowBytes), 0, 0, 0 };
        if (sws_scale(m_sws, frame.data, frame.linesize, 0, h, dst, dstStride) <= 0) {
            rows.clear();
            return false;
        }
    } else {
        // libswscale's vector code writes whole groups of pixels: rows of another width would
        // get pixels written past their end (into the row converted before, the rows going
        // bottom-up; past the buffer for the first), or, where the stride leaves no room, their
        // last pixels not written at all. So they are made top-down in rows with room, then
        // copied bottom row first.
        const size_t stride = (rowBytes + 63) & ~size_t(63);
        if (m_padded.size() < stride * size_t(h) + kSlack)
            m_padded.resize(stride * size_t(h) + kSlack);
        uint8_t* dst[4] = { m_padded.data(), nullptr, nullptr, nullptr };
        int dstStride[4] = { int(stride), 0, 0, 0 };
        if (sws_scale(m_sws, frame.data, frame.linesize, 0, h, dst, dstStride) <= 0) {
            rows.clear();
            return false;
        }
        for (int y = 0; y < h; ++y)
            std::memcpy(rows.data() + size_t(h - 1 - y) * rowBytes,
                m_padded.data() + size_t(y) * stride, rowBytes);
    }
    ++m_stats.conversions;
    m_stats.ns
        += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    return true;
}

RowConverter::Stats RowConverter::GetStats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Stats s = m_stats;
    s.taken = Taken();
    return s;
}

} // namespace vyraonvif
