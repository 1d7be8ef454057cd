/*
 * Answers two questions without sending anything: whether an interface offers a usable address,
 * and whether a host text means this computer. Each answer can be replaced by a probe; one mutex
 * guards both probes, which are copied under it and called outside it, so a probe may set probes
 * without a deadlock.
 */
#include "platform/core/NetState.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <strings.h>

namespace vyra {

namespace {

std::mutex g_probeMutex;
std::function<bool()> g_probe;
std::function<bool(const std::string&)> g_loopbackProbe;

bool SystemHasConnection()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        // IFF_UP means the interface is switched on, IFF_RUNNING that it is operational; an
        // enabled port with no cable typically lacks the second.
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)
            || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const int family = a->ifa_addr->sa_family;
        connected = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return connected;
}

} // namespace

bool IsInternetConnected()
{
    std::function<bool()> probe;
    {
        std::lock_guard<std::mutex> lock(g_probeMutex);
        probe = g_probe;
    }
    return probe ? probe() : SystemHasConnection();
}

bool IsLoopbackHost(const std::string& host)
{
    std::function<bool(const std::string&)> probe;
    {
        std::lock_guard<std::mutex> lock(g_probeMutex);
        probe = g_loopbackProbe;
    }
    // A probe gets the host as the caller wrote it, before brackets or a final dot are removed.
    if (probe)
        return probe(host);
    std::string h = host;
    // URLs write IPv6 addresses in brackets, which inet_pton does not accept: "[::1]" becomes
    // "::1".
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    // A final dot marks a fully qualified name, so "localhost." is compared as "localhost".
    if (!h.empty() && h.back() == '.')
        h.pop_back();
    in_addr v4 {};
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        // A mapped address holds its IPv4 part in bytes 12 to 15, so byte 12 is the 127 of
        // ::ffff:127.0.0.1.
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    static constexpr char kName[] = "localhost";
    static constexpr size_t kLength = sizeof(kName) - 1;
    if (strcasecmp(h.c_str(), kName) == 0)
        return true;
    // Needs a dot before the suffix and at least one character before that dot. "a.localhost" has
    // 11 characters, more than 10, and its dot is at index 11 - 9 - 1 = 1; "mylocalhost" has no
    // dot there and ".localhost" is too short.
    return h.size() > kLength + 1 && h[h.size() - kLength - 1] == '.'
        && strcasecmp(h.c_str() + h.size() - kLength, kName) == 0;
}

void SetInternetConnectedProbe(std::function<bool()> probe)
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_probe = std::move(probe);
}

void SetLoopbackHostProbe(std::function<bool(const std::string& host)> probe)
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_loopbackProbe = std::move(probe);
}

} // namespace vyra
