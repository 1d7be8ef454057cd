// The video wall's controller: its creation and commands, the sender of wall documents, the
// handling of the servers' link events (command 37428), the pane 322 with its server tree, the
// commands of the Video Wall tab that concern the link and the monitors (146, 304, 295, 324, 432,
// 337..339, the monitor check boxes 60001..), the network-loss hook of timer 8 and the disconnect
// of every server at shutdown.
#include "mainframe/wall/WallController.h"

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "liveview/LayoutSelection.h"
#include "liveview/SeqRenameDlg.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IDialog.h"
#include "mainframe/IIDialog.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/live/ILiveGrid.h"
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

#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QVariantList>

namespace vyra {

namespace {

constexpr int kSendWallDevices = 32801; // the selected server gets the wall devices again

// The pane and its connect dialog read their texts again after a language change; the entry
// leaves the registry with the pane.
class WallPaneTexts final : public QObject, public IDialog {
public:
    WallPaneTexts(CMatrixDeviceDlg* pane, CIIDialog& registry)
        : QObject(pane)
        , m_pane(pane)
        , m_registry(registry)
    {
        m_registry.Register(this);
    }
    ~WallPaneTexts() override { m_registry.Unregister(this); }
    void ReloadString() override
    {
        m_pane->ReloadString();
        if (CAddMatrixDlg* dialog = m_pane->ConnectDialog())
            dialog->ReloadString();
    }

private:
    CMatrixDeviceDlg* m_pane;
    CIIDialog& m_registry;
};

} // namespace

WallController::WallController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<IWall&>(*this));
    frame.AddShutdownStep(
        IFrameServices::kShutdownWallServers, QStringLiteral("video-wall servers"), [this] {
            // No lost link is tried again from here on.
            m_retryIds.clear();
            if (m_retryTimer)
                m_retryTimer->stop();
            CVyraClientDoc* doc = m_frame.Document();
            if (!doc)
                return;
            QElapsedTimer spent;
            spent.start();
            doc->GetMatrixList().DisconnectAll();
            TraceTiming("CVyraClientDoc::OnCloseDocument()",
                QStringLiteral("Disconnect Matrix Device"), spent.elapsed());
        });
}

WallController::~WallController()
{
    *m_alive = false;
    QObject::disconnect(m_treeMenu);
    // The pane calls back into its host: it must not outlive it. The frame's shutdown has
    // normally destroyed it already.
    delete m_wallPane.data();
}

void WallController::RegisterCommands()
{
    // The operator's wall commands need the video-wall right when they run, whatever brought
    // them (the ribbon, the wall pane's menus); the links' own reports do not.
    const auto add = [this](int id, CommandHandlers::Handler run) {
        m_frame.RegisterCommand(id,
            [run = std::move(run)](int which, const QVariant& arg) {
                if (CFrameRights::OfCurrentUser().matrix)
                    run(which, arg);
            },
            {});
    };
    add(cmd::kWallConnect, [this](int, const QVariant&) {
        // ShowWallPane refuses once the exit is under way: nothing is connected then.
        if (CMatrixDeviceDlg* pane = ShowWallPane())
            pane->OnConnect();
    });
    add(CMatrixPanel::kCmdConnect,
        [this](int, const QVariant&) { m_frame.ExecuteCommand(cmd::kWallConnect, {}); });
    add(cmd::kWallDisconnect, [this](int, const QVariant&) { OnVideoWallDisconnect(); });
    add(CMatrixPanel::kCmdDisconnect, [this](int, const QVariant&) { OnVideoWallDisconnect(); });
    add(CMatrixPanel::kCmdDelete, [this](int, const QVariant&) { DeleteSelectedWallServer(); });
    // The layout menu's "Rename" (the group menu's Rename and Delete Group are never enabled).
    add(CMatrixPanel::kCmdRenameLayout,
        [this](int, const QVariant&) { m_links.Sequences().RenameSelectedItem(); });
    add(cmd::kWallReset, [this](int, const QVariant&) { OnResetMatrix(); });
    add(cmd::kDirectConnection, [this](int, const QVariant&) { OnDirectConnection(); });
    add(cmd::kIdentifyMonitors, [this](int, const QVariant&) { OnIdentifyMonitors(); });
    for (int id : { cmd::kMonitorNormalMode, cmd::kMonitorSequenceMode, cmd::kMonitorEventMode })
        add(id, [this](int which, const QVariant&) { OnWallMode(which); });
    m_frame.RegisterCommandRange(cmd::kFirstMonitorButton,
        cmd::kFirstMonitorButton + CMatrixConfig::kMaxMonitors - 1,
        [this](int id, const QVariant&) {
            if (CFrameRights::OfCurrentUser().matrix)
                OnMonitorCheck(id);
        },
        {});
    m_frame.RegisterCommand(
        cmd::kWallLinkEvent, [this](int, const QVariant& arg) { OnWallLinkEvent(arg); }, {});
    add(kSendWallDevices, [this](int, const QVariant&) {
        CMatrixInfo* server = nullptr;
        if (GetSelectedWallDevice(server))
            SendWallDevices(server, 1, 1, nullptr, -1);
    });
    // 293: the monitor chosen on the Video Wall tab.
    add(cmd::kMonitorCombo, [this](int, const QVariant& arg) {
        RibbonBar* ribbon = m_frame.Ribbon();
        if (!ribbon)
            return;
        const RibbonCommandState& combo = ribbon->State(cmd::kMonitorCombo);
        const int index = arg.isValid() ? arg.toInt() : combo.currentIndex;
        if (index < 0 || index >= combo.items.size())
            return;
        // A copy: the switch waits, and a selection made meanwhile refills the combo.
        const QString monitor = combo.items.at(index);
        ShowMonitorChoice(monitor, false);
    });
    RegisterWallCellHooks(); // WallCells.cpp
    RegisterUserRightsStep(); // WallRibbon.cpp
}

