/*
 * Lists the IPv4 addresses of running, non-loopback interfaces by walking the getifaddrs chain,
 * unless a replacement function is set. The replacement is guarded by a mutex and asked for on
 * each call, so a change takes effect with the next call.
 */
#include "platform/core/NetAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>

namespace vyra {

namespace {

std::mutex g_probeMutex;
std::function<QList<NetAdapter>()> g_probe;

// Gives one entry per address, so an interface with two IPv4 addresses appears twice under the
// same name. If getifaddrs fails the list is empty.
QList<NetAdapter> ReadAdapters()
{
    QList<NetAdapter> list;
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0)
        return list;
    for (const ifaddrs* a = all; a; a = a->ifa_next) {
        // getifaddrs also reports interfaces without an address, where ifa_addr is null, so that
        // test must come first.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        NetAdapter adapter;
        adapter.name = QString::fromLocal8Bit(a->ifa_name);
        adapter.address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        if (a->ifa_netmask)
            adapter.netmask
                = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr);
        adapter.multicast = (a->ifa_flags & IFF_MULTICAST) != 0;
        list.append(adapter);
    }
    ::freeifaddrs(all);
    return list;
}

} // namespace

QList<NetAdapter> NetAdapters()
{
    std::function<QList<NetAdapter>()> probe;
    {
        // The function is copied under the lock and called after it is released, so a slow probe
        // holds up nobody and may itself call SetNetAdaptersProbe.
        std::lock_guard lock(g_probeMutex);
        probe = g_probe;
    }
    return probe ? probe() : ReadAdapters();
}

void SetNetAdaptersProbe(std::function<QList<NetAdapter>()> probe)
{
    std::lock_guard lock(g_probeMutex);
    g_probe = std::move(probe);
}

} // namespace vyra
