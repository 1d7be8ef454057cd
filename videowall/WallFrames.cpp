#include "videowall/WallFrames.h"

#include <cstring>

namespace {

// Both markers end in it; each byte is searched once for it, and a hit is a marker when the
// bytes before it are the rest of one.
constexpr QByteArrayView kSuffix(" Send data>");
// From this size on a payload is handed over without a copy.
constexpr qsizetype kHandOverBytes = 64 * 1024;

} // namespace

bool CWallFrames::Feed(const char* data, qsizetype length, QList<QByteArray>& payloads)
{
    if (data && length > 0)
        m_buffer.append(data, length);
    constexpr qsizetype kBeginHead = kBeginLength - kSuffix.size(); // "<Begin"
    constexpr qsizetype kEndHead = kEndLength - kSuffix.size(); // "<End"
    const char* bytes = m_buffer.constData();
    qsizetype size = m_buffer.size();
    qsizetype from = 0; // everything before it is consumed
    qsizetype begin = m_begin; // the last begin marker after from, -1 when none
    qsizetype at = m_searchAt;
    while (size - at >= kSuffix.size()) {
        const void* hit
            = ::memmem(bytes + at, size_t(size - at), kSuffix.data(), size_t(kSuffix.size()));
        if (!hit)
            break;
        const qsizetype suffixAt = static_cast<const char*>(hit) - bytes;
        at = suffixAt + kSuffix.size();
        if (suffixAt - kBeginHead >= from
            && std::memcmp(bytes + suffixAt - kBeginHead, kBeginMarker, kBeginHead) == 0) {
            begin = suffixAt - kBeginHead; // of several before one end the last counts
        } else if (suffixAt - kEndHead >= from
            && std::memcmp(bytes + suffixAt - kEndHead, kEndMarker, kEndHead) == 0) {
            if (begin >= from) {
                const qsizetype payload = suffixAt - kEndHead - begin - kBeginLength;
                if (payload > kMaxMessage) {
                    Clear();
                    return false;
                }
                if (payload >= kHandOverBytes) {
                    // A large payload takes the buffer itself instead of a copy; the bytes after
                    // it move to new room of the same size, so the link's buffer never regrows.
                    QByteArray rest;
                    rest.reserve(m_buffer.capacity());
                    rest.append(bytes + at, size - at);
                    m_buffer.truncate(suffixAt - kEndHead);
                    m_buffer.remove(0, begin + kBeginLength);
                    payloads.append(std::move(m_buffer));
                    m_buffer = std::move(rest);
                    bytes = m_buffer.constData();
                    size = m_buffer.size();
                    from = at = 0;
                    begin = -1;
                    continue;
                }
                payloads.append(m_buffer.mid(begin + kBeginLength, payload));
            }
            from = at; // an end with no begin goes with what precedes it
            begin = -1;
        }
    }
    // The next search starts where a suffix may still be completed by the next read.
    qsizetype searchAt = qMax(at, size - (kSuffix.size() - 1));
    if (begin >= from) {
        from = begin; // earlier bytes can never count
    } else {
        // Keep the longest tail that starts a begin marker.
        const QByteArrayView marker(kBeginMarker);
        qsizetype keep = qMin(kBeginLength - 1, size - from);
        while (keep > 0 && !m_buffer.endsWith(marker.first(keep)))
            --keep;
        from = size - keep;
        begin = -1;
    }
    if (from > 0)
        m_buffer.remove(0, from);
    if (m_buffer.size() > kMaxBuffered) {
        Clear();
        return false;
    }
    m_begin = begin >= 0 ? begin - from : -1;
    m_searchAt = qMax<qsizetype>(0, searchAt - from);
    return true;
}

QByteArray CWallFrames::Frame(const QByteArray& payload)
{
    return QByteArray(kBeginMarker) + payload + QByteArray(kEndMarker);
}
