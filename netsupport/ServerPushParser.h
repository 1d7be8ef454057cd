#pragma once

// Takes apart the multipart stream of a server-push connection. Each message is a header block
// (ended by a blank line) and a part: the bytes up to the next blank line, or as many bytes as
// "Content-Length: " names. A part holding "<CONN" goes to the owner as it is; a part holding
// "--myboundary" sends the owner the header block saved from the last block with "Event:";
// every other part is the response to the last command.
//
// Bounds: at most kMaxBuffered bytes plus one read of kReadSize wait to be taken into a message
// (Buffered; a pending header block, itself so bounded when it was taken, stays in the buffer
// beside them); a Content-Length must be decimal digits with a value up to kMaxContentLength.
// A stream that breaks either rule is refused (Fatal) and should be dropped. A control byte
// before the end of a header block drops the bytes through it (resync) and parsing goes on.
//
// Items are views into the parser's buffer, not copies: a stream of small messages would
// otherwise cost an allocation and a copy each. They stay valid until the next call of Append,
// Buffer, Parse or Reset; an owner that keeps a text copies it.
//
// Pure: no sockets, no threads. Not thread-safe; one owner.

#include "netsupport/KTZCountedBuffer.h"

#include <string>
#include <string_view>
#include <vector>

namespace CKTZ {

struct ServerPushItem {
    enum class Kind {
        OwnerText, // text for the owner's OnServerPushEvent
        Response, // a command response: header and body
    };
    Kind kind = Kind::OwnerText;
    std::string_view text; // OwnerText; holds no zero byte
    std::string_view header; // Response: its header block
    // Response: the bytes the body starts with; the body is bodySize bytes (the part's length
    // plus one), zero after these.
    std::string_view body;
    size_t bodySize = 0;

    // The whole response body into out (its room is reused).
    void CopyBody(std::vector<char>& out) const
    {
        out.assign(body.begin(), body.end());
        out.resize(bodySize, 0);
    }
};

class ServerPushParser {
public:
    static constexpr int kReadSize = 10240;
    static constexpr int kMaxBuffered = 1 << 20;
    static constexpr int kMaxContentLength = 1 << 20;

    enum class Result { Ok, Fatal };

    // Adds received bytes. False (nothing added) when they would pass the bound.
    bool Append(const char* bytes, int n);
    // Takes out every complete message, appending one item per dispatched part. why receives
    // the reason of a Fatal result; resync notes go to notes.
    Result Parse(std::vector<ServerPushItem>& items, std::string* why = nullptr,
        std::vector<std::string>* notes = nullptr);
    // Forgets the buffer and the state (after the connection was dropped).
    void Reset();

    // The buffer to receive into, after the bytes of messages already taken out.
    CKTZCountedBuffer& Buffer()
    {
        Compact();
        return m_buffer;
    }
    // Every byte the buffer holds, those behind the last Parse's items included (checks).
    std::string_view Bytes() const
    {
        return { reinterpret_cast<const char*>(m_buffer.Data()), size_t(m_buffer.Length()) };
    }
    // Bytes received and not yet taken into a message (a pending header block is taken).
    int Buffered() const { return m_buffer.Length() - m_cursor; }

    // The blank-line scan over data[0..n): the length through "\n\n" or "\n\r\n", 0 when not
    // (yet) there. *controlAt receives the index of a control byte met first (else -1), which
    // also ends the scan. from: where an earlier scan of the same bytes stopped without an
    // answer (bytes before it are known to hold neither).
    static int ScanBlankLine(const unsigned char* data, int n, int* controlAt, int from = 0);

private:
    // Drops the bytes before m_keep (messages taken out by the last Parse).
    void Compact();

    CKTZCountedBuffer m_buffer;
    // Offsets into m_buffer: where parsing goes on, and the first byte still needed (the
    // pending header block's start, else m_cursor). The bytes before m_keep back the items
    // of the last Parse until the next call.
    int m_cursor = 0;
    int m_keep = 0;
    bool m_headerPending = false;
    int m_headerAt = 0; // the pending header block: [m_headerAt, m_headerAt + m_headerLength)
    int m_headerLength = 0;
    bool m_eventSaved = false; // the pending header block is the event block
    int m_partLength = 0;
    // Where the pending blank-line scan (of the header block, or of the part once a header is
    // pending) goes on after more bytes arrive, from the message's start; and whether the part
    // scan met a control byte, which it will meet again first however many bytes follow.
    int m_scanFrom = 0;
    bool m_partBlocked = false;
};

} // namespace CKTZ
