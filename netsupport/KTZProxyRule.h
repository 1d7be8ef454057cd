#pragma once

// The system proxy rule of the library's raw HTTP client and DI poller. The system's proxy
// options are machine settings of the registry store under kProxySettingsKey: "ProxyEnable"
// ("1" uses a proxy; default "0"), "ProxyServer" ("host:port") and "ProxyOverride" (the bypass
// list, where "<local>" names the local subnets). Thread-safe.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CKTZ {

inline constexpr const char* kProxySettingsKey = "Software\\Vyra\\Internet Settings";

struct KTZProxyOptions {
    bool enabled = false;
    std::string server; // "host:port"
    std::string bypass;
};

KTZProxyOptions ReadProxyOptions();
// Tests: a replacement source; an empty function restores the registry.
void SetProxyOptionsSource(std::function<KTZProxyOptions()> source);

// For 192.168.1.10: 192.*.*.*, 192.168.*.*, 192.168.1.* and 192.168.1.10.
std::vector<std::string> HostPatterns(const std::string& host);
// A dotted IPv4 host inside the subnet of one of the computer's adapters (NetAdapters).
bool IsLocalSubnetHost(const std::string& host);
// "<local>" with a local host, or any of the host's patterns found in the list.
bool IsProxyBypassed(const std::string& host, const std::string& bypassList);

struct KTZProxyRoute {
    bool viaProxy = false;
    std::string connectHost; // where the TCP connection goes
    uint16_t connectPort = 0;
};

// Decides where a request for host:port connects. With the proxy in use (and not bypassed) the
// route names the proxy, and a request text, when given, is rewritten to the absolute form
// ("GET http://host:port/..."; "Proxy-" before "Connection: Keep-Alive"). False, with nothing
// to send, when the proxy server is unusable (host over 63 bytes or not a host name or
// address, port outside 1..65535).
bool ApplyProxyRule(const std::string& host, uint16_t port, KTZProxyRoute& route,
    std::string* requestText = nullptr);

} // namespace CKTZ
