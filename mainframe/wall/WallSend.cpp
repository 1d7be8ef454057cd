// The frame's senders of video-wall documents: each picks the server (the selected one of the
// video-wall tree unless given), the current monitor and, for "Devices", the target cell and
// its camera, and hands the document to SendMatrixCommand.
#include "mainframe/wall/WallController.h"

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/placement/ISelection.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallProtocol.h"

#include <QElapsedTimer>

namespace vyra {

namespace {

// The gate of SendMatrixCommand: an id that is not in this list is dropped there without a send,
// so a new wall command has to be added here too.
bool IsWallCommand(int id)
{
    using namespace WallProtocol;
    switch (id) {
    case CmdMonitors:
    case CmdDevices:
    case CmdRemoveDevices:
    case CmdLogin:
    case CmdMedia:
    case CmdServerQuery:
    case CmdSequence:
    case CmdRemoveAllLiveview:
    case CmdShowMonitor:
    case CmdMonitorName:
    case CmdIdentifyMonitors:
        return true;
    default:
        return false;
    }
}

// Copies the identity, mode and visibility of a monitor from the configuration's record; the
// integer Shown becomes a bool, any value but 0 counting as shown.
WallProtocol::Monitor ToMonitor(const WALL_MONITOR_INFO& m)
{
    WallProtocol::Monitor out;
    out.name = m.Name;
    out.id = m.ID;
    out.guid = m.GUID;
    out.mode = m.Mode;
    out.shown = m.Shown != 0;
    return out;
}

QList<WallProtocol::Cell> ToCells(const CLayoutCells& cells)
{
    QList<WallProtocol::Cell> out;
    for (const LAYOUT_CELL& c : cells.cells)
        out.push_back({ c.Square, c.LocationX, c.LocationY, c.Width, c.Height, c.Selected });
    return out;
}

} // namespace

void WallController::SendLogin(CMatrixInfo* server, const QString& account, const QString& password)
{
    SendMatrixCommand(WallProtocol::CmdLogin, WallProtocol::Login(account, password), server);
}

// Logs in with the account the server entry itself holds. A null server is checked here because
// its getters are called before SendMatrixCommand could turn it away.
void WallController::SendLogin(CMatrixInfo* server)
{
    if (server)
        SendLogin(server, server->GetUsername(), server->GetPassword());
}

// Like the other short senders here, this one does not test the server: SendMatrixCommand ignores
// a null one and any entry that is not of the server kind.
void WallController::SendMediaSource(CMatrixInfo* server, bool direct)
{
    SendMatrixCommand(WallProtocol::CmdMedia, WallProtocol::MediaSource(direct), server);
}

void WallController::SendSequenceMode(CMatrixInfo* server, const QString& guid, int mode)
{
    SendMatrixCommand(WallProtocol::CmdSequence, WallProtocol::SequenceMode(guid, mode), server);
}

void WallController::SendIdentifyMonitors(CMatrixInfo* server, const QString& guidOrAll)
{
    SendMatrixCommand(
        WallProtocol::CmdIdentifyMonitors, WallProtocol::IdentifyMonitors(guidOrAll), server);
}

void WallController::SendRemoveAllLiveview(
    CMatrixInfo* server, const QString& guid, const QString& seqGuid)
{
    SendMatrixCommand(
        WallProtocol::CmdRemoveAllLiveview, WallProtocol::RemoveAllLiveview(guid, seqGuid), server);
}

void WallController::SendShowMonitor(CMatrixInfo* server, const QString& guid, bool show)
{
    SendMatrixCommand(WallProtocol::CmdShowMonitor, WallProtocol::ShowMonitor(guid, show), server);
}

void WallController::SendMonitorName(CMatrixInfo* server, const QString& guid, const QString& name)
{
    SendMatrixCommand(WallProtocol::CmdMonitorName, WallProtocol::MonitorName(guid, name), server);
}

// Needs both a server and a selected row in the wall tree; without either nothing is sent.
void WallController::SendMonitorSequenceFlag(CMatrixInfo* server, int flag)
{
    const CMatrixItemInfo* item = SelectedWallItem();
    if (!server || !item)
        return;
    WallProtocol::Monitor monitor;
    // A row below the server names its monitor itself. On the server's own row the current monitor
    // is asked for instead.
    if (item->kind != CMatrixItemInfo::Server) {
        monitor.name = item->monitorName;
        monitor.id = item->monitorId;
        monitor.guid = item->monitorGuid;
    } else {
        int shown = 1;
        GetCurrentMonitorInfo(monitor.name, monitor.id, monitor.guid, flag, shown);
    }
    SendMatrixCommand(
        WallProtocol::CmdSequence, WallProtocol::MonitorSequenceFlag(monitor, flag), server);
}

// Looks for the layout by GUID through the monitor's groups and stops at the first group that has
// it. A monitor without groups or an unknown GUID sends nothing.
void WallController::SendMonitorSequences(
    CMatrixInfo* server, const WALL_MONITOR_INFO& monitor, const QString& layoutGuid, int option)
{
    if (!server || !monitor.Groups)
        return;
    CSeqLayoutInfo* layout = nullptr;
    for (const auto& group : monitor.Groups->Groups()) {
        if (group->FindLayout(layoutGuid, &layout))
            break;
    }
    if (!layout)
        return;
    WallProtocol::SequenceLayout out;
    out.name = layout->GetName();
    out.dwellSeconds = layout->GetTime();
    out.guid = layout->GetGUID();
    // The cells go along only when they are what changed; for the other options the list stays
    // empty and the document carries name, dwell time and GUID.
    if (option == WallProtocol::SeqCellsChanged)
        out.cells = ToCells(layout->GetContent()->Grid.ToLayoutCells());
    SendMatrixCommand(WallProtocol::CmdMonitors,
        WallProtocol::MonitorSequences(ToMonitor(monitor), out, option), server);
}

// Sends the cells for the current monitor and leaves the local configuration alone; SetMonitorGrid
// is the variant that names the monitor and records the grid as well.
void WallController::SendMonitorLayout(CMatrixInfo* server, const CLayoutCells& cells)
{
    if (!server)
        return;
    WallProtocol::Monitor monitor;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(monitor.name, monitor.id, monitor.guid, mode, shown);
    monitor.mode = mode;
    monitor.shown = shown != 0;
    SendMatrixCommand(
        WallProtocol::CmdMonitors, WallProtocol::MonitorLayout(monitor, ToCells(cells)), server);
}

void WallController::SetMonitorGrid(
    CMatrixInfo* server, const QString& name, const CLayoutCells& cells)
{
    WallProtocol::Monitor monitor;
    int mode = 0, shown = 1;
    // The lookup also fills id, guid, mode and shown, which the document below needs, so an
    // unknown name ends here with neither a send nor a change to the configuration.
    if (!server || !server->GetConfig().GetMonitorByName(name, monitor.id, monitor.guid, mode, shown))
        return;
    monitor.name = name;
    monitor.mode = mode;
    monitor.shown = shown != 0;
    SendMatrixCommand(
        WallProtocol::CmdMonitors, WallProtocol::MonitorLayout(monitor, ToCells(cells)), server);
    // The server's configuration on this side is brought in line with what was just sent: the new
    // grid is stored under the monitor's GUID, then the trim is given the new cell count, for
    // example 4 after a change to a 2 by 2 grid.
    CCellGrid grid;
    grid.SetCells(CCellGrid::FromLayoutCells(cells));
    grid.UpdateTime();
    server->GetConfig().SetMonitorCells(monitor.guid, grid);
    server->GetConfig().TrimMonitorCells(monitor.guid, cells.Count(), false);
}

// Without wait the result is true as soon as the text is handed over. With wait it is true only if
// the server's reply was seen in time, so false may mean no server, a lost link or a time-out.
bool WallController::SendServerQuery(CMatrixInfo* server, const QString& text, bool wait)
{
    if (!server)
        return false;
    // The ID is copied before any pumping, because the server object may be deleted while messages
    // are handled and the pointer passed in must not be used after that.
    const QString id = server->GetID();
    // A READY counts only for the query it answers: one that came after an earlier query gave
    // up must not answer this one.
    if (wait)
        server->SetReplyReceived(false);
    SendMatrixCommand(WallProtocol::CmdServerQuery, text, server);
    if (!wait) {
        // Nobody waits for the answer on this path, so the text is left with the server's repeat
        // sender.
        server->SetRepeatText(text);
        server->StartRepeatSender();
        return true;
    }
    // The reply arrives through command 37428 while this waits pumping. The wait ends when the
    // server is READY, after m_wallReadyTimeoutMs, or when the link or the server is gone; the
    // server is looked up again after every slice.
    QElapsedTimer spent;
    spent.start();
    CMatrixDeviceList* servers = WallServers();
    while (true) {
        CMatrixInfo* again = nullptr;
        // Server and link are tested before the reply flag: a server that has gone or lost its
        // link gives false even if its reply had come in.
        if (!servers || !servers->FindServerByID(id, again) || !again->IsConnected())
            return false;
        if (again->IsReplyReceived()) {
            // The flag is used up here, so the same reply cannot satisfy a later wait.
            again->SetReplyReceived(false);
            return true;
        }
        // The limit is tested after the reply flag, so a reply that came during the last slice
        // still counts. It is tested only between slices, so the wait may run over by the length
        // of one slice.
        if (spent.elapsed() >= m_wallReadyTimeoutMs)
            return false;
        PumpMessages(100);
    }
}

// Whether a tile's key names the device: its ID alone (a camera) or followed by "/" (an NVR's
// channel). One ID may be part of another's ("N1" of "N12/3").
static bool KeyNames(const QString& key, const QString& id)
{
    // For the ID "N1" the key "N1/3" has "/" at position 2 and matches, while "N12/3" has "2"
    // there and does not. An empty ID is refused first, since every key starts with it.
    return !id.isEmpty()
        && (key == id || (key.startsWith(id) && key.mid(id.size(), 1) == QLatin1String("/")));
}

// The camera of the target cell for options 2 and 3: the client's devices first, then the
// wall's own entries.
static CSiteInfo* CameraOfKey(CVyraClientDoc& doc, const QString& key, bool channelKey,
    const QString& channelPart, CMatrixInfo* server, bool lookAmongWall, CDevice** wallParent)
{
    const auto snapshot = doc.GetDeviceManager().Devices();
    for (const auto& device : *snapshot) {
        if (!device || !KeyNames(key, device->GetID()))
            continue;
        // A channel key needs an NVR whose ID fits and, among its cameras, the one with the
        // channel's ID. If that NVR lacks the channel the search goes on with the next device.
        if (channelKey && device->GetType() == CDevice::TypeNVR) {
            for (CSiteInfo* channel : WallCameras(device.get())) {
                if (channel->GetID() == channelPart)
                    return channel;
            }
        } else if (!channelKey && device->GetType() == CDevice::TypeCamera) {
            // The type test above is what makes this cast valid; keep the two together.
            return static_cast<CSiteInfo*>(device.get());
        }
    }
    // Reached only when the client's own devices gave no match.
    if (!lookAmongWall || !server)
        return nullptr;
    CDevice* found = nullptr;
    if (!server->GetConfig().FindDevice(key, found) || !found)
        return nullptr;
    // The wall entry holding the camera, for the "NVS" row.
    for (const auto& entry : server->GetConfig().Devices()) {
        // The parent is found by comparing pointers, not IDs. It is set only for a camera found in
        // the wall's configuration under an NVR; for a client device the caller's pointer stays
        // null.
        for (CSiteInfo* camera : WallCameras(entry.get())) {
            if (camera == found && entry->GetType() == CDevice::TypeNVR)
                *wallParent = entry.get();
        }
    }
    // The key may name an entry that is not a camera, such as a whole NVR; that gives null, not a
    // wrong cast.
    return found->GetType() == CDevice::TypeCamera ? static_cast<CSiteInfo*>(found) : nullptr;
}

// A selected layout takes precedence over the row selected in the wall tree, which is the fallback
// when no layout information is found.
const CMatrixItemInfo* WallController::WorkedWallItem() const
{
    if (const CMatrixItemInfo* layout = CMatrixPanel::Info(g_hSelectedWallLayoutItem))
        return layout;
    return SelectedWallItem();
}

// Finds the camera by the same steps as SendWallDevices with options other than 1, but sends
// nothing. Null when there is no document, no current tile or no selected wall server.
CSiteInfo* WallController::WallCameraOfTargetCell(bool lookAmongWall)
{
    CVyraClientDoc* doc = m_frame.Document();
    CViewerInfo* tile = nullptr;
    CMatrixInfo* server = nullptr;
    if (!doc || m_links.Selection().CurrentViewerId().isEmpty()
        || !doc->GetViewerManager().FindByUUIDText(m_links.Selection().CurrentViewerId(), &tile)
        || !tile || !GetSelectedWallDevice(server))
        return nullptr;
    const QString key = tile->GetDeviceID();
    // The two IDs differ for a channel of an NVR and are equal for a camera that stands alone;
    // CameraOfKey searches differently for each.
    const bool channelKey = tile->GetSiteID() != tile->GetChannelID();
    CDevice* parent = nullptr;
    return CameraOfKey(*doc, key, channelKey, tile->GetChannelID(), server, lookAmongWall, &parent);
}

// Works in four steps: settle the target cell and its key, find the camera, fill the NVR, site and
// position rows, then send them or hold them. It returns without a send if the cell or the camera
// cannot be settled or the user may not use the camera.
void WallController::SendWallDevices(
    CMatrixInfo* server, int option, int stream, CSiteInfo* camera, int cell)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || !server)
        return;
    CViewerInfo* tile = nullptr;
    QString key;
    bool channelKey = false;
    QString channelPart, nvrPart;
    if (doc->GetViewerManager().FindByUUIDText(m_links.Selection().CurrentViewerId(), &tile) && tile
        && !m_links.Selection().CurrentViewerId().isEmpty()) {
        // A current tile overrides the cell passed in; the caller's cell counts only when no tile
        // is found.
        cell = tile->GetCellIndex();
        key = tile->GetDeviceID();
        nvrPart = tile->GetSiteID();
        channelPart = tile->GetChannelID();
        channelKey = nvrPart != channelPart;
    } else if (camera && cell >= 0) {
        // A drop names its cell and camera itself.
        key = camera->GetFullID();
        channelKey = !camera->GetParentID().isEmpty();
        nvrPart = camera->GetParentID();
        channelPart = camera->GetID();
    } else {
        return;
    }
    CDevice* wallParent = nullptr;
    // Option 1 takes the caller's camera or, if there is none, the one selected in the device tab.
    // The other options ignore the caller's camera and look up the one the key names.
    if (option == 1) {
        if (!camera) {
            CDevice* device = nullptr;
            if (doc->GetDeviceManager().FindDevice(m_links.DeviceTab().SelectedDeviceKey(), device)
                && device && device->GetType() == CDevice::TypeCamera)
                camera = static_cast<CSiteInfo*>(device);
        }
    } else {
        camera = CameraOfKey(*doc, key, channelKey, channelPart, server, true, &wallParent);
    }
    // Whatever asked for the send, the camera goes with its login only for a user who may use it.
    if (!camera || !MaySendToWall(camera->GetFullID()))
        return;
    std::unique_ptr<WallProtocol::NvrRow> nvrRow;
    if (channelKey) {
        // The wall's own NVR entry comes first, as the camera was found under it; otherwise the
        // client's NVR with the tile's or the camera's parent ID is used. If neither exists the
        // document goes out without an NVR row.
        CDevice* nvr = wallParent;
        if (!nvr)
            doc->GetDeviceManager().FindNVR(nvrPart, nvr);
        if (nvr) {
            nvrRow = std::make_unique<WallProtocol::NvrRow>();
            nvrRow->family = nvr->GetNVRFamily();
            nvrRow->name = nvr->GetName();
            nvrRow->address = nvr->GetIP();
            nvrRow->port = nvr->GetPort();
            nvrRow->account = nvr->GetUsername();
            nvrRow->password = nvr->GetPassword();
            nvrRow->mac = nvr->GetMAC();
            nvrRow->id = nvr->GetID();
            nvrRow->model = nvr->GetPluginName();
        }
    }
    WallProtocol::SiteRow site;
    site.name = camera->GetName();
    site.mac = camera->GetMAC();
    site.id = camera->GetID();
    site.address = camera->GetIP();
    site.port = camera->GetPort();
    site.channel = camera->GetChannelIndex();
    site.model = camera->GetModelName();
    site.streamMode = stream;
    site.streamType = camera->GetStreamName(stream);
    site.cameraName = camera->GetCameraName();
    site.videoCodec = camera->GetVideoCodec(stream);
    site.audioCodec = camera->GetAudioCodec(stream);
    site.productName = camera->GetProductName();
    site.account = camera->GetUsername();
    site.password = camera->GetPassword();
    site.pluginName = camera->GetPluginName();
    // A channel follows the server's media source, so source 0 gives false; a camera of its own
    // keeps its own mode. SendHeldWallDevices works out the channel's value again.
    site.directConnect
        = channelKey ? server->GetConfig().GetMediaSource() != 0 : camera->IsDirectMode();
    site.option = option;
    WallProtocol::Position position;
    QString name, id;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, position.monitorGuid, mode, shown);
    position.cellId = cell;
    // With a layout selected the camera is meant for that sequence and not just for the monitor,
    // so the sequence's GUID goes along.
    if (const CMatrixItemInfo* layout = CMatrixPanel::Info(g_hSelectedWallLayoutItem)) {
        position.isSequence = true;
        position.sequenceGuid = layout->groupId;
    }
    // While Direct Connection waits for READY, which source the server uses is not settled:
    // READY brings the new one, a wait given up keeps the old. The camera is held until then.
    if (m_wallHandshake && server->GetID() == m_handshakeServer) {
        // Everything is copied by value, since the camera and the NVR may be gone by the time the
        // entry is sent. The key is kept for a second permission check and channelKey for setting
        // directConnect anew.
        HeldWallDevices held;
        held.cameraKey = camera->GetFullID();
        held.channelKey = channelKey;
        if (nvrRow)
            held.nvr = *nvrRow;
        held.site = site;
        held.position = position;
        m_heldWallDevices.push_back(std::move(held));
        return;
    }
    SendMatrixCommand(
        WallProtocol::CmdDevices, WallProtocol::WallDevices(nvrRow.get(), site, position), server);
}

