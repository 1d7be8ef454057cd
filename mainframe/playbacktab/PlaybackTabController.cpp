// The Playback tab: the Playback button's state (timer 9) and its launch of QXM-Playback, the
// tab's entry and leave (its 2x2 view, the "File" caption, the time line pane 157 and its timer,
// the playback drivers of a time search stopped and removed on the way out), and the time line
// pane itself.
#include "mainframe/playbacktab/PlaybackTabController.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/FrameState.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"
#include "liveview/LivePump.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/PlaybackLaunch.h"
#include "mainframe/PlaybackProgram.h"
#include "mainframe/live/ILiveGrid.h"
#include "platform/core/Trace.h"
#include "platform/ui/Command.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StoredFile.h"
#include "platform/ui/StringTable.h"
#include "playback/PBTimeLineDlg.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "runtime/Globals.h"
#include "runtime/SystemHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

namespace vyra {

namespace {

constexpr int kTimeLineShown = 3; // index of the time line among the pane flags
constexpr int kEventPanelShown = 2;
constexpr int kEventToolsShown = 4;
constexpr int kFileCaption = 260;
constexpr int kAlreadyRunningMessageId = 9241;
constexpr int kNotStartedMessageId = 9242;

bool IsPlaybackDriver(const CDevice& device)
{
    const QString plugin = device.GetPluginName();
    return device.GetType() == CDevice::TypeNVR
        && (plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB"));
}

// QXM-Playback plays every channel of an NVR it is handed: an NVR goes to it only when the
// account may use the NVR, each of its channels and each NVR under it.
bool WhollyAllowed(const CAccount& account, const QStringList& denied, const CDevice& device)
{
    if (!account.IsDeviceAllowed(device.GetID()))
        return false;
    const auto* nvr = dynamic_cast<const CNVSInfo*>(&device);
    if (!nvr)
        return true;
    // A channel the NVR does not list now (a failed connect left it none) is still denied.
    QString key;
    nvr->AppendKeyPath(key);
    key += QLatin1Char('/');
    for (const QString& entry : denied)
        if (entry.startsWith(key))
            return false;
    // Held while walked: the NVR's reconnect may publish rebuilt lists meanwhile.
    const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
    for (const auto& channel : *channels)
        if (channel && !account.IsDeviceAllowed(channel->GetFullID()))
            return false;
    const CNVSInfo::ChildSnapshot children = nvr->Children();
    for (const auto& child : *children)
        if (child && !WhollyAllowed(account, denied, *child))
            return false;
    return true;
}

// A time search's playback driver is a copy of its NVR under keys of its own that no deny-list
// names, holding the NVR's password: never handed over (its NVR is, when allowed).
bool MayHandOver(const CAccount& account, const QStringList& denied, const CDevice& device)
{
    return !IsPlaybackDriver(device) && WhollyAllowed(account, denied, device);
}

} // namespace

PlaybackTabController::PlaybackTabController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<IPlaybackTab&>(*this));
}

void PlaybackTabController::RegisterCommands()
{
    RegisterPlaybackCommands();
    RegisterTimeSearchCommands(); // PlaybackTimeSearch.cpp
}

void PlaybackTabController::RegisterPlaybackCommands()
{
    // The button posts the launch, so the click's own handling ends first.
    m_frame.RegisterCommand(cmd::kPlayback,
        [this](int, const QVariant&) { m_frame.PostFrameCommand(cmd::kLaunchPlayback, {}); }, {});
    m_frame.RegisterCommand(
        cmd::kLaunchPlayback, [this](int, const QVariant&) { LaunchPlaybackProgram(); }, {});
    // The list goes at exit too (at a change of user: EndPlaybackProgramOfFormerUser).
    m_frame.AddShutdownStep(
        IFrameServices::kShutdownClosingFlag, QStringLiteral("playback list"), [] {
            QFile::remove(PlaybackListPath());
            PlaybackLauncher::FinishEnding();
        });
    // Timer 9: the program may be installed, or removed, while the client runs.
    m_frame.RegisterTimerWork(9, [this] { RefreshPlaybackButton(); });
    // No pass of the time line may run on what the shutdown takes down.
    m_frame.AddShutdownStep(
        IFrameServices::kShutdownTimers, QStringLiteral("time line timer"), [this] {
            if (m_timeLine)
                m_timeLine->KillAllTimers();
        });
}

