#pragma once

#include <cstdint>

namespace vyra {
class Clock;
}

// The clock and sleeper of every wait of the device classes: the 100 ms pause after a play
// request, the 50 ms polls of the disconnect waits, the keep-alive and reconnect periods.
// Tests install a manual clock; the default is the system clock. Any thread.
class CDeviceClock {
public:
    static vyra::Clock& Get();
    // nullptr restores the system clock. The clock must outlive every device thread using it.
    static void Set(vyra::Clock* clock);
    static void SleepMs(uint64_t ms);
    // True while no clock is installed (the sleeps are real and may wait on a condition).
    static bool IsSystemClock();
    static uint64_t NowMs();
};
