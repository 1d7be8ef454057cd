// The Video Wall tab's grid: the monitor's layout and cameras in the cells (view kind 5), the
// layout commands (Reset, the grid buttons through the layout selection) and the cell
// operations that change the selected server's wall configuration and tell the server.
#include "mainframe/wall/WallController.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LayoutSelection.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/placement/ISelection.h"
#include "platform/core/Clock.h"
#include "platform/core/Trace.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallProtocol.h"

#include <QScopeGuard>
#include <QSet>
#include <QTreeWidgetItem>

namespace vyra {

void WallController::RegisterWallCellHooks()
{
    LayoutSelectionHooks& hooks = m_links.LiveGrid().LayoutSelection().Hooks();
    hooks.wallLayoutItemSelected = [] { return g_hSelectedWallLayoutItem != nullptr; };
    hooks.sendMonitorLayout = [this](const CLayoutCells& cells) {
        CMatrixInfo* server = nullptr;
        if (GetSelectedWallDevice(server))
            SendMonitorLayout(server, cells);
    };
    hooks.storeMonitorCells
        = [this](const CLayoutCells& cells) { ApplyLayoutToWallMonitor(cells); };
    hooks.showCurrentMonitor = [this] { ShowWallMonitor(GetSelectedMonitorName()); };
    hooks.updateWallSequenceLayout
        = [this](const CLayoutCells& cells) { UpdateWallSequenceLayout(cells); };
}

// A camera placed from the device tab (double click) goes to the wall like a drop.
void WallController::PlaceOnWall(int cell, CDevice* camera)
{
    m_links.Selection().SetCurrentViewerID(m_links.Selection().GetViewerIdAtCell(cell));
    if (g_hSelectedWallLayoutItem)
        AssignCameraToWallCell(camera && camera->GetType() == CDevice::TypeCamera
                ? static_cast<CSiteInfo*>(camera)
                : nullptr,
            cell, 1);
    else
        SendCameraToWallCell(cell);
}

// ---------------------------------------------------------------------------------------------
// The grid

void WallController::ClearWallViews()
{
    // Only the wall tab's tiles: a link lost while another tab is in front keeps its tiles.
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || m_frame.CurrentTab() != kRibbonTabVideoWall)
        return;
    // The pane drops the grid (root selected, server disconnected, deleted or lost): its
    // cameras stop with their tiles. No wait here: the pane goes on with what it holds.
    QSet<QString> shown;
    CViewerManager& viewers = doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (viewers.GetAt(i, &tile) && tile && tile->GetCellIndex() != -1
            && !tile->GetDeviceID().isEmpty())
            shown.insert(tile->GetDeviceID());
    }
    DropWallTiles();
    // A stop beside a mass stop's workers would meet theirs: it waits for their end, and then
    // stops the camera only when still no tile shows it.
    const bool held = m_links.DeviceWorkers().StopsRunning() > 0;
    for (const QString& key : std::as_const(shown)) {
        if (viewers.HasDevice(key))
            continue;
        if (!held) {
            doc->GetDeviceManager().StopDevice(key);
            continue;
        }
        m_links.DeviceWorkers().AfterStops([this, key] {
            CVyraClientDoc* now = m_frame.Document();
            if (now && !m_frame.IsClosing() && !now->GetViewerManager().HasDevice(key))
                now->GetDeviceManager().StopDevice(key);
        });
    }
}

void WallController::DropWallTiles()
{
    if (!m_frame.Document() || m_frame.CurrentTab() != kRibbonTabVideoWall)
        return;
    m_links.LiveGrid().RefreshDeviceTreeFromList();
    if (QWidget* view = m_frame.CurrentView())
        view->update();
}

void WallController::ClearWallDevices()
{
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->GetDeviceManager().ClearWallDevices();
}

void WallController::ShowWallLayout1x1()
{
    if (m_frame.CurrentTab() == kRibbonTabVideoWall)
        m_links.LiveGrid().OnLayoutGrid(1);
}

void WallController::ShowMonitorChoice(const QString& monitor, bool reapply)
{
    const uint64_t choice = ++m_monitorChoice;
    // A monitor chosen while the shown streams stop (another monitor's switch, a Delete All)
    // is shown once they have ended, unless another is chosen meanwhile: its grid and cameras
    // would meet those stops, and the switch that waits for them would fill the grid after.
    if (m_links.DeviceWorkers().StopsRunning() > 0) {
        const std::weak_ptr<bool> alive = m_alive;
        m_links.DeviceWorkers().AfterStops([this, alive, monitor, reapply, choice] {
            if (alive.lock() && choice == m_monitorChoice)
                ShowMonitorChoice(monitor, reapply);
        });
        return;
    }
    ++m_monitorSwitches;
    const auto done = qScopeGuard([this] { --m_monitorSwitches; });
    if (!ChangeMatrixLayout(monitor))
        return;
    ShowWallMonitorDevices(monitor);
    if (reapply && choice == m_monitorChoice)
        m_frame.ExecuteCommand(cmd::kReapplyStreams, {});
}

