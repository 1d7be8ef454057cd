#include "sdk/vyrasite/SimReach.h"

#include "sdk/vyrasite/VyraTypes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <vector>

namespace vyrasim {

namespace {

constexpr int kDefaultTimeoutMs = 5000;

bool ReachFromEnvironment()
{
    const char* reach = std::getenv("VYRA_SIM_REACH");
    return !(reach && std::strcmp(reach, "0") == 0);
}

std::atomic<bool> g_reach { ReachFromEnvironment() };
std::atomic<int> g_timeoutMs { kDefaultTimeoutMs };

// Names under ".invalid" never resolve (RFC 6761): they are refused without asking a resolver.
bool IsInvalidName(const std::string& host)
{
    static constexpr char kSuffix[] = ".invalid";
    constexpr size_t n = sizeof(kSuffix) - 1;
    std::string h = host;
    if (!h.empty() && h.back() == '.')
        h.pop_back();
    if (h.size() >= n && strcasecmp(h.c_str() + h.size() - n, kSuffix) == 0)
        return true;
    return strcasecmp(h.c_str(), "invalid") == 0;
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// One address: 0 when it accepted (fd open), else the errno of the attempt (ETIMEDOUT when the
// deadline passed first).
int ConnectBefore(const addrinfo& a, Clock::time_point deadline, int& fd)
{
    fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
    if (fd < 0)
        return errno;
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS) {
        const int e = errno;
        ::close(fd);
        fd = -1;
        return e;
    }
    pollfd p { fd, POLLOUT, 0 };
    int ready = 0;
    do
        ready = ::poll(&p, 1, MsLeft(deadline));
    while (ready < 0 && errno == EINTR);
    int e = ETIMEDOUT;
    if (ready > 0) {
        socklen_t len = sizeof(e);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len) != 0)
            e = errno;
    }
    if (e != 0) {
        ::close(fd);
        fd = -1;
    }
    return e;
}

std::string NumericHost(const addrinfo& a)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (::getnameinfo(a.ai_addr, a.ai_addrlen, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

// The addresses of host (free with freeaddrinfo), or null when it names none.
addrinfo* Resolve(const std::string& host, int port)
{
    if (host.empty() || host.find_first_of(" \t\r\n/") != std::string::npos || IsInvalidName(host))
        return nullptr;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
        return nullptr;
    return found;
}

} // namespace

void SetReach(bool on, int timeoutMs)
{
    g_reach = on;
    g_timeoutMs = timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs;
}

void ResetReach()
{
    SetReach(ReachFromEnvironment(), kDefaultTimeoutMs);
}

std::vector<std::string> ResolveNumeric(const std::string& host)
{
    addrinfo* found = g_reach.load() ? Resolve(host, 80) : nullptr;
    std::vector<std::string> numeric;
    for (const addrinfo* a = found; a; a = a->ai_next)
        numeric.push_back(NumericHost(*a));
    if (found)
        ::freeaddrinfo(found);
    return numeric;
}

int ReachOutside(const std::string& host, int port)
{
    if (!g_reach.load() || port < 1 || port > 65535)
        return VYRA_INVALIDURL;
    addrinfo* found = Resolve(host, port);
    if (!found)
        return VYRA_HOSTNOTFOUND;

    // Every address of the name in turn, within one time-out: the first that accepts decides;
    // when none does, a refusal says more than a silence.
    const auto deadline = Clock::now() + std::chrono::milliseconds(g_timeoutMs.load());
    bool refused = false;
    int fd = -1;
    for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        const int e = ConnectBefore(*a, deadline, fd);
        if (e == ECONNREFUSED)
            refused = true;
        if (MsLeft(deadline) == 0)
            break;
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return refused ? VYRA_CONNECTREFUSED : VYRA_NOANSWER;

    // Something accepted, and it is no device of the world: a peer that says anything (or
    // closes) is some other service; one that stays silent gave no answer.
    pollfd p { fd, POLLIN, 0 };
    int ready = 0;
    do
        ready = ::poll(&p, 1, MsLeft(deadline));
    while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0 ? VYRA_INVALIDURL : VYRA_NOANSWER;
}

} // namespace vyrasim
