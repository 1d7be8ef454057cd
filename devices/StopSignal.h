#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The stop flag of a device thread's sleeps: the keep-alive and reconnect threads wait on it
// instead of sleeping, so a disconnect, stop or deletion wakes them at once rather than after
// their period. Raising is sticky until Clear(). Any thread; never blocks beyond WaitMs.
class CStopSignal {
public:
    void Raise();
    void Clear();
    bool IsRaised() const;
    // Waits ms on the device clock or until raised; true when raised. On the system clock it
    // blocks on a condition variable; on a clock installed by tests it waits until that clock
    // reaches the deadline, sleeping it in slices and checking the flag between them.
    bool WaitMs(uint64_t ms);
    // The same until the device clock reads deadlineMs (at once when it is past): a deadline
    // worked out before the call holds however the clock moved meanwhile.
    bool WaitUntilMs(uint64_t deadlineMs);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_raised = false;
};
