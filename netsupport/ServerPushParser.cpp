#include "netsupport/ServerPushParser.h"

#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CKTZ {

namespace {

bool Printable(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}
// "Content-Length: " followed by digits up to the line end; -1 when absent, -2 when malformed
// or out of range.
int ContentLength(std::string_view block)
{
    static constexpr std::string_view kName = "Content-Length: ";
    const auto at = block.find(kName);
    if (at == std::string_view::npos)
        return -1;
    const size_t from = at + kName.size();
    size_t to = block.find_first_of("\r\n", from);
    if (to == std::string_view::npos)
        to = block.size();
    if (to == from || to - from > 7)
        return -2;
    int value = 0;
    for (size_t i = from; i < to; ++i) {
        const char c = block[i];
        if (c < '0' || c > '9')
            return -2;
        value = value * 10 + (c - '0');
    }
    return value <= ServerPushParser::kMaxContentLength ? value : -2;
}

// Calls stop(j) for each j in [i, limit) whose byte is a mark, in order, until stop says so;
// returns that j, or limit. Plain runs are passed 64 bytes a step, and every mark of a step is
// taken from one bit mask, so that dense stretches (header lines) cost no more than plain ones.
// marks16 tells the marks of 16 bytes (one mask bit each), isMark of one byte.
template <class Marks16, class IsMark, class Stop>
int FindMarks(
    const unsigned char* data, int i, int limit, Marks16 marks16, IsMark isMark, Stop stop)
{
#if defined(__SSE2__)
    for (; i + 64 <= limit; i += 64) {
        uint64_t m = uint64_t(marks16(data + i)) | uint64_t(marks16(data + i + 16)) << 16
            | uint64_t(marks16(data + i + 32)) << 32 | uint64_t(marks16(data + i + 48)) << 48;
        for (; m != 0; m &= m - 1) {
            const int j = i + __builtin_ctzll(m);
            if (stop(j))
                return j;
        }
    }
    for (; i + 16 <= limit; i += 16) {
        for (unsigned m = marks16(data + i); m != 0; m &= m - 1) {
            const int j = i + __builtin_ctz(m);
            if (stop(j))
                return j;
        }
    }
#endif
    for (; i < limit; ++i) {
        if (isMark(data[i]) && stop(i))
            return i;
    }
    return limit;
}

// Bytes below 0x20 (control bytes, CR and LF) and 0x7F: only those can end a blank line or
// the scan, and most of a stream is plain text between them.
bool Special(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

#if defined(__SSE2__)
unsigned Special16(const unsigned char* p)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x); // x <= 0x1F
    return unsigned(_mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)))));
}
#else
unsigned Special16(const unsigned char*)
{
    return 0;
}
#endif

// Only a zero, '<', '-' or '8' can end a part's text or start one of its marks.
bool PartMark(unsigned char c)
{
    return c == 0 || c == '<' || c == '-' || c == '8';
}

#if defined(__SSE2__)
unsigned PartMark16(const unsigned char* p)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_setzero_si128()), _mm_cmpeq_epi8(x, _mm_set1_epi8('<'))),
        _mm_or_si128(
            _mm_cmpeq_epi8(x, _mm_set1_epi8('-')), _mm_cmpeq_epi8(x, _mm_set1_epi8('8'))))));
}
#else
unsigned PartMark16(const unsigned char*)
{
    return 0;
}
#endif

// What dispatch needs of a part: its text (the bytes up to the first zero) and which of the
// marks that text contains, found in one pass.
struct PartText {
    size_t length = 0;
    bool conn = false; // "<CONN"
    bool boundary = false; // "--myboundary"
    bool eightAt = false; // "8@"
};

PartText ExaminePart(const char* part, int n)
{
    static constexpr std::string_view kConn = "<CONN", kBoundary = "--myboundary", kEightAt = "8@";
    PartText out;
    auto at = [&](int i, std::string_view mark) {
        return size_t(n - i) >= mark.size() && std::memcmp(part + i, mark.data(), mark.size()) == 0;
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(part);
    // A mark holds no zero, so one that starts before the text's end lies inside it.
    out.length = size_t(FindMarks(bytes, 0, n, PartMark16, PartMark, [&](int i) {
        if (bytes[i] == 0)
            return true;
        out.conn = out.conn || at(i, kConn);
        out.boundary = out.boundary || at(i, kBoundary);
        out.eightAt = out.eightAt || at(i, kEightAt);
        return false;
    }));
    return out;
}

} // namespace

int ServerPushParser::ScanBlankLine(const unsigned char* data, int n, int* controlAt, int from)
{
    *controlAt = -1;
    int end = 0;
    // The scan looks at data[0..n-1), as a blank line needs a byte after its first LF.
    FindMarks(data, from < 0 ? 0 : from, n - 1, Special16, Special, [&](int i) {
        if (data[i] == '\r')
            return false;
        if (data[i] != '\n') {
            *controlAt = i;
            return true;
        }
        if (data[i + 1] == '\n')
            end = i + 2;
        else if (data[i + 1] == '\r' && i + 2 < n && data[i + 2] == '\n')
            end = i + 3;
        return end != 0;
    });
    return end;
}

