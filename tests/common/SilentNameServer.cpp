/*
 * Takes over getaddrinfo for the whole test program: a name below kDomain is held on a condition
 * variable or looked up as a substitute address, and the rest goes on to the next getaddrinfo.
 * Look-up threads and the test share the counters, round and answer under g_lock. ReleaseAll frees
 * only look-ups already held, so a test must see Waiting() rise before calling it.
 */
#include "tests/common/SilentNameServer.h"

#include <dlfcn.h>
#include <netdb.h>
#include <strings.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace vyra::test::silent_dns {

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
int g_waiting = 0;
int g_held = 0;
unsigned g_round = 0; // a release starts a new round
std::string g_answer;

bool IsSilentName(const char* node)
{
    const size_t n = std::strlen(node);
    const size_t d = sizeof(kDomain) - 1;
    // For "cam.silent.test" n is 15 and d is 11, so the dot is checked at index 3. The bare domain
    // fails n > d, which also keeps the index in range.
    return n > d && node[n - d - 1] == '.' && strcasecmp(node + n - d, kDomain) == 0;
}

} // namespace

int Waiting()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_waiting;
}

int Held()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_held;
}

void ReleaseAll()
{
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_round;
    g_changed.notify_all();
}

void AnswerWith(const std::string& numeric)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Nothing is notified here: look-ups already held stay held until ReleaseAll.
    g_answer = numeric;
}

} // namespace vyra::test::silent_dns

// The program's own getaddrinfo comes before the C library's (and the sanitizer's, which it
// calls on).
extern "C" int getaddrinfo(
    const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res)
{
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    namespace s = vyra::test::silent_dns;
    const bool numericOnly = hints && (hints->ai_flags & AI_NUMERICHOST);
    if (!node || numericOnly || !s::IsSilentName(node))
        return real(node, service, hints, res);
    std::unique_lock<std::mutex> lock(s::g_lock);
    if (!s::g_answer.empty()) {
        const std::string answer = s::g_answer;
        lock.unlock();
        return real(answer.c_str(), service, hints, res);
    }
    ++s::g_waiting;
    ++s::g_held;
    const unsigned round = s::g_round;
    // Comparing with the round copied before the wait sends a spurious wake-up back to sleep.
    s::g_changed.wait(lock, [round] { return s::g_round != round; });
    --s::g_waiting;
    return EAI_AGAIN;
}
