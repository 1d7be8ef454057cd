// The Playback tab's time search: one entry per NVR in the drop-down, the modeless dialog the
// Playback tab keeps, and what the dialog asks of the rest when recorded video starts.
#include "mainframe/playbacktab/PlaybackTabController.h"

#include "app/VyraClientDoc.h"
#include "controls/ProgressBarDlg.h"
#include "devicemgmt/DeviceTreeBuilder.h"
#include "devices/DeviceManager.h"
#include "devices/FrameState.h"
#include "devices/NVRPlayback.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"
#include "liveview/CellRights.h"
#include "liveview/LivePump.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/TimeSearchLaunch.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/placement/ISelection.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "playback/PBTimeLineDlg.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "playback/timesearch/TimeSearchHost.h"

#include <QDesktopServices>
#include <QMenu>
#include <QToolButton>

#include <climits>

namespace vyra {

// ---- the time search's host

CDeviceManager* PlaybackTabController::Devices()
{
    return m_frame.Devices();
}

void PlaybackTabController::RemoveAllTiles()
{
    CViewerManager* viewers = m_frame.Viewers();
    if (!viewers)
        return;
    for (int i = 0; i < viewers->GetCount(); ++i) {
        CViewerInfo* viewer = nullptr;
        CDevice* device = nullptr;
        if (viewers->GetAt(i, &viewer) && viewer && Devices()
            && Devices()->FindDevice(viewer->GetDeviceID(), device) && device)
            m_links.DeviceTab().UpdateDeviceTreeState(device, true); // as if its tile were gone
    }
    viewers->RemoveAll();
}

void PlaybackTabController::SelectLayoutForChannels(int count)
{
    m_links.LiveGrid().SelectLayoutForChannels(count);
}

bool PlaybackTabController::ShowChannelInFreeCell(const QString& key)
{
    CViewerManager* viewers = m_frame.Viewers();
    auto* grid = qobject_cast<CSplitterView*>(m_frame.CurrentView());
    if (!viewers || !grid)
        return false;
    if (viewers->HasDevice(key))
        return true;
    return grid->ShowDeviceInCell(viewers->GetFreeCellIndex(INT_MAX), key, false);
}

void PlaybackTabController::RebuildDeviceTree()
{
    m_links.DeviceTab().RebuildDeviceTree();
}

void PlaybackTabController::SetPlaybackPanelPlaying()
{
    g_nShownPlayState = 1;
    CTimeSearchDlg* dlg = TimeSearchDialog();
    CPBTimeLineDlg* line = MakeTimeLineDlg();
    if (!dlg || !line)
        return;
    const auto [start, end] = dlg->RequestTimes();
    line->SetDevice(dlg->GetPlaybackDeviceID(), start, end);
    line->Refresh();
}

void PlaybackTabController::RepaintLiveViews()
{
    if (QWidget* view = m_frame.CurrentView())
        view->repaint();
}

bool PlaybackTabController::TilesChanging()
{
    return m_frame.IsTabChanging() || m_links.DeviceWorkers().StopsRunning() > 0;
}

QString PlaybackTabController::DataFolder()
{
    return CVyraClientDoc::DataFolderPath();
}

// ---- the drop-down and the dialog

void PlaybackTabController::RegisterTimeSearchCommands()
{
    m_frame.RegisterCommandRange(cmd::kFirstNvrTimeSearch, cmd::kLastNvrTimeSearch,
        [this](int id, const QVariant& arg) { PopupTimeSearchDialog(id, arg.toString()); }, {});
    m_frame.AddShutdownStep(
        IFrameServices::kShutdownTimeSearch, QStringLiteral("time search"), [this] {
            delete m_timeSearch.data(); // its playback device goes with it
        });
}

void PlaybackTabController::FillTimeSearchMenu()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    auto* button
        = ribbon ? qobject_cast<QToolButton*>(ribbon->FindControl(cmd::kTimeSearch)) : nullptr;
    QMenu* menu = button ? button->menu() : nullptr;
    if (!menu)
        return;
    menu->clear();
    CDeviceManager* devices = m_frame.Devices();
    int id = cmd::kFirstNvrTimeSearch;
    for (int i = 0; devices && i < devices->GetDeviceCount(true) && id <= cmd::kLastNvrTimeSearch;
         ++i) {
        QString deviceId;
        CDevice* device = nullptr;
        // Only the NVRs the user may play back from; never a running search's playback copy,
        // which carries its NVR's name under keys of its own.
        if (!devices->GetDeviceID(i, deviceId, true) || !devices->FindDevice(deviceId, device)
            || !device || device->GetType() != 2 || device->GetParent()
            || CDeviceTreeBuilder::IsPlaybackPlugin(device->GetPluginName())
            || !CTimeSearchDlg::MayPlayBackFrom(deviceId))
            continue;
        QAction* action = menu->addAction(device->GetName());
        action->setObjectName(QString::number(id));
        action->setData(deviceId);
        QObject::connect(action, &QAction::triggered, m_frame.Window(),
            [this, id, deviceId] { m_frame.ExecuteCommand(id, deviceId); });
        ++id;
    }
    ribbon->SetEnabled(cmd::kTimeSearch, id > cmd::kFirstNvrTimeSearch);
}

