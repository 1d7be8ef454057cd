#include "videowall/WallFrames.h"

bool CWallFrames::Feed(const char* data, qsizetype length, QList<QByteArray>& payloads)
{
    if (data && length > 0)
        m_buffer.append(data, length);
    const QByteArrayView begin(kBeginMarker), end(kEndMarker);
    // Before the new data the buffer held no end marker and no begin marker but one at 0, so
    // only the new bytes and a marker's length before them need a search.
    const qsizetype clean = m_clean;
    qsizetype from = 0; // everything before it is consumed
    qsizetype searchAt = qMax<qsizetype>(0, clean - (kEndLength - 1));
    for (;;) {
        const qsizetype endAt = m_buffer.indexOf(end, searchAt);
        if (endAt < 0)
            break;
        const qsizetype lastStart = endAt - kBeginLength; // a begin must end at or before endAt
        const qsizetype beginAt
            = lastStart >= from ? m_buffer.lastIndexOf(begin, lastStart) : qsizetype(-1);
        if (beginAt >= from) {
            const qsizetype size = endAt - beginAt - kBeginLength;
            if (size > kMaxMessage) {
                Clear();
                return false;
            }
            payloads.append(m_buffer.mid(beginAt + kBeginLength, size));
        }
        from = searchAt = endAt + kEndLength; // an end with no begin goes with what precedes it
    }
    // No end marker left: keep from the last begin marker on (earlier ones can never count),
    // or, without one, a tail that may be the start of one.
    const qsizetype scanAt = qMax(from, clean - (kBeginLength - 1));
    qsizetype beginAt = QByteArrayView(m_buffer).sliced(scanAt).lastIndexOf(begin);
    if (beginAt >= 0)
        beginAt += scanAt;
    else if (from == 0 && m_buffer.startsWith(begin))
        beginAt = 0;
    if (beginAt >= from) {
        from = beginAt;
    } else {
        // Keep the longest tail that starts a begin marker.
        qsizetype keep = qMin(kBeginLength - 1, m_buffer.size() - from);
        while (keep > 0 && !m_buffer.endsWith(begin.first(keep)))
            --keep;
        from = m_buffer.size() - keep;
    }
    if (from > 0)
        m_buffer.remove(0, from);
    if (m_buffer.size() > kMaxBuffered) {
        Clear();
        return false;
    }
    m_clean = m_buffer.size();
    return true;
}

QByteArray CWallFrames::Frame(const QByteArray& payload)
{
    return QByteArray(kBeginMarker) + payload + QByteArray(kEndMarker);
}
