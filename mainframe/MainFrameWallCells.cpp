// The Video Wall tab's grid: the monitor's layout and cameras in the cells (view kind 5), the
// layout commands (Reset, the grid buttons through the layout selection) and the cell
// operations that change the selected server's wall configuration and tell the server.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameSelection.h"
#include "platform/core/Clock.h"
#include "platform/core/Trace.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/MatrixPanel.h"

#include <QTreeWidgetItem>

namespace vyra {

// Shows a wall monitor in the grid and carries cell changes back to the selected server. Viewing
// goes from ShowWallMonitor to ChangeMatrixLayout, which sets up the cells, and then to
// ShowWallMonitorDevices, which places the cameras. Editing changes the server's configuration or
// one of its sequence layouts, and camera placements and resets are then sent to the server.
// g_hSelectedWallLayoutItem decides which of the two is meant: set, it names a sequence layout;
// null, the monitor itself. Stopping the live views runs events, so a server pointer has to be
// looked up again before it is used afterwards.
void CMainFrame::RegisterWallCellHooks()
{
    LayoutSelectionHooks& hooks = m_layouts.Hooks();
    hooks.wallLayoutItemSelected = [] { return g_hSelectedWallLayoutItem != nullptr; };
    // Sending and storing are separate hooks: this one only tells the server, while
    // storeMonitorCells changes the configuration held here.
    hooks.sendMonitorLayout = [this](const CLayoutCells& cells) {
        CMatrixInfo* server = nullptr;
        if (GetSelectedWallDevice(server))
            SendMonitorLayout(server, cells);
    };
    hooks.storeMonitorCells
        = [this](const CLayoutCells& cells) { ApplyLayoutToWallMonitor(cells); };
    hooks.showCurrentMonitor = [this] { ShowWallMonitor(GetSelectedMonitorName()); };
}

// A camera placed from the device tab (double click) goes to the wall like a drop.
void CMainFrame::PlaceOnWall(int cell, CDevice* camera)
{
    // The current viewer must be set first, because SendCameraToWallCell finds its camera through
    // that tile.
    m_links.Selection().SetCurrentViewerID(m_links.Selection().GetViewerIdAtCell(cell));
    // The type is tested before the static_cast. A device that is not a camera becomes null, and
    // AssignCameraToWallCell then falls back to the device tab's selection.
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

void CMainFrame::ClearWallViews()
{
    // Only the wall tab's tiles: a link lost while another tab is in front keeps its tiles.
    CVyraClientDoc* doc = Document();
    if (!doc || m_nCurrentTab != kRibbonTabVideoWall)
        return;
    RefreshDeviceTreeFromList();
    if (QWidget* view = CurrentView())
        view->update();
}

void CMainFrame::ClearWallDevices()
{
    if (CVyraClientDoc* doc = Document())
        doc->GetDeviceManager().ClearWallDevices();
}

void CMainFrame::ShowWallLayout1x1()
{
    if (m_nCurrentTab == kRibbonTabVideoWall)
        OnLayoutGrid(1);
}

void CMainFrame::ChangeMatrixLayout(const QString& monitor)
{
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server) || server->GetKind() != CMatrixDevice::kKindServer)
        return;
    const CMatrixConfig& config = server->GetConfig();
    QString id, guid;
    int mode = 0, shown = 1;
    if (!config.GetMonitorByName(monitor, id, guid, mode, shown))
        return; // the first monitor of that name
    SetSequenceCheck(mode == 1);
    CCellGrid grid;
    if (!config.GetMonitorCells(guid, grid))
        return;
    ShowCellGrid(grid);
    // The value is 1 only for a grid of a single cell; a grid of four cells, for example, gives 0.
    m_layouts.m_nWallLayout = grid.Cells.size() == 1 ? 1 : 0;
    // The flag is lowered just around the view switch and afterwards set to true, not restored to
    // an earlier value.
    m_layouts.m_bNotifyWall = false;
    OnChooseView(5);
    m_layouts.m_bNotifyWall = true;
    const uint64_t start = SystemClock().NowMs();
    // Stopping the views can run events and so outlast the server. Neither server nor config is
    // used after this call.
    DisableAllLiveview();
    Trace(QStringLiteral(
        "CMainFrm::ChangeMatrixLayout()--disable all liveview(Matrix). spend: %1 sec\n")
              .arg(SystemClock().NowMs() - start));
    if (CVyraClientDoc* doc = Document()) {
        ClearWallViews();
        update();
        doc->GetDeviceManager().ClearWallDevices();
    }
}

