/*
 * Passes images to a worker and pictures back through one input slot and one finished slot. Offer
 * fills the input slot; Work swaps it out, decodes or converts it without holding the mutex and
 * publishes the result; Take swaps that to the front for drawing. A true return from Offer or
 * Resume has already set m_busy, so the caller must then queue Work, which alone clears it.
 */
#include "liveview/LiveChannel.h"

#include <cstring>
#include <utility>

namespace {

// The fields of from into to; the texts change places, so nothing is copied or allocated.
void TakeInput(CLiveChannel::Input& to, CLiveChannel::Input& from)
{
    to.kind = from.kind;
    to.width = from.width;
    to.height = from.height;
    to.outWidth = from.outWidth;
    to.outHeight = from.outHeight;
    to.lowres = from.lowres;
    std::swap(to.info, from.info);
}

} // namespace

bool CLiveChannel::Offer(const uint8_t* bytes, size_t size, Input& input)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_inputNew)
        ++m_dropped;
    // The decoder reads the JPEG in place, so the zero padding it needs goes after the bytes.
    const size_t room = size + size_t(CFrameDecoder::kInputPadding);
    // The buffer is never shrunk here, so when 1000 bytes follow an image of 5000, only
    // m_inputSize tells the real length.
    if (m_input.size() < room)
        m_input.resize(room);
    std::memcpy(m_input.data(), bytes, size);
    std::memset(m_input.data() + size, 0, size_t(CFrameDecoder::kInputPadding));
    m_inputSize = size;
    TakeInput(m_in, input);
    m_inputNew = true;
    return StartLocked();
}

bool CLiveChannel::StartLocked()
{
    // A finished picture not drawn yet holds the next decode back: decoding a newer one before
    // the pass takes it would be work no tile ever shows.
    if (m_busy || !m_inputNew || m_readyNew)
        return false;
    m_busy = true;
    return true;
}

bool CLiveChannel::Resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return StartLocked();
}

void CLiveChannel::Work()
{
    for (;;) {
        size_t size;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The test and the clearing of m_busy share one lock, so an Offer that comes just
            // after finds the channel free and starts a new job; no input is left behind.
            if (!m_inputNew || m_readyNew) {
                m_busy = false;
                return;
            }
            // The worker's former buffer becomes the input slot, so Offer can write while this one
            // is decoded.
            m_work.swap(m_input);
            size = m_inputSize;
            TakeInput(m_workInput, m_in);
            m_inputNew = false;
        }
        const Input& in = m_workInput;
        bool ok = false;
        bool failed = false;
        if (in.kind == Rows) {
            ok = m_rows.Convert(m_work.data(), in.width, in.height, in.outWidth, in.outHeight);
        } else if (m_decoder.Open(int(size), in.lowres)) {
            ok = m_decoder.DecodePadded(m_work.data(), int(size), in.outWidth, in.outHeight);
            failed = !ok && !m_decoder.TooLarge();
            const DecodedFrame& f = m_decoder.Frame();
            // This check comes after failed is set, so a picture refused here is dropped without
            // counting as an error.
            if (ok
                && (f.FullWidth < 1 || f.FullWidth > CFrameDecoder::kMaxSide || f.FullHeight < 1
                    || f.FullHeight > CFrameDecoder::kMaxSide))
                ok = false;
        }
        // Released at the end of each turn, continue included, before the top of the loop locks
        // the mutex again.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lowres = m_decoder.IsOpen() ? m_decoder.Lowres() : -1;
        m_errors += failed ? 1 : 0;
        if (!ok)
            continue;
        // m_ready is free to overwrite: the turn began with m_readyNew false, and only this job
        // sets it.
        if (in.kind == Rows)
            m_rows.SwapPicture(m_ready);
        else
            m_decoder.SwapPicture(m_ready);
        m_readyKind = in.kind;
        std::swap(m_readyInfo, m_workInput.info);
        m_readyNew = true;
    }
}

bool CLiveChannel::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_readyNew)
        return false;
    // The picture drawn until now moves into m_ready, which the worker may swap again once
    // m_readyNew is false.
    m_front.Swap(m_ready);
    m_frontKind = m_readyKind;
    std::swap(m_frontInfo, m_readyInfo);
    m_readyNew = false;
    m_hasPicture = true;
    return true;
}

int CLiveChannel::TakeErrors()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_errors, 0);
}

int CLiveChannel::TakeDropped()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_dropped, 0);
}

bool CLiveChannel::Busy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busy;
}

int CLiveChannel::Lowres()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lowres;
}
