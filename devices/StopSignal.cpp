#include "devices/StopSignal.h"

#include "devices/DeviceClock.h"

#include "platform/core/Clock.h"

#include <algorithm>
#include <chrono>

namespace {

// Slice of a wait on an installed (test) clock: that clock cannot wake a condition variable.
constexpr uint64_t kTestClockSliceMs = 250;

} // namespace

void CStopSignal::Raise()
{
    {
        std::lock_guard lock(m_lock);
        m_raised = true;
    }
    m_wake.notify_all();
}

void CStopSignal::Clear()
{
    std::lock_guard lock(m_lock);
    m_raised = false;
}

bool CStopSignal::IsRaised() const
{
    std::lock_guard lock(m_lock);
    return m_raised;
}

bool CStopSignal::WaitMs(uint64_t ms)
{
    return WaitUntilMs(CDeviceClock::NowMs() + ms);
}

bool CStopSignal::WaitUntilMs(uint64_t deadline)
{
    if (CDeviceClock::IsSystemClock()) {
        const uint64_t now = CDeviceClock::NowMs();
        std::unique_lock lock(m_lock);
        return m_wake.wait_for(lock, std::chrono::milliseconds(deadline > now ? deadline - now : 0),
            [this] { return m_raised; });
    }
    // An installed clock: until its time reaches the deadline, whoever moves it.
    vyra::Clock& clock = CDeviceClock::Get();
    while (!IsRaised()) {
        const uint64_t now = clock.NowMs();
        if (now >= deadline)
            return false;
        clock.SleepMs(std::min(deadline - now, kTestClockSliceMs));
    }
    return true;
}
