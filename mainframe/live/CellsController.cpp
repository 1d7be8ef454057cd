// What the live-view cells ask of the frame (menu state, saves) and the cell
// commands the frame carries out for the selected cell: stream choice, automatic stream
// choice, stream from record, clearing every cell.
#include "mainframe/live/CellsController.h"

#include "app/VyraClientDoc.h"
#include "controls/ProgressBarDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/CellRights.h"
#include "liveview/LiveviewView.h"
#include "liveview/Snapshot.h"
#include "liveview/ViewerManager.h"
#include "mainframe/BasicSettingControl.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/placement/ISelection.h"
#include "mainframe/settingsheet/ISettingsSheet.h"
#include "mainframe/wall/IWall.h"
#include "platform/core/Clock.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "mainframe/CommandIds.h"
#include "platform/core/Text.h"
#include "platform/ui/Command.h"
#include <algorithm>

namespace vyra {

namespace {

// The channel a tile shows, held while used (a reconnect republishes it), and its NVR or null.
std::shared_ptr<CSiteInfo> ChannelOfTile(
    CDeviceManager& devices, const CViewerInfo& tile, CNVSInfo** owner)
{
    *owner = nullptr;
    std::shared_ptr<CSiteInfo> camera = devices.FindChannelShared(tile.GetDeviceID());
    if (!camera)
        return nullptr;
    CDevice* parent = camera->GetParent();
    if (parent && parent->GetType() == CDevice::TypeNVR)
        *owner = static_cast<CNVSInfo*>(parent);
    return camera;
}

// The stream commands a cell posts run later, for the user of that moment: the right, and no
// tile of a device that user may not use (null: the right only).
bool StreamChangeAllowed(const CCellRights& rights, const CViewerInfo* tile)
{
    return rights.StreamType() && (!tile || rights.MayUse(tile->GetDeviceID()));
}

// A cell command without an idle update.
void RegisterCellCommand(IFrameServices& frame, int id, CommandHandlers::Handler run)
{
    frame.RegisterCommand(id, std::move(run), {});
}

} // namespace

CellsController::CellsController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<ILiveCells&>(*this));
}

void CellsController::ClearOsdButtons()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    for (int id : { cmd::kShowChannelName, cmd::kShowChannelTime, cmd::kShowRecordingStatus })
        if (ribbon->HasCommand(id))
            ribbon->SetChecked(id, false);
}

// ---------------------------------------------------------------------------------------------
// Cell commands