CTimeSearchDlg* PlaybackTabController::TimeSearchDialog() const
{
    return m_timeSearch.data();
}

void PlaybackTabController::PopupTimeSearchDialog(int id, const QString& nvrId)
{
    Trace(QStringLiteral("Time search %1 for %2").arg(id).arg(nvrId));
    // Once the exit is under way no search opens (it would connect a playback device beside the
    // exit's disconnects, and its dialog was deleted already).
    if (m_frame.IsClosing())
        return;
    // An entry left from the previous user's list, or a command for another NVR: nothing.
    if (!CTimeSearchDlg::MayPlayBackFrom(nvrId))
        return;
    // Chosen while the search connects or lets go of its playback device (both wait with
    // events running): the search is left to that, as a server being connected is.
    if (m_timeSearch && m_timeSearch->IsBusy())
        return;
    // Chosen while the tab being left stops its streams (the ribbon shows Playback already):
    // the search would take that tab's grid and tiles, and what it plays would be removed
    // unstopped when the change goes on. It opens from the Playback tab once that is entered.
    if (TilesChanging())
        return;
    if (!m_timeSearch)
        m_timeSearch = new CTimeSearchDlg(this, m_frame.Window());
    // A new search starts from no playback: the time line shows so and lets go of its driver.
    g_nPlayState = 0;
    g_nPlayRate = 0;
    g_nShownPlayState = 0;
    g_nShownSpeed = SpeedCodeToIndex(0);
    if (CPBTimeLineDlg* line = TimeLineDlg()) {
        line->GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
        line->SetDevice(QString(), 0, 0);
        line->Refresh();
    }
    // The search lets go of the driver that plays: its cells go first, so that none is left
    // with a still picture of a playback that no longer runs.
    if (!m_timeSearch->GetPlaybackDeviceID().isEmpty()) {
        CPumpGuard guard;
        RemoveAllTiles();
        RepaintLiveViews();
    }
    CProgressBarDlg::Handle box = CProgressBarDlg::Start();
    PumpMessages(100);
    // The dialog may go in either wait (the window closing): nothing is left to show then.
    if (!m_timeSearch) {
        box.SetDone();
        return;
    }
    const bool opened = m_timeSearch->OpenNVRPlayback(nvrId);
    if (!m_timeSearch) {
        box.SetDone();
        return;
    }
    if (!opened) {
        // The open let go of the NVR searched before: a dialog left on show would offer that
        // NVR's cameras for one that cannot be searched, and its OK would have nothing to play
        // from. It closes as Cancel closes it, as a first open that fails leaves it hidden.
        m_timeSearch->OnBnClickedCancel();
        box.SetDone();
        PumpMessages(100);
        MessageBox::ShowId(m_frame.Window(), 357);
        return;
    }
    Trace(QStringLiteral("====SetTimer( 1, 3000, 0 )====\r\n"));
    m_timeSearch->ClearStoredDay();
    Trace(QStringLiteral("====Show TimeSearchDlg====\r\n"));
    m_timeSearch->ShowForSearch();
    m_timeSearch->raise();
    box.SetDone();
    PumpMessages(100);
}

