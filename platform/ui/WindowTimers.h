#pragma once
// Numbered timers of one window, the stand-in of SetTimer/KillTimer/WM_TIMER: SetTimer(id, ms)
// starts the timer or re-arms it with the new period, KillTimer of an unknown id is harmless,
// and every period OnTimer(id) runs on the UI thread. Timers stop when the object is
// destroyed. UI thread only.

#include <map>
#include <memory>

class QTimer;

namespace vyra {

class WindowTimers {
public:
    WindowTimers();
    virtual ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    void SetTimer(int id, int ms);
    void KillTimer(int id);
    void KillAllTimers();
    bool IsTimerSet(int id) const;

    virtual void OnTimer(int id) = 0;

private:
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};

} // namespace vyra
