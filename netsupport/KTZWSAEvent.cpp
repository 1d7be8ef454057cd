/*
 * Keeps a flag under a mutex and lets threads sleep on a condition variable until it is set.
 */
#include "netsupport/KTZWSAEvent.h"

#include "netsupport/KTZBaseThread.h"

#include <chrono>

namespace CKTZ {

void CKTZWSAEvent::Set()
{
    std::lock_guard lock(m_mutex);
    m_set = true;
    m_cv.notify_all();
}

void CKTZWSAEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool CKTZWSAEvent::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

uint32_t CKTZWSAEvent::Wait(uint32_t ms)
{
    std::unique_lock lock(m_mutex);
    const auto isSet = [this] { return m_set; };
    if (ms == kInfinite)
        m_cv.wait(lock, isSet);
    else if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), isSet))
        return kWaitTimeout;
    // Cleared under the lock the wait returned with, so although Set wakes all waiters, one
    // automatic-reset signal releases just one.
    if (!m_manual)
        m_set = false;
    return kWaitObject0;
}

} // namespace CKTZ