bool WallController::MonitorSwitchRunning() const
{
    // A choice waiting for the stops to end counts too: the cells go to its monitor then.
    return m_monitorSwitches > 0 || m_links.DeviceWorkers().StopsRunning() > 0;
}

bool WallController::ChangeMatrixLayout(const QString& monitor)
{
    const uint64_t choice = m_monitorChoice;
    // The monitor's grid, the stop of the shown cameras and the wall's cameras in the cells are
    // the Video Wall tab's: never another tab's, nor once the exit is under way.
    CMatrixInfo* server = nullptr;
    if (m_frame.IsClosing() || !IsWallTabActive() || !GetSelectedWallDevice(server)
        || server->GetKind() != CMatrixDevice::kKindServer)
        return true;
    const CMatrixConfig& config = server->GetConfig();
    QString id, guid;
    int mode = 0, shown = 1;
    if (!config.GetMonitorByName(monitor, id, guid, mode, shown))
        return true; // the first monitor of that name
    SetSequenceCheck(mode == 1);
    CCellGrid grid;
    if (!config.GetMonitorCells(guid, grid))
        return true;
    m_links.Sequences().ShowCellGrid(grid);
    CLayoutSelection& layouts = m_links.LiveGrid().LayoutSelection();
    const int storedGrid = layouts.m_nWallLayout = grid.Cells.size() == 1 ? 1 : 0;
    SetWallSend(false);
    const QString serverId = server->GetID();
    m_links.LiveGrid().OnChooseView(5);
    SetWallSend(true);
    // The view change waited pumping. A monitor chosen meanwhile, another tab, or another
    // selection of the tree (its root, another server; the tab left and entered again puts it
    // on the root) owns the grid: this monitor's grid and cameras do not go into it. The server
    // (and its configuration) may be gone.
    if (choice != m_monitorChoice || !IsWallTabActive())
        return false;
    if (!GetSelectedWallDevice(server) || server->GetID() != serverId)
        return false;
    if (!WallServers() || !WallServers()->FindServerByID(serverId, server))
        return true;
    // A grid button pressed in that wait made the grid on screen, with the send off: it is
    // this monitor's grid now, on the wall and in its cells (cells past it lose their cameras).
    const int chosenGrid = layouts.m_nWallLayout;
    if (chosenGrid != storedGrid && chosenGrid > 0 && server->IsConnected()
        && !g_hSelectedWallLayoutItem) {
        CLayoutCells cells;
        cells.MakeGrid(chosenGrid);
        SetMonitorGrid(server, monitor, cells);
    }
    // The cameras the monitor shows again go on playing: the wall tab starts none itself, so a
    // stopped one would say "Connecting" for ever in its new cell.
    QSet<QString> shownAgain;
    std::vector<CDevice*> bound;
    if (server->GetConfig().GetMonitorDevices(guid, bound)) {
        for (CDevice* entry : bound)
            for (CSiteInfo* camera : WallCameras(entry))
                shownAgain.insert(camera->GetFullID());
    }
    const uint64_t start = SystemClock().NowMs();
    m_links.DeviceWorkers().DisableAllLiveview(
        true, [&shownAgain](const QString& key) { return shownAgain.contains(key); });
    Trace(QStringLiteral(
        "CMainFrm::ChangeMatrixLayout()--disable all liveview(Matrix). spend: %1 sec\n")
              .arg(SystemClock().NowMs() - start));
    // The stops' wait ran events: a monitor chosen there has shown its own.
    if (choice != m_monitorChoice || !IsWallTabActive())
        return false;
    if (CVyraClientDoc* doc = m_frame.Document()) {
        DropWallTiles(); // the cameras shown again play on
        m_frame.Window()->update();
        doc->GetDeviceManager().ClearWallDevices();
    }
    return true;
}

