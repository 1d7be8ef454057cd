#pragma once
// A manual clock whose sleeps also yield a millisecond of real time, so threads that loop on it
// do not spin: each sleep moves the time as ManualClock's does, but an NVR's keep-alive thread
// waiting out its period makes a few exchanges a second, not thousands.

#include "platform/core/Clock.h"

#include <chrono>
#include <thread>

namespace vyra::test {

class SteppingClock : public vyra::ManualClock {
public:
    using ManualClock::ManualClock;
    void SleepMs(uint64_t ms) override
    {
        ManualClock::SleepMs(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

} // namespace vyra::test
