// Address parsing on arbitrary text, as an address and as a redirect's Location: whatever parses
// names a valid host, a port in range and a target with nothing that could end the request
// line, and prints back to the same address.
#include "platform/core/HttpClient.h"

#include <cstdlib>

namespace {

void CheckUrl(const std::optional<vyra::HttpUrl>& url)
{
    if (!url)
        return;
    if (!vyra::IsValidHttpHost(url->host) || url->port < 0 || url->port > 65535
        || !url->target.startsWith('/'))
        std::abort();
    for (char c : url->target) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '#')
            std::abort();
    }
    const auto again = vyra::ParseHttpUrl(url->ToString());
    if (!again || again->secure != url->secure || again->host != url->host
        || again->port != url->port || again->target != url->target)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckUrl(vyra::ParseHttpUrl(QString::fromUtf8(bytes)));
    static const vyra::HttpUrl base
        = *vyra::ParseHttpUrl(QStringLiteral("http://10.0.0.1:81/a/b?c"));
    CheckUrl(vyra::ResolveHttpLocation(base, bytes));
    return 0;
}
