// Cell operations of the Video Wall tab: a cell's camera switched to another stream or taken
// out of the monitor or of the selected sequence layout, cells dropped after a smaller layout,
// and the rename of a sequence layout of the video-wall tree.
#include "mainframe/wall/WallController.h"

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/placement/ISelection.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/MatrixPanel.h"

#include <QTreeWidgetItem>

namespace vyra {

CViewerInfo* WallController::SelectedTileAndWallServer(CMatrixInfo*& server)
{
    server = nullptr;
    CVyraClientDoc* doc = m_frame.Document();
    CViewerInfo* tile = nullptr;
    if (!doc
        || !doc->GetViewerManager().FindByUUIDText(m_links.Selection().CurrentViewerId(), &tile)
        || !tile || !GetSelectedWallDevice(server))
        return nullptr;
    return tile;
}

void WallController::PushLiveviewToWall(int stream)
{
    CMatrixInfo* server = nullptr;
    // While a monitor is being switched the cells show the old monitor's cameras under the new
    // monitor's name: a push then would switch a camera on the wrong monitor.
    if (MonitorSwitchRunning() || !m_links.DeviceTab().DeviceTab()
        || !SelectedTileAndWallServer(server))
        return;
    const QString serverId = server->GetID();
    const QString viewerId = m_links.Selection().CurrentViewerId();
    const uint64_t choice = m_monitorChoice;
    CSiteInfo* camera = WallCameraOfTargetCell(false);
    if (!camera || (stream == 1 && !camera->HasSecondStream()))
        return;
    const QString key = camera->GetFullID();
    // After a wait: the same server, monitor and cell, still showing that camera.
    const auto stillChosen = [&] {
        return choice == m_monitorChoice && !MonitorSwitchRunning() && WallServers()
            && WallServers()->FindServerByID(serverId, server)
            && m_links.Selection().CurrentViewerId() == viewerId
            && (camera = WallCameraOfTargetCell(false)) && camera->GetFullID() == key;
    };
    m_frame.Document()->GetDeviceManager().SetDeviceStream(key, stream);
    // The stream change may have waited pumping.
    if (!stillChosen())
        return;
    server->GetConfig().SetCameraStream(camera, stream);
    // A direct camera's stream was asked for pumping: again.
    if (!stillChosen())
        return;
    SendWallDevices(server, 3, stream, camera, -1);
}

void WallController::PushCellToWall(bool send)
{
    CMatrixInfo* server = nullptr;
    const CMatrixItemInfo* selected = WorkedWallItem();
    const CViewerInfo* tile = selected ? SelectedTileAndWallServer(server) : nullptr;
    if (!tile)
        return;
    const CMatrixItemInfo item = *selected;
    const int cell = tile->GetCellIndex();
    if (send)
        SendWallDevices(server, 2, 1, nullptr, -1);
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    server->GetConfig().RemoveSequenceCell(guid, item.groupId, cell);
    m_wallPane->RebuildTree();
    m_wallPane->SelectItemByKey(item.groupId);
}

void WallController::PushLayoutToWall(bool send)
{
    CMatrixInfo* server = nullptr;
    const CViewerInfo* tile
        = m_links.DeviceTab().DeviceTab() ? SelectedTileAndWallServer(server) : nullptr;
    if (!tile)
        return;
    const int cell = tile->GetCellIndex();
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const bool kind4 = server->GetKind() == CMatrixDevice::kKindServer;
    if (CSiteInfo* camera = WallCameraOfTargetCell(false)) {
        // A camera the user may not use stays where it is, in the model and on the wall alike:
        // the wall knows it by its login, which this user may not send.
        if (!MaySendToWall(camera->GetFullID()))
            return;
        // A client camera: the model first, then the server.
        if (kind4)
            server->GetConfig().RemoveCameraFromCell(guid, cell, camera);
        if (send)
            SendWallDevices(server, 2, 1, camera, -1);
    } else {
        // Only the wall knows the camera: the document must still describe it.
        if (send)
            SendWallDevices(server, 2, 1, nullptr, -1);
        if (kind4)
            server->GetConfig().RemoveCellOccupant(guid, cell);
    }
    const CMatrixItemInfo* selected = SelectedWallItem();
    const bool monitorItem = selected && selected->kind == CMatrixItemInfo::Monitor;
    const QString monitorName = monitorItem ? selected->monitorName : QString();
    m_wallPane->RebuildTree();
    m_wallPane->SelectServerItem(server, monitorItem, monitorName);
}

void WallController::ShowMonitorLayout(int cellCount, bool sequence)
{
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server))
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    server->GetConfig().TrimMonitorCells(guid, cellCount, sequence);
    if (const CMatrixItemInfo* item = SelectedWallItem(); item && !item->groupId.isEmpty())
        server->GetConfig().TrimSequenceLayout(guid, item->groupId, cellCount);
}

bool WallController::RenameWallLayoutItem(QTreeWidgetItem* item, const QString& name)
{
    CMatrixItemInfo* info = CMatrixPanel::Info(item);
    if (!item || !info || name == item->text(0))
        return false;
    info->groupName = name;
    item->setText(0, name);
    CMatrixInfo* server = nullptr;
    if (WallServers() && WallServers()->FindServerByID(info->serverId, server)) {
        CMatrixConfig& config = server->GetConfig();
        config.RenameLayout(info->monitorGuid, info->groupId, name);
        if (info->kind == CMatrixItemInfo::Layout) {
            const CMatrixItemInfo* group = CMatrixPanel::Info(item->parent());
            if (!group)
                return false;
            for (const WALL_MONITOR_INFO& m : config.Monitors()) {
                if (m.GUID == info->monitorGuid) {
                    SendMonitorSequences(server, m, info->groupId, 3);
                    break;
                }
            }
        }
        SetWallSend(false);
        FillWallSequenceCombo(server);
        SetWallSend(true);
    }
    return true;
}

} // namespace vyra
