// The frame's side of the video-wall servers: the sender of wall documents, the handling of the
// servers' link events (command 37428), the pane 322 with its server tree, the commands of the
// Video Wall tab that concern the link and the monitors (146, 304, 295, 324, 432, 337..339, the
// monitor check boxes 60001..), the network-loss hook of timer 8 and the disconnect of every
// server at shutdown.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "liveview/SeqRenameDlg.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameSelection.h"
#include "platform/core/Trace.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"
#include "videowall/AddMatrixDlg.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallProtocol.h"

#include <QVariantList>

namespace vyra {

namespace {

// Runs the frame's dealings with the video-wall servers. RegisterWallCommands ties ribbon buttons,
// tree menu entries and link events to methods that mostly work on the server selected in the wall
// pane, which ShowWallPane creates on demand. Commands given to SendMatrixCommand go out through
// the server's link, and answers return as link events, which OnWallLinkEvent sorts into server
// flags, configuration and pane updates. The server list belongs to the document and the selection
// to the pane, and either may be absent. A server can vanish while events run, so link events and
// the direct-connection handshake find it by id.
constexpr int kSendWallDevices = 32801; // the selected server gets the wall devices again

// SendMatrixCommand drops ids that are not listed here, so a new protocol command has to be added
// before it can reach a server.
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

} // namespace

void CMainFrame::RegisterWallCommands()
{
    // Going through ShowWallPane lets this work before the pane was ever opened. Without a
    // document there is no pane and the command does nothing.
    RegisterCommand(cmd::kWallConnect, [this](int, const QVariant&) {
        if (CMatrixDeviceDlg* pane = ShowWallPane())
            pane->OnConnect();
    });
    // The tree menu's entry is forwarded as the ribbon's command, so both take the same path.
    RegisterCommand(CMatrixPanel::kCmdConnect,
        [this](int, const QVariant&) { OnCommand(cmd::kWallConnect, {}); });
    RegisterCommand(
        cmd::kWallDisconnect, [this](int, const QVariant&) { OnVideoWallDisconnect(); });
    RegisterCommand(
        CMatrixPanel::kCmdDisconnect, [this](int, const QVariant&) { OnVideoWallDisconnect(); });
    RegisterCommand(
        CMatrixPanel::kCmdDelete, [this](int, const QVariant&) { DeleteSelectedWallServer(); });
    // The layout menu's "Rename" (the group menu's Rename and Delete Group are never enabled).
    RegisterCommand(CMatrixPanel::kCmdRenameLayout,
        [this](int, const QVariant&) { m_links.Sequences().RenameSelectedItem(); });
    RegisterCommand(cmd::kWallReset, [this](int, const QVariant&) { OnResetMatrix(); });
    RegisterCommand(cmd::kDirectConnection, [this](int, const QVariant&) { OnDirectConnection(); });
    RegisterCommand(cmd::kIdentifyMonitors, [this](int, const QVariant&) { OnIdentifyMonitors(); });
    // One handler serves the three buttons, so it passes on the id it receives.
    for (int id : { cmd::kMonitorNormalMode, cmd::kMonitorSequenceMode, cmd::kMonitorEventMode })
        RegisterCommand(id, [this](int which, const QVariant&) { OnWallMode(which); });
    RegisterCommandRange(cmd::kFirstMonitorButton,
        cmd::kFirstMonitorButton + CMatrixConfig::kMaxMonitors - 1,
        [this](int id, const QVariant&) { OnMonitorCheck(id); });
    RegisterCommand(
        cmd::kWallLinkEvent, [this](int, const QVariant& arg) { OnWallLinkEvent(arg); });
    AddShutdownStep(kShutdownWallServers, QStringLiteral("video-wall servers"), [this] {
        if (CVyraClientDoc* doc = Document())
            doc->GetMatrixList().DisconnectAll();
    });
    // Unlike the sends that follow the placing of a camera, this one names no camera and passes
    // cell -1.
    RegisterCommand(kSendWallDevices, [this](int, const QVariant&) {
        CMatrixInfo* server = nullptr;
        if (GetSelectedWallDevice(server))
            SendWallDevices(server, 1, 1, nullptr, -1);
    });
    // 293: the monitor chosen on the Video Wall tab.
    RegisterCommand(cmd::kMonitorCombo, [this](int, const QVariant& arg) {
        if (!m_ribbon)
            return;
        const RibbonCommandState& combo = m_ribbon->State(cmd::kMonitorCombo);
        // An index in the argument wins over the combo's own. An index outside the list, such as
        // -1 for no choice, is ignored below.
        const int index = arg.isValid() ? arg.toInt() : combo.currentIndex;
        if (index < 0 || index >= combo.items.size())
            return;
        const QString monitor = combo.items.at(index);
        // The layout has to come first: it stops the live views and clears the wall devices, which
        // would undo the cameras that the next call shows.
        ChangeMatrixLayout(monitor);
        ShowWallMonitorDevices(monitor);
    });
    RegisterWallCellHooks(); // MainFrameWallCells.cpp
}

// The sequence commands on the Video Wall tab act on the wall pane's layouts.
void CMainFrame::WallAddLayout()
{
    if (WallPane())
        WallPane()->AddLayout();
}

void CMainFrame::WallDeleteSelectedLayouts()
{
    if (WallPane())
        WallPane()->DeleteSelectedLayouts();
}

void CMainFrame::WallRenameSelected()
{
    if (WallPane())
        WallPane()->RenameSelectedLayout();
}

void CMainFrame::DropAllOnNetworkLoss()
{
    if (CVyraClientDoc* doc = Document())
        doc->GetMatrixList().DropAllOnNetworkLoss();
}

// ---------------------------------------------------------------------------------------------
// The pane

CMatrixDeviceDlg* CMainFrame::WallPane() const
{
    // Null until ShowWallPane has created the pane, so callers have to test it.
    return m_wallPane.data();
}

void CMainFrame::EnableWallDevicePane(bool on)
{
    EnablePane(kPaneVideoWall, on ? 1 : 0);
}

// The dialog and its docking pane are created separately, each when first needed, so further calls
// merely show the pane again. Without a pane manager the dialog is still created and returned.
CMatrixDeviceDlg* CMainFrame::ShowWallPane()
{
    if (!m_wallPane && !Document())
        return nullptr; // the start-up shows the tab again once the document exists
    if (!m_wallPane) {
        AddMatrixHooks hooks;
        // The hooks ask the frame at the time of each call instead of keeping the document's list,
        // so they get null when there is no document.
        hooks.servers = [this] { return WallServers(); };
        hooks.sendLogin = [this](CMatrixInfo* server) { SendLogin(server); };
        hooks.fillMonitors = [this](CMatrixInfo* server) { FillWallMonitors(server); };
        hooks.save = [this] { return SaveMatrixSettings(); };
        m_wallPane = new CMatrixDeviceDlg(this, std::move(hooks), this);
        connect(m_wallPane->Tree(), &CMatrixPanel::MenuCommand, this,
            [this](int id) { OnCommand(id, {}); });
        SetPaneDialog(kPaneVideoWall, m_wallPane);
    }
    if (m_paneManager) {
        if (!m_paneManager->HasPane(kPaneVideoWall))
            m_paneManager->CreatePane(kPaneVideoWall, StringTable::Load(kPaneVideoWall),
                { 220, 400 }, DockingPaneManager::Direction::Left);
        m_paneManager->ShowPane(kPaneVideoWall);
        // The dialog is attached only while the pane has no window, so showing it again does not
        // attach it twice.
        if (!m_paneManager->PaneWindow(kPaneVideoWall))
            m_paneManager->AttachWindow(kPaneVideoWall, m_wallPane);
    }
    return m_wallPane;
}

CAddMatrixDlg* CMainFrame::WallConnectDialog()
{
    CMatrixDeviceDlg* pane = m_wallPane ? m_wallPane.data() : ShowWallPane();
    return pane ? pane->ConnectDialog() : nullptr;
}

CMatrixDeviceList* CMainFrame::WallServers()
{
    CVyraClientDoc* doc = Document();
    return doc ? &doc->GetMatrixList() : nullptr;
}

bool CMainFrame::SaveMatrixSettings()
{
    CVyraClientDoc* doc = Document();
    return doc && doc->SaveMatrixSettings();
}

QTreeWidgetItem* CMainFrame::WallLayoutItem() const
{
    // A pointer to a tree item that is not owned here and is valid only while the tree keeps the
    // item. Null means that cell commands act on the monitor itself and not on one of its sequence
    // layouts.
    return g_hSelectedWallLayoutItem;
}

void CMainFrame::SetWallLayoutItem(QTreeWidgetItem* item)
{
    g_hSelectedWallLayoutItem = item;
}

void CMainFrame::RunWallRename(QTreeWidgetItem* item)
{
    SeqRenameHooks hooks;
    // The answer is fixed to true, whichever tab is in front, because this rename always concerns
    // a wall layout. The item and kind are set before exec(), which does not return until the
    // dialog closes.
    hooks.isWallTab = [] { return true; };
    hooks.renameWallLayoutItem
        = [this](QTreeWidgetItem* at, const QString& name) { RenameWallLayoutItem(at, name); };
    CSeqRenameDlg dialog(std::move(hooks), this);
    dialog.SetItem(item);
    dialog.SetKind(4);
    dialog.exec();
}

CMatrixItemInfo* CMainFrame::SelectedWallItem() const
{
    return m_wallPane ? m_wallPane->SelectedInfo() : nullptr;
}

bool CMainFrame::GetSelectedWallDevice(CMatrixInfo*& server) const
{
    // Reset first, so that a caller gets null and not a stale pointer when there is no pane.
    server = nullptr;
    return m_wallPane && m_wallPane->GetSelectedServer(server);
}

bool CMainFrame::IsWallDeviceSelected() const
{
    CVyraClientDoc* doc = Document();
    CMatrixInfo* server = nullptr;
    // A selection alone is not enough: the entry must also be of the server kind and have a
    // working link at this moment.
    if (!doc || doc->GetMatrixList().GetCount() == 0 || !GetSelectedWallDevice(server))
        return false;
    return server->GetKind() == CMatrixDevice::kKindServer && server->IsConnected();
}

// ---------------------------------------------------------------------------------------------
// Sending and receiving

bool CMainFrame::SendMatrixCommand(int id, const QString& text, CMatrixInfo* server)
{
    // A command that is not listed, or that has no proper server to go to, is dropped and still
    // returns true, so the result is no sign of delivery.
    if (IsWallCommand(id) && server && server->GetKind() == CMatrixDevice::kKindServer)
        server->SendFramed(text);
    return true;
}

void CMainFrame::OnWallLinkEvent(const QVariant& arg)
{
    // The argument is a list of server id, event code and text. It names the server by id and not
    // by pointer, so an event that arrives late can be recognised as stale.
    const QVariantList fields = arg.toList();
    CVyraClientDoc* doc = Document();
    if (fields.size() != 3 || !doc)
        return;
    const QString id = fields[0].toString();
    CMatrixInfo* server = nullptr;
    if (!doc->GetMatrixList().FindServerByID(id, server))
        return; // the server was removed meanwhile
    const unsigned event = fields[1].toUInt();
    if (event == CSocketComm::EventAbandoned) {
        Trace(QStringLiteral("Video wall %1: connection lost").arg(server->GetName()));
        // With a pane, the pane handles the loss. Without one the frame disconnects the server
        // itself and takes it off the list if it was already marked for deletion; the pointer must
        // not be used after Remove.
        if (m_wallPane) {
            m_wallPane->OnConnectionLost(id);
        } else {
            server->Disconnect();
            if (server->IsDeleting())
                doc->GetMatrixList().Remove(id);
        }
        return;
    }
    if (event != CSocketComm::EventData)
        return;
    const WallProtocol::Reply reply = WallProtocol::ClassifyWallReply(fields[2].toString());
    switch (reply.kind) {
    case WallProtocol::ReplyKind::Ignored:
        break;
    case WallProtocol::ReplyKind::ServerState:
        // Only a READY answer sets the flag; any other state reply leaves it as it was. This is
        // the state that OnDirectConnection queries before it changes the mode.
        if (reply.Ready())
            server->SetReplyReceived(true);
        break;
    case WallProtocol::ReplyKind::ConnectMode:
        // This reply ends the change begun in OnDirectConnection and enables the check box that
        // was disabled there.
        if (reply.ModeOk()) {
            server->SetStopSending(true);
            EnableDirectConnectionCheck(true);
        }
        break;
    case WallProtocol::ReplyKind::LoginFailed:
        if (m_wallPane)
            m_wallPane->OnLoginFailed(id);
        else
            MessageBox::Show(this, StringTable::Load(435), MB_OK);
        break;
    case WallProtocol::ReplyKind::Configuration:
        // The reply is parsed before the pane is told, so the pane finds the new configuration
        // when it reacts.
        server->GetConfig().ParseReply(fields[2].toString());
        if (m_wallPane)
            m_wallPane->OnConfigurationChanged();
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Commands of the Video Wall tab

void CMainFrame::SetSelectedMediaSource(bool direct)
{
    // This changes only the configuration held here; the server learns of it through
    // SendMediaSource.
    CMatrixInfo* server = nullptr;
    if (GetSelectedWallDevice(server))
        server->GetConfig().SetMediaSource(direct ? 1 : 0);
}

// Toggles the connection mode in two phases: it first asks for the server's state and waits for
// READY, and only then sends the media source and the mode change. The check box and the stored
// media source change up front and are put back if the first phase fails.
void CMainFrame::OnDirectConnection()
{
    CMatrixInfo* server = nullptr;
    // m_wallHandshake keeps the method from being entered again, since the wait below runs events
    // and a second click could arrive during it.
    if (!m_ribbon || m_wallHandshake || !GetSelectedWallDevice(server))
        return;
    const bool before = m_ribbon->State(cmd::kDirectConnection).checked;
    const bool on = !before;
    // The id is copied now because the pointer may no longer be valid after the wait.
    const QString id = server->GetID();
    m_wallHandshake = true;
    m_ribbon->SetChecked(cmd::kDirectConnection, on);
    EnableDirectConnectionCheck(false);
    SetSelectedMediaSource(on);
    // The tree stays still while the wait runs events: its selection names the server.
    EnableWallDevicePane(false);
    const bool ready
        = SendServerQuery(server, QString::fromLatin1(WallProtocol::kQueryServerState), true);
    EnableWallDevicePane(true);
    // The wait pumped: the server may be gone, its link lost, or READY never came.
    CMatrixInfo* again = nullptr;
    CMatrixDeviceList* servers = WallServers();
    const bool present = servers && servers->FindServerByID(id, again);
    m_wallHandshake = false;
    // The order of the tests matters: again is set only if the server was found, so present has to
    // be checked before it is used. The trace text below follows the same order.
    if (!ready || !present || !again->IsConnected()) {
        Trace(QStringLiteral("Video wall: direct connection not changed: %1")
                  .arg(!present ? QStringLiteral("the server was removed")
                          : !again->IsConnected()
                          ? QStringLiteral("the link was lost")
                          : QStringLiteral("no READY within %1 ms").arg(m_wallReadyTimeoutMs)));
        // Example: with the box clear, a click checks it and stores source 1. If READY does not
        // come, the box is cleared, source 0 is stored, and the box is enabled for another try.
        m_ribbon->SetChecked(cmd::kDirectConnection, before);
        if (present)
            again->GetConfig().SetMediaSource(before ? 1 : 0);
        EnableDirectConnectionCheck(true);
        return;
    }
    // From here on only the pointer found after the wait is used. The check box is not enabled
    // again here; the connect-mode reply does that in OnWallLinkEvent.
    SendMediaSource(again, on);
    SendServerQuery(again, QString::fromLatin1(WallProtocol::kChangeConnectMode), false);
}

void CMainFrame::OnIdentifyMonitors()
{
    CMatrixInfo* server = nullptr;
    const CMatrixItemInfo* item = SelectedWallItem();
    if (!m_ribbon || !m_ribbon->HasCommand(cmd::kIdentifyMonitors) || !item
        || !GetSelectedWallDevice(server))
        return;
    // A monitor or layout item identifies the one display it belongs to; with other items, such as
    // the server's, the request goes to all displays.
    const bool one
        = item->kind == CMatrixItemInfo::Monitor || item->kind == CMatrixItemInfo::Layout;
    SendIdentifyMonitors(
        server, one ? item->monitorGuid : QString::fromLatin1(WallProtocol::kAllDisplays));
}

void CMainFrame::OnWallMode(int id)
{
    if (!m_ribbon)
        return;
    // The mode is the distance from the first of the three ids, so these must stay consecutive:
    // with 337..339, command 339 gives mode 2.
    const int mode = id - cmd::kMonitorNormalMode;
    // The buttons act as an exclusive group. The pressed one is marked even if no server is
    // selected, in which case nothing is stored or sent.
    for (int button :
        { cmd::kMonitorNormalMode, cmd::kMonitorSequenceMode, cmd::kMonitorEventMode })
        m_ribbon->SetChecked(button, button == id);
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server))
        return;
    QString name, monitorId, guid;
    int flag = 0, shown = 1;
    GetCurrentMonitorInfo(name, monitorId, guid, flag, shown);
    // An empty GUID means there is no current monitor to apply the mode to.
    if (guid.isEmpty())
        return;
    server->GetConfig().SetMonitorMode(guid, mode);
    SendSequenceMode(server, guid, mode);
}

void CMainFrame::OnMonitorCheck(int id)
{
    CMatrixInfo* server = nullptr;
    if (!m_ribbon || !GetSelectedWallDevice(server))
        return;
    // Buttons match monitors by their position in the configuration. With a first id of 60001 and
    // three monitors, 60003 gives index 2, the last one, while 60004 gives index 3 and is ignored.
    const int index = id - cmd::kFirstMonitorButton;
    const auto& monitors = server->GetConfig().Monitors();
    if (index < 0 || index >= int(monitors.size()))
        return;
    // The new state is the opposite of what the ribbon shows, so the check mark has to be kept in
    // step with what is sent.
    const bool show = !m_ribbon->State(id).checked;
    m_ribbon->SetChecked(id, show);
    SendShowMonitor(server, monitors[size_t(index)].GUID, show);
}

void CMainFrame::OnVideoWallDisconnect()
{
    // If the pane reports that it did not disconnect, the ribbon stays as it is.
    if (!m_wallPane || !m_wallPane->OnDisconnect())
        return;
    // The mode buttons stay on the ribbon, disabled, with their group hidden: connecting shows
    // them again.
    EnableModeButtons(false);
    ShowModeGroup(false);
}

void CMainFrame::DeleteSelectedWallServer()
{
    // With several items selected nothing is deleted. An empty selection passes this test and is
    // left to the pane.
    if (m_wallPane && m_wallPane->Tree()->selectedItems().size() <= 1)
        m_wallPane->DeleteSelectedServer();
}

} // namespace vyra
