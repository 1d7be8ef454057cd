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
bool Control(unsigned char c)
{
    return (c < 0x20 && c != '\r' && c != '\n') || c == 0x7F;
}

// "Content-Length: " followed by digits up to the line end; -1 when absent, -2 when malformed
// or out of range.
int ContentLength(const std::string& block)
{
    static const char kName[] = "Content-Length: ";
    const auto at = block.find(kName);
    if (at == std::string::npos)
        return -1;
    const size_t from = at + sizeof kName - 1;
    size_t to = block.find_first_of("\r\n", from);
    if (to == std::string::npos)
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

// The index of the first byte at or after i below 0x20 (control bytes, CR and LF) or equal to
// 0x7F, looking no further than limit; limit when there is none. Only those bytes can end a
// blank line or the scan, and most of a stream is plain text between them.
int NextSpecial(const unsigned char* data, int i, int limit)
{
#if defined(__SSE2__)
    const __m128i below20 = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= limit; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, below20), x); // x <= 0x1F
        const int mask = _mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(x, del)));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < limit; ++i) {
        if (data[i] < 0x20 || data[i] == 0x7F)
            return i;
    }
    return limit;
}

// What dispatch needs of a part: its text (the bytes up to the first zero) and which of the
// marks that text contains, found in one pass.
struct PartText {
    size_t length = 0;
    bool conn = false; // "<CONN"
    bool boundary = false; // "--myboundary"
    bool eightAt = false; // "8@"
};

PartText ExaminePart(const char* part, size_t n)
{
    static constexpr std::string_view kConn = "<CONN", kBoundary = "--myboundary", kEightAt = "8@";
    PartText out;
    auto at = [&](size_t i, std::string_view mark) {
        return n - i >= mark.size() && std::memcmp(part + i, mark.data(), mark.size()) == 0;
    };
    size_t i = 0;
    for (;;) {
#if defined(__SSE2__)
        // Only a zero, '<', '-' or '8' can end the text or start a mark.
        const __m128i zero = _mm_setzero_si128(), lt = _mm_set1_epi8('<'),
                      dash = _mm_set1_epi8('-'), eight = _mm_set1_epi8('8');
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(part + i));
            const __m128i hit
                = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, zero), _mm_cmpeq_epi8(x, lt)),
                    _mm_or_si128(_mm_cmpeq_epi8(x, dash), _mm_cmpeq_epi8(x, eight)));
            if (const int mask = _mm_movemask_epi8(hit)) {
                i += size_t(__builtin_ctz(unsigned(mask)));
                break;
            }
        }
#endif
        while (i < n && part[i] != 0 && part[i] != '<' && part[i] != '-' && part[i] != '8')
            ++i;
        if (i >= n || part[i] == 0)
            break;
        // A mark holds no zero, so one that starts before the text's end lies inside it.
        out.conn = out.conn || at(i, kConn);
        out.boundary = out.boundary || at(i, kBoundary);
        out.eightAt = out.eightAt || at(i, kEightAt);
        ++i;
    }
    out.length = i < n ? i : n;
    return out;
}

} // namespace

int ServerPushParser::ScanBlankLine(const unsigned char* data, int n, int* controlAt, int from)
{
    *controlAt = -1;
    // The scan looks at data[0..n-1), as a blank line needs a byte after its first LF.
    for (int i = from < 0 ? 0 : from; (i = NextSpecial(data, i, n - 1)) < n - 1; ++i) {
        if (Control(data[i])) {
            *controlAt = i;
            return 0;
        }
        if (data[i] != '\n')
            continue;
        if (data[i + 1] == '\n')
            return i + 2;
        if (data[i + 1] == '\r' && i + 2 < n && data[i + 2] == '\n')
            return i + 3;
    }
    return 0;
}

bool ServerPushParser::Append(const char* bytes, int n)
{
    if (n < 0 || m_buffer.Length() > kMaxBuffered + kReadSize - n)
        return false;
    return m_buffer.Append(bytes, n);
}

void ServerPushParser::Reset()
{
    m_buffer.Erase(0, m_buffer.Length());
    m_headerPending = false;
    m_headerBlock.clear();
    m_eventBlock.clear();
    m_partLength = 0;
    m_scanFrom = 0;
    m_partBlocked = false;
}

ServerPushParser::Result ServerPushParser::Parse(
    std::vector<ServerPushItem>& items, std::string* why, std::vector<std::string>* notes)
{
    // Messages are taken from the front by moving a start mark; the bytes before it are erased
    // once at the end, so a read with many small messages moves the buffer once, not per message.
    int start = 0;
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
            m_headerBlock.assign(reinterpret_cast<const char*>(data), size_t(end));
            start += end;
            m_headerPending = true;
            m_scanFrom = 0;
            m_partBlocked = false;
            const int contentLength = ContentLength(m_headerBlock);
            if (contentLength == -2) {
                if (why)
                    *why = "bad Content-Length";
                result = Result::Fatal;
                break;
            }
            if (contentLength >= 0)
                m_partLength = contentLength;
            else if (m_headerBlock.find("Event:") != std::string::npos)
                m_eventBlock = m_headerBlock;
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
        const PartText text = ExaminePart(part, size_t(partBytes));
        // d. Dispatch.
        if (text.conn) {
            items.push_back(
                { ServerPushItem::Kind::OwnerText, std::string(part, text.length), {}, {} });
        } else if (text.boundary) {
            items.push_back({ ServerPushItem::Kind::OwnerText, std::move(m_eventBlock), {}, {} });
        } else {
            ServerPushItem response;
            response.kind = ServerPushItem::Kind::Response;
            response.header = std::move(m_headerBlock);
            // The raw bytes for "8@", else the text; zeros up to the part's length plus one.
            const size_t copied = text.eightAt ? size_t(partBytes) : text.length;
            response.body.reserve(size_t(partBytes) + 1);
            response.body.assign(part, part + copied);
            response.body.resize(size_t(partBytes) + 1, 0);
            items.push_back(std::move(response));
        }
        // e. Next message.
        start += partBytes;
        m_headerBlock.clear();
        m_eventBlock.clear();
        m_partLength = 0;
        m_headerPending = false;
        m_scanFrom = 0;
        m_partBlocked = false;
    }
    if (start > 0)
        m_buffer.Erase(0, start);
    return result;
}

} // namespace CKTZ