void CellsController::OnClearAllLiveview()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc) {
        Trace(
            QStringLiteral("CellsController::OnClearAllLiveview()--Disable all liveview fail.\n"));
        return;
    }
    // Not while a stored layout is being shown (a click in the device pane or the wall tree, a
    // tour step): the selection already names the layout coming up, whose cameras the operator
    // has not seen and whose display goes on to place them after this deletion.
    if (doc->GetViewerManager().GetCount() == 0 || m_links.Sequences().LayoutDisplaying())
        return;
    g_bCellJustAssigned = true;
    const int tab = m_frame.CurrentTab();
    // What the tiles belong to (the group layout selected in the device pane, or the operator's
    // view) and what was shown so far: a click in the wait may show another, or the tour's.
    const QString shown = ShownGroupLayout();
    const uint64_t shows = m_links.Sequences().ShowGeneration();
    const uint64_t start = SystemClock().NowMs();
    m_links.DeviceWorkers().DisableAllLiveview(false, {});
    Trace(
        QStringLiteral("CLiveviewView::OnCommand()--disable all liveview. spend: %1 millisecond\n")
            .arg(SystemClock().NowMs() - start));
    // Asked after the wait (a Switch User may run in it); another account's tiles stay.
    const CCellRights rights;
    if (!rights.DisableLiveview())
        return;
    m_bOsdName = true;
    m_bOsdTime = false;
    m_bOsdRecord = true;
    const auto othersTile = [&rights](const QString& key) { return !rights.MayUse(key); };
    // The stops' wait ran events: another tab (or a wall layout) may have come meanwhile.
    if (tab == kRibbonTabVideoWall) {
        if (m_frame.CurrentTab() == tab && m_links.Sequences().ShowGeneration() == shows)
            m_links.Wall().OnResetMatrix();
        return;
    }
    if (m_frame.CurrentTab() != tab) {
        // Leaving Liveview kept its tiles for the way back: the deletion holds for those. The
        // new tab's tiles are not touched. A group layout's cells are found through the device
        // pane's selection, which the tab change rebuilt: they are left as they are.
        doc = m_frame.Document();
        // What was shown is told by what was noted before the wait: the rebuild has cleared
        // the selection since.
        if (doc && tab == kRibbonTabLiveview && shown.isEmpty()
            && doc->GetViewerManager().RemoveStoredBoundViewers(
                QStringLiteral("Liveview"), othersTile))
            m_frame.SaveLastProfile(false);
        return;
    }
    // Another layout, the tour or the operator's own view came up in the wait: not to delete.
    if (ShownGroupLayout() != shown || m_links.Sequences().ShowGeneration() != shows)
        return;
    // The tree's icons as if no tile showed the devices: the tiles go next.
    m_links.LiveGrid().ShowTileDevicesAsUnshown();
    // The stop's wait ran events: the document is looked up again.
    if ((doc = m_frame.Document()) != nullptr) {
        CViewerManager& viewers = doc->GetViewerManager();
        viewers.RemoveBoundViewers(othersTile);
        if (QWidget* client = m_frame.ClientArea())
            for (CLiveviewView* cell : client->findChildren<CLiveviewView*>()) {
                CViewerInfo* kept = nullptr;
                if (!viewers.FindByUUID(cell->GetViewerID(), &kept) || !kept
                    || !othersTile(kept->GetDeviceID()))
                    cell->ReleaseViewer();
            }
        // The kept tiles' devices are marked as shown again.
        if (viewers.GetCount() != 0)
            m_links.LiveGrid().RefreshTileDeviceStates(false);
    }
    // No tile is left for the on-screen-text boxes to act on.
    EnableOsdChecks(false);
    if (g_hSelectedGroupItem) {
        m_frame.ExecuteCommand(cmd::kClearGroupLayoutCells, {});
        g_bCellJustAssigned = false;
        m_frame.SaveSettings();
    } else {
        m_frame.SaveLastProfile(false);
    }
}

QString CellsController::ShownGroupLayout() const
{
    QString group, layout;
    if (!g_hSelectedGroupItem || !m_links.DeviceTab().SelectedGroupLayout(group, layout))
        return QString();
    return group + QLatin1Char('/') + layout;
}

const QImage* CellsController::CellBackground() const
{
    CVyraClientDoc* doc = m_frame.Document();
    return doc && !doc->CellBackground().isNull() ? &doc->CellBackground() : nullptr;
}

void CellsController::SetTileOsd(CViewerInfo& tile, int checkId, bool on)
{
    if (checkId == cmd::kShowChannelName)
        tile.SetOSDNameEnabled(on);
    else if (checkId == cmd::kShowChannelTime)
        tile.SetOSDTimeEnabled(on);
    else
        tile.SetRecordStateEnabled(on);
}

bool CellsController::OsdRightOf(int checkId)
{
    const CFrameRights rights = CFrameRights::OfCurrentUser();
    return checkId == cmd::kShowChannelName ? rights.osdName
        : checkId == cmd::kShowChannelTime  ? rights.osdTime
                                            : rights.recordState;
}

void CellsController::ApplyOsdToAllTiles(int checkId)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    CViewerManager* viewers = m_frame.Viewers();
    if (!viewers || !ribbon || !OsdRightOf(checkId))
        return;
    const bool on = ribbon->State(checkId).checked;
    if (m_frame.CurrentTab() != kRibbonTabLiveview)
        return;
    // Another account's tiles (devices this user may not use) are left as they are.
    const CCellRights rights;
    for (int i = 0; i < viewers->GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (viewers->GetAt(i, &tile) && tile && rights.MayUse(tile->GetDeviceID()))
            SetTileOsd(*tile, checkId, on);
    }
    // Through the frame: a tour step or a group layout on screen is not the operator's view.
    m_frame.SaveLastProfile(false);
}

