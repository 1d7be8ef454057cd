#pragma once

// Turns one stream's decoded pictures into 24-bit BGR rows, bottom row first, the form the
// engine hands decoded pictures over in. Keeps one libswscale context, made again only when the
// picture's size or format changes; no scaling, one thread. Any thread: calls are serialised.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace vyraonvif {

class RowConverter {
public:
    // Largest side accepted from a camera (8K); larger pictures are treated as garbage.
    static constexpr int kMaxSide = 8192;

    struct Stats {
        int64_t conversions = 0;
        int64_t ns = 0; // time spent converting
        int64_t taken = 0; // decoded pictures clients took (see NoteTaken)
    };

    RowConverter() = default;
    ~RowConverter();
    RowConverter(const RowConverter&) = delete;
    RowConverter& operator=(const RowConverter&) = delete;

    // Whether pictures of this pixel format (an AVPixelFormat) can be converted at all.
    static bool CanConvert(int format);

    // rows becomes width x 3 bytes per row, bottom row first, and a few bytes of room after
    // them; it keeps its capacity, so a buffer used again for pictures of one size is never
    // allocated again. False when the picture cannot be converted (rows is then left empty).
    bool Convert(const AVFrame& frame, std::vector<uint8_t>& rows);

    Stats GetStats() const;

    // A client took one of the stream's decoded pictures: the stream is being shown.
    void NoteTaken() { m_taken.fetch_add(1, std::memory_order_relaxed); }
    int64_t Taken() const { return m_taken.load(std::memory_order_relaxed); }

private:
    mutable std::mutex m_mutex;
    SwsContext* m_sws = nullptr;
    std::vector<uint8_t> m_padded; // top-down rows with room, for widths swscale overruns
    int m_width = 0, m_height = 0, m_format = -1;
    Stats m_stats;
    std::atomic<int64_t> m_taken { 0 };
};

} // namespace vyraonvif