void CMainFrame::ShowWallMonitorDevices(const QString& monitor)
{
    CMatrixInfo* server = nullptr;
    if (!Document() || !GetSelectedWallDevice(server)
        || server->GetKind() != CMatrixDevice::kKindServer)
        return;
    const CMatrixConfig& config = server->GetConfig();
    QString id, guid;
    int mode = 0, shown = 1;
    if (!config.GetMonitorByName(monitor, id, guid, mode, shown))
        return;
    std::vector<CDevice*> bound;
    if (!config.GetMonitorDevices(guid, bound))
        return;
    std::vector<std::shared_ptr<CDevice>> devices;
    // GetMonitorDevices yields plain pointers. Matching them against the configuration's entries
    // collects shared pointers, which keep the devices alive while they are shown below. The
    // result follows the order of Devices(), not that of bound.
    for (const auto& entry : config.Devices()) {
        if (std::find(bound.begin(), bound.end(), entry.get()) != bound.end())
            devices.push_back(entry);
    }
    // The monitor's own bindings (not its sequence layouts') place the cameras.
    for (const auto& entry : devices) {
        for (CSiteInfo* camera : WallCameras(entry.get())) {
            // Older binding flags are cleared first, so the camera is marked for this monitor
            // alone.
            camera->ClearCellBindingFlags();
            camera->MarkCellBinding(guid, false);
            CDevice* live = nullptr;
            // live only tells whether the device manager still knows the camera. What is shown is
            // the configuration's own object, the one that was just marked.
            if (Document()->GetDeviceManager().FindDevice(camera->GetFullID(), live) && live)
                m_links.Selection().ShowDeviceInLiveview(camera, true);
        }
    }
}

void CMainFrame::ShowWallMonitor(const QString& monitor)
{
    // The streams are applied again only after the grid and the cameras are in place.
    ChangeMatrixLayout(monitor);
    ShowWallMonitorDevices(monitor);
    OnCommand(cmd::kReapplyStreams, {});
}

void CMainFrame::ShowSelectedWallLayout()
{
    CMatrixInfo* server = nullptr;
    const CMatrixItemInfo* item = SelectedWallItem();
    QTreeWidgetItem* layoutItem = g_hSelectedWallLayoutItem;
    const CMatrixItemInfo* group = layoutItem ? CMatrixPanel::Info(layoutItem->parent()) : nullptr;
    // Both items are needed because a layout is found in steps: the monitor by GUID, the group by
    // the parent item's groupId, and the layout by the selected item's own groupId, which holds
    // the layout's id in that case.
    if (!item || !group || !GetSelectedWallDevice(server))
        return;
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
        CSeqGroupInfo* g = nullptr;
        CSeqLayoutInfo* layout = nullptr;
        if (m.GUID == item->monitorGuid && m.Groups && m.Groups->FindGroup(group->groupId, &g)
            && g->FindLayout(item->groupId, &layout)) {
            // The wall records a layout's cameras under the monitor's GUID, not the layout's.
            DisplayEachLayout(item->monitorGuid, layout);
            return;
        }
    }
}