// The way out for all the senders here. The result is true on every path, also when the command is
// dropped or held, so it does not tell that the text went out.
bool WallController::SendMatrixCommand(int id, const QString& text, CMatrixInfo* server)
{
    if (!IsWallCommand(id) || !server || server->GetKind() != CMatrixDevice::kKindServer)
        return true;
    // What the operator sends the server while Direct Connection waits is held with the
    // cameras, in the order sent: a Reset after a drop must not reach the wall before it. The
    // login of a link back and the handshake's own query go at once.
    if (m_wallHandshake && server->GetID() == m_handshakeServer && id != WallProtocol::CmdLogin
        && id != WallProtocol::CmdServerQuery) {
        HeldWallDevices held;
        // A command id other than 0 marks an entry whose text is finished; camera entries leave it
        // unset and have their document built on release.
        held.commandId = id;
        held.text = text;
        m_heldWallDevices.push_back(std::move(held));
        return true;
    }
    server->SendFramed(text);
    return true;
}

// Sends what was held, in the order it was asked for. The handshake must be over for this server
// before the call, or SendMatrixCommand would put the entries back on hold.
void WallController::SendHeldWallDevices(const QString& serverId)
{
    std::vector<HeldWallDevices> held;
    // The member list is emptied before the first send, so entries added while a send pumps
    // messages go to a fresh list and do not disturb this loop.
    held.swap(m_heldWallDevices);
    for (HeldWallDevices& one : held) {
        // Each send waits pumping: the server, its link or the user may change in between.
        CMatrixInfo* server = nullptr;
        // The server is looked up anew for each entry. An entry that fails the test is dropped,
        // not kept for a later try.
        if (!WallServers() || !WallServers()->FindServerByID(serverId, server) || !server
            || !server->IsConnected() || !MayUseWall())
            continue;
        if (one.commandId) {
            SendMatrixCommand(one.commandId, one.text, server);
            continue;
        }
        // The right to this camera was checked when it was held, but may have been withdrawn
        // since.
        if (!MaySendToWall(one.cameraKey))
            continue;
        // If the media source was 0 when the channel was held and is 1 now, directConnect changes
        // from false to true here.
        if (one.channelKey)
            one.site.directConnect = server->GetConfig().GetMediaSource() != 0;
        SendMatrixCommand(WallProtocol::CmdDevices,
            WallProtocol::WallDevices(one.nvr ? &*one.nvr : nullptr, one.site, one.position),
            server);
    }
}

} // namespace vyra
