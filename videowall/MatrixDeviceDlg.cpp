/*
 * Builds the pane's tree from the server list: a root, the servers, their monitors, and under a
 * monitor its cameras and its sequence groups with their layouts. RebuildTree hangs a record of
 * keys on each item below the root and lists these items in m_index, which the key lookups walk. A
 * rebuild replaces the items, so item and record pointers do not outlive it; what must survive is
 * carried as strings, in a Place or in copies. Selecting through setCurrentItem runs the tree's
 * selection handling, which may wait and run events; SelectQuietly is the way without it.
 */
#include "videowall/MatrixDeviceDlg.h"

#include "devices/Device.h"
#include "devices/SiteInfo.h"
#include "platform/ui/StringTable.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallHost.h"

#include <QResizeEvent>
#include <QTimer>

using vyra::StringTable;

namespace {

constexpr int kCaption = 322; // "Video Wall Device"
constexpr const char* kRootText = "Vyra Video Wall Server";

// Fills what monitor, camera, group and layout records have in common; the caller adds the device
// or group keys before the record goes to its item.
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
    // The Qt::Dialog flag gives the dialog a window of its own although the pane is its parent;
    // the parent still deletes it.
    m_connectDlg = new CAddMatrixDlg(std::move(dialogHooks), this);
    m_connectDlg->setWindowFlag(Qt::Dialog);
    m_connectDlg->SetOwner(this);
    m_connectDlg->hide();
    ReloadString();
}

CMatrixDeviceDlg::~CMatrixDeviceDlg()
{
    // The raw item pointers go before the items they point to. The child widgets are deleted by
    // the base destructor after this body, so a tree still in use has to be let go here.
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
    // A zero width or height is replaced on its own: a pane of 0 x 300 gives the tree 200 x 300.
    // resizeEvent fits it to the real size later.
    m_tree->setGeometry(0, 0, width() > 0 ? width() : 200, height() > 0 ? height() : 400);
    m_tree->show();
    update();
}

void CMatrixDeviceDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_firstShown) {
        // Set before the build, so a show event arriving during it does not start a second one.
        // Later shows keep the items and the selection.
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

// Null when there is no server list or the ID is no longer in it. Callers resolve the ID anew
// after a wait instead of keeping the pointer.
CMatrixInfo* CMatrixDeviceDlg::FindServer(const QString& id) const
{
    CMatrixDeviceList* servers = m_host->WallServers();
    CMatrixInfo* server = nullptr;
    return servers && servers->FindServerByID(id, server) ? server : nullptr;
}

// The record belongs to its item and goes with it: copy the keys needed before anything that may
// rebuild the tree.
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
    // Read before ClearTree, since the record goes with the old item. In a layout's record groupId
    // holds the layout's own GUID, not that of its group.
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
    // The root carries no record and is not put in m_index, so the lookups by key cannot return
    // it.
    QTreeWidgetItem* root = m_tree->AddItem(nullptr, QString::fromLatin1(kRootText), 0, nullptr);
    for (int i = 0; i < servers->GetCount(); ++i) {
        QString id;
        CMatrixInfo* server = nullptr;
        if (!servers->GetIDAt(i, id) || !servers->FindServerByID(id, server))
            continue;
        // The kind stays at its default here; SelectServerItem and FindPlace compare it with
        // CMatrixItemInfo::Server.
        auto info = std::make_unique<CMatrixItemInfo>();
        info->serverId = id;
        info->serverName = server->GetName();
        QTreeWidgetItem* serverItem = m_tree->AddItem(
            root, server->GetName(), server->IsConnected() ? 2 : 3, std::move(info));
        // A parent is listed before its children, in the order of the tree. Lookups that stop at
        // the first match depend on this order.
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
                // A device gets one item, named after its first channel, however many channels it
                // has.
                CSiteInfo* channel = channels.front();
                const bool nvr = device->GetType() == CDevice::TypeNVR;
                // Channel "Door" of the NVR "Lobby" reads "Door(Lobby)". The two-argument arg()
                // fills both places in one pass, so a "%2" inside a channel name is not expanded.
                const QString text = nvr
                    ? QStringLiteral("%1(%2)").arg(channel->GetName(), device->GetName())
                    : channel->GetName();
                // A channel belongs to its NVR's family; a direct camera to none of the two.
                const int image = CMatrixPanel::CameraImage(
                    channel->IsConnected(), nvr ? device->GetNVRFamily() : channel->GetNVRFamily());
                auto info = MonitorRecord(*server, monitor, CMatrixItemInfo::Camera);
                // The key is the device's ID, for an NVR too, not the ID of the channel shown.
                // SelectItemByKey and FindPlace compare it.
                info->deviceKey = device->GetID();
                info->deviceName = device->GetName();
                const auto& bindings = channel->GetCellBindings();
                // The first binding alone is recorded, its cell in deviceIndex and its monitor
                // GUID in deviceText. Without a binding both fields keep their defaults.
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
                // 1 marks a group and 2 a layout. AddLayout accepts a record with 1 only, and
                // ReselectItem compares the value for layouts.
                info->groupKind = 1;
                QTreeWidgetItem* groupItem
                    = m_tree->AddItem(monitorItem, group->GetName(), 9, std::move(info));
                m_index.push_back(groupItem);
                for (const auto& layout : group->Layouts()) {
                    auto info = MonitorRecord(*server, monitor, CMatrixItemInfo::Layout);
                    info->groupId = layout->GetGUID();
                    info->groupName = layout->GetName();
                    info->groupKind = 2;
                    // Server, monitor and layout must all agree. An empty layoutGuid means that no
                    // layout was being worked on, so nothing is taken over.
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
    // Adds the server's own item without a rebuild, so the selection and the other items stay. Its
    // monitors appear with the next RebuildTree.
    auto info = std::make_unique<CMatrixItemInfo>();
    info->serverId = id;
    info->serverName = server->GetName();
    QTreeWidgetItem* item = m_tree->AddItem(root, server->GetName(), 2, std::move(info));
    // Replaces the image given above by the one for the link's state: 2 when connected, 3 when
    // not.
    m_tree->SetImage(item, server->IsConnected() ? 2 : 3);
    ExpandAll();
}

void CMatrixDeviceDlg::RenameServerItem(const QString& id, const QString& name)
{
    QTreeWidgetItem* root = m_tree->Root();
    for (int i = 0; root && i < root->childCount(); ++i) {
        CMatrixItemInfo* info = CMatrixPanel::Info(root->child(i));
        if (info && info->serverId == id) {
            // The record and the visible text change together, as code elsewhere reads the name
            // from the record.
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
        // The match goes by settings, not by ID, so the object passed in need not be the list's
        // own. Without a match the selection stays as it was.
        if (!info || info->kind != CMatrixItemInfo::Server || !candidate
            || !candidate->SameSettings(*server))
            continue;
        // The server's item is the fallback: it is selected when no monitor was asked for or none
        // below it has the name.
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

// What the key is compared with depends on the item's kind. A monitor is found by its ID here,
// while ReselectItem and FindPlace go by its GUID. The first match in tree order wins.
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
        // The host learns which layout is worked on here, because the quiet selection below does
        // not run the selection handling.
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
        // Monitors and layouts can be found again this way; another kind matches nothing and
        // leaves the selection alone. groupKind counts for layouts only.
        const bool match = (kind == CMatrixItemInfo::Monitor && info->monitorGuid == key)
            || (kind == CMatrixItemInfo::Layout && info->groupKind == groupKind
                && info->groupId == key);
        if (match) {
            m_tree->setCurrentItem(item); // the selection handling runs
            // The loop must end here: the handling may have rebuilt the tree, and m_index with it.
            return;
        }
    }
}

void CMatrixDeviceDlg::SelectRoot()
{
    if (QTreeWidgetItem* root = m_tree->Root()) {
        // Qt reports no change when the current item is set again, so the handling is called
        // directly in that case.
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
    // For a server or a monitor this value plays no part: FindPlace decides those by server ID and
    // monitor GUID.
    place.key = info->kind == CMatrixItemInfo::Camera ? info->deviceKey : info->groupId;
    place.groupName = info->groupName;
    return place;
}

QTreeWidgetItem* CMatrixDeviceDlg::FindPlace(const Place& place) const
{
    if (!place.set)
        return nullptr;
    // Each configuration the server sends makes a monitor's sequence group anew, under a new
    // GUID: the group is then found again by its monitor and name.
    QTreeWidgetItem* sameGroup = nullptr;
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
        // Kept as second choice while the loop goes on, since a later item may still have the
        // exact GUID. A group "Tour" saved under GUID A and now sent as B is found by its name; a
        // layout or camera with another key is not.
        if (place.kind == CMatrixItemInfo::Group && !sameGroup
            && info->groupName == place.groupName)
            sameGroup = item;
    }
    return sameGroup;
}

void CMatrixDeviceDlg::OnConfigurationChanged(const QString& answeredBy)
{
    if (m_tree->IsApplying()) {
        // Tried again on the next turn of the event loop until the selection is applied; a rebuild
        // now would take away items the handling still uses. With the pane as context object the
        // call is dropped if the pane is destroyed first.
        QTimer::singleShot(0, this, [this, answeredBy] { OnConfigurationChanged(answeredBy); });
        return;
    }
    // The operator's place stays: the server's answer to a change made on the tab must not
    // take the selected monitor (and with it the view and the ribbon) away.
    Place place = SelectedPlace();
    // Say server S was lost while its monitor M was selected. With nothing selected, a
    // configuration from S brings M back, while one from another server leaves the memory for
    // later. With an item selected, that item stays and the memory is dropped, whoever answered.
    if (m_placeBeforeLoss.set && (place.set || answeredBy == m_lostServerId)) {
        // The first configuration after a lost link came back: the place the loss took away
        // returns with it, unless the operator chose another meanwhile.
        if (!place.set)
            place = m_placeBeforeLoss;
        ForgetPlaceBeforeLoss();
    }
    RebuildTree();
    if (!m_host->IsWallTabActive()) {
        // The grid and the controls the tabs share are the tab in front's: the tree rests on
        // its root, as leaving the tab left it.
        RestorePlace({});
        return;
    }
    QTreeWidgetItem* item = FindPlace(place);
    if (!item) {
        // Unlike RestorePlace this runs the selection handling, so the view and the controls
        // follow the move to the root.
        SelectRoot();
        return;
    }
    // A layout worked on under the selected group (one just added) stays so: the group's
    // selection handling, run again below, lets go of it.
    Place layout;
    const CMatrixItemInfo* worked = CMatrixPanel::Info(m_host->WallLayoutItem());
    // RebuildTree has already moved the host's layout to its new item, so comparing the parent
    // with the new item holds. The keys are copied because the handling lets go of the layout.
    if (worked && m_host->WallLayoutItem()->parent() == item)
        layout = { true, worked->serverId, worked->kind, worked->monitorGuid, worked->groupId,
            worked->groupName };
    // Copied now, as the item may be gone once the handling returns.
    const QString chosen = CMatrixPanel::Info(item)->groupId;
    const QPointer<CMatrixDeviceDlg> self(this);
    m_tree->setCurrentItem(item); // the selection handling runs on the new item
    // It may wait: the tree may be rebuilt or another item chosen meanwhile.
    if (!self || !layout.set || m_host->WallLayoutItem())
        return;
    const CMatrixItemInfo* now = SelectedInfo();
    // Another choice made during the wait wins: the layout is set again only if the same group, by
    // GUID, is still selected.
    if (!now || now->kind != CMatrixItemInfo::Group || now->groupId != chosen)
        return;
    // Looked up anew by keys, since the earlier item pointers may be stale after the wait.
    if (QTreeWidgetItem* again = FindPlace(layout))
        m_host->SetWallLayoutItem(again);
}

void CMatrixDeviceDlg::RestorePlace(const Place& place)
{
    // An unset place finds nothing, so passing {} always leads to the root.
    QTreeWidgetItem* item = m_host->IsWallTabActive() ? FindPlace(place) : nullptr;
    if (!item) {
        item = m_tree->Root();
        m_host->SetWallLayoutItem(nullptr);
    }
    if (item)
        m_tree->SelectQuietly(item);
}

void CMatrixDeviceDlg::ForgetPlaceBeforeLoss()
{
    // Both go together. OnConfigurationChanged tests the set flag first, so a cleared server ID is
    // not compared with an empty answeredBy.
    m_placeBeforeLoss = {};
    m_lostServerId.clear();
}

void CMatrixDeviceDlg::SelectServerById(const QString& id)
{
    QTreeWidgetItem* root = m_tree->Root();
    for (int i = 0; root && i < root->childCount(); ++i) {
        const CMatrixItemInfo* info = CMatrixPanel::Info(root->child(i));
        // The item alone is not enough: the server must still be in the list, as the selection
        // handling runs for it. An unknown ID leaves the selection unchanged.
        if (info && info->serverId == id && FindServer(id)) {
            m_tree->setCurrentItem(root->child(i));
            return;
        }
    }
}
