#pragma once

// A raw HTTP client: writes the caller's complete request text over the event-driven TCP
// client and reads the response itself. It adds no URL, credentials, TLS or redirects of its
// own. The response is complete when the client's thread has ended (Wait).
//
// The header is read up to its blank line (at most kMaxHeader bytes). The body ends at its
// Content-Length (decimal digits), at a blank line in the body, or when the server closes;
// without a Content-Length it ends at kDefaultLength bytes. A Content-Length that is not a
// number or above kMaxContentLength (a bound against hostile peers, far above any camera
// page) ends the response with the header and an empty body, and the response counts as
// failed: Failed() is true and GetBody and SaveBody report failure.
//
// Threads: Request, RequestText, Close and the getters belong to the owner's thread; the
// getters are meant for after the thread has ended.

#include "netsupport/KTZDataBuffer.h"
#include "netsupport/KTZEventClient.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <string>

namespace CKTZ {

class CKTZHTTPClient : public CKTZEventClient {
public:
    static constexpr int kDefaultLength = 7168;
    static constexpr int kMaxContentLength = 64 << 20;
    // The body bytes that arrive with the header's blank line are kept up to this many.
    static constexpr int kMaxFirstBody = 65536;
    static constexpr int kMaxHeader = 65536;

    CKTZHTTPClient() = default;
    ~CKTZHTTPClient() override;

    // Applies the system proxy rule to the connection and the request text, then connects.
    // False when the thread did not start or the proxy setting is unusable (nothing sent).
    bool Request(const std::string& host, uint16_t port, const std::string& request);
    // The request text is prefix1 + prefix2 + text; no proxy rule.
    bool RequestText(const std::string& host, uint16_t port, const std::string& text,
        const std::string& prefix1 = {}, const std::string& prefix2 = {});
    // Holds the three buffers' locks while the thread is stopped and joined.
    bool Close(uint32_t ms);
    using CKTZBaseThread::Close;
    // Ends the response as a close by the peer would.
    void Disconnect() { OnDisconnect(); }

    void GetHeader(std::string& out) const;
    // False (out empty) when the response failed.
    bool GetBody(std::string& out) const;
    // False when the response failed, the body is empty or the file cannot be written.
    bool SaveBody(const QString& path) const;
    // True when the body could not be read: its length was not a number or too large, or the
    // memory for it was not there.
    bool Failed() const { return m_failed; }

    const std::string& RequestTextSent() const { return m_request; }
    // Body bytes the blank-line search has looked at, over the response (shows its cost).
    int64_t BodyBytesScanned() const { return m_bodyBytesScanned; }

protected:
    void OnConnect() override { }
    void OnDisconnect() override { Stop(); }
    void OnSend() override;
    void OnRecv() override;

private:
    void Reset();
    void TakeHeader(int blankLineEnd);
    void FinishBody();
    void CheckBody();
    void Fail();
    bool AppendBody(const unsigned char* bytes, int n);

    std::string m_request;
    size_t m_sent = 0;
    CKTZDataBuffer m_header;
    CKTZDataBuffer m_body;
    CKTZDataBuffer m_receive;
    int m_state = 0;
    int m_contentLength = 0;
    int m_bodySearched = 0; // body bytes the blank-line search has covered
    int64_t m_bodyBytesScanned = 0;
    std::atomic<bool> m_failed { false };
};

// The Content-Length of a header block as this client reads it: the value of "Content-length"
// (else "Content-Length") between the colon and the line end; kDefaultLength when the name,
// colon or line end is missing or fewer than two characters lie between them; -1 when the
// value is not digits (after blanks) or above kMaxContentLength.
int ParseRawContentLength(const std::string& header);

} // namespace CKTZ