void PlaybackTabController::RefreshPlaybackButton()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon || !ribbon->HasCommand(cmd::kPlayback))
        return;
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    const bool enabled = ribbon->State(cmd::kPlayback).enabled;
    if (!account.HasAuthority_Playback())
        ribbon->SetEnabled(cmd::kPlayback, false);
    else if (IsPlaybackProgramPresent()) {
        if (!enabled)
            ribbon->SetEnabled(cmd::kPlayback, true);
    } else if (enabled) {
        ribbon->SetEnabled(cmd::kPlayback, false);
    }
}

void PlaybackTabController::LaunchPlaybackProgram()
{
    CVyraClientDoc* doc = m_frame.Document();
    // Nothing starts once the exit is under way (its waits still take clicks).
    if (!doc || m_frame.IsClosing())
        return;
    // A second launch (a double-click) that comes while this one's box is open is the same
    // request: it is dropped, or it would start the program inside the box and this one would
    // then refuse and remove the list the started copy reads. Kept outside the controller, which
    // may go in the box.
    static bool launching = false;
    if (launching)
        return;
    launching = true;
    const struct Done {
        ~Done() { launching = false; }
    } done;
    // Asked now (the launch is posted): a logged-in user with the Playback right, who is
    // handed only the NVRs it may use.
    const auto account = std::make_shared<CAccount>();
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), *account);
    if (g_bLoggedOut || !account->HasAuthority_Playback())
        return;
    // The list holds passwords: it is written only for a copy that starts and reads it.
    const QString program = g_szPlaybackExePath;
    if (const auto refused = PlaybackLauncher::Check(program);
        refused != PlaybackLauncher::Outcome::Started) {
        TellLaunchRefused(refused, program);
        return;
    }
    QStringList denied;
    account->GetDeviceList(denied);
    const QString path = PlaybackListPath();
    QString error;
    QStringList leftOut;
    QStringList handed;
    if (!WritePlaybackInfo(path, doc->GetDeviceManager(), &error, &leftOut,
            [account, denied, &handed](const CDevice& nvr) {
                const bool may = MayHandOver(*account, denied, nvr);
                if (may)
                    handed << nvr.GetID();
                return may;
            })) {
        // An older list would open QXM-Playback on NVRs the client no longer has.
        MessageBox::Show(m_frame.Window(),
            QStringLiteral("QXM-Playback is not started: its NVR list could not be written.\n\n")
                + StoredFile::WriteFailureMessage(path, error),
            MB_OK | MB_ICONWARNING);
        return;
    }
    // QXM-Playback exports only for an account with the Export right: the list says so. A list
    // without the line allows no export there.
    const bool mayExport = account->HasAuthority_Export();
    if (QFile list(path); list.open(QIODevice::Append))
        list.write(mayExport ? "Export=1\r\n" : "Export=0\r\n");
    if (!leftOut.isEmpty()) {
        // Without a word QXM-Playback would list the others as if they were all. The box is a
        // wait: nothing of the frame but its window is looked at after it.
        const QPointer<QWidget> window = m_frame.Window();
        const QString user = g_UACManager.GetCurrentUserName();
        MessageBox::Show(window, LeftOutNvrsMessage(leftOut), MB_OK | MB_ICONWARNING);
        // A switch of user or a close inside the box: the list is no longer this user's.
        if (!window || m_frame.IsClosing() || g_bLoggedOut
            || g_UACManager.GetCurrentUserName() != user) {
            QFile::remove(path);
            return;
        }
    }
    PlaybackLauncher::Outcome outcome;
    if (PlaybackLauncher::Launch(program, path, GetPlaybackLanguageCode(g_nLanguageID), &outcome)) {
        m_launchUser = g_UACManager.GetCurrentUserName();
        m_launchNvrs = handed;
        m_launchExport = mayExport;
        return;
    }
    QFile::remove(path); // nobody reads it
    TellLaunchRefused(outcome, program);
}

