#include "videowall/MatrixDeviceDlg.h"

#include "controls/ProgressBarDlg.h"
#include "devices/Device.h"
#include "devices/SiteInfo.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallHost.h"

#include <QResizeEvent>
#include <QScopeGuard>
#include <QTimer>

using vyra::StringTable;

namespace {

constexpr int kCaption = 322; // "Video Wall Device"
constexpr int kConnectCaption = 303; // "Connect Video Wall"
constexpr int kInvalidLogin = 435;
constexpr const char* kRootText = "Vyra Video Wall Server";

std::unique_ptr<CMatrixItemInfo> MonitorRecord(
    const CMatrixInfo& server, const WALL_MONITOR_INFO& monitor, int kind)
{
    auto info = std::make_unique<CMatrixItemInfo>();
    info->serverId = server.GetID();
    info->serverName = server.GetName();
    info->monitorId = monitor.ID;
    info->monitorGuid = monitor.GUID;
    info->monitorName = monitor.Name;
    info->kind = kind;
    return info;
}

} // namespace

CMatrixDeviceDlg::CMatrixDeviceDlg(IWallHost* host, AddMatrixHooks dialogHooks, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    setObjectName(QString::number(kTemplate));
    m_tree = new CMatrixPanel(host, this);
    m_tree->setObjectName(QString::number(kTreeId));
    m_connectDlg = new CAddMatrixDlg(std::move(dialogHooks), this);
    m_connectDlg->setWindowFlag(Qt::Dialog);
    m_connectDlg->SetOwner(this);
    m_connectDlg->hide();
    ReloadString();
}

CMatrixDeviceDlg::~CMatrixDeviceDlg()
{
    m_index.clear();
    if (m_tree)
        m_tree->ClearTree();
    // Closed from a wait of the tree's selection handling: the item view still runs the call
    // that reported the selection, so the tree may not go with the pane yet.
    if (m_tree && m_tree->IsApplying())
        m_tree->Orphan();
}

void CMatrixDeviceDlg::ReloadString()
{
    setWindowTitle(StringTable::Load(kCaption));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setGeometry(0, 0, width() > 0 ? width() : 200, height() > 0 ? height() : 400);
    m_tree->show();
    update();
}

void CMatrixDeviceDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_firstShown) {
        m_firstShown = true;
        RebuildTree();
    }
}

void CMatrixDeviceDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_tree)
        m_tree->setGeometry(0, 0, event->size().width(), event->size().height());
}

CMatrixInfo* CMatrixDeviceDlg::FindServer(const QString& id) const
{
    CMatrixDeviceList* servers = m_host->WallServers();
    CMatrixInfo* server = nullptr;
    return servers && servers->FindServerByID(id, server) ? server : nullptr;
}

CMatrixItemInfo* CMatrixDeviceDlg::SelectedInfo() const
{
    QTreeWidgetItem* item = m_tree->currentItem();
    return item && item != m_tree->Root() ? CMatrixPanel::Info(item) : nullptr;
}

