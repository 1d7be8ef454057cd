/*
 * Sends the device classes' sleeps and time readings to one installed clock, or to the system
 * clock while none is set; the installed pointer is not owned.
 */
#include "devices/DeviceClock.h"

#include "platform/core/Clock.h"

#include <atomic>

namespace {
std::atomic<vyra::Clock*> g_clock { nullptr };
}

vyra::Clock& CDeviceClock::Get()
{
    vyra::Clock* clock = g_clock.load();
    return clock ? *clock : vyra::SystemClock();
}

void CDeviceClock::Set(vyra::Clock* clock)
{
    g_clock.store(clock);
}

void CDeviceClock::SleepMs(uint64_t ms)
{
    Get().SleepMs(ms);
}

uint64_t CDeviceClock::NowMs()
{
    return Get().NowMs();
}

bool CDeviceClock::IsSystemClock()
{
    return g_clock.load() == nullptr;
}
