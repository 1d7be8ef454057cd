#pragma once
// Monotonic milliseconds (the 64-bit stand-in of the tick count; it never wraps) and sleeping,
// behind an interface so that tests can drive time by hand. Thread-safe.

#include <atomic>
#include <cstdint>

namespace vyra {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs();
    virtual void SleepMs(uint64_t ms);
};

// The real clock (std::chrono::steady_clock).
Clock& SystemClock();

// A clock that moves only when told: Advance() and SleepMs() add to the time.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint64_t startMs = 0)
        : m_now(startMs)
    {
    }
    uint64_t NowMs() override { return m_now.load(); }
    void SleepMs(uint64_t ms) override { m_now.fetch_add(ms); }
    void Advance(uint64_t ms) { m_now.fetch_add(ms); }
    void Set(uint64_t ms) { m_now.store(ms); }

private:
    std::atomic<uint64_t> m_now;
};

} // namespace vyra
