#include "platform/ui/WindowTimers.h"

#include <QTimer>

namespace vyra {

WindowTimers::WindowTimers() = default;

WindowTimers::~WindowTimers() = default;

void WindowTimers::SetTimer(int id, int ms)
{
    auto& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] { OnTimer(id); });
    }
    timer->start(ms < 0 ? 0 : ms);
}

void WindowTimers::KillTimer(int id)
{
    // The timer object is kept for the next SetTimer: a handler may kill its own timer while
    // Qt is still inside that timer's signal.
    const auto it = m_timers.find(id);
    if (it != m_timers.end())
        it->second->stop();
}

void WindowTimers::KillAllTimers()
{
    for (auto& [id, timer] : m_timers)
        timer->stop();
}

bool WindowTimers::IsTimerSet(int id) const
{
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

} // namespace vyra