QString PlaybackTabController::PlaybackListPath()
{
    return CVyraClientDoc::GetDataFilePath(QStringLiteral("playback_info.ini"));
}

void PlaybackTabController::TellLaunchRefused(
    PlaybackLauncher::Outcome outcome, const QString& program)
{
    using Outcome = PlaybackLauncher::Outcome;
    QString text;
    switch (outcome) {
    case Outcome::Started:
        return;
    case Outcome::AlreadyRunning:
        text = StringTable::Load(kAlreadyRunningMessageId);
        break;
    case Outcome::NoProgram:
    case Outcome::StartFailed:
        text = StringTable::Load(kNotStartedMessageId)
                   .arg(program.isEmpty() ? QStringLiteral("QXM-Playback")
                                          : QDir::toNativeSeparators(program));
        break;
    }
    MessageBox::Show(m_frame.Window(), text, MB_OK | MB_ICONWARNING);
}

void PlaybackTabController::EndPlaybackProgramOfFormerUser()
{
    // The list and the copy were the former user's: the new one starts it with its own NVRs.
    // The same user's copy goes too when an account edit took the Playback right, the Export
    // right it was started with, or one of the
    // NVRs it was handed.
    const QString user = g_UACManager.GetCurrentUserName();
    if (!g_bLoggedOut && user == m_launchUser && LaunchUserMayKeepTheCopy())
        return;
    m_launchUser.clear();
    m_launchNvrs.clear();
    QFile::remove(PlaybackListPath());
    PlaybackLauncher::EndStartedCopy();
}

bool PlaybackTabController::LaunchUserMayKeepTheCopy() const
{
    CAccount account;
    if (!g_UACManager.FindAccount(m_launchUser, account) || !account.HasAuthority_Playback()
        || (m_launchExport && !account.HasAuthority_Export()))
        return false;
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return true;
    QStringList denied;
    account.GetDeviceList(denied);
    for (const QString& id : m_launchNvrs) {
        // One deleted since is no longer the client's to judge; the copy plays what it had.
        const std::shared_ptr<CDevice> nvr = doc->GetDeviceManager().FindDeviceShared(id);
        if (nvr && !MayHandOver(account, denied, *nvr))
            return false;
    }
    return true;
}

CPBTimeLineDlg* PlaybackTabController::TimeLineDlg() const
{
    return m_timeLine.data();
}

CPBTimeLineDlg* PlaybackTabController::MakeTimeLineDlg()
{
    if (!m_timeLine) {
        CVyraClientDoc* doc = m_frame.Document();
        m_timeLine = new CPBTimeLineDlg(doc ? &doc->GetDeviceManager() : nullptr, m_frame.Window());
        m_timeLine->hide();
        m_frame.SetPaneDialog(kPaneTimeLine, m_timeLine);
    }
    return m_timeLine;
}

void PlaybackTabController::ShowTimeLinePane()
{
    DockingPaneManager* panes = m_frame.Panes();
    if (!panes)
        return;
    CPBTimeLineDlg* dlg = MakeTimeLineDlg();
    if (!panes->HasPane(kPaneTimeLine))
        panes->CreatePane(kPaneTimeLine, StringTable::Load(kPaneTimeLine), { 200, 90 },
            DockingPaneManager::Direction::Bottom);
    if (panes->PaneWindow(kPaneTimeLine) != dlg)
        panes->AttachWindow(kPaneTimeLine, dlg);
    // Shown without taking the focus from the cells.
    QWidget* focused = QApplication::focusWidget();
    panes->ShowPane(kPaneTimeLine);
    if (focused && QApplication::focusWidget() != focused)
        focused->setFocus();
    m_frame.SetPaneFlag(kTimeLineShown, true);
}

void PlaybackTabController::CloseTimeLinePane()
{
    DockingPaneManager* panes = m_frame.Panes();
    if (panes && panes->HasPane(kPaneTimeLine) && !panes->IsPaneClosed(kPaneTimeLine))
        panes->ClosePane(kPaneTimeLine);
    m_frame.SetPaneFlag(kTimeLineShown, false);
}