void CMainFrame::ApplyLayoutToWallMonitor(const CLayoutCells& cells)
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
    // Without a current monitor nothing is stored. This changes only the configuration and the
    // view; the server is told through the sendMonitorLayout hook.
    if (server->GetKind() == CMatrixDevice::kKindServer && !guid.isEmpty()) {
        server->GetConfig().SetMonitorCells(guid, grid);
        // Cells past the new grid lose their cameras.
        ShowMonitorLayout(cells.Count(), g_hSelectedWallLayoutItem != nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void CMainFrame::OnResetMatrix()
{
    CVyraClientDoc* doc = Document();
    CMatrixInfo* server = nullptr;
    const CMatrixItemInfo* selected = SelectedWallItem();
    if (!doc || !m_wallPane || !selected || !GetSelectedWallDevice(server))
        return;
    const CMatrixItemInfo item = *selected; // the tree is rebuilt below
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    // With a sequence layout selected only that layout is emptied, and the monitor's own cameras
    // stay. Otherwise the monitor's own cameras are removed.
    if (server->GetKind() == CMatrixDevice::kKindServer) {
        if (g_hSelectedWallLayoutItem)
            server->GetConfig().ClearSequenceLayout(guid, item.groupId);
        else
            server->GetConfig().RemoveMonitorDevices(guid);
    }
    // The id is copied before the views are stopped, so that the server can be looked up afresh
    // afterwards.
    const QString serverId = server->GetID();
    const uint64_t start = SystemClock().NowMs();
    DisableAllLiveview();
    Trace(QStringLiteral("CMainFrm::OnResetMatrix()--disable all liveview. spend: %1 millisecond\n")
              .arg(SystemClock().NowMs() - start));
    // The stop waited pumping: the server may be gone.
    if (!WallServers() || !WallServers()->FindServerByID(serverId, server) || !m_wallPane)
        return;
    ClearWallViews();
    SendRemoveAllLiveview(server, guid, item.groupId);
    m_wallPane->RebuildTree();
    // The rebuilt tree has new items, so the selection is restored by key: a filled groupId finds
    // its item directly, otherwise the server is selected, or its monitor by name if a monitor was
    // selected before.
    if (item.groupId.isEmpty())
        m_wallPane->SelectServerItem(server, item.kind == CMatrixItemInfo::Monitor, name);
    else
        m_wallPane->SelectItemByKey(item.groupId);
}

void CMainFrame::AssignCameraToWallCell(int cell)
{
    CVyraClientDoc* doc = Document();
    CViewerInfo* tile = nullptr;
    CSiteInfo* camera = nullptr;
    // The camera is that of the current viewer's tile. If the tile or its channel is not found,
    // camera stays null and the other overload tries the device tab.
    if (doc && doc->GetViewerManager().FindByUUIDText(m_links.Selection().CurrentViewerId(), &tile)
        && tile)
        doc->GetDeviceManager().FindChannel(tile->GetDeviceID(), camera);
    AssignCameraToWallCell(camera, cell, 1);
}

void CMainFrame::AssignCameraToWallCell(CSiteInfo* camera, int cell, int action)
{
    // The lock is held until the method returns, so it also covers the send at the end.
    CsLock lock(m_dropLock);
    CVyraClientDoc* doc = Document();
    QTreeWidgetItem* layoutItem = g_hSelectedWallLayoutItem;
    if (!doc || !m_wallPane || !layoutItem || layoutItem == m_wallPane->Tree()->Root())
        return;
    const CMatrixItemInfo* item = CMatrixPanel::Info(layoutItem);
    const CMatrixItemInfo* group = CMatrixPanel::Info(layoutItem->parent());
    if (!item || !group)
        return;
    // Without a camera from the caller, the one selected in the device tab is used, provided that
    // it is of the camera type.
    if (!camera) {
        CDevice* device = nullptr;
        if (doc->GetDeviceManager().FindDevice(m_links.DeviceTab().SelectedDeviceKey(), device)
            && device && device->GetType() == CDevice::TypeCamera)
            camera = static_cast<CSiteInfo*>(device);
    }
    CMatrixInfo* server = nullptr;
    if (!camera || !WallServers() || !WallServers()->FindServerByID(item->serverId, server))
        return;
    // The layout is searched under the item's monitor. If no monitor matches, the loop ends and
    // nothing is changed or sent.
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
        CSeqGroupInfo* g = nullptr;
        CSeqLayoutInfo* layout = nullptr;
        if (m.GUID != item->monitorGuid || !m.Groups || !m.Groups->FindGroup(group->groupId, &g)
            || !g->FindLayout(item->groupId, &layout))
            continue;
        // Only action 1 places the camera; another value ends the method here with the layout
        // unchanged.
        if (action != 1)
            return;
        // On the wall tab the camera is bound under the monitor's GUID, the same key that
        // ShowSelectedWallLayout passes on to display the layout.
        const QString binding
            = m_nCurrentTab == kRibbonTabVideoWall ? item->monitorGuid : QString();
        layout->GetContent()->AddCellDevice(binding, item->groupId, camera, cell);
        SendWallDevices(server, 1, camera->GetWallStreamIndex(), camera, cell);
        return;
    }
}

void CMainFrame::SendCameraToWallCell(int cell)
{
    CVyraClientDoc* doc = Document();
    CMatrixInfo* server = nullptr;
    CViewerInfo* tile = nullptr;
    if (!doc || !GetSelectedWallDevice(server)
        || !doc->GetViewerManager().FindByUUIDText(m_links.Selection().CurrentViewerId(), &tile)
        || !tile)
        return;
    // The configuration is given a shared pointer to the camera. The cast gives null for a device
    // that is not a CSiteInfo, and the method then stops.
    auto camera = std::dynamic_pointer_cast<CSiteInfo>(
        doc->GetDeviceManager().FindDeviceShared(tile->GetDeviceID()));
    if (!camera)
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    if (guid.isEmpty())
        return;
    // A direct camera with two streams shows its smaller one on the wall.
    int stream = camera->GetWallStreamIndex();
    // This overrides the camera's own wall stream index: if stream 1 is the larger, stream 0 is
    // sent, otherwise stream 1.
    if (camera->IsDirectMode() && camera->HasSecondStream())
        stream = camera->IsStream1Larger() ? 1 : 0;
    server->GetConfig().AssignCamera(guid, camera, cell);
    SendWallDevices(server, 1, stream, camera.get(), cell);
    // The kind of the selected item is read before RebuildTree, which replaces the items. The pane
    // surely exists here, since GetSelectedWallDevice fails without one.
    const bool monitorItem
        = SelectedWallItem() && SelectedWallItem()->kind == CMatrixItemInfo::Monitor;
    m_wallPane->RebuildTree();
    m_wallPane->SelectServerItem(server, monitorItem, name);
}

void CMainFrame::MoveWallCell(const QString& key, int cell, int fromCell)
{
    // Passing the current tab means that the move takes effect only while the Video Wall tab is in
    // front.
    DropOnWallCell(key, cell, fromCell, m_nCurrentTab);
}

void CMainFrame::DropOnWallCell(const QString& key, int cell, int oldCell, int tab)
{
    CMatrixInfo* server = nullptr;
    if (tab != kRibbonTabVideoWall || !SelectedWallItem() || !GetSelectedWallDevice(server))
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    // The target cell comes before the source: cell 5 with oldCell 2 asks for the camera to go
    // from cell 2 to cell 5. This step changes the stored configuration and sends nothing itself.
    if (server->GetKind() == CMatrixDevice::kKindServer)
        server->GetConfig().MoveCameraCell(guid, key, cell, oldCell);
}

bool CMainFrame::WallSequenceSelected() const
{
    return g_hSelectedWallLayoutItem != nullptr;
}

} // namespace vyra
