// Names of hosts and services for the wall's sockets: their look-ups, bounded in time and
// ended by a stop.
#include "videowall/SocketComm.h"

#include "platform/core/NameLookup.h"
#include "platform/core/Socket.h"
#include "platform/core/Text.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::mutex g_resolverMutex;
std::function<uint32_t(const QString&)> g_nameResolver; // guarded by g_resolverMutex

// How often a wait that a stop may end looks at the stop.
constexpr std::chrono::milliseconds kEndedPoll { 50 };

} // namespace

// Gives the port in host byte order, with 0 for every failure. The first character picks the way:
// "8080" is read as a number and gives 8080, "70000" is out of range and gives 0, and "http" goes
// to the services look-up.
uint16_t CSocketComm::ParsePort(const QString& service)
{
    if (!service.isEmpty() && service[0].unicode() >= '0' && service[0].unicode() <= '9') {
        const long long value = vyra::AtoI(service);
        return value >= 0 && value <= 65535 ? uint16_t(value) : 0;
    }
    if (service.isEmpty())
        return 0;
    const QByteArray name = service.toUtf8();
    servent entry {};
    servent* found = nullptr;
    char buffer[1024];
    // A name that is not found can come back as status 0 with found left null, so both are tested.
    if (::getservbyname_r(name.constData(), "tcp", &entry, buffer, sizeof buffer, &found) != 0
        || !found)
        return 0;
    return ntohs(uint16_t(found->s_port));
}

uint32_t CSocketComm::ResolveAddress(const QString& host)
{
    QByteArray name = host.toUtf8();
    if (name.isEmpty()) {
        char local[256] = {};
        if (GetLocalHostName(local, sizeof local) != 0)
            return 0xFFFFFFFFu;
        name = local;
    }
    in_addr a {};
    if (name == "255.255.255.255")
        return 0xFFFFFFFFu;
    if (::inet_pton(AF_INET, name.constData(), &a) != 1) {
        std::function<uint32_t(const QString&)> resolver;
        {
            // The resolver is copied under the lock and called after its release, so a slow one
            // does not hold up SetNameResolver or other look-ups.
            std::lock_guard lock(g_resolverMutex);
            resolver = g_nameResolver;
        }
        if (resolver)
            return resolver(QString::fromUtf8(name));
    }
    if (vyra::TcpSocket::ResolveIPv4(name.toStdString(), &a) != 0)
        return 0xFFFFFFFFu;
    return ntohl(a.s_addr);
}

void CSocketComm::SetNameResolver(std::function<uint32_t(const QString&)> resolver)
{
    std::lock_guard lock(g_resolverMutex);
    g_nameResolver = std::move(resolver);
}

// A dotted literal is answered at once; an empty host or an installed resolver goes through
// ResolveAddress on a helper thread, other names to the system. timedOut becomes true only when
// the time runs out, not on a stop or a failed look-up.
uint32_t CSocketComm::ResolveWithin(
    const QString& host, int ms, bool* timedOut, const std::atomic<bool>* ended)
{
    if (timedOut)
        *timedOut = false;
    in_addr a {};
    const QByteArray name = host.toUtf8();
    if (!name.isEmpty() && ::inet_pton(AF_INET, name.constData(), &a) == 1)
        return ntohl(a.s_addr);
    const auto isEnded = [ended] { return ended && ended->load(); };
    bool replaced = false;
    {
        std::lock_guard lock(g_resolverMutex);
        replaced = bool(g_nameResolver);
    }
    if (!name.isEmpty() && !replaced) {
        // The system's look-up, which a stop ends at once.
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        vyra::LookupWait wait;
        wait.limitMs = ms > 0 ? ms : 0;
        wait.ended = isEnded;
        vyra::AddrInfoList found;
        const vyra::LookupResult result
            = vyra::LookUpName(name.toStdString(), std::string(), hints, wait, found);
        // The AF_INET hint limits the results to IPv4, which makes this cast valid.
        if (result == vyra::LookupResult::Found && found && found->ai_addr)
            return ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
        if (result == vyra::LookupResult::TimedOut && timedOut)
            *timedOut = true;
        return 0xFFFFFFFFu;
    }
    // The local computer's name, or the tests' resolver: on a thread of its own, which the
    // caller leaves behind when it gives up; the shared state outlives both.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable answered;
        // Set after a failed look-up too: the address alone cannot tell failure from no answer
        // yet.
        bool done = false;
        uint32_t address = 0xFFFFFFFFu;
    };
    auto lookup = std::make_shared<Lookup>();
    // The host is captured by value because the thread may outlive this call.
    std::thread([lookup, host] {
        const uint32_t address = ResolveAddress(host);
        std::lock_guard lock(lookup->mutex);
        lookup->address = address;
        lookup->done = true;
        lookup->answered.notify_all();
    }).detach();
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    std::unique_lock lock(lookup->mutex);
    while (!lookup->done) {
        // Tested before the deadline, so a stop is not reported as a time-out.
        if (isEnded())
            return 0xFFFFFFFFu;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            if (timedOut)
                *timedOut = true;
            return 0xFFFFFFFFu;
        }
        // A stop does not notify this condition, hence the short slices: with 120 ms left it waits
        // 50, 50, then 20.
        lookup->answered.wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(deadline - now, kEndedPoll));
    }
    return lookup->address;
}
