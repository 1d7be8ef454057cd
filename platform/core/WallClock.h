#pragma once
// Wall-clock milliseconds since the epoch, for what follows the time of day (blinking by the
// seconds of the clock, alarms and pop-ups that last a number of seconds), behind an interface
// so that tests can set the time by hand. Local time differs from UTC by whole minutes, so the
// seconds field (and its parity) is the same in both. Thread-safe.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vyra {

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual int64_t NowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    // The seconds field of the time of day.
    int Seconds() { return int((NowMs() / 1000) % 60); }
};

inline WallClock& SystemWallClock()
{
    static WallClock clock;
    return clock;
}

// A wall clock that moves only when told.
class ManualWallClock : public WallClock {
public:
    explicit ManualWallClock(int64_t startMs = 0)
        : m_now(startMs)
    {
    }
    int64_t NowMs() override { return m_now.load(); }
    void Advance(int64_t ms) { m_now.fetch_add(ms); }
    void Set(int64_t ms) { m_now.store(ms); }

private:
    std::atomic<int64_t> m_now;
};

} // namespace vyra
