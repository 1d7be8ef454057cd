#include "netsupport/ServerPushParser.h"

#include <cstring>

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

} // namespace

int ServerPushParser::ScanBlankLine(const unsigned char* data, int n, int* controlAt)
{
    *controlAt = -1;
    for (int i = 0; i + 1 < n; ++i) {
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
}

ServerPushParser::Result ServerPushParser::Parse(
    std::vector<ServerPushItem>& items, std::string* why, std::vector<std::string>* notes)
{
    while (m_buffer.Length() > 0) {
        unsigned char* data = m_buffer.Data();
        int length = m_buffer.Length();
        // a. Skip leading bytes that are not printable (CR/LF between messages).
        if (!Printable(data[0])) {
            for (int i = 1; i + 1 < length; ++i) {
                if (Printable(data[i])) {
                    m_buffer.Erase(0, i);
                    break;
                }
            }
            data = m_buffer.Data();
            length = m_buffer.Length();
        }
        // b. The header block.
        if (!m_headerPending) {
            int controlAt = -1;
            const int end = ScanBlankLine(data, length, &controlAt);
            if (controlAt >= 0) {
                if (notes)
                    notes->push_back("control byte before the end of a header block: "
                        + std::to_string(controlAt + 1) + " bytes dropped");
                m_buffer.Erase(0, controlAt + 1);
                continue;
            }
            if (end == 0)
                break;
            m_headerBlock.assign(reinterpret_cast<const char*>(data), size_t(end));
            m_buffer.Erase(0, end);
            m_headerPending = true;
            const int contentLength = ContentLength(m_headerBlock);
            if (contentLength == -2) {
                if (why)
                    *why = "bad Content-Length";
                return Result::Fatal;
            }
            if (contentLength >= 0)
                m_partLength = contentLength;
            else if (m_headerBlock.find("Event:") != std::string::npos)
                m_eventBlock = m_headerBlock;
            else
                m_partLength = 0;
            data = m_buffer.Data();
            length = m_buffer.Length();
        }
        // c. The part.
        int controlAt = -1;
        int partBytes = ScanBlankLine(data, length, &controlAt);
        if (partBytes == 0) {
            if (m_partLength == 0)
                partBytes = 0;
            else if (m_partLength <= length)
                partBytes = m_partLength;
            else
                break; // wait for the rest of the part
        }
        const char* part = reinterpret_cast<const char*>(data);
        const size_t textLength = partBytes > 0 ? strnlen(part, size_t(partBytes)) : 0;
        const std::string partText(part, textLength);
        // d. Dispatch.
        if (partText.find("<CONN") != std::string::npos) {
            items.push_back({ ServerPushItem::Kind::OwnerText, partText, {}, {} });
        } else if (partText.find("--myboundary") != std::string::npos) {
            items.push_back({ ServerPushItem::Kind::OwnerText, m_eventBlock, {}, {} });
        } else {
            ServerPushItem response;
            response.kind = ServerPushItem::Kind::Response;
            response.header = m_headerBlock;
            response.body.assign(size_t(partBytes) + 1, 0);
            if (partText.find("8@") != std::string::npos)
                std::memcpy(response.body.data(), part, size_t(partBytes));
            else
                std::memcpy(response.body.data(), partText.data(), partText.size());
            items.push_back(std::move(response));
        }
        // e. Next message.
        m_buffer.Erase(0, partBytes);
        m_headerBlock.clear();
        m_eventBlock.clear();
        m_partLength = 0;
        m_headerPending = false;
    }
    return Result::Ok;
}

} // namespace CKTZ