void WallController::ShowWallMonitorDevices(const QString& monitor)
{
    CMatrixInfo* server = nullptr;
    if (m_frame.IsClosing() || !IsWallTabActive() || !m_frame.Document()
        || !GetSelectedWallDevice(server) || server->GetKind() != CMatrixDevice::kKindServer)
        return;
    const CMatrixConfig& config = server->GetConfig();
    QString id, guid;
    int mode = 0, shown = 1;
    if (!config.GetMonitorByName(monitor, id, guid, mode, shown))
        return;
    std::vector<CDevice*> bound;
    if (!config.GetMonitorDevices(guid, bound))
        return;
    // Placing waits pumping: a monitor chosen there owns the grid from then on.
    const uint64_t choice = m_monitorChoice;
    std::vector<std::shared_ptr<CDevice>> devices;
    for (const auto& entry : config.Devices()) {
        if (std::find(bound.begin(), bound.end(), entry.get()) != bound.end())
            devices.push_back(entry);
    }
    // The monitor's own bindings (not its sequence layouts') place the cameras. An entry this
    // client lacks, or has not connected, is shown from the device manager's wall list. The
    // placing may wait pumping: the entries are held here and the document looked up again.
    for (const auto& entry : devices) {
        for (CSiteInfo* camera : WallCameras(entry.get())) {
            camera->ClearCellBindingFlags();
            camera->MarkCellBinding(guid, false);
        }
        CVyraClientDoc* doc = m_frame.Document();
        if (!doc || choice != m_monitorChoice)
            return;
        const int connection = entry->GetType() == CDevice::TypeNVR
            ? static_cast<CNVSInfo*>(entry.get())->GetConnectionID()
            : static_cast<CSiteInfo*>(entry.get())->GetConnectionID();
        CDevice* known = nullptr;
        if (!doc->GetDeviceManager().FindDevice(entry->GetID(), known) || !known || connection < 0)
            doc->GetDeviceManager().AddWallDevice(entry.get());
        m_links.Selection().ShowDeviceInLiveview(entry.get(), true);
        m_links.DeviceTab().UpdateDeviceTreeState(entry.get(), false);
    }
}

void WallController::ShowWallMonitor(const QString& monitor)
{
    ShowMonitorChoice(monitor, true);
}

void WallController::ShowSelectedWallLayout()
{
    CMatrixInfo* server = nullptr;
    const CMatrixItemInfo* item = WorkedWallItem();
    QTreeWidgetItem* layoutItem = g_hSelectedWallLayoutItem;
    const CMatrixItemInfo* group = layoutItem ? CMatrixPanel::Info(layoutItem->parent()) : nullptr;
    if (!item || !group || !GetSelectedWallDevice(server))
        return;
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
        CSeqGroupInfo* g = nullptr;
        CSeqLayoutInfo* layout = nullptr;
        if (m.GUID == item->monitorGuid && m.Groups && m.Groups->FindGroup(group->groupId, &g)
            && g->FindLayout(item->groupId, &layout)) {
            // The display waits pumping: a reply or a rebuilt tree may replace the monitors
            // and the items meanwhile. The layout's groups and the GUID are held here.
            const std::shared_ptr<CSeqManager> keep = m.Groups;
            const QString guid = item->monitorGuid;
            // The wall records a layout's cameras under the monitor's GUID, not the layout's.
            // The layout now owns the wall grid: a monitor switch waiting meanwhile gives way.
            ++m_monitorChoice;
            m_links.Sequences().DisplayEachLayout(guid, layout);
            return;
        }
    }
}

void WallController::ApplyLayoutToWallMonitor(const CLayoutCells& cells)
{
    CMatrixInfo* server = nullptr;
    if (!m_wallPane || !GetSelectedWallDevice(server))
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    CCellGrid grid;
    grid.SetCells(CCellGrid::FromLayoutCells(cells));
    grid.UpdateTime();
    if (server->GetKind() == CMatrixDevice::kKindServer && !guid.isEmpty()) {
        server->GetConfig().SetMonitorCells(guid, grid);
        // Cells past the new grid lose their cameras.
        ShowMonitorLayout(cells.Count(), g_hSelectedWallLayoutItem != nullptr);
    }
}

void WallController::UpdateWallSequenceLayout(const CLayoutCells& cells)
{
    if (!m_frame.Document() || !m_wallPane || !m_wallPane->Tree()->currentItem())
        return;
    // A layout just added is the layout item while its group stays selected.
    QTreeWidgetItem* layoutItem
        = g_hSelectedWallLayoutItem ? g_hSelectedWallLayoutItem : m_wallPane->Tree()->currentItem();
    const CMatrixItemInfo* item = CMatrixPanel::Info(layoutItem);
    const CMatrixItemInfo* sequence = CMatrixPanel::Info(layoutItem->parent());
    CMatrixInfo* server = nullptr;
    if (!item || !sequence || !WallServers()
        || !WallServers()->FindServerByID(item->serverId, server))
        return;
    CCellGrid grid;
    grid.SetCells(CCellGrid::FromLayoutCells(cells));
    grid.UpdateTime();
    WALL_MONITOR_INFO monitor;
    if (server->GetKind() != CMatrixDevice::kKindServer
        || !server->GetConfig().SetSequenceLayoutCells(
            item->monitorGuid, item->monitorName, sequence->groupId, item->groupId, grid, monitor))
        return;
    // Cells past the smaller grid lose their cameras, in the bindings and in the layout.
    server->GetConfig().TrimMonitorCells(item->monitorGuid, cells.Count(), true);
    server->GetConfig().TrimSequenceLayout(item->monitorGuid, item->groupId, cells.Count());
    SendMonitorSequences(server, monitor, item->groupId, WallProtocol::SeqCellsChanged);
}

