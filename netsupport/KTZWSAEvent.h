#pragma once

// An event object: set, reset and waited for, with manual or automatic reset. Thread-safe.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace CKTZ {

class CKTZWSAEvent {
public:
    explicit CKTZWSAEvent(bool manualReset = true)
        : m_manual(manualReset)
    {
    }
    virtual ~CKTZWSAEvent() = default;

    void Set();
    void Reset();
    // 0 when the event is (or becomes) set within ms, 258 on time-out (0xFFFFFFFF: no limit).
    // An automatic-reset event is reset by a successful wait.
    uint32_t Wait(uint32_t ms);
    bool IsSet() const;

private:
    const bool m_manual;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set = false;
};

} // namespace CKTZ
