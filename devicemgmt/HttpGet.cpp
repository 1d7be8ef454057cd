/*
 * Sends camera requests through HttpClient and reduces the outcome to the HTTP_RESULT codes; small
 * helpers build a camera's URL and pick a value out of its reply. HttpGet and HttpPost both end in
 * CameraHttpRequest, which returns once the request has finished or failed. The abort flag is not
 * a parameter: an HttpAbortScope sets it for the current thread, and requests made on that thread
 * within the scope obey it.
 */
#include "devicemgmt/HttpGet.h"

#include "platform/core/HttpClient.h"

#include <algorithm>
#include <climits>

namespace vyra {

namespace {

thread_local const std::atomic<bool>* t_abort = nullptr;

// Larger values would not fit an int: 3000000000 becomes 2147483647.
int ClampTimeout(uint32_t ms)
{
    return static_cast<int>(std::min<uint32_t>(ms, INT_MAX));
}

// Up to the first zero character, then at most limit bytes of UTF-8 without splitting a
// character.
QByteArray Utf8Cut(const QString& text, qsizetype limit)
{
    QByteArray bytes = text.toUtf8();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    if (bytes.size() <= limit)
        return bytes;
    // The text is longer than limit here, so the byte at limit exists. With limit 4096 and a
    // two-byte character at 4095 and 4096, the cut moves back to 4095 and the character is left
    // out whole.
    qsizetype cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

} // namespace

HttpAbortScope::HttpAbortScope(const std::atomic<bool>* abort)
    : m_previous(t_abort)
{
    t_abort = abort;
}

HttpAbortScope::~HttpAbortScope()
{
    // Putting the earlier flag back lets scopes nest; a scope must end on the thread that opened
    // it, as t_abort is separate for each thread.
    t_abort = m_previous;
}

int CameraHttpRequest(const QByteArray& verb, const QString& user, const QString& password,
    const QString& url, const QByteArray& body, const QList<QByteArray>& headers,
    uint32_t timeoutMs, QString& response)
{
    const std::optional<HttpUrl> parsed = ParseHttpUrl(url);
    if (!parsed || (t_abort && t_abort->load()))
        return HTTP_RESULT_FAILED;

    HttpRequest request;
    request.method = verb;
    request.url = *parsed;
    request.user = user;
    request.password = password;
    request.auth = HttpAuth::BasicOrDigest;
    request.body = body;
    request.headers = headers;
    // The same limit applies to connecting, sending and receiving separately, so the whole request
    // may take longer than timeoutMs.
    request.connectTimeoutMs = ClampTimeout(timeoutMs);
    request.sendTimeoutMs = request.connectTimeoutMs;
    request.receiveTimeoutMs = request.connectTimeoutMs;
    request.maxBodyBytes = kHttpReplyLimit;
    request.abort = t_abort;

    const HttpResponse reply = HttpClient::Perform(request);
    if (reply.error == HttpError::Timeout)
        return HTTP_RESULT_TIMEOUT;
    if (!reply.Ok())
        return HTTP_RESULT_FAILED;
    switch (reply.status) {
    // Only 200 counts as success; another 2xx status such as 204 gives HTTP_RESULT_FAILED.
    case 200:
        break;
    case 404:
        return HTTP_RESULT_NOT_FOUND;
    case 401:
        return HTTP_RESULT_UNAUTHORIZED;
    default:
        return HTTP_RESULT_FAILED;
    }
    // The text ends at the first zero byte. response is written only here, so on a failure the
    // caller's string keeps its content.
    const qsizetype zero = reply.body.indexOf('\0');
    response = QString::fromUtf8(zero < 0 ? reply.body : reply.body.left(zero));
    return HTTP_RESULT_OK;
}

int HttpGet(const QString& user, const QString& password, const QString& url, uint32_t timeoutMs,
    QString& response)
{
    return CameraHttpRequest("GET", user, password, url, {}, {}, timeoutMs, response);
}

int HttpPost(const QString& user, const QString& password, const QString& url, const QString& body,
    uint32_t timeoutMs, QString& response)
{
    return CameraHttpRequest(
        "POST", user, password, url, Utf8Cut(body, 4096), {}, timeoutMs, response);
}

QString CameraCgiUrl(bool https, const QString& address, int port, CameraCgi cgi)
{
    const char* path = cgi == CameraCgi::System ? "/cgi-bin/system.cgi?action=get"
                                                : "/cgi-bin/channels.cgi?action=get";
    // One arg call fills all four places in a single pass, so a percent sign and digit inside the
    // address are not taken for a place marker.
    return QStringLiteral("%1://%2:%3%4")
        .arg(https ? QStringLiteral("https") : QStringLiteral("http"), address,
            QString::number(port), QLatin1String(path));
}

QString CameraReplyValue(const QString& reply, const QString& key)
{
    if (key.isEmpty())
        return {};
    // The first occurrence counts, wherever it stands in the reply, and the key must include its
    // separator: "name=" in a line "name=Cam" gives "Cam".
    const qsizetype at = reply.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    // The value has to end with a line feed; a last line without one gives an empty string. A
    // carriage return before the line feed stays in the value.
    const qsizetype end = reply.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        return {};
    return reply.mid(start, end - start);
}

} // namespace vyra