CViewerInfo* CellsController::SelectedTile(CDeviceManager*& devices) const
{
    return TileOf(m_links.Selection().CurrentViewerId(), devices);
}

CViewerInfo* CellsController::TileOf(const QString& viewerId, CDeviceManager*& devices) const
{
    CViewerManager* viewers = m_frame.Viewers();
    devices = m_frame.Devices();
    CViewerInfo* tile = nullptr;
    if (viewerId.isEmpty() || !viewers || !devices || !viewers->FindByUUID(viewerId, &tile))
        return nullptr;
    return tile;
}

void CellsController::SetSelectedCellStream(
    int stream, QString viewerId, std::optional<uint64_t> wallChoice)
{
    // Once the exit is under way the connections are being released: no stream changes then
    // (the command may also come posted, or from the joystick).
    CDeviceManager* devices = nullptr;
    if (viewerId.isEmpty())
        viewerId = m_links.Selection().CurrentViewerId();
    const uint64_t chosenUnder = wallChoice.value_or(m_links.Wall().MonitorChoice());
    if (m_frame.IsClosing() || !TileOf(viewerId, devices))
        return;
    // A reconnect thread may hold the devices while the engine drains a callback sent here.
    // Events run meanwhile (a tab change, Delete All, a tour step may delete the tile, the exit
    // may begin): the tile is looked up again once the lock is taken.
    auto lock = LockPumping(g_csDevices);
    CViewerInfo* tile = TileOf(viewerId, devices);
    if (!tile || m_frame.IsClosing() || !StreamChangeAllowed(CCellRights(), tile))
        return;
    if (m_frame.CurrentTab() == kRibbonTabVideoWall) {
        // The cells show another monitor than when the stream was chosen (or are changing
        // over): the tile is not the cell it was chosen on.
        if (m_links.Wall().MonitorSwitchRunning() || m_links.Wall().MonitorChoice() != chosenUnder)
            return;
        // The wall's push may ask a camera for its streams, waiting with events running: a
        // device-pane worker started meanwhile needs the devices, so they are let go first.
        lock.unlock();
        m_links.Selection().SetCurrentViewerID(viewerId);
        m_links.Wall().PushLiveviewToWall(stream);
        return;
    }
    CNVSInfo* owner = nullptr;
    const std::shared_ptr<CSiteInfo> camera = ChannelOfTile(*devices, *tile, &owner);
    if (!camera)
        return;
    // A stream the operator picks holds: the optimisation would take it back at once.
    const bool autoSwitchDropped = camera->GetAutoSwitch();
    if (autoSwitchDropped) {
        camera->SetAutoSwitch(false);
        if (owner)
            owner->SetChannelSetting(*camera, 0, 0);
    }
    if (owner)
        owner->SetChannelSetting(*camera, stream, 1);
    camera->SetStreamIndex(stream, true);
    m_links.Selection().ShowCameraInfo(camera.get());
    // The save may tell the operator it failed (a modal box: events run, the camera may go),
    // so it comes last, with the devices free again.
    lock.unlock();
    if (autoSwitchDropped)
        m_frame.SaveSettings();
}