// ---------------------------------------------------------------------------------------------
// Commands

void WallController::OnResetMatrix()
{
    CVyraClientDoc* doc = m_frame.Document();
    CMatrixInfo* server = nullptr;
    const CMatrixItemInfo* selected = SelectedWallItem();
    // Once the exit is under way the wall keeps its cells: the stop would meet the exit's.
    if (!doc || m_frame.IsClosing() || !m_wallPane || !selected || !GetSelectedWallDevice(server))
        return;
    // Not while a wall sequence layout is being shown: the tree already names the layout coming
    // up, which the operator has not seen; the reset would empty it in the store and on the wall.
    if (m_links.Sequences().LayoutDisplaying())
        return;
    const CMatrixItemInfo item = *selected; // the tree is rebuilt below
    const QPointer<CMatrixDeviceDlg> pane = m_wallPane;
    const CMatrixDeviceDlg::Place place = m_wallPane->SelectedPlace();
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const bool sequenceLayout = g_hSelectedWallLayoutItem != nullptr;
    // The layout worked on is the one shown, also while its group stays selected (a layout just
    // added): its cells are the ones reset.
    const CMatrixItemInfo* worked = WorkedWallItem();
    const QString resetGuid = worked ? worked->groupId : item.groupId;
    const QString serverId = server->GetID();
    const uint64_t shows = m_links.Sequences().ShowGeneration();
    const uint64_t start = SystemClock().NowMs();
    m_links.DeviceWorkers().DisableAllLiveview(false, {});
    Trace(QStringLiteral("CMainFrm::OnResetMatrix()--disable all liveview. spend: %1 millisecond\n")
              .arg(SystemClock().NowMs() - start));
    // The stop waited pumping: the server may be gone, the user or the tab changed. The wall
    // and its copy here change only for a user who may use the wall.
    if (!WallServers() || !WallServers()->FindServerByID(serverId, server) || !m_wallPane)
        return;
    // A wall sequence layout shown in the wait owns the grid: its cells and cameras are not the
    // ones to reset. (A monitor chosen meanwhile is held and comes after the reset.)
    if (m_links.Sequences().ShowGeneration() != shows)
        return;
    // An item the operator selected in the wait set the wall's controls for itself (its
    // server's monitors in the Monitor combo and Available Monitors, its monitor held for after
    // the stops): it stays selected, and the commands of those controls go to its server. The
    // monitor the Reset was pressed for is reset all the same.
    const CMatrixDeviceDlg::Place now = m_wallPane->SelectedPlace();
    const bool chosenMeanwhile = m_wallPane == pane && !(now == place);
    DropWallTiles(); // stopped above
    if (MayUseWall()) {
        if (server->GetKind() == CMatrixDevice::kKindServer) {
            if (sequenceLayout)
                server->GetConfig().ClearSequenceLayout(guid, resetGuid);
            else
                server->GetConfig().RemoveMonitorDevices(guid);
        }
        SendRemoveAllLiveview(server, guid, resetGuid);
    }
    m_wallPane->RebuildTree();
    if (chosenMeanwhile) {
        m_wallPane->RestorePlace(now); // off the tab, the root
    } else if (!IsWallTabActive()) {
        // Off the tab the tree rests on its root, as leaving the tab left it.
        m_wallPane->Tree()->SelectQuietly(m_wallPane->Tree()->Root());
        SetWallLayoutItem(nullptr);
    } else if (item.groupId.isEmpty()) {
        m_wallPane->SelectServerItem(server, item.kind == CMatrixItemInfo::Monitor, name);
    } else {
        m_wallPane->SelectItemByKey(item.groupId);
    }
}

bool WallController::MaySendToWall(const QString& cameraKey)
{
    // The wall shows a camera only for a user with the video-wall right who may use it.
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    return account.HasAuthority_Matrix() && account.IsDeviceAllowed(cameraKey);
}