void PlaybackTabController::OnUserChanged()
{
    if (CTimeSearchDlg* search = m_timeSearch.data()) {
        if (!search->MayPlayBack()) {
            // A search, and the recorded video it plays, of an NVR the new user may not play
            // back from goes, as a new search lets the last one go. (Elsewhere than on the
            // Playback tab the cells are the live view's: leaving the tab took the video away.)
            if (!search->GetPlaybackDeviceID().isEmpty()
                && m_frame.CurrentTab() == kRibbonTabPlayback) {
                g_nPlayState = 0;
                g_nPlayRate = 0;
                g_nShownPlayState = 0;
                if (CPBTimeLineDlg* line = TimeLineDlg()) {
                    line->SetDevice(QString(), 0, 0);
                    line->Refresh();
                }
                CPumpGuard guard;
                RemoveAllTiles();
                RepaintLiveViews();
            }
            // The tiles' removal may have run events.
            if ((search = m_timeSearch.data()))
                search->OnBnClickedCancel();
        } else {
            if (m_frame.CurrentTab() == kRibbonTabPlayback
                && !search->GetPlaybackDeviceID().isEmpty())
                RemoveRefusedPlaybackTiles();
            // The tiles' removal may have run events.
            if ((search = m_timeSearch.data()))
                search->FollowUser();
        }
    }
    if (m_frame.CurrentTab() == kRibbonTabPlayback)
        FillTimeSearchMenu();
}

void PlaybackTabController::RemoveRefusedPlaybackTiles()
{
    CViewerManager* viewers = m_frame.Viewers();
    CDeviceManager* devices = Devices();
    if (!viewers || !devices)
        return;
    const CCellRights rights;
    QStringList refused;
    bool playbackLeft = false;
    for (int i = 0; i < viewers->GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (!viewers->GetAt(i, &tile) || !tile)
            continue;
        const QString key = tile->GetDeviceID();
        if (RightsKeyOf(*devices, key) == key)
            continue; // not a playback tile
        if (rights.MayUse(key))
            playbackLeft = true;
        else if (!refused.contains(key))
            refused << key;
    }
    if (!refused.isEmpty()) {
        CPumpGuard guard;
        // The playback driver plays the sound of the selected cell's channel: when that cell
        // goes, so does the sound.
        const QString selected = CFrameState::SelectedDeviceKey();
        QString soundPlayer;
        for (const QString& key : std::as_const(refused)) {
            CDevice* device = nullptr;
            if (devices->FindDevice(key, device) && device) {
                if (key == selected && device->GetType() == CDevice::TypeCamera)
                    if (CDevice* parent = static_cast<CSiteInfo*>(device)->GetParent())
                        soundPlayer = parent->GetID();
                m_links.DeviceTab().UpdateDeviceTreeState(device, true);
            }
            viewers->RemoveDeviceEverywhere(key);
        }
        CDevice* player = nullptr;
        if (!soundPlayer.isEmpty() && devices->FindDevice(soundPlayer, player) && player) {
            m_links.Selection().SetSelectedDeviceKey(QString());
            CNVRPlayback adapter;
            adapter.SetNVR(0, player);
            adapter.SelectAudioChannel(-1, QString(), 0);
        }
        // Nothing the new user may watch plays on: the player stops, and the time line lets go
        // of it, as when the whole search goes.
        if (!playbackLeft) {
            g_nPlayState = 0;
            g_nPlayRate = 0;
            g_nShownPlayState = 0;
            if (CPBTimeLineDlg* line = TimeLineDlg()) {
                line->SetDevice(QString(), 0, 0);
                line->Refresh();
            }
            CDevice* player = nullptr;
            if (CTimeSearchDlg* search = m_timeSearch.data();
                search && devices->FindDevice(search->GetPlaybackDeviceID(), player) && player)
                player->Stop();
        }
        RepaintLiveViews();
    }
    // The tree lists only the playing channels the new user may use.
    RebuildDeviceTree();
}

bool PlaybackTabController::OpenNvrWebPage(const QString& text)
{
    const QUrl url = CheckedWebPageUrl(text);
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace vyra