void CellsController::SetAllCellsStream(int stream)
{
    CViewerManager* viewers = m_frame.Viewers();
    CDeviceManager* devices = m_frame.Devices();
    if (!viewers || !devices || m_frame.IsClosing())
        return;
    const uint64_t chosenUnder = m_links.Wall().MonitorChoice();
    auto lock = LockPumping(g_csDevices);
    const CCellRights rights;
    if (m_frame.IsClosing() || !StreamChangeAllowed(rights, nullptr))
        return;
    if (m_frame.CurrentTab() == kRibbonTabVideoWall) {
        // Each push may wait with events running (see SetSelectedCellStream): the devices are
        // let go, and each tile is looked up again before its push.
        QStringList ids;
        for (int i = 0; i < viewers->GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers->GetAt(i, &tile) && tile && StreamChangeAllowed(rights, tile))
                ids << tile->GetViewerID();
        }
        lock.unlock();
        for (const QString& id : std::as_const(ids)) {
            CViewerInfo* tile = nullptr;
            if (m_frame.IsClosing() || !(viewers = m_frame.Viewers())
                || m_links.Wall().MonitorSwitchRunning()
                || m_links.Wall().MonitorChoice() != chosenUnder)
                return;
            if (!viewers->FindByUUID(id, &tile) || !tile
                || !StreamChangeAllowed(CCellRights(), tile))
                continue;
            m_links.Selection().SetCurrentViewerID(id);
            m_links.Wall().PushLiveviewToWall(stream);
        }
        return;
    }
    // The selected cell, as it is once the devices are free (events ran in the wait).
    const QString selected = m_links.Selection().CurrentViewerId();
    for (int i = 0; i < viewers->GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (!viewers->GetAt(i, &tile) || !tile || !StreamChangeAllowed(rights, tile))
            continue;
        const bool isSelected = tile->GetViewerID() == selected;
        CNVSInfo* owner = nullptr;
        const std::shared_ptr<CSiteInfo> camera = ChannelOfTile(*devices, *tile, &owner);
        if (!camera)
            continue;
        if (owner)
            owner->SetChannelSetting(*camera, stream, 1);
        // Cameras without a second stream or choosing by themselves stay on theirs.
        if (camera->HasSecondStream() && !camera->GetAutoSwitch()) {
            camera->SetStreamIndex(stream, true);
            if (isSelected)
                m_links.Selection().ShowCameraInfo(camera.get());
        }
    }
}

void CellsController::ToggleSelectedCellAutoSwitch()
{
    CDeviceManager* devices = nullptr;
    CViewerInfo* tile = SelectedTile(devices);
    if (!tile || !StreamChangeAllowed(CCellRights(), tile))
        return;
    CNVSInfo* owner = nullptr;
    const std::shared_ptr<CSiteInfo> camera = ChannelOfTile(*devices, *tile, &owner);
    if (!camera)
        return;
    camera->SetAutoSwitch(!camera->GetAutoSwitch());
    if (owner)
        owner->SetChannelSetting(*camera, camera->GetAutoSwitch() ? 1 : 0, 0);
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->SaveSettings();
}

void CellsController::ToggleSelectedCellStreamFromRecord(QString viewerId)
{
    CDeviceManager* devices = nullptr;
    if (viewerId.isEmpty())
        viewerId = m_links.Selection().CurrentViewerId();
    if (m_frame.IsClosing() || !TileOf(viewerId, devices))
        return;
    // As in SetSelectedCellStream: the tile may go (the exit begin) while the lock is awaited,
    // and a click meanwhile selects another cell: the command stays with its own.
    auto lock = LockPumping(g_csDevices);
    CViewerInfo* tile = TileOf(viewerId, devices);
    if (!tile || m_frame.IsClosing() || m_frame.CurrentTab() == kRibbonTabVideoWall
        || !StreamChangeAllowed(CCellRights(), tile))
        return;
    CNVSInfo* owner = nullptr;
    const std::shared_ptr<CSiteInfo> camera = ChannelOfTile(*devices, *tile, &owner);
    if (!camera)
        return;
    const bool on = !camera->GetEnableFromRecord();
    camera->SetEnableFromRecord(on);
    tile->SetStreamFromRecord(on);
    // On: the engine plays the channel from the recording. Off: the live stream the camera
    // should use now comes back.
    if (on)
        camera->EnableStreamFromRecord();
    else
        camera->SetStreamIndex(camera->GetStreamIndex(), true);
    m_links.Selection().ShowCameraInfo(camera.get());
    if (owner)
        owner->SetChannelSetting(*camera, on ? 1 : 0, 2);
    // As in SetSelectedCellStream: a failed save waits for the operator, with the devices free.
    lock.unlock();
    m_frame.SaveSettings();
}

