/*
 * Turns a tile address template and a z/x/y position into a checked loopback URL and fetches that
 * tile over HTTP. LocalTileUrl does the checking; IsLocalTileTemplate runs it with tile 0/0/0, and
 * FetchLocalTile runs it again on each call, so a refused template never reaches the network.
 */
#include "emap/MapTileSource.h"

#include "platform/core/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace vyra {

namespace {

constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4 {};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    return inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace

std::optional<HttpUrl> LocalTileUrl(const QString& urlTemplate, int z, int x, int y, QString* why)
{
    for (const char* field : { "{z}", "{x}", "{y}" }) {
        if (!urlTemplate.contains(QLatin1String(field))) {
            if (why)
                *why = QStringLiteral("the address has no %1").arg(QLatin1String(field));
            return std::nullopt;
        }
    }
    QString text = urlTemplate;
    text.replace(QLatin1String("{z}"), QString::number(z));
    text.replace(QLatin1String("{x}"), QString::number(x));
    text.replace(QLatin1String("{y}"), QString::number(y));
    std::optional<HttpUrl> url = ParseHttpUrl(text, why);
    if (!url)
        return std::nullopt;
    // Tested after the fields are filled in and the text is parsed, so the host judged here is the
    // one that will be asked.
    if (!IsLoopbackHost(url->host)) {
        if (why)
            *why = QStringLiteral("the tile server must be on this computer");
        return std::nullopt;
    }
    return url;
}

bool IsLocalTileTemplate(const QString& urlTemplate, QString* why)
{
    return LocalTileUrl(urlTemplate, 0, 0, 0, why).has_value();
}

QByteArray FetchLocalTile(const QString& urlTemplate, int z, int x, int y)
{
    const std::optional<HttpUrl> url = LocalTileUrl(urlTemplate, z, x, y);
    if (!url)
        return {};
    HttpRequest request;
    request.url = *url;
    request.auth = HttpAuth::None;
    request.connectTimeoutMs = 2000;
    request.sendTimeoutMs = 2000;
    request.receiveTimeoutMs = 5000;
    request.maxBodyBytes = kMaxTileBytes;
    const HttpResponse response = HttpClient::Perform(request);
    if (!response.Ok() || response.status != 200 || response.truncated)
        return {};
    return response.body;
}

} // namespace vyra
