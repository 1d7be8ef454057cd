#pragma once

// One picture of a real camera's stream as the engine hands it over: a JPEG as it arrived, or
// a decoded picture as 24-bit BGR rows, bottom row first. A decoded picture keeps a reference
// to the decoder's frame and is converted into rows once: when a client first asks for its
// bytes, or before that when the reader prepares it. The decoder cannot reuse the frame's
// buffer while the picture holds it (reference counted).
//
// The reader fills a picture before it publishes it; after that any thread may read it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct AVFrame;

namespace vyraonvif {

class RowConverter;

class Picture {
public:
    int width = 0;
    int height = 0;
    bool jpeg = false;
    int64_t seq = 0; // unique in the process, growing
    int64_t timeSeconds = 0; // when it arrived, seconds since 1970

    Picture();
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Filling, before the picture is published. Buffers are kept from an earlier use.
    void SetJpeg(const uint8_t* data, size_t size);
    // Takes over frame's reference (frame is left blank); width and height come from it.
    void SetDecoded(AVFrame* frame, std::shared_ptr<RowConverter> converter);
    // Lets go of the decoder's frame; the buffers stay for the next use.
    void Clear();

    // The reader makes the rows now, before publishing; it does not count as a client's take.
    void Prepare();

    // A client takes the picture: the JPEG, or the rows (made now if not made yet). Null when
    // a decoded picture cannot be converted, or the picture is empty. The first call counts
    // as the stream's picture taken (RowConverter::Taken).
    const uint8_t* Data() const;
    // Bytes at Data(): known without converting.
    size_t Size() const;

private:
    mutable std::mutex m_mutex;
    mutable std::vector<uint8_t> m_bytes;
    AVFrame* m_frame = nullptr; // holds a reference while the rows are not yet made
    mutable bool m_pending = false;
    mutable bool m_failed = false;
    mutable bool m_taken = false;
    std::shared_ptr<RowConverter> m_converter;

    const uint8_t* RowsLocked() const;
};

} // namespace vyraonvif
