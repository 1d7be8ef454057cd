/*
 * Decides for each request whether it connects straight to its host or through the configured
 * proxy. ApplyProxyRule starts from a direct route, reads the options afresh, asks IsProxyBypassed
 * about the host, and only then parses the proxy name and rewrites the request text. The options
 * come from the registry store unless a replacement source is installed; that source is the only
 * shared state, and g_sourceMutex guards it.
 */
#include "netsupport/KTZProxyRule.h"

#include "netsupport/KTZHTTPPageLoader.h"
#include "platform/core/NetAdapters.h"
#include "platform/core/Registry.h"

#include <arpa/inet.h>

#include <mutex>

namespace CKTZ {

namespace {

std::mutex g_sourceMutex;
std::function<KTZProxyOptions()> g_source;

KTZProxyOptions FromRegistry()
{
    // The switch counts as on only when the trimmed text is exactly "1", so " 1 " enables the
    // proxy and "01" does not.
    const QString key = QString::fromLatin1(kProxySettingsKey);
    KTZProxyOptions o;
    o.enabled
        = vyra::Registry::Setting(key, QStringLiteral("ProxyEnable"), QStringLiteral("0")).trimmed()
        == QLatin1String("1");
    o.server = vyra::Registry::Setting(key, QStringLiteral("ProxyServer"), QString()).toStdString();
    o.bypass
        = vyra::Registry::Setting(key, QStringLiteral("ProxyOverride"), QString()).toStdString();
    return o;
}

} // namespace

KTZProxyOptions ReadProxyOptions()
{
    // The source is copied under the lock and called after it is released, so a slow source blocks
    // nobody and one that calls SetProxyOptionsSource cannot deadlock on this non-recursive mutex.
    std::function<KTZProxyOptions()> source;
    {
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    return source ? source() : FromRegistry();
}

void SetProxyOptionsSource(std::function<KTZProxyOptions()> source)
{
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

std::vector<std::string> HostPatterns(const std::string& host)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const auto at = host.find('.', from);
        parts.push_back(host.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    std::vector<std::string> patterns;
    // Each pass keeps the first i labels and stars the rest, from broadest to exact. A host
    // without dots yields just itself.
    for (size_t i = 1; i <= parts.size(); ++i) {
        std::string p;
        for (size_t k = 0; k < i; ++k)
            p += (k ? "." : "") + parts[k];
        for (size_t k = i; k < parts.size(); ++k)
            p += ".*";
        patterns.push_back(p);
    }
    return patterns;
}

bool IsLocalSubnetHost(const std::string& host)
{
    in_addr a {};
    // Only dotted IPv4 text passes; names are not looked up, so a named host never counts as
    // local.
    if (::inet_pton(AF_INET, host.c_str(), &a) != 1)
        return false;
    const uint32_t value = ntohl(a.s_addr);
    for (const vyra::NetAdapter& adapter : vyra::NetAdapters()) {
        if (adapter.address == 0)
            continue;
        uint32_t low = 0, high = 0;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const uint32_t m = (adapter.netmask >> shift) & 0xFF;
            const uint32_t b = (adapter.address >> shift) & 0xFF;
            low |= (m ? (b & m) : 0) << shift;
            high |= (m ? (b & m) : 0xFF) << shift;
        }
        if (value >= low && value <= high)
            return true;
    }
    return false;
}

bool IsProxyBypassed(const std::string& host, const std::string& bypassList)
{
    if (bypassList.find("<local>") != std::string::npos && IsLocalSubnetHost(host))
        return true;
    for (const std::string& pattern : HostPatterns(host)) {
        if (bypassList.find(pattern) != std::string::npos)
            return true;
    }
    return false;
}

bool ApplyProxyRule(
    const std::string& host, uint16_t port, KTZProxyRoute& route, std::string* requestText)
{
    // Set before any return, so the direct route stands when no proxy applies. It also remains
    // after a false result, so callers must check the result before connecting.
    route = { false, host, port };
    const KTZProxyOptions options = ReadProxyOptions();
    if (!options.enabled || IsProxyBypassed(host, options.bypass))
        return true;
    std::string proxyHost;
    int proxyPort = 0;
    if (!ParseProxyServer(options.server, proxyHost, proxyPort))
        return false;
    route = { true, proxyHost, uint16_t(proxyPort) };
    if (requestText) {
        std::string& text = *requestText;
        const std::string origin = "http://" + host + ":" + std::to_string(port);
        if (text.rfind("GET", 0) == 0 && text.size() >= 4)
            text = "GET " + origin + text.substr(4);
        else if (text.rfind("POST", 0) == 0 && text.size() >= 5)
            text = "POST " + origin + text.substr(5);
        const auto at = text.find("Connection: Keep-Alive");
        if (at != std::string::npos)
            text.insert(at, "Proxy-");
    }
    return true;
}

} // namespace CKTZ
