/*
 * Holds a picture as copied JPEG bytes or as a referenced frame whose rows are made on demand.
 * Prepare and Data both reach RowsLocked under the mutex, so whichever comes first converts and
 * later calls reuse m_bytes. Filling again resets the flags that record this.
 */
#include "sdk/vyrasite/RtspPicture.h"

#include "sdk/vyrasite/RtspRowConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vyraonvif {

Picture::Picture() = default;

Picture::~Picture()
{
    av_frame_free(&m_frame);
}

void Picture::SetJpeg(const uint8_t* data, size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frame)
        av_frame_unref(m_frame);
    m_pending = m_failed = m_taken = false;
    m_converter.reset();
    jpeg = true;
    m_bytes.assign(data, data + size);
}

void Picture::SetDecoded(AVFrame* frame, std::shared_ptr<RowConverter> converter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_frame)
        m_frame = av_frame_alloc();
    else
        av_frame_unref(m_frame);
    jpeg = false;
    // Read before av_frame_move_ref, which resets the source frame's fields.
    width = frame->width;
    height = frame->height;
    m_failed = !m_frame;
    m_pending = m_frame != nullptr;
    m_taken = false;
    if (m_frame)
        av_frame_move_ref(m_frame, frame);
    else
        av_frame_unref(frame);
    m_converter = std::move(converter);
}

void Picture::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frame)
        av_frame_unref(m_frame);
    m_pending = false;
}

void Picture::Prepare()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    RowsLocked();
}

const uint8_t* Picture::Data() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // SetJpeg leaves m_converter null, so only decoded pictures are counted, once per filling.
    if (!m_taken && m_converter) {
        m_taken = true;
        m_converter->NoteTaken();
    }
    return RowsLocked();
}

const uint8_t* Picture::RowsLocked() const
{
    if (m_pending) {
        // The outcome is kept in m_failed and the frame released either way, so a failed
        // conversion is not retried.
        m_failed = !m_converter || !m_converter->Convert(*m_frame, m_bytes);
        m_pending = false;
        av_frame_unref(m_frame); // the decoder may have its buffer back
    }
    return m_failed || m_bytes.empty() ? nullptr : m_bytes.data();
}

size_t Picture::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A decoded 640 by 480 picture gives 921600, even while its conversion is still pending.
    return jpeg ? m_bytes.size() : size_t(width) * size_t(height) * 3;
}

} // namespace vyraonvif
