// Names of hosts and services for the wall's sockets: their look-ups, bounded in time.
#include "videowall/SocketComm.h"

#include "platform/core/Socket.h"
#include "platform/core/Text.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::mutex g_resolverMutex;
std::function<uint32_t(const QString&)> g_nameResolver; // guarded by g_resolverMutex

} // namespace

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

uint32_t CSocketComm::ResolveWithin(const QString& host, int ms, bool* timedOut)
{
    if (timedOut)
        *timedOut = false;
    in_addr a {};
    const QByteArray name = host.toUtf8();
    if (!name.isEmpty() && ::inet_pton(AF_INET, name.constData(), &a) == 1)
        return ntohl(a.s_addr);
    // The system's look-up cannot be cancelled: it runs on a thread of its own, which the
    // caller leaves behind when it gives up; the shared state outlives both.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        uint32_t address = 0xFFFFFFFFu;
    };
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        const uint32_t address = ResolveAddress(host);
        std::lock_guard lock(lookup->mutex);
        lookup->address = address;
        lookup->done = true;
        lookup->answered.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    if (!lookup->answered.wait_for(
            lock, std::chrono::milliseconds(ms > 0 ? ms : 0), [&] { return lookup->done; })) {
        if (timedOut)
            *timedOut = true;
        return 0xFFFFFFFFu;
    }
    return lookup->address;
}
