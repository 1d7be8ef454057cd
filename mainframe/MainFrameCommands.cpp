// The frame's command entry point, the registry of what its commands do, and its timers.
#include "mainframe/MainFrame.h"

namespace vyra {

void CMainFrame::RegisterCommandHandlers()
{
    // One line per concern, sorted by the file that holds it.
    RegisterPaneToggleUpdates(); // MainFrameRibbon.cpp
    RegisterWindowCommands(); // MainFrameWindow.cpp
}

bool CMainFrame::RegisterCommand(
    int id, CommandHandlers::Handler handler, CommandHandlers::UpdateHandler update)
{
    return RegisterCommandRange(id, id, std::move(handler), std::move(update));
}

bool CMainFrame::RegisterCommandRange(
    int first, int last, CommandHandlers::Handler handler, CommandHandlers::UpdateHandler update)
{
    // A second owner is refused and reported by the registry.
    return m_commands.RegisterRange(first, last, std::move(handler), std::move(update));
}

bool CMainFrame::OnCommand(int id, const QVariant& arg)
{
    return m_commands.Execute(id, arg);
}

// ---------------------------------------------------------------------------------------------
// Timers

void CMainFrame::SetTimer(int id, int ms)
{
    if (m_destroyed)
        return;
    if (m_timerWork.count(id)) {
        WindowTimers::SetTimer(id, ms);
        return;
    }
    m_timerRequests[id] = ms;
}

void CMainFrame::KillTimer(int id)
{
    m_timerRequests.erase(id);
    WindowTimers::KillTimer(id);
}

void CMainFrame::RegisterTimerWork(int id, std::function<void()> work)
{
    if (!work) {
        KillTimer(id);
        m_timerWork.erase(id);
        return;
    }
    m_timerWork[id] = std::move(work);
    const auto pending = m_timerRequests.find(id);
    if (pending != m_timerRequests.end()) {
        const int ms = pending->second;
        m_timerRequests.erase(pending);
        SetTimer(id, ms);
    }
}

void CMainFrame::SetTimerWork(int id, int ms, std::function<void()> work)
{
    RegisterTimerWork(id, std::move(work));
    SetTimer(id, ms);
}

void CMainFrame::OnTimer(int id)
{
    const auto it = m_timerWork.find(id);
    if (it == m_timerWork.end())
        return;
    // The work may replace itself or kill its timer: run a copy.
    const std::function<void()> work = it->second;
    work();
}

} // namespace vyra
