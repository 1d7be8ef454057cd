#pragma once

// The receive side of a video-wall link's framing: "<Begin Send data>" payload
// "<End Send data>", on bytes. Feed appends what one read brought and hands back every complete
// payload in it, in order; bytes after an end marker stay for the next message. Bytes before a
// begin marker and an end marker with no begin before it are dropped; of several begin markers
// before one end marker the last counts. A payload holds at most kMaxMessage bytes, so the
// buffer never holds more than kMaxBuffered. Payloads stay bytes; the caller decodes each once.

#include <QByteArray>
#include <QList>

class CWallFrames {
public:
    static constexpr qsizetype kMaxMessage = 1 << 20;
    static constexpr qsizetype kBeginLength = 17;
    static constexpr qsizetype kEndLength = 15;
    // A begin marker, a full payload and all but the last byte of an end marker.
    static constexpr qsizetype kMaxBuffered = kBeginLength + kMaxMessage + kEndLength - 1;
    static constexpr const char* kBeginMarker = "<Begin Send data>";
    static constexpr const char* kEndMarker = "<End Send data>";

    // Appends data and adds the complete payloads to payloads. False when a message is or has
    // become longer than kMaxMessage: the buffer is emptied and the link must be closed (the
    // payloads complete before it were still added).
    bool Feed(const char* data, qsizetype length, QList<QByteArray>& payloads);
    bool Feed(const QByteArray& data, QList<QByteArray>& payloads)
    {
        return Feed(data.constData(), data.size(), payloads);
    }
    void Clear()
    {
        m_buffer.clear();
        m_begin = -1;
        m_searchAt = 0;
    }
    const QByteArray& Buffered() const { return m_buffer; }

    // Frames a payload as the link sends it.
    static QByteArray Frame(const QByteArray& payload);

private:
    QByteArray m_buffer;
    qsizetype m_begin = -1; // the begin marker the buffer starts with (0), or -1
    qsizetype m_searchAt = 0; // where the search for markers goes on
};