// The sequence commands on the Video Wall tab act on the wall pane's layouts.
void WallController::WallAddLayout()
{
    if (WallPane())
        WallPane()->AddLayout();
}

void WallController::WallDeleteLayouts()
{
    CMatrixDeviceDlg* pane = WallPane();
    if (!pane)
        return;
    // One layout goes without the busy box; only several selected items need it.
    if (pane->Tree()->selectedItems().size() <= 1)
        pane->DeleteLayout();
    else
        pane->DeleteSelectedLayouts();
}

void WallController::WallRenameSelected()
{
    if (WallPane())
        WallPane()->RenameSelectedLayout();
}

void WallController::DropAllOnNetworkLoss()
{
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->GetMatrixList().DropAllOnNetworkLoss();
}

// ---------------------------------------------------------------------------------------------
// The pane

CMatrixDeviceDlg* WallController::WallPane() const
{
    return m_wallPane.data();
}

void WallController::EnableWallDevicePane(bool on)
{
    m_frame.EnablePane(kPaneVideoWall, on ? 1 : 0);
}

CMatrixDeviceDlg* WallController::ShowWallPane()
{
    // The exit closed the pane and takes the servers down: it is not shown again.
    if (m_frame.IsClosing())
        return nullptr;
    if (!m_wallPane && !m_frame.Document())
        return nullptr; // the start-up shows the tab again once the document exists
    if (!m_wallPane) {
        AddMatrixHooks hooks;
        hooks.servers = [this] { return WallServers(); };
        // Nothing is connected once the exit is under way: the servers are saved already.
        hooks.mayConnect = [this] { return MayUseWall() && !m_frame.IsClosing(); };
        hooks.sendLogin = [this](CMatrixInfo* server) { SendLogin(server); };
        hooks.fillMonitors = [this](CMatrixInfo* server) { FillWallMonitors(server); };
        hooks.save = [this] { return SaveMatrixSettings(); };
        m_wallPane = new CMatrixDeviceDlg(this, std::move(hooks), m_frame.Window());
        new WallPaneTexts(m_wallPane, m_frame.DialogRegistry());
        m_treeMenu = QObject::connect(m_wallPane->Tree(), &CMatrixPanel::MenuCommand,
            m_frame.Window(), [this](int id) { m_frame.ExecuteCommand(id, {}); });
        m_frame.SetPaneDialog(kPaneVideoWall, m_wallPane);
    }
    if (DockingPaneManager* panes = m_frame.Panes()) {
        if (!panes->HasPane(kPaneVideoWall))
            panes->CreatePane(kPaneVideoWall, StringTable::Load(kPaneVideoWall), { 220, 400 },
                DockingPaneManager::Direction::Left);
        panes->ShowPane(kPaneVideoWall);
        if (!panes->PaneWindow(kPaneVideoWall))
            panes->AttachWindow(kPaneVideoWall, m_wallPane);
    }
    return m_wallPane;
}

