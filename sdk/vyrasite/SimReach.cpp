#include "sdk/vyrasite/SimReach.h"

#include "sdk/vyrasite/VyraTypes.h"

#include "platform/core/NameLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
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

// The connect in progress on one thread; its wake descriptor turns readable when it is ended,
// so that a look waiting in poll() returns at once.
struct Scope {
    std::thread::id thread;
    std::atomic<bool> ended { false };
    int wake = -1;
    int depth = 1;
};

std::mutex g_scopesLock;
std::set<Scope*> g_scopes; // a scope is freed only after it left this set, under the lock
thread_local Scope* t_scope = nullptr;

bool Ended()
{
    return t_scope && t_scope->ended.load();
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits until fd has the events or the deadline passes (0), or the connect is ended (-1).
int PollBefore(int fd, short events, Clock::time_point deadline)
{
    pollfd p[2] = { { fd, events, 0 }, { t_scope ? t_scope->wake : -1, POLLIN, 0 } };
    int ready = 0;
    do
        ready = ::poll(p, 2, MsLeft(deadline));
    while (ready < 0 && errno == EINTR);
    if (Ended())
        return -1;
    return ready > 0 && p[0].revents != 0 ? 1 : 0;
}

// One address: 0 when it accepted (fd open), else the errno of the attempt (ETIMEDOUT when the
// deadline passed first, ECANCELED when the connect was ended).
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
    const int ready = PollBefore(fd, POLLOUT, deadline);
    int e = ready < 0 ? ECANCELED : ETIMEDOUT;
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

// The addresses of host, or none when it names none, its look-up ran out of limitMs or the
// connect was ended meanwhile (a silent name server holds the look-up itself for as long as the
// resolver tries: the wait gives up without it).
vyra::AddrInfoList Resolve(const std::string& host, int port, int limitMs)
{
    if (host.empty() || host.find_first_of(" \t\r\n/") != std::string::npos || IsInvalidName(host))
        return nullptr;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    vyra::LookupWait wait;
    wait.limitMs = limitMs;
    wait.wakeFd = t_scope ? t_scope->wake : -1;
    wait.ended = [] { return Ended(); };
    vyra::AddrInfoList found;
    vyra::LookUpName(host, std::to_string(port), hints, wait, found);
    return found;
}

} // namespace

ConnectScope::ConnectScope()
{
    if (t_scope) {
        ++t_scope->depth;
        return;
    }
    auto* scope = new Scope;
    scope->thread = std::this_thread::get_id();
    scope->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::lock_guard<std::mutex> lock(g_scopesLock);
    g_scopes.insert(scope);
    t_scope = scope;
}

ConnectScope::~ConnectScope()
{
    Scope* scope = t_scope;
    if (--scope->depth > 0)
        return;
    {
        std::lock_guard<std::mutex> lock(g_scopesLock);
        g_scopes.erase(scope);
    }
    t_scope = nullptr;
    if (scope->wake >= 0)
        ::close(scope->wake);
    delete scope;
}

bool ConnectScope::Ended()
{
    return vyrasim::Ended();
}

void AbortConnects(std::thread::id thread)
{
    std::lock_guard<std::mutex> lock(g_scopesLock);
    for (Scope* scope : g_scopes) {
        if (thread != std::thread::id() && scope->thread != thread)
            continue;
        scope->ended = true;
        const uint64_t one = 1;
        if (scope->wake >= 0)
            (void)!::write(scope->wake, &one, sizeof one);
    }
}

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
    const vyra::AddrInfoList found
        = g_reach.load() ? Resolve(host, 80, g_timeoutMs.load()) : nullptr;
    std::vector<std::string> numeric;
    for (const addrinfo* a = found.get(); a; a = a->ai_next)
        numeric.push_back(NumericHost(*a));
    return numeric;
}

int ReachOutside(const std::string& host, int port, int limitMs)
{
    if (!g_reach.load() || port < 1 || port > 65535)
        return VYRA_INVALIDURL;
    const ConnectScope scope; // ended with the connect that looks, or on its own
    if (Ended())
        return VYRA_NOANSWER;
    // The name's look-up and every address of it in turn, within one time-out: the first that
    // accepts decides; when none does, a refusal says more than a silence.
    const int timeoutMs = limitMs >= 0 ? std::min(limitMs, g_timeoutMs.load()) : g_timeoutMs.load();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const vyra::AddrInfoList found = Resolve(host, port, timeoutMs);
    if (!found) // a name server silent until the time-out gave no answer either
        return Ended() || MsLeft(deadline) == 0 ? VYRA_NOANSWER : VYRA_HOSTNOTFOUND;
    bool refused = false;
    int fd = -1;
    for (const addrinfo* a = found.get(); a && fd < 0 && !Ended(); a = a->ai_next) {
        const int e = ConnectBefore(*a, deadline, fd);
        if (e == ECONNREFUSED)
            refused = true;
        if (MsLeft(deadline) == 0)
            break;
    }
    if (fd < 0)
        return refused && !Ended() ? VYRA_CONNECTREFUSED : VYRA_NOANSWER;

    // Something accepted, and it is no device of the world: a peer that says anything (or
    // closes) is some other service; one that stays silent gave no answer.
    const int ready = PollBefore(fd, POLLIN, deadline);
    ::close(fd);
    return ready > 0 ? VYRA_INVALIDURL : VYRA_NOANSWER;
}

} // namespace vyrasim
