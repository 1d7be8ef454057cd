// The Playback tab: the Playback button's state (timer 9) and its launch of QXM-Playback, the
// tab's entry and leave (its 2x2 view, the "File" caption, the time line pane 157 and its timer,
// the playback drivers of a time search stopped and removed on the way out), and the time line
// pane itself.
#include "mainframe/MainFrame.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/FrameState.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "liveview/LivePump.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/PlaybackLaunch.h"
#include "mainframe/PlaybackProgram.h"
#include "platform/core/Trace.h"
#include "platform/ui/Command.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"
#include "playback/PBTimeLineDlg.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "runtime/Globals.h"
#include "runtime/SystemHelpers.h"

#include <QApplication>

namespace vyra {

namespace {

constexpr int kTimeLineShown = 3; // index of the time line in m_paneVisible
constexpr int kToolPaneShown = 1;
constexpr int kEventPanelShown = 2;
constexpr int kEventToolsShown = 4;
constexpr int kFileCaption = 260;

bool IsPlaybackDriver(const CDevice& device)
{
    const QString plugin = device.GetPluginName();
    return device.GetType() == CDevice::TypeNVR
        && (plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB"));
}

} // namespace

void CMainFrame::RegisterPlaybackCommands()
{
    // The button posts the launch, so the click's own handling ends first.
    RegisterCommand(
        cmd::kPlayback, [this](int, const QVariant&) { PostCommand(this, cmd::kLaunchPlayback); });
    RegisterCommand(
        cmd::kLaunchPlayback, [this](int, const QVariant&) { LaunchPlaybackProgram(); });
    // Timer 9: the program may be installed, or removed, while the client runs.
    RegisterTimerWork(9, [this] { RefreshPlaybackButton(); });
    // No pass of the time line may run on what the shutdown takes down.
    AddShutdownStep(kShutdownTimers, QStringLiteral("time line timer"), [this] {
        if (m_timeLine)
            m_timeLine->KillAllTimers();
    });
}

void CMainFrame::RefreshPlaybackButton()
{
    if (!m_ribbon || !m_ribbon->HasCommand(cmd::kPlayback))
        return;
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    const bool enabled = m_ribbon->State(cmd::kPlayback).enabled;
    if (!account.HasAuthority_Playback())
        m_ribbon->SetEnabled(cmd::kPlayback, false);
    else if (IsPlaybackProgramPresent()) {
        if (!enabled)
            m_ribbon->SetEnabled(cmd::kPlayback, true);
    } else if (enabled) {
        m_ribbon->SetEnabled(cmd::kPlayback, false);
    }
}

void CMainFrame::LaunchPlaybackProgram()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    const QString path = CVyraClientDoc::GetDataFilePath(QStringLiteral("playback_info.ini"));
    WritePlaybackInfo(path, doc->GetDeviceManager());
    PlaybackLauncher::Launch(g_szPlaybackExePath, path, GetPlaybackLanguageCode(g_nLanguageID));
}

CPBTimeLineDlg* CMainFrame::TimeLineDlg() const
{
    return m_timeLine.data();
}

CPBTimeLineDlg* CMainFrame::MakeTimeLineDlg()
{
    if (!m_timeLine) {
        CVyraClientDoc* doc = Document();
        m_timeLine = new CPBTimeLineDlg(doc ? &doc->GetDeviceManager() : nullptr, this);
        m_timeLine->hide();
        SetPaneDialog(kPaneTimeLine, m_timeLine);
    }
    return m_timeLine;
}

void CMainFrame::ShowTimeLinePane()
{
    if (!m_paneManager)
        return;
    CPBTimeLineDlg* dlg = MakeTimeLineDlg();
    if (!m_paneManager->HasPane(kPaneTimeLine))
        m_paneManager->CreatePane(kPaneTimeLine, StringTable::Load(kPaneTimeLine), { 200, 90 },
            DockingPaneManager::Direction::Bottom);
    if (m_paneManager->PaneWindow(kPaneTimeLine) != dlg)
        m_paneManager->AttachWindow(kPaneTimeLine, dlg);
    // Shown without taking the focus from the cells.
    QWidget* focused = QApplication::focusWidget();
    m_paneManager->ShowPane(kPaneTimeLine);
    if (focused && QApplication::focusWidget() != focused)
        focused->setFocus();
    m_paneVisible[kTimeLineShown] = true;
}

void CMainFrame::CloseTimeLinePane()
{
    if (m_paneManager && m_paneManager->HasPane(kPaneTimeLine)
        && !m_paneManager->IsPaneClosed(kPaneTimeLine))
        m_paneManager->ClosePane(kPaneTimeLine);
    m_paneVisible[kTimeLineShown] = false;
}

void CMainFrame::EnterPlaybackTab(bool first)
{
    CVyraClientDoc* doc = Document();
    CFrameState::SetCurrentView(CFrameState::ViewPlayback);
    // The tab starts in 2x2; afterwards it keeps the grid chosen on it.
    const int layout = GetTabLayout(kRibbonTabPlayback);
    SelectLayout(kRibbonTabPlayback, layout >= 1 && layout <= 9 ? layout : 2);
    if (m_paneManager && m_paneManager->HasPane(kPaneDevice))
        m_paneManager->SetCaption(kPaneDevice, StringTable::Load(kFileCaption));
    EnableDisplayModeGroup(true);
    if (doc) {
        RefreshDeviceTreeFromList();
        if (CViewPageInfo* pages = Pages())
            pages->ResetCurrentPage(kRibbonTabPlayback, false);
    }
    if (!first) {
        OnChooseView(4);
        ShowTimeLinePane();
    }
    if (m_timeLine)
        m_timeLine->SetTimer(0, CPBTimeLineDlg::kTimerMs);
    if (m_paneManager) {
        for (auto [pane, flag] : { std::pair { kPaneEvent, kEventPanelShown },
                 std::pair { kPaneAdvEvent, kEventToolsShown } }) {
            if (!m_paneManager->HasPane(pane))
                continue;
            const bool closed = m_paneManager->IsPaneClosed(pane);
            if (!m_paneVisible[flag] && !closed)
                m_paneManager->ClosePane(pane);
            else if (m_paneVisible[flag] && closed)
                m_paneManager->ShowPane(pane);
        }
        if (m_paneManager->HasPane(kPaneTool) && !m_paneManager->IsPaneClosed(kPaneTool)) {
            m_paneManager->ClosePane(kPaneTool);
            m_paneVisible[kToolPaneShown] = false;
        }
        if (m_paneManager->HasPane(kPaneMap) && !m_paneManager->IsPaneClosed(kPaneMap))
            m_paneManager->ClosePane(kPaneMap);
    }
    SetTimer(7, 1000);
}

void CMainFrame::LeavePlaybackTab()
{
    if (m_timeLine) {
        m_timeLine->KillTimer(0);
        m_timeLine->SetDevice(QString(), 0, 0);
        m_timeLine->Refresh();
    }
    CloseTimeLinePane();
    CFrameState::SetCurrentView(0);
    if (CVyraClientDoc* doc = Document()) {
        CPumpGuard guard; // no pass draws a tile of a driver that goes
        doc->GetViewerManager().RemoveAll();
        RemovePlaybackDrivers();
    }
    g_nPlayState = 0;
    g_nPlayRate = 0;
    g_nShownPlayState = 0;
    g_nShownSpeed = 0;
}

int CMainFrame::RemovePlaybackDrivers()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return 0;
    CDeviceManager& devices = doc->GetDeviceManager();
    int removed = 0;
    for (int i = 0; i < devices.GetDeviceCount(true);) {
        QString id;
        CDevice* device = nullptr;
        if (!devices.GetDeviceID(i, id, true) || !devices.FindDevice(id, device) || !device
            || !IsPlaybackDriver(*device)) {
            ++i;
            continue;
        }
        Trace(QStringLiteral("====Device : %1 Stop & Disconnect !====").arg(device->GetName()));
        device->Stop();
        device->Disconnect(true);
        // The device now at this index is looked at next.
        if (!devices.RemoveDevice(id))
            ++i;
        ++removed;
    }
    return removed;
}

} // namespace vyra