CAddMatrixDlg* WallController::WallConnectDialog()
{
    CMatrixDeviceDlg* pane = m_wallPane ? m_wallPane.data() : ShowWallPane();
    return pane ? pane->ConnectDialog() : nullptr;
}

CMatrixDeviceList* WallController::WallServers()
{
    CVyraClientDoc* doc = m_frame.Document();
    return doc ? &doc->GetMatrixList() : nullptr;
}

bool WallController::SaveMatrixSettings()
{
    CVyraClientDoc* doc = m_frame.Document();
    return doc && doc->SaveMatrixSettings();
}

QTreeWidgetItem* WallController::WallLayoutItem() const
{
    return g_hSelectedWallLayoutItem;
}

void WallController::SetWallLayoutItem(QTreeWidgetItem* item)
{
    g_hSelectedWallLayoutItem = item;
}

void WallController::RunWallRename(QTreeWidgetItem* item)
{
    const CMatrixItemInfo* info = CMatrixPanel::Info(item);
    if (!info)
        return;
    // The dialog is modal: the tree may be rebuilt while it is open. The item is found again by
    // its server, monitor and layout when the name is given.
    const QString serverId = info->serverId, monitorGuid = info->monitorGuid;
    const QString layoutGuid = info->groupId;
    const int kind = info->kind;
    SeqRenameHooks hooks;
    hooks.isWallTab = [] { return true; };
    hooks.renameWallLayoutItem = [=, this](QTreeWidgetItem*, const QString& name) {
        CMatrixPanel* tree = m_wallPane ? m_wallPane->Tree() : nullptr;
        for (QTreeWidgetItemIterator it(tree); tree && *it; ++it) {
            const CMatrixItemInfo* at = CMatrixPanel::Info(*it);
            if (at && at->kind == kind && at->serverId == serverId && at->monitorGuid == monitorGuid
                && at->groupId == layoutGuid) {
                RenameWallLayoutItem(*it, name);
                return;
            }
        }
    };
    // The layout itself is the wall server's (the rename is sent to it); the settings are
    // written as for any rename of a sequence tree.
    hooks.saveSettings = [this] { m_frame.SaveSettings(); };
    CSeqRenameDlg dialog(std::move(hooks), m_frame.Window());
    dialog.SetItem(item);
    dialog.SetKind(4);
    dialog.exec();
}

CMatrixItemInfo* WallController::SelectedWallItem() const
{
    return m_wallPane ? m_wallPane->SelectedInfo() : nullptr;
}

bool WallController::GetSelectedWallDevice(CMatrixInfo*& server) const
{
    server = nullptr;
    return m_wallPane && m_wallPane->GetSelectedServer(server);
}

CSiteInfo* WallController::SelectedWallCamera(const QString& key) const
{
    CMatrixInfo* server = nullptr;
    CDevice* found = nullptr;
    if (!GetSelectedWallDevice(server) || server->GetKind() == CMatrixDevice::kKindGroup
        || !server->GetConfig().FindDevice(key, found) || !found
        || found->GetType() != CDevice::TypeCamera)
        return nullptr;
    return static_cast<CSiteInfo*>(found);
}

bool WallController::IsWallDeviceSelected() const
{
    CVyraClientDoc* doc = m_frame.Document();
    CMatrixInfo* server = nullptr;
    if (!doc || doc->GetMatrixList().GetCount() == 0 || !GetSelectedWallDevice(server))
        return false;
    return server->GetKind() == CMatrixDevice::kKindServer && server->IsConnected();
}

// ---------------------------------------------------------------------------------------------
// Sending and receiving