void CellsController::RegisterCommands()
{
    RegisterCellCommand(
        m_frame, cmd::kReapplyStreams, [this](int, const QVariant&) { ApplyStreamToAllCameras(); });
    m_frame.RegisterCommandRange(cmd::kShowChannelName, cmd::kShowRecordingStatus,
        [this](int id, const QVariant&) { OnToggleOsd(id); }, {});
    using namespace cellcmd;
    // Emptying every cell needs the right of the user who runs it (the cell's menu posted it).
    // The cell menu's commands for every cell wait a moment first: a tab clicked meanwhile is
    // not the tab they were chosen on, whose cells they were for.
    // On the Video Wall tab, nor is another monitor chosen meanwhile.
    const auto stillOn = [this](int tab, uint64_t monitorChoice) {
        return !m_frame.IsClosing() && !m_frame.IsTabChanging() && m_frame.CurrentTab() == tab
            && m_links.Wall().MonitorChoice() == monitorChoice;
    };
    RegisterCellCommand(m_frame, kDisableAll, [this, stillOn](int, const QVariant&) {
        const int tab = m_frame.CurrentTab();
        const uint64_t monitorChoice = m_links.Wall().MonitorChoice();
        PumpMessages(100);
        if (stillOn(tab, monitorChoice) && CCellRights().DisableLiveview())
            OnClearAllLiveview();
    });
    RegisterCellCommand(m_frame, cmd::kDeleteAllLiveviews, [this](int, const QVariant&) {
        if (CCellRights().DisableLiveview())
            OnClearAllLiveview();
    });
    // The stream of one cell switches with the interface off and a busy box up.
    for (int id : { kStream1, kStream2 })
        RegisterCellCommand(m_frame, id, [this, id](int, const QVariant&) {
            if (m_frame.IsClosing())
                return;
            const QString viewerId = m_links.Selection().CurrentViewerId();
            const uint64_t wallChoice = m_links.Wall().MonitorChoice();
            const CProgressBarDlg::Handle box = CProgressBarDlg::Start(m_frame.Window());
            // Off already (a device dialog open): it stays off for that dialog to turn on.
            const bool wasOn = m_frame.IsUserInterfaceOn();
            m_frame.EnableUserInterface(false);
            PumpMessages(100);
            SetSelectedCellStream(id == kStream1 ? 0 : 1, viewerId, wallChoice);
            if (wasOn)
                m_frame.EnableUserInterface(true);
            box.SetDone();
            PumpMessages(100);
        });
    for (int id : { kAllStream1, kAllStream2 })
        RegisterCellCommand(m_frame, id, [this, id, stillOn](int, const QVariant&) {
            const int tab = m_frame.CurrentTab();
            const uint64_t monitorChoice = m_links.Wall().MonitorChoice();
            PumpMessages(100);
            if (stillOn(tab, monitorChoice))
                SetAllCellsStream(id == kAllStream1 ? 0 : 1);
        });
    RegisterCellCommand(
        m_frame, kOptimization, [this](int, const QVariant&) { ToggleSelectedCellAutoSwitch(); });
    RegisterCellCommand(m_frame, kFromRecord, [this](int, const QVariant&) {
        const QString viewerId = m_links.Selection().CurrentViewerId();
        PumpMessages(100);
        ToggleSelectedCellStreamFromRecord(viewerId);
    });
    RegisterCellCommand(m_frame, cmd::kApplyAllOsdName,
        [this](int, const QVariant&) { ApplyOsdToAllTiles(cmd::kShowChannelName); });
    RegisterCellCommand(m_frame, cmd::kApplyAllOsdTime,
        [this](int, const QVariant&) { ApplyOsdToAllTiles(cmd::kShowChannelTime); });
    RegisterCellCommand(m_frame, cmd::kApplyAllRecordState,
        [this](int, const QVariant&) { ApplyOsdToAllTiles(cmd::kShowRecordingStatus); });
    RegisterCellCommand(m_frame, cmd::kSpeakerVolume,
        [this](int, const QVariant& arg) { OnSpeakerVolume(arg.toInt()); });
}

