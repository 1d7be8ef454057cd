#include "netsupport/KTZHTTPClient.h"

#include "netsupport/KTZProxyRule.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace CKTZ {

int ParseRawContentLength(const std::string& header)
{
    auto name = header.find("Content-length");
    if (name == std::string::npos)
        name = header.find("Content-Length");
    if (name == std::string::npos)
        return CKTZHTTPClient::kDefaultLength;
    const auto colon = header.find(':', name);
    const auto end = header.find("\r\n", name);
    if (colon == std::string::npos || end == std::string::npos || end < colon
        || end - colon - 1 < 2)
        return CKTZHTTPClient::kDefaultLength;
    std::string value = header.substr(colon + 1, end - colon - 1);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t");
    if (first == std::string::npos)
        return -1;
    value = value.substr(first, last - first + 1);
    if (value.size() > 10)
        return -1;
    int64_t v = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v <= CKTZHTTPClient::kMaxContentLength ? int(v) : -1;
}

CKTZHTTPClient::~CKTZHTTPClient()
{
    CKTZBaseThread::Close();
}

void CKTZHTTPClient::Reset()
{
    m_header.Reset();
    m_body.Reset();
    m_receive.Reset();
    m_state = 0;
    m_contentLength = 0;
    m_bodySearched = 0;
    m_bodyBytesScanned = 0;
    m_sent = 0;
    m_failed = false;
}

bool CKTZHTTPClient::Request(const std::string& host, uint16_t port, const std::string& request)
{
    // A request still held (running, or its answer not yet collected by Close) keeps its
    // buffers: the new one is refused before anything of the old is touched.
    if (HasThread() || IsRunning())
        return false;
    Reset();
    std::string text = request;
    KTZProxyRoute route;
    if (!ApplyProxyRule(host, port, route, &text))
        return false;
    m_request = text;
    return CKTZEventClient::Connect(route.connectHost, route.connectPort);
}

bool CKTZHTTPClient::RequestText(const std::string& host, uint16_t port, const std::string& text,
    const std::string& prefix1, const std::string& prefix2)
{
    if (HasThread() || IsRunning())
        return false;
    Reset();
    m_request = prefix1 + prefix2 + text;
    return CKTZEventClient::Connect(host, port);
}

bool CKTZHTTPClient::Close(uint32_t ms)
{
    m_header.Lock();
    m_body.Lock();
    m_receive.Lock();
    CKTZEventClient::Close(ms);
    m_receive.Unlock();
    m_body.Unlock();
    m_header.Unlock();
    return true;
}

void CKTZHTTPClient::GetHeader(std::string& out) const
{
    out.assign(reinterpret_cast<const char*>(m_header.Data()), size_t(m_header.Length()));
}

bool CKTZHTTPClient::GetBody(std::string& out) const
{
    if (m_failed) {
        out.clear();
        return false;
    }
    out.assign(reinterpret_cast<const char*>(m_body.Data()), size_t(m_body.Length()));
    return true;
}

bool CKTZHTTPClient::SaveBody(const QString& path) const
{
    return !m_failed && m_body.Length() > 0 && m_body.SaveToFile(path);
}

void CKTZHTTPClient::OnSend()
{
    while (IsRunning() && m_sent < m_request.size()) {
        const int sent = SendBytes(m_request.data() + m_sent, int(m_request.size() - m_sent));
        if (sent < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Stop();
            return;
        }
        m_sent += size_t(sent);
    }
}

// Writes two zero bytes after the body's first m_contentLength bytes (a text terminator for
// callers that read it as a string) and ends the response.
void CKTZHTTPClient::FinishBody()
{
    if (m_body.Length() > m_contentLength)
        m_body.Erase(m_contentLength, m_body.Length());
    if (m_body.Reserve(2)) {
        m_body.Data()[m_body.Length()] = 0;
        m_body.Data()[m_body.Length() + 1] = 0;
    }
    Stop();
}

// The body cannot be read: the response ends with the header and an empty body.
void CKTZHTTPClient::Fail()
{
    m_failed = true;
    m_body.Reset();
    m_contentLength = 0;
    FinishBody();
}

// Grows the body's room by doubling, so a large body costs linear time in 1024-byte reads.
bool CKTZHTTPClient::AppendBody(const unsigned char* bytes, int n)
{
    if (m_body.Capacity() - m_body.Length() < n
        && !m_body.Reserve(std::max(n, std::min(m_body.Length(), kMaxContentLength))))
        return false;
    return m_body.Append(bytes, n);
}

void CKTZHTTPClient::TakeHeader(int blankLineEnd)
{
    const std::string header(reinterpret_cast<const char*>(m_header.Data()), size_t(blankLineEnd));
    const int afterLength = m_header.Length() - blankLineEnd;
    if (afterLength <= kMaxFirstBody)
        m_body.Assign(m_header.Data() + blankLineEnd, afterLength);
    m_header.Erase(blankLineEnd, m_header.Length());
    if (m_header.Reserve(2)) {
        m_header.Data()[m_header.Length()] = 0;
        m_header.Data()[m_header.Length() + 1] = 0;
    }
    m_state = 1;
    m_contentLength = ParseRawContentLength(header);
    if (m_contentLength < 0) {
        Fail();
        return;
    }
    CheckBody();
}

// The body is complete at its length or at a blank line in it (also when the first read
// already held it). Only the bytes not yet searched are, plus the three before them for a
// blank line split across reads: a large body costs linear time.
void CKTZHTTPClient::CheckBody()
{
    if (m_body.Length() >= m_contentLength) {
        FinishBody();
        return;
    }
    const int from = std::max(0, m_bodySearched - 3);
    const int length = m_body.Length() - from;
    m_bodySearched = m_body.Length();
    if (length < 4)
        return;
    m_bodyBytesScanned += length;
    if (memmem(m_body.Data() + from, size_t(length), "\r\n\r\n", 4)) {
        if (m_body.Reserve(2)) {
            m_body.Data()[m_body.Length()] = '\r';
            m_body.Data()[m_body.Length() + 1] = '\n';
        }
        Stop();
    }
}

void CKTZHTTPClient::OnRecv()
{
    while (IsRunning()) {
        m_receive.Reset();
        if (!m_receive.ReceiveFrom(m_socket, 1024))
            return;
        if (m_state == 0) {
            m_header.Append(m_receive.Data(), m_receive.Length());
            m_receive.Reset();
            if (m_header.Length() < 12)
                return;
            const char* data = reinterpret_cast<const char*>(m_header.Data());
            const void* at = memmem(data, size_t(m_header.Length()), "\r\n\r\n", 4);
            if (!at) {
                if (m_header.Length() > kMaxHeader)
                    Stop(); // no header end within its bound: give up on the response
                continue;
            }
            TakeHeader(int(static_cast<const char*>(at) - data) + 4);
            continue;
        }
        const bool kept = AppendBody(m_receive.Data(), m_receive.Length());
        m_receive.Reset();
        if (!kept) {
            Fail();
            return;
        }
        CheckBody();
    }
}

} // namespace CKTZ