void WallController::OnWallLinkEvent(const QVariant& arg)
{
    const QVariantList fields = arg.toList();
    CVyraClientDoc* doc = m_frame.Document();
    if (fields.size() != 3 || !doc)
        return;
    const QString id = fields[0].toString();
    CMatrixInfo* server = nullptr;
    if (!doc->GetMatrixList().FindServerByID(id, server))
        return; // the server was removed meanwhile
    const unsigned event = fields[1].toUInt();
    // Once the exit is under way what a server sends or loses changes no view and stops or
    // starts no play (a loss would clear the wall's tiles, stopping their cameras beside the
    // exit's disconnects); the exit lets go of every server itself.
    if (m_frame.IsClosing())
        return;
    if (event == CSocketComm::EventAbandoned) {
        Trace(QStringLiteral("Video wall %1: connection lost").arg(server->GetName()));
        // A link the operator closed reports nothing; a second report of a loss finds it closed.
        const bool wasOpen = server->IsConnected() && !server->IsDeleting();
        if (m_wallPane) {
            m_wallPane->OnConnectionLost(id);
        } else {
            server->Disconnect();
            if (server->IsDeleting())
                doc->GetMatrixList().Remove(id);
        }
        if (wasOpen)
            OnWallLinkLost(id);
        return;
    }
    // (A configuration reselects the pane's monitor, whose cameras play.)
    if (event != CSocketComm::EventData)
        return;
    const WallProtocol::Reply reply = WallProtocol::ClassifyWallReply(fields[2].toString());
    switch (reply.kind) {
    case WallProtocol::ReplyKind::Ignored:
        break;
    case WallProtocol::ReplyKind::ServerState:
        if (reply.Ready())
            server->SetReplyReceived(true);
        break;
    case WallProtocol::ReplyKind::ConnectMode:
        if (reply.ModeOk()) {
            server->SetStopSending(true);
            EnableDirectConnectionCheck(true);
        }
        break;
    case WallProtocol::ReplyKind::LoginFailed:
        if (m_wallPane)
            m_wallPane->OnLoginFailed(id);
        else
            m_frame.ShowMessage(StringTable::Load(435), MB_OK);
        break;
    case WallProtocol::ReplyKind::Configuration:
        // The wall's configuration came: the link is back, and a later loss is a new one.
        m_lossTold.removeAll(id);
        server->GetConfig().ParseReply(fields[2].toString());
        if (m_wallPane)
            m_wallPane->OnConfigurationChanged(id);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Commands of the Video Wall tab

void WallController::SetSelectedMediaSource(bool direct)
{
    CMatrixInfo* server = nullptr;
    if (GetSelectedWallDevice(server))
        server->GetConfig().SetMediaSource(direct ? 1 : 0);
}

void WallController::OnDirectConnection()
{
    CMatrixInfo* server = nullptr;
    if (!m_frame.Ribbon() || m_wallHandshake || !GetSelectedWallDevice(server))
        return;
    const bool before = m_frame.Ribbon()->State(cmd::kDirectConnection).checked;
    const bool on = !before;
    const QString id = server->GetID();
    m_wallHandshake = true;
    m_handshakeServer = id;
    m_heldWallDevices.clear();
    m_frame.Ribbon()->SetChecked(cmd::kDirectConnection, on);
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
    // A switch of user or a logout inside the wait: the new account must hold the right.
    const bool allowed = MayUseWall();
    if (!ready || !present || !again->IsConnected() || !allowed) {
        Trace(QStringLiteral("Video wall: direct connection not changed: %1")
                  .arg(!allowed      ? QStringLiteral("the video-wall right is gone")
                          : !present ? QStringLiteral("the server was removed")
                          : !again->IsConnected()
                          ? QStringLiteral("the link was lost")
                          : QStringLiteral("no READY within %1 ms").arg(m_wallReadyTimeoutMs)));
        m_frame.Ribbon()->SetChecked(cmd::kDirectConnection, before);
        if (present)
            again->GetConfig().SetMediaSource(before ? 1 : 0);
        // A link lost meanwhile has disabled the wall's controls: the box stays with them.
        EnableDirectConnectionCheck(present && again->IsConnected() && allowed);
        // The server keeps the source it had: cameras held in the wait go with it.
        SendHeldWallDevices(id);
        return;
    }
    // A link back in the wait reloaded the server's configuration: this source holds from now.
    again->GetConfig().SetMediaSource(on ? 1 : 0);
    SendMediaSource(again, on);
    SendServerQuery(again, QString::fromLatin1(WallProtocol::kChangeConnectMode), false);
    SendHeldWallDevices(id);
}

void WallController::OnIdentifyMonitors()
{
    CMatrixInfo* server = nullptr;
    const CMatrixItemInfo* item = SelectedWallItem();
    if (!m_frame.Ribbon() || !m_frame.Ribbon()->HasCommand(cmd::kIdentifyMonitors) || !item
        || !GetSelectedWallDevice(server))
        return;
    const bool one
        = item->kind == CMatrixItemInfo::Monitor || item->kind == CMatrixItemInfo::Layout;
    SendIdentifyMonitors(
        server, one ? item->monitorGuid : QString::fromLatin1(WallProtocol::kAllDisplays));
}

void WallController::OnWallMode(int id)
{
    if (!m_frame.Ribbon())
        return;
    const int mode = id - cmd::kMonitorNormalMode;
    for (int button :
        { cmd::kMonitorNormalMode, cmd::kMonitorSequenceMode, cmd::kMonitorEventMode })
        m_frame.Ribbon()->SetChecked(button, button == id);
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server))
        return;
    QString name, monitorId, guid;
    int flag = 0, shown = 1;
    GetCurrentMonitorInfo(name, monitorId, guid, flag, shown);
    if (guid.isEmpty())
        return;
    server->GetConfig().SetMonitorMode(guid, mode);
    SendSequenceMode(server, guid, mode);
}

