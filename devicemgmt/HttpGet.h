#pragma once

// Blocking HTTP requests to cameras and the camera CGI exchange.
//
// Every request runs on the caller's thread over its own connection, never through a proxy,
// and answers Basic or Digest challenges with the given credentials. The URL is parsed
// strictly (scheme, host, optional port 1..65535, path and query): anything else fails with
// HTTP_RESULT_FAILED before a byte is sent.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>

namespace vyra {

// Result codes of the camera requests.
constexpr int HTTP_RESULT_OK = 0; // status 200; the response holds the body
constexpr int HTTP_RESULT_FAILED = -1; // any other failure or status
constexpr int HTTP_RESULT_TIMEOUT = -2; // connect, send or receive time-out
constexpr int HTTP_RESULT_NOT_FOUND = -101; // status 404
constexpr int HTTP_RESULT_UNAUTHORIZED = -301; // status 401

// Bytes of a reply that are read at most; the rest is dropped.
constexpr int kHttpReplyLimit = 102400;

// GET of url. On HTTP_RESULT_OK, response receives the body (UTF-8, up to its first zero byte,
// at most kHttpReplyLimit bytes); on every failure it keeps its previous content. timeoutMs
// bounds the connect, the send and each wait for the answer alike (0: no limit).
// Blocks; any thread; throws nothing.
int HttpGet(const QString& user, const QString& password, const QString& url, uint32_t timeoutMs,
    QString& response);

// POST of body (UTF-8, up to its first zero character, cut to 4096 bytes at a character
// boundary), without a Content-Type. Otherwise as HttpGet.
int HttpPost(const QString& user, const QString& password, const QString& url, const QString& body,
    uint32_t timeoutMs, QString& response);

// The request procedure under HttpGet and HttpPost, with the verb, body bytes and extra header
// lines given. Blocks; any thread; throws nothing.
int CameraHttpRequest(const QByteArray& verb, const QString& user, const QString& password,
    const QString& url, const QByteArray& body, const QList<QByteArray>& headers,
    uint32_t timeoutMs, QString& response);

// While one lives, the requests above that its thread makes stop as soon as the flag is set
// (another thread sets it; HTTP_RESULT_FAILED), and those begun after that are not sent. Scopes
// nest; the innermost counts. Owner's thread only.
class HttpAbortScope {
public:
    explicit HttpAbortScope(const std::atomic<bool>* abort);
    ~HttpAbortScope();
    HttpAbortScope(const HttpAbortScope&) = delete;
    HttpAbortScope& operator=(const HttpAbortScope&) = delete;

private:
    const std::atomic<bool>* m_previous;
};

// The camera CGIs.
enum class CameraCgi {
    System, // "/cgi-bin/system.cgi?action=get": MAC address, product name
    Channels, // "/cgi-bin/channels.cgi?action=get": codecs and resolutions of the streams
};

// "%s://%s:%d/cgi-bin/....cgi?action=get" with "https" or "http", the address and the port.
QString CameraCgiUrl(bool https, const QString& address, int port, CameraCgi cgi);

// The value of key in a camera reply: the text after the key's first occurrence (letter case
// counts) up to the next LF, without it. A "\r" before the LF stays. Empty when the key does not
// occur or its line is not ended by an LF.
QString CameraReplyValue(const QString& reply, const QString& key);

} // namespace vyra
