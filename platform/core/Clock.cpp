/*
 * The base clock reads steady time and sleeps by blocking the calling thread; one shared instance,
 * built on first use, serves the process.
 */
#include "platform/core/Clock.h"

#include <chrono>
#include <thread>

namespace vyra {

uint64_t Clock::NowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Clock::SleepMs(uint64_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock& SystemClock()
{
    static Clock clock;
    return clock;
}

} // namespace vyra
