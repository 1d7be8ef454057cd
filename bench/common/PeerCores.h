#pragma once
// The cores a benchmark gives to what stands in for the cameras (test peers, the simulator's
// producers), so that its figures are the client's own: VYRA_BENCH_PEER_CORES ("4-7", "2,3")
// when set, otherwise every core the bench itself was not given (taskset -c 0,1 leaves them 2
// and up). When no such core is left, the bench's own.

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace benchcommon {

inline cpu_set_t PeerCores()
{
    cpu_set_t own, peers;
    CPU_ZERO(&own);
    CPU_ZERO(&peers);
    sched_getaffinity(0, sizeof own, &own);
    if (const char* list = std::getenv("VYRA_BENCH_PEER_CORES")) {
        for (const char* p = list; *p;) {
            char* end = nullptr;
            const long from = std::strtol(p, &end, 10);
            long to = from;
            if (*end == '-')
                to = std::strtol(end + 1, &end, 10);
            for (long c = from; c <= to && c >= 0 && c < CPU_SETSIZE; ++c)
                CPU_SET(int(c), &peers);
            p = *end == ',' ? end + 1 : end + std::strlen(end);
        }
    } else {
        const int cores = int(sysconf(_SC_NPROCESSORS_ONLN));
        for (int c = 0; c < cores && c < CPU_SETSIZE; ++c)
            if (!CPU_ISSET(c, &own))
                CPU_SET(c, &peers);
    }
    return CPU_COUNT(&peers) ? peers : own;
}

// The same as a list of core numbers; empty when they would be the bench's own.
inline std::vector<int> PeerCoreList()
{
    cpu_set_t own;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof own, &own);
    cpu_set_t peers = PeerCores();
    if (CPU_EQUAL(&peers, &own))
        return {};
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &peers))
            cores.push_back(c);
    return cores;
}

} // namespace benchcommon