bool ServerPushParser::Append(const char* bytes, int n)
{
    if (n < 0 || Buffered() > kMaxBuffered + kReadSize - n)
        return false;
    Compact();
    return m_buffer.Append(bytes, n);
}

void ServerPushParser::Compact()
{
    if (m_keep == 0)
        return;
    m_buffer.Erase(0, m_keep);
    m_cursor -= m_keep;
    m_headerAt -= m_keep;
    m_keep = 0;
}

void ServerPushParser::Reset()
{
    m_buffer.Erase(0, m_buffer.Length());
    m_cursor = m_keep = 0;
    m_headerPending = false;
    m_headerAt = m_headerLength = 0;
    m_eventSaved = false;
    m_partLength = 0;
    m_scanFrom = 0;
    m_partBlocked = false;
}

ServerPushParser::Result ServerPushParser::Parse(
    std::vector<ServerPushItem>& items, std::string* why, std::vector<std::string>* notes)
{
    // Messages are taken from the front by moving the cursor; the bytes before it stay until
    // the next call, as the items point into them.
    Compact();
    const char* const bytes = reinterpret_cast<const char*>(m_buffer.Data());
    int start = m_cursor;
    Result result = Result::Ok;
    while (m_buffer.Length() > start) {
        const unsigned char* data = m_buffer.Data() + start;
        int length = m_buffer.Length() - start;
        // a. Skip leading bytes that are not printable (CR/LF between messages).
        if (!Printable(data[0])) {
            for (int i = 1; i + 1 < length; ++i) {
                if (Printable(data[i])) {
                    // The pending scan goes on from the same byte; a control byte it met may
                    // have been skipped with the rest.
                    start += i;
                    m_scanFrom = m_scanFrom > i ? m_scanFrom - i : 0;
                    m_partBlocked = false;
                    break;
                }
            }
            data = m_buffer.Data() + start;
            length = m_buffer.Length() - start;
        }
        // b. The header block.
        if (!m_headerPending) {
            int controlAt = -1;
            const int end = ScanBlankLine(data, length, &controlAt, m_scanFrom);
            if (controlAt >= 0) {
                if (notes)
                    notes->push_back("control byte before the end of a header block: "
                        + std::to_string(controlAt + 1) + " bytes dropped");
                start += controlAt + 1;
                m_scanFrom = 0;
                continue;
            }
            if (end == 0) {
                m_scanFrom = length > 2 ? length - 2 : 0;
                break;
            }
            m_headerAt = start;
            m_headerLength = end;
            start += end;
            m_headerPending = true;
            m_scanFrom = 0;
            m_partBlocked = false;
            const std::string_view header(bytes + m_headerAt, size_t(end));
            const int contentLength = ContentLength(header);
            if (contentLength == -2) {
                if (why)
                    *why = "bad Content-Length";
                result = Result::Fatal;
                break;
            }
            if (contentLength >= 0)
                m_partLength = contentLength;
            else if (header.find("Event:") != std::string_view::npos)
                m_eventSaved = true;
            else
                m_partLength = 0;
            data = m_buffer.Data() + start;
            length = m_buffer.Length() - start;
        }
        // c. The part.
        int partBytes = 0;
        if (!m_partBlocked) {
            int controlAt = -1;
            partBytes = ScanBlankLine(data, length, &controlAt, m_scanFrom);
            m_partBlocked = controlAt >= 0;
        }
        if (partBytes == 0) {
            if (m_partLength == 0) {
                partBytes = 0;
            } else if (m_partLength <= length) {
                partBytes = m_partLength;
            } else {
                if (!m_partBlocked)
                    m_scanFrom = length > 2 ? length - 2 : 0;
                break; // wait for the rest of the part
            }
        }
        const char* part = reinterpret_cast<const char*>(data);
        const PartText text = ExaminePart(part, partBytes);
        const std::string_view header(bytes + m_headerAt, size_t(m_headerLength));
        // d. Dispatch.
        if (text.conn) {
            items.push_back({ ServerPushItem::Kind::OwnerText, std::string_view(part, text.length),
                {}, {}, 0 });
        } else if (text.boundary) {
            items.push_back({ ServerPushItem::Kind::OwnerText,
                m_eventSaved ? header : std::string_view(), {}, {}, 0 });
        } else {
            // The raw bytes for "8@", else the text; zeros up to the part's length plus one.
            const size_t copied = text.eightAt ? size_t(partBytes) : text.length;
            items.push_back({ ServerPushItem::Kind::Response, {}, header,
                std::string_view(part, copied), size_t(partBytes) + 1 });
        }
        // e. Next message.
        start += partBytes;
        m_eventSaved = false;
        m_partLength = 0;
        m_headerPending = false;
        m_scanFrom = 0;
        m_partBlocked = false;
    }
    m_cursor = start;
    m_keep = m_headerPending ? m_headerAt : start;
    return result;
}

} // namespace CKTZ