void WallController::OnMonitorCheck(int id)
{
    CMatrixInfo* server = nullptr;
    if (!m_frame.Ribbon() || !GetSelectedWallDevice(server))
        return;
    const int index = id - cmd::kFirstMonitorButton;
    const auto& monitors = server->GetConfig().Monitors();
    if (index < 0 || index >= int(monitors.size()))
        return;
    const bool show = !m_frame.Ribbon()->State(id).checked;
    m_frame.Ribbon()->SetChecked(id, show);
    // The monitor keeps its new state: the rebuilt group and the Monitor combo follow it.
    const QString guid = monitors[size_t(index)].GUID;
    const QString serverId = server->GetID();
    server->GetConfig().SetMonitorShown(guid, show);
    SendShowMonitor(server, guid, show);
    if (m_wallPane) {
        m_wallPane->RebuildTree();
        m_wallPane->SelectServerById(serverId);
    }
}

void WallController::OnVideoWallDisconnect()
{
    // A lost link of the selected server is not tried again once the operator disconnects.
    if (const CMatrixItemInfo* item = SelectedWallItem())
        ForgetLoss(item->serverId);
    if (!m_wallPane || !m_wallPane->OnDisconnect())
        return;
    // The mode buttons stay on the ribbon, disabled, their group hidden, until a connect.
    EnableModeButtons(false);
    ShowModeGroup(false);
}

// ---------------------------------------------------------------------------------------------
// What the pane asks of the live grid, the sequences and the window

void WallController::EnableWallDisplayModeGroup(bool on)
{
    m_frame.EnableDisplayModeGroup(on);
}

void WallController::EnableDevicePane(bool on)
{
    m_frame.EnablePane(kPaneDevice, on ? 1 : 0);
}

void WallController::EnableAllViews(bool on)
{
    m_links.LiveGrid().EnableAllViews(on);
}

void WallController::SelectWallLayout(int layout)
{
    m_links.LiveGrid().SelectLayout(kRibbonTabVideoWall, layout);
}

void WallController::SetWallSend(bool on)
{
    m_links.LiveGrid().LayoutSelection().m_bNotifyWall = on;
}

bool WallController::IsWallTabActive() const
{
    return m_frame.CurrentTab() == kRibbonTabVideoWall;
}

bool WallController::GetSequenceCheck() const
{
    return m_links.Sequences().IsSequenceChecked();
}

bool WallController::IsSequenceEnabled() const
{
    return m_links.Sequences().IsSequenceChecked();
}

void WallController::OnEnableSequence()
{
    m_links.Sequences().OnEnableSequence();
}

} // namespace vyra