void WallController::AssignCameraToWallCell(int cell)
{
    CVyraClientDoc* doc = m_frame.Document();
    CViewerInfo* tile = nullptr;
    // Held across the push: a reconnect republishes channels.
    std::shared_ptr<CDevice> camera;
    if (doc && doc->GetViewerManager().FindByUUIDText(m_links.Selection().CurrentViewerId(), &tile)
        && tile) {
        // The dropped camera decides, also one only the wall knows (the device manager's wall
        // list), never the device tree's selection.
        const QString key = tile->GetDeviceID();
        camera = doc->GetDeviceManager().FindChannelShared(key);
        if (!camera)
            camera = doc->GetDeviceManager().FindDeviceShared(key);
        if (!camera || camera->GetType() != CDevice::TypeCamera)
            return;
    }
    AssignCameraToWallCell(static_cast<CSiteInfo*>(camera.get()), cell, 1);
}

void WallController::AssignCameraToWallCell(CSiteInfo* camera, int cell, int action)
{
    CsLock lock(m_dropLock);
    CVyraClientDoc* doc = m_frame.Document();
    QTreeWidgetItem* layoutItem = g_hSelectedWallLayoutItem;
    if (!doc || !m_wallPane || !layoutItem || layoutItem == m_wallPane->Tree()->Root())
        return;
    const CMatrixItemInfo* item = CMatrixPanel::Info(layoutItem);
    const CMatrixItemInfo* group = CMatrixPanel::Info(layoutItem->parent());
    if (!item || !group)
        return;
    if (!camera) {
        CDevice* device = nullptr;
        if (doc->GetDeviceManager().FindDevice(m_links.DeviceTab().SelectedDeviceKey(), device)
            && device && device->GetType() == CDevice::TypeCamera)
            camera = static_cast<CSiteInfo*>(device);
    }
    CMatrixInfo* server = nullptr;
    if (!camera || !MaySendToWall(camera->GetFullID()) || !WallServers()
        || !WallServers()->FindServerByID(item->serverId, server))
        return;
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
        CSeqGroupInfo* g = nullptr;
        CSeqLayoutInfo* layout = nullptr;
        if (m.GUID != item->monitorGuid || !m.Groups || !m.Groups->FindGroup(group->groupId, &g)
            || !g->FindLayout(item->groupId, &layout))
            continue;
        if (action != 1)
            return;
        const QString binding
            = m_frame.CurrentTab() == kRibbonTabVideoWall ? item->monitorGuid : QString();
        layout->GetContent()->AddCellDevice(binding, item->groupId, camera, cell);
        SendWallDevices(server, 1, camera->GetWallStreamIndex(), camera, cell);
        return;
    }
}

void WallController::SendCameraToWallCell(int cell)
{
    CVyraClientDoc* doc = m_frame.Document();
    CMatrixInfo* server = nullptr;
    CViewerInfo* tile = nullptr;
    if (!doc || !GetSelectedWallDevice(server)
        || !doc->GetViewerManager().FindByUUIDText(m_links.Selection().CurrentViewerId(), &tile)
        || !tile)
        return;
    auto camera = std::dynamic_pointer_cast<CSiteInfo>(
        doc->GetDeviceManager().FindDeviceShared(tile->GetDeviceID()));
    if (!camera || !MaySendToWall(camera->GetFullID()))
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    if (guid.isEmpty())
        return;
    // The wall shows the smaller of two streams; a camera with one stream only that one (asking
    // for its second sends the wall a stream name and codec the camera does not have).
    const int stream = camera->HasSecondStream() && camera->IsStream1Larger() ? 1 : 0;
    server->GetConfig().AssignCamera(guid, camera, cell);
    SendWallDevices(server, 1, stream, camera.get(), cell);
    const bool monitorItem
        = SelectedWallItem() && SelectedWallItem()->kind == CMatrixItemInfo::Monitor;
    m_wallPane->RebuildTree();
    m_wallPane->SelectServerItem(server, monitorItem, name);
}

void WallController::MoveWallCell(const QString& key, int cell, int fromCell)
{
    DropOnWallCell(key, cell, fromCell, m_frame.CurrentTab());
}

void WallController::DropOnWallCell(const QString& key, int cell, int oldCell, int tab)
{
    CMatrixInfo* server = nullptr;
    if (tab != kRibbonTabVideoWall || !SelectedWallItem() || !GetSelectedWallDevice(server))
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    if (server->GetKind() == CMatrixDevice::kKindServer)
        server->GetConfig().MoveCameraCell(guid, key, cell, oldCell);
}

bool WallController::WallSequenceSelected() const
{
    return g_hSelectedWallLayoutItem != nullptr;
}

} // namespace vyra
