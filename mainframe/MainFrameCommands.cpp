// The frame's command entry point, the registry of what its commands do, and its timers.
#include "mainframe/MainFrame.h"

#include "liveview/CellMenu.h"

#include "platform/core/Trace.h"
#include "platform/ui/RibbonBar.h"

namespace vyra {

namespace {

// What the operator gives from the ribbon: its controls, the custom-layout drop-down's entries,
// and the hot keys of ribbon commands; and what a cell's menu posts to the frame (Disable All,
// the stream commands).
bool IsOperatorCommand(const RibbonBar* ribbon, int id)
{
    using namespace cellcmd;
    for (int cell : { kDisableAll, kStream1, kStream2, kOptimization, kAllStream1, kAllStream2,
             kFromRecord })
        if (id == cell)
            return true;
    return id == cmd::kLayoutMenuEntry || (ribbon && ribbon->HasCommand(id));
}

} // namespace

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
    // While a tab change waits for the tab it leaves to stop its streams, the ribbon shows the
    // new tab but the frame is still in the old one: a command the operator gives then would act
    // on the tab being left. It is refused; the commands the change sends itself (the streams'
    // re-apply) are not the operator's and still run.
    if (m_bTabChanging && IsOperatorCommand(m_ribbon, id)) {
        Trace(QStringLiteral("CMainFrame::OnCommand()--command %1 refused during a tab change\n")
                  .arg(id));
        return false;
    }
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