bool CellsController::ApplyStreamToAllCameras()
{
    if (!m_frame.Document())
        return false;
    // As the other stream commands: never while a stop or a reconnect holds the devices. The
    // wait runs events: the document is looked up again.
    auto lock = LockPumping(g_csDevices);
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return false;
    CViewerManager& viewers = doc->GetViewerManager();
    CDeviceManager& devices = doc->GetDeviceManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (!viewers.GetAt(i, &tile) || !tile)
            continue;
        const QString key = tile->GetDeviceID();
        // A camera only the video-wall list holds is not looked at.
        devices.m_bMainListOnly = true;
        const std::shared_ptr<CSiteInfo> camera = devices.FindChannelShared(key);
        devices.m_bMainListOnly = false;
        if (camera)
            camera->SetStreamIndex(camera->GetStreamIndex(), true);
    }
    return true;
}

void CellsController::DefaultOsdFlags(bool& name, bool& time, bool& record) const
{
    name = m_bOsdName;
    time = m_bOsdTime;
    record = m_bOsdRecord;
}

void CellsController::OnToggleOsd(int id)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    CVyraClientDoc* doc = m_frame.Document();
    CViewerInfo* tile = nullptr;
    if (!doc || !ribbon || !OsdRightOf(id) || m_links.Selection().SelectedViewerId().isEmpty()
        || !doc->GetViewerManager().FindByUUIDText(m_links.Selection().SelectedViewerId(), &tile)
        || !tile)
        return;
    const bool on = !ribbon->State(id).checked;
    ribbon->SetChecked(id, on);
    // The box's state goes to new tiles and, as 541 to 543 do, to every tile of the live view.
    if (id == cmd::kShowChannelName)
        m_bOsdName = on;
    else if (id == cmd::kShowChannelTime)
        m_bOsdTime = on;
    else
        m_bOsdRecord = on;
    ApplyOsdToAllTiles(id); // saves the profile on the Liveview tab
}

void CellsController::UpdateOsdChecks(bool name, bool time, bool record)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    const struct {
        int id;
        bool flag;
        bool right;
    } boxes[] = { { cmd::kShowChannelName, name, account.HasAuthority_LiveviewSetting_OSDName() },
        { cmd::kShowChannelTime, time, account.HasAuthority_LiveviewSetting_OSDTime() },
        { cmd::kShowRecordingStatus, record, account.HasAuthority_LiveviewSetting_RecordState() } };
    for (const auto& box : boxes) {
        if (!ribbon->HasCommand(box.id))
            continue;
        if (!ribbon->State(box.id).enabled && box.right)
            ribbon->SetEnabled(box.id, true);
        ribbon->SetChecked(box.id, box.flag);
    }
    // The speaker slider follows the clicked tile too: its volume, kept in the profile, is
    // what the slider shows after a start.
    CViewerManager* viewers = m_frame.Viewers();
    CViewerInfo* tile = nullptr;
    if (viewers && viewers->FindByUUID(m_links.Selection().CurrentViewerId(), &tile) && tile)
        SetSpeakerVolumeSlider(tile->GetSpeakerVolume());
}

void CellsController::EnableOsdChecks(bool enable)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    for (int id : { cmd::kShowChannelName, cmd::kShowChannelTime, cmd::kShowRecordingStatus }) {
        if (!ribbon->HasCommand(id))
            continue;
        ribbon->SetEnabled(id, enable);
        if (ribbon->State(id).checked)
            ribbon->SetChecked(id, false);
    }
}

} // namespace vyra
