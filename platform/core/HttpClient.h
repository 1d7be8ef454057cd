#pragma once

// Blocking HTTP(S) requests for camera CGIs, downloads and page loads.
//
// Rules every request follows, whatever the caller sets:
// - the URL is built here from a validated host, a port in 1..65535 and a target; no text a
//   user typed is pasted into it, so a "port" such as "@x.io" cannot move a request (and its
//   credentials) to another host: such input fails before anything is sent;
// - no proxy unless the request names one (proxy variables of the environment are ignored);
// - TLS peers are verified against the system's trust store; there is no way to turn that off;
// - redirects are never followed (a 3xx reaches the caller as a status);
// - connect, send and receive each have their own time-out, and the whole request has a total
//   deadline (a peer that trickles its answer cannot hold a caller longer); the body can be
//   capped;
// - credentials are never traced.

#include "platform/core/HttpUrl.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

namespace vyra {

class Clock;

enum class HttpAuth {
    None, // never send credentials
    Basic, // Basic only, sent with the first request
    BasicOrDigest, // answer the server's challenge with Basic or Digest
};

enum class HttpError {
    None, // a response arrived (see status); a capped body is not an error
    InvalidRequest, // URL, host, port, header or proxy refused before anything was sent
    Timeout, // connect, send or receive time-out
    Connect, // name not resolved, connection refused or unreachable
    Tls, // handshake failed or the peer's certificate was rejected
    Transfer, // the connection broke, bad response, or any other failure
    Aborted, // the caller's abort flag or body sink stopped the transfer
};

enum class HttpPhase {
    Resolving, // info: host name
    Connecting, // info: address connected to
    Connected, // info: address
};

struct HttpResponse;

struct HttpRequest {
    QByteArray method = "GET";
    HttpUrl url;
    QString user; // never traced
    QString password; // never traced
    HttpAuth auth = HttpAuth::BasicOrDigest; // used only when user is not empty
    QByteArray body; // request body; sent when not empty
    // Extra header lines "Name: value" (no line end); a later line replaces an earlier one of
    // the same name and any header the client would add itself.
    QList<QByteArray> headers;
    QByteArray userAgent; // empty: the application's name

    // Milliseconds; 0 means no limit of our own (a connect still ends after libcurl's 300 s).
    // Connect covers name resolution, the TCP connection and the TLS handshake. Send bounds
    // each wait for the request to go out; receive bounds each wait for response bytes once
    // the request has been sent.
    int connectTimeoutMs = 30000;
    int sendTimeoutMs = 30000;
    int receiveTimeoutMs = 30000;
    // Milliseconds from the start to the end of the whole request, however the peer paces its
    // bytes (HttpError::Timeout). 0 means none: only for transfers the operator can cancel
    // through abort.
    static constexpr int kDefaultTotalTimeoutMs = 120000;
    int totalTimeoutMs = kDefaultTotalTimeoutMs;

    // Body bytes kept at most; the transfer ends there and HttpResponse::truncated is set.
    // Negative: no cap. Applies to HttpResponse::body only, not to onBody.
    qint64 maxBodyBytes = -1;

    // HTTPS: the peer's certificate chain, dates and host name are verified unless this is
    // set; then a certificate of an untrusted authority, outside its dates or for another host
    // is accepted. Only for a caller that asks for it explicitly.
    bool acceptUntrustedCertificates = false;

    // An explicitly named proxy ("no proxy" when the host is empty), with Basic credentials.
    QString proxyHost;
    int proxyPort = 0;
    QString proxyUser; // never traced
    QString proxyPassword; // never traced

    // Optional streaming: when set, body bytes of the final response go here instead of
    // HttpResponse::body; return false to stop (HttpError::Aborted). Runs on the caller's thread.
    std::function<bool(const char* data, size_t size)> onBody;
    // Optional: called once per response when its header block is complete (status and
    // headers known, no body yet), on the caller's thread. An authentication round gives two.
    std::function<void(const HttpResponse& response)> onHeaders;
    // Optional progress of the connection, on the caller's thread.
    std::function<void(HttpPhase phase, const QString& info)> onPhase;
    // Optional: another thread sets it to stop the request (HttpError::Aborted) within ~100 ms.
    const std::atomic<bool>* abort = nullptr;
};

struct HttpResponse {
    HttpError error = HttpError::None;
    QString errorText; // for trace lines and messages; never holds credentials
    int status = 0; // status of the last response received; 0 when none arrived
    QList<QPair<QByteArray, QByteArray>> headers; // of the last response, in arrival order
    QByteArray body; // of the last response (empty when onBody was set)
    bool truncated = false; // the body reached maxBodyBytes and the rest was not read

    bool Ok() const { return error == HttpError::None; }
    // First header of that name (ASCII letter case ignored); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    // Content-Length of the response, -1 when absent or not a number.
    qint64 ContentLength() const;
};

class HttpClient {
public:
    // Runs one request on the calling thread and blocks until it ends: a response, an error or
    // a time-out. Callable from any thread, concurrently; shares no state between calls.
    static HttpResponse Perform(const HttpRequest& request);
    // Tests only: the clock of the time-outs and of the deadline (nullptr: the steady clock).
    // It must outlive every request using it.
    static void SetClockForTests(Clock* clock);
};

} // namespace vyra