bool CMatrixDeviceDlg::GetSelectedServer(CMatrixInfo*& server) const
{
    const CMatrixItemInfo* info = SelectedInfo();
    server = info ? FindServer(info->serverId) : nullptr;
    return server != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Building

void CMatrixDeviceDlg::RebuildTree()
{
    // The sequence layout being worked on stays so: its new item takes the old one's place, or
    // none when the layout is gone.
    QString layoutServer, layoutMonitor, layoutGuid;
    if (const CMatrixItemInfo* info = CMatrixPanel::Info(m_host->WallLayoutItem())) {
        layoutServer = info->serverId;
        layoutMonitor = info->monitorGuid;
        layoutGuid = info->groupId;
    }
    m_index.clear();
    m_tree->ClearTree();
    CMatrixDeviceList* servers = m_host->WallServers();
    if (!servers)
        return;
    QTreeWidgetItem* root = m_tree->AddItem(nullptr, QString::fromLatin1(kRootText), 0, nullptr);
    for (int i = 0; i < servers->GetCount(); ++i) {
        QString id;
        CMatrixInfo* server = nullptr;
        if (!servers->GetIDAt(i, id) || !servers->FindServerByID(id, server))
            continue;
        auto info = std::make_unique<CMatrixItemInfo>();
        info->serverId = id;
        info->serverName = server->GetName();
        QTreeWidgetItem* serverItem = m_tree->AddItem(
            root, server->GetName(), server->IsConnected() ? 2 : 3, std::move(info));
        m_index.push_back(serverItem);
        const CMatrixConfig& config = server->GetConfig();
        for (const WALL_MONITOR_INFO& monitor : config.Monitors()) {
            QTreeWidgetItem* monitorItem = m_tree->AddItem(serverItem, monitor.Name, 4,
                MonitorRecord(*server, monitor, CMatrixItemInfo::Monitor));
            m_index.push_back(monitorItem);
            std::vector<CDevice*> devices;
            config.GetMonitorDevices(monitor.GUID, devices);
            for (CDevice* device : devices) {
                const std::vector<CSiteInfo*> channels = WallCameras(device);
                if (channels.empty())
                    continue; // an NVR without a channel shows nothing
                CSiteInfo* channel = channels.front();
                const bool nvr = device->GetType() == CDevice::TypeNVR;
                const QString text = nvr
                    ? QStringLiteral("%1(%2)").arg(channel->GetName(), device->GetName())
                    : channel->GetName();
                // A channel belongs to its NVR's family; a direct camera to none of the two.
                const int image = CMatrixPanel::CameraImage(
                    channel->IsConnected(), nvr ? device->GetNVRFamily() : channel->GetNVRFamily());
                auto info = MonitorRecord(*server, monitor, CMatrixItemInfo::Camera);
                info->deviceKey = device->GetID();
                info->deviceName = device->GetName();
                const auto& bindings = channel->GetCellBindings();
                if (!bindings.empty()) {
                    info->deviceIndex = bindings.front().CellID;
                    info->deviceText = bindings.front().MonitorGUID;
                }
                m_index.push_back(m_tree->AddItem(monitorItem, text, image, std::move(info)));
            }
            if (!monitor.Groups)
                continue;
            for (const auto& group : monitor.Groups->Groups()) {
                auto info = MonitorRecord(*server, monitor, CMatrixItemInfo::Group);
                info->groupId = group->GetGUID();
                info->groupName = group->GetName();
                info->groupKind = 1;
                QTreeWidgetItem* groupItem
                    = m_tree->AddItem(monitorItem, group->GetName(), 9, std::move(info));
                m_index.push_back(groupItem);
                for (const auto& layout : group->Layouts()) {
                    auto info = MonitorRecord(*server, monitor, CMatrixItemInfo::Layout);
                    info->groupId = layout->GetGUID();
                    info->groupName = layout->GetName();
                    info->groupKind = 2;
                    const bool current = !layoutGuid.isEmpty() && id == layoutServer
                        && monitor.GUID == layoutMonitor && layout->GetGUID() == layoutGuid;
                    QTreeWidgetItem* layoutItem
                        = m_tree->AddItem(groupItem, layout->GetName(), 10, std::move(info));
                    m_index.push_back(layoutItem);
                    if (current)
                        m_host->SetWallLayoutItem(layoutItem);
                }
            }
        }
    }
    ExpandAll();
}

void CMatrixDeviceDlg::ExpandAll()
{
    m_tree->expandAll();
}

void CMatrixDeviceDlg::AddServerItem(const QString& id)
{
    CMatrixInfo* server = FindServer(id);
    QTreeWidgetItem* root = m_tree->Root();
    if (!server || !root)
        return;
    auto info = std::make_unique<CMatrixItemInfo>();
    info->serverId = id;
    info->serverName = server->GetName();
    QTreeWidgetItem* item = m_tree->AddItem(root, server->GetName(), 2, std::move(info));
    m_tree->SetImage(item, server->IsConnected() ? 2 : 3);
    ExpandAll();
}

void CMatrixDeviceDlg::RenameServerItem(const QString& id, const QString& name)
{
    QTreeWidgetItem* root = m_tree->Root();
    for (int i = 0; root && i < root->childCount(); ++i) {
        CMatrixItemInfo* info = CMatrixPanel::Info(root->child(i));
        if (info && info->serverId == id) {
            info->serverName = name;
            root->child(i)->setText(0, name);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lookups

void CMatrixDeviceDlg::SelectServerItem(CMatrixInfo* server, bool monitor, const QString& name)
{
    QTreeWidgetItem* root = m_tree->Root();
    if (!server || !root)
        return;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        const CMatrixItemInfo* info = CMatrixPanel::Info(item);
        CMatrixInfo* candidate = info ? FindServer(info->serverId) : nullptr;
        if (!info || info->kind != CMatrixItemInfo::Server || !candidate
            || !candidate->SameSettings(*server))
            continue;
        QTreeWidgetItem* target = item;
        for (int c = 0; monitor && c < item->childCount(); ++c) {
            const CMatrixItemInfo* child = CMatrixPanel::Info(item->child(c));
            if (child && child->monitorName == name) {
                target = item->child(c);
                break;
            }
        }
        m_tree->SelectQuietly(target);
        return;
    }
}

bool CMatrixDeviceDlg::SelectItemByKey(const QString& key)
{
    for (QTreeWidgetItem* item : m_index) {
        const CMatrixItemInfo* info = CMatrixPanel::Info(item);
        if (!info)
            continue;
        bool match = false;
        switch (info->kind) {
        case CMatrixItemInfo::Server:
            match = info->serverId == key;
            break;
        case CMatrixItemInfo::Monitor:
            match = info->monitorId == key;
            break;
        case CMatrixItemInfo::Camera:
            match = info->deviceKey == key;
            break;
        default:
            match = info->groupId == key;
            break;
        }
        if (!match)
            continue;
        if (info->kind == CMatrixItemInfo::Layout)
            m_host->SetWallLayoutItem(item);
        m_tree->SelectQuietly(item);
        return true;
    }
    return false;
}

void CMatrixDeviceDlg::ReselectItem(
    const QString& serverId, int kind, int groupKind, const QString& key)
{
    for (QTreeWidgetItem* item : m_index) {
        const CMatrixItemInfo* info = CMatrixPanel::Info(item);
        if (!info || info->serverId != serverId || info->kind != kind)
            continue;
        const bool match = (kind == CMatrixItemInfo::Monitor && info->monitorGuid == key)
            || (kind == CMatrixItemInfo::Layout && info->groupKind == groupKind
                && info->groupId == key);
        if (match) {
            m_tree->setCurrentItem(item); // the selection handling runs
            return;
        }
    }
}

void CMatrixDeviceDlg::SelectRoot()
{
    if (QTreeWidgetItem* root = m_tree->Root()) {
        if (m_tree->currentItem() == root)
            m_tree->OnSelectionChanged(root);
        else
            m_tree->setCurrentItem(root);
    }
}

CMatrixDeviceDlg::Place CMatrixDeviceDlg::SelectedPlace() const
{
    Place place;
    const CMatrixItemInfo* info = SelectedInfo();
    if (!info)
        return place;
    place.set = true;
    place.serverId = info->serverId;
    place.kind = info->kind;
    place.monitorGuid = info->monitorGuid;
    place.key = info->kind == CMatrixItemInfo::Camera ? info->deviceKey : info->groupId;
    return place;
}

QTreeWidgetItem* CMatrixDeviceDlg::FindPlace(const Place& place) const
{
    if (!place.set)
        return nullptr;
    for (QTreeWidgetItem* item : m_index) {
        const CMatrixItemInfo* info = CMatrixPanel::Info(item);
        if (!info || info->serverId != place.serverId || info->kind != place.kind)
            continue;
        if (place.kind == CMatrixItemInfo::Server)
            return item;
        if (info->monitorGuid != place.monitorGuid)
            continue;
        const QString key = place.kind == CMatrixItemInfo::Camera ? info->deviceKey : info->groupId;
        if (place.kind == CMatrixItemInfo::Monitor || key == place.key)
            return item;
    }
    return nullptr;
}

void CMatrixDeviceDlg::OnConfigurationChanged(const QString& answeredBy)
{
    if (m_tree->IsApplying()) {
        QTimer::singleShot(0, this, [this, answeredBy] { OnConfigurationChanged(answeredBy); });
        return;
    }
    // The operator's place stays: the server's answer to a change made on the tab must not
    // take the selected monitor (and with it the view and the ribbon) away.
    Place place = SelectedPlace();
    if (m_placeBeforeLoss.set && (place.set || answeredBy == m_lostServerId)) {
        // The first configuration after a lost link came back: the place the loss took away
        // returns with it, unless the operator chose another meanwhile.
        if (!place.set)
            place = m_placeBeforeLoss;
        ForgetPlaceBeforeLoss();
    }
    RebuildTree();
    if (QTreeWidgetItem* item = FindPlace(place))
        m_tree->setCurrentItem(item); // the selection handling runs on the new item
    else
        SelectRoot();
}

void CMatrixDeviceDlg::ForgetPlaceBeforeLoss()
{
    m_placeBeforeLoss = {};
    m_lostServerId.clear();
}

void CMatrixDeviceDlg::SelectServerById(const QString& id)
{
    QTreeWidgetItem* root = m_tree->Root();
    for (int i = 0; root && i < root->childCount(); ++i) {
        const CMatrixItemInfo* info = CMatrixPanel::Info(root->child(i));
        if (info && info->serverId == id && FindServer(id)) {
            m_tree->setCurrentItem(root->child(i));
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void CMatrixDeviceDlg::ResetWallLiveView(bool clearWallDevices)
{
    m_host->ClearWallViews();
    if (clearWallDevices)
        m_host->ClearWallDevices();
    update();
}

void CMatrixDeviceDlg::DisableWallControls()
{
    IWallHost& h = *m_host;
    h.ShowWallLayout1x1();
    h.EnableMonitorCombo(false, true);
    h.EnableDisconnectButton(false);
    h.EnableResetButton(false);
    h.EnableDevicePane(false);
    h.EnableWallDisplayModeGroup(false);
    h.EnableDirectConnectionCheck(false);
    h.EnableIdentifyButton(false);
    h.EnableModeButtons(false);
}

// After a disconnect or a lost link: the wall controls and the sequence controls, emptied.
void CMatrixDeviceDlg::DisableWallAndSequenceControls()
{
    // The 1 x 1 grid waits pumping, and the pane may go in it; the host outlives the pane.
    IWallHost& h = *m_host;
    DisableWallControls();
    h.ClearSequenceControls();
    h.EnableSequenceCombo(false);
    h.EnableLayoutCombo(false);
    h.EnableIntervalEdit(false);
    h.EnableSequenceCheck(false);
}

void CMatrixDeviceDlg::ShowConnectDialog()
{
    const QString caption = StringTable::Load(kConnectCaption);
    m_connectDlg->setWindowTitle(
        caption.isEmpty() ? QStringLiteral("Connect Video Wall") : caption);
    m_connectDlg->show();
    if (QWidget* top = window())
        m_connectDlg->move(top->geometry().center() - m_connectDlg->rect().center());
    m_connectDlg->raise();
}

int CMatrixDeviceDlg::OnConnect()
{
    const CMatrixItemInfo* info = SelectedInfo();
    if (!info) {
        ShowConnectDialog();
        return 1;
    }
    const QString id = info->serverId;
    CMatrixInfo* server = FindServer(id);
    if (server && server->IsConnecting())
        return 1; // its connect runs further up: the server is busy
    ForgetPlaceBeforeLoss(); // the operator's own connect chooses the place now
    // Connect waits pumping. The server is busy meanwhile (neither deleted nor connected again,
    // Connect is off), and the pane and the server are looked up again after each wait; the
    // exit may have taken both.
    const QPointer<CMatrixDeviceDlg> self(this);
    const Place place = SelectedPlace();
    if (server)
        m_host->EnableConnectButton(false);
    const bool connected = server && server->Connect(-1);
    if (!self)
        return 1;
    if (server)
        m_host->EnableConnectButton(true);
    if (!connected && (server = FindServer(id)) != nullptr && !server->IsConnected()
        && !server->IsConnecting()) {
        // Told why, as the connect dialog tells it; Connect stays on for another try.
        QString reason = server->LastConnectError();
        if (reason.isEmpty())
            reason = QStringLiteral("no answer or connection refused");
        const QString text = QStringLiteral("Cannot connect to %1:%2: %3.")
                                 .arg(server->GetIP(), server->GetPort(), reason);
        vyra::MessageBox::Show(this, text, vyra::MB_OK | vyra::MB_ICONWARNING);
        if (!self)
            return 1;
    }
    if (connected && (server = FindServer(id)) != nullptr) {
        IWallHost& h = *m_host;
        h.SendLogin(server);
        vyra::PumpMessages(100);
        if (!self)
            return 1;
        if ((server = FindServer(id)) != nullptr) {
            h.EnableDisconnectButton(true);
            h.EnableResetButton(true);
            h.EnableMonitorCombo(true, true);
            h.EnableModeButtons(true);
            h.ShowModeGroup(true);
            h.EnableWallDisplayModeGroup(true);
            h.EnableDevicePane(true);
            // The frame's view switch waits pumping: a close meanwhile takes the pane down.
            h.FillWallMonitors(server);
            if (!self)
                return 1;
        }
    }
    RebuildTree();
    // The server stays selected; its controls are as set above.
    if (QTreeWidgetItem* item = FindPlace(place))
        m_tree->SelectQuietly(item);
    return 1;
}

bool CMatrixDeviceDlg::OnDisconnect()
{
    const CMatrixItemInfo* info = SelectedInfo();
    CMatrixInfo* server = info ? FindServer(info->serverId) : nullptr;
    if (!server)
        return false;
    // The 1 x 1 grid of the controls' reset waits pumping: the server is looked up again.
    const QString id = info->serverId;
    ForgetPlaceBeforeLoss();
    const QPointer<CMatrixDeviceDlg> self(this);
    ResetWallLiveView(true);
    if (server->IsConnected()) {
        IWallHost& h = *m_host;
        h.SetWallSend(false);
        // Set again on every way out: the pane may go in the 1 x 1 grid's wait.
        const auto sendAgain = qScopeGuard([&h] { h.SetWallSend(true); });
        DisableWallAndSequenceControls();
        if (!self)
            return true;
        if ((server = FindServer(id)) != nullptr)
            server->Disconnect();
    }
    RebuildTree();
    // The server stays selected, as a closed server: Connect is offered again and the
    // monitors' controls go.
    if (QTreeWidgetItem* item = FindPlace({ true, id, CMatrixItemInfo::Server, {}, {} }))
        m_tree->setCurrentItem(item);
    return true;
}

bool CMatrixDeviceDlg::OnConnectionLost(const QString& serverId)
{
    CMatrixInfo* server = FindServer(serverId);
    if (!server)
        return false;
    // The controls' reset and the root's handling wait pumping: the server is looked up again
    // after them.
    const QPointer<CMatrixDeviceDlg> self(this);
    IWallHost& h = *m_host;
    const bool wallTab = h.IsWallTabActive();
    // The root is selected below; the operator's item comes back with the link.
    if (wallTab && server->IsConnected()) {
        if (const Place place = SelectedPlace(); place.set) {
            m_placeBeforeLoss = place;
            m_lostServerId = serverId;
        }
    }
    if (wallTab)
        ResetWallLiveView(true);
    if (server->IsConnected()) {
        if (wallTab) {
            h.SetWallSend(false);
            DisableWallAndSequenceControls();
            h.SetWallSend(true);
            if (!self)
                return true;
        }
        if ((server = FindServer(serverId)) != nullptr)
            server->Disconnect();
        // The root's handling sets the wall tab's controls, which other tabs share.
        if (wallTab) {
            SelectRoot();
            if (!self)
                return true;
        } else {
            m_tree->SelectQuietly(m_tree->Root());
            m_host->SetWallLayoutItem(nullptr); // as the root's handling would
        }
    }
    // A server deleted while its link was open goes now.
    if ((server = FindServer(serverId)) != nullptr && server->IsDeleting())
        h.WallServers()->Remove(serverId);
    RebuildTree();
    return true;
}

bool CMatrixDeviceDlg::OnLoginFailed(const QString& serverId)
{
    if (!FindServer(serverId))
        return false;
    vyra::MessageBox::Show(this, StringTable::Load(kInvalidLogin), vyra::MB_OK);
    return true;
}