void PlaybackTabController::EnterPlaybackTab(bool first)
{
    CVyraClientDoc* doc = m_frame.Document();
    DockingPaneManager* panes = m_frame.Panes();
    ILiveGrid& grid = m_links.LiveGrid();
    CFrameState::SetCurrentView(CFrameState::ViewPlayback);
    // The tab starts in 2x2; afterwards it keeps the grid chosen on it.
    const int layout = grid.GetTabLayout(kRibbonTabPlayback);
    grid.SelectLayout(kRibbonTabPlayback, layout >= 1 && layout <= 9 ? layout : 2);
    if (panes && panes->HasPane(kPaneDevice))
        panes->SetCaption(kPaneDevice, StringTable::Load(kFileCaption));
    m_frame.EnableDisplayModeGroup(true);
    if (doc) {
        grid.RefreshDeviceTreeFromList();
        if (CViewPageInfo* pages = m_frame.Pages())
            pages->ResetCurrentPage(kRibbonTabPlayback, false);
    }
    if (!first) {
        grid.OnChooseView(4);
        ShowTimeLinePane();
    }
    if (m_timeLine)
        m_timeLine->SetTimer(0, CPBTimeLineDlg::kTimerMs);
    if (panes) {
        for (auto [pane, flag] : { std::pair { kPaneEvent, kEventPanelShown },
                 std::pair { kPaneAdvEvent, kEventToolsShown } }) {
            if (!panes->HasPane(pane))
                continue;
            const bool closed = panes->IsPaneClosed(pane);
            const bool shown = m_frame.PaneFlag(flag);
            if (!shown && !closed)
                panes->ClosePane(pane);
            else if (shown && closed)
                panes->ShowPane(pane);
        }
        // The tool pane's remembered flag stays: Liveview opens it again as the operator left it.
        if (panes->HasPane(kPaneTool) && !panes->IsPaneClosed(kPaneTool))
            panes->ClosePane(kPaneTool);
        if (panes->HasPane(kPaneMap) && !panes->IsPaneClosed(kPaneMap))
            panes->ClosePane(kPaneMap);
    }
    m_frame.SetTimer(7, 1000);
}

void PlaybackTabController::LeavePlaybackTab()
{
    if (m_timeLine) {
        m_timeLine->KillTimer(0);
        m_timeLine->SetDevice(QString(), 0, 0);
        m_timeLine->Refresh();
    }
    CloseTimeLinePane();
    CFrameState::SetCurrentView(0);
    if (CVyraClientDoc* doc = m_frame.Document()) {
        CPumpGuard guard; // no pass draws a tile of a driver that goes
        doc->GetViewerManager().RemoveAll();
        // The search's playback device is one of the drivers that go: a search left on show
        // would list, preview and play from a device no longer there. It closes as its Cancel
        // closes it (the let-go waits with events running).
        if (CTimeSearchDlg* search = m_timeSearch.data())
            search->CloseWithThePlaybackTab();
        RemovePlaybackDrivers();
    }
    g_nPlayState = 0;
    g_nPlayRate = 0;
    g_nShownPlayState = 0;
    g_nShownSpeed = 0;
}

int PlaybackTabController::RemovePlaybackDrivers()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return 0;
    CDeviceManager& devices = doc->GetDeviceManager();
    QStringList ids;
    for (int i = 0; i < devices.GetDeviceCount(true); ++i) {
        QString id;
        CDevice* device = nullptr;
        if (devices.GetDeviceID(i, id, true) && devices.FindDevice(id, device) && device
            && IsPlaybackDriver(*device))
            ids << id;
    }
    int removed = 0;
    for (const QString& id : ids) {
        // The disconnect waits for the driver's threads with events running (the time search's
        // Cancel may let go of the same driver there): it is held, and off the list first, so
        // that nothing else lets go of it meanwhile.
        const CDeviceManager::DevicePtr device = devices.FindDeviceShared(id);
        if (!device || !devices.RemoveDevice(id))
            continue;
        Trace(QStringLiteral("====Device : %1 Stop & Disconnect !====").arg(device->GetName()));
        device->Stop();
        device->Disconnect(true);
        ++removed;
    }
    return removed;
}

} // namespace vyra
