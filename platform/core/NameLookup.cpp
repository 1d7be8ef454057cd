/*
 * Answers numeric hosts inline and hands other names to a detached thread that runs getaddrinfo.
 * Thread and waiter share one Pending: the thread stores its answer under the lock, sets done and
 * writes to an eventfd. The waiter loops over the answer, the caller's ended function and the
 * deadline, in that order, and sleeps in poll between rounds. An answer that is already there
 * therefore wins over an end or a time-out noticed in the same round.
 */
#include "platform/core/NameLookup.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace vyra {

void AddrInfoFree::operator()(addrinfo* list) const
{
    if (list)
        ::freeaddrinfo(list);
}

namespace {

constexpr int kEndedPollMs = 50;

// What the look-up thread and its waiter share; the last of the two to let go frees it, and
// with it what was found when nobody took it.
struct Pending {
    std::mutex lock;
    bool done = false;
    int error = 0;
    AddrInfoList found;
    int doneFd = -1;

    ~Pending()
    {
        if (doneFd >= 0)
            ::close(doneFd);
    }
};

// The caller must hold p.lock. Moving the list out leaves p.found empty, so the Pending destructor
// does not free what the caller now owns.
LookupResult Take(Pending& p, AddrInfoList& out)
{
    if (p.error != 0 || !p.found)
        return LookupResult::NotFound;
    out = std::move(p.found);
    return LookupResult::Found;
}

} // namespace

LookupResult LookUpName(const std::string& host, const std::string& service, const addrinfo& hints,
    const LookupWait& wait, AddrInfoList& out)
{
    out.reset();
    // getaddrinfo takes a null pointer, not an empty string, for a part that is not given.
    const char* node = host.empty() ? nullptr : host.c_str();
    const char* serv = service.empty() ? nullptr : service.c_str();
    // A numeric address is answered at once, without asking anybody.
    addrinfo numeric = hints;
    // With this flag getaddrinfo fails at once for a host that is not a literal address, so this
    // call can run on the caller's thread.
    numeric.ai_flags |= AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (::getaddrinfo(node, serv, &numeric, &list) == 0) {
        out.reset(list);
        return out ? LookupResult::Found : LookupResult::NotFound;
    }
    if (wait.ended && wait.ended())
        return LookupResult::Ended;

    auto pending = std::make_shared<Pending>();
    // Without an eventfd doneFd is -1; the waiter then looks at done every 50 ms instead of being
    // woken.
    pending->doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    try {
        // Host, service and hints are captured by copy because the caller may return, and its
        // arguments die, while getaddrinfo still runs. The captured shared_ptr keeps Pending alive
        // until then.
        std::thread([pending, host, service, hints] {
            addrinfo* found = nullptr;
            const int error = ::getaddrinfo(host.empty() ? nullptr : host.c_str(),
                service.empty() ? nullptr : service.c_str(), &hints, &found);
            std::lock_guard<std::mutex> lock(pending->lock);
            pending->found.reset(found);
            pending->error = error;
            pending->done = true;
            const uint64_t one = 1;
            if (pending->doneFd >= 0)
                (void)!::write(pending->doneFd, &one, sizeof one);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the look-up runs here, as long as it takes.
        const int error = ::getaddrinfo(node, serv, &hints, &list);
        out.reset(error == 0 ? list : nullptr);
        return out ? LookupResult::Found : LookupResult::NotFound;
    }

    using Clock = std::chrono::steady_clock;
    // Used only when limitMs is not negative; the clamp just keeps the sum sensible otherwise.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(wait.limitMs, 0));
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(pending->lock);
            if (pending->done)
                return Take(*pending, out);
        }
        if (wait.ended && wait.ended())
            return LookupResult::Ended;
        // The sleep is the shorter of the 50 ms step and the time left. With ended set and a limit
        // of 120 ms the rounds sleep about 50, 50 and 20 ms, then TimedOut is returned. With no
        // ended function, a working eventfd and no limit it stays -1, and poll sleeps until a
        // descriptor wakes it.
        int pollMs = wait.ended || pending->doneFd < 0 ? kEndedPollMs : -1;
        if (wait.limitMs >= 0) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                      .count();
            if (left <= 0)
                return LookupResult::TimedOut;
            pollMs = pollMs < 0 ? int(left) : std::min<int>(pollMs, int(left));
        }
        // poll skips entries whose descriptor is negative, so a missing doneFd or wakeFd needs no
        // special case.
        pollfd fds[2] = { { pending->doneFd, POLLIN, 0 }, { wait.wakeFd, POLLIN, 0 } };
        // A failing poll returns immediately; the sleep keeps the loop from spinning.
        if (::poll(fds, 2, pollMs) < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(kEndedPollMs));
    }
}

} // namespace vyra
