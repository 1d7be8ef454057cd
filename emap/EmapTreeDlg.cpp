/*
 * Fills a tree with the picture maps, their sub-maps and the cameras placed on them, and keeps
 * each camera's icon in step with its connection and alarms. Rebuild creates the items; beside the
 * tree, m_mapItems, m_cameraItems, m_siteItems and m_blinks hold plain pointers to them, so an
 * item must leave these lists before it is deleted. Commands of the panel arrive in OnCommand,
 * which also keeps the lists right when the panel adds or removes items. Timer 1 turns queued
 * camera keys into blink entries, and timer 2 drives those entries until their time ends.
 */
#include "emap/EmapTreeDlg.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapPanel.h"
#include "emap/EMapUiHost.h"
#include "events/AlarmEventList.h"
#include "platform/core/Waits.h"
#include "platform/core/WallClock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QPointer>
#include <QResizeEvent>

#include <vector>

namespace vyra {

namespace {

// Decides which of the two camera icons applies, by the family of the parent device. A null camera
// or one without a parent counts as the ordinary kind.
bool SecondFamily(CSiteInfo* camera)
{
    CDevice* nvr = camera ? camera->GetParent() : nullptr;
    return nvr && nvr->GetNVRFamily() == 4;
}

// Every item below and including the item, depth first in display order.
void Walk(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& visit)
{
    if (!item)
        return;
    // The item is visited before its children are read, so a visitor must not delete it.
    visit(item);
    for (int i = 0; i < item->childCount(); ++i)
        Walk(item->child(i), visit);
}

} // namespace

CEmapTreeDlg::CEmapTreeDlg(IEMapUiHost* host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_wall(&SystemWallClock())
    , m_tree(new CEMapPanel(host, this))
{
    setObjectName(QStringLiteral("401"));
    m_tree->setGeometry(0, 0, 200, 400);
    connect(m_tree, &CEMapPanel::PaneCommand, this,
        [this](int id, QTreeWidgetItem* item) { OnCommand(id, item); });
}

CEmapTreeDlg::~CEmapTreeDlg()
{
    KillAllTimers();
}

void CEmapTreeDlg::SetWallClock(WallClock* clock)
{
    // Null brings the system clock back. Only the pointer is kept, so a clock passed in must stay
    // alive while this dialog uses it.
    m_wall = clock ? clock : &SystemWallClock();
}

void CEmapTreeDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_tree->setGeometry(0, 0, event->size().width(), event->size().height());
}

// A camera the device manager does not find looks the same as one whose connection is lost. The
// family matters only for a camera that passes both checks.
int CEmapTreeDlg::CameraImage(const QString& siteID) const
{
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    const std::shared_ptr<CSiteInfo> camera
        = devices ? devices->FindChannelShared(siteID) : nullptr;
    if (!camera)
        return kImageUnavailable;
    if (camera->IsConnectionLost())
        return kImageUnavailable;
    return SecondFamily(camera.get()) ? kImageSecondFamily : kImageCamera;
}

// ---------------------------------------------------------------------------------------------
// Filling

void CEmapTreeDlg::FillTree()
{
    // No device lock is taken here, unlike in RefreshTree.
    if (!m_host || !m_host->HasDocument()) {
        ShowNoDocument();
        return;
    }
    Rebuild();
}

void CEmapTreeDlg::ShowNoDocument()
{
    MessageBox::Show(this,
        QStringLiteral("A problem occurred. Try to open a new file. If that doesn't work, "
                       "please close the application and run it again"));
}

// Builds the whole tree anew and needs a non-null m_host, which both callers check. Pointers to
// old items kept from before this call are dead afterwards.
void CEmapTreeDlg::Rebuild()
{
    {
        // The blink entries go first, since they point at items that clear() deletes. The lock is
        // released before the tree is touched.
        CsLock lock(m_lock);
        m_blinks.clear();
    }
    m_siteItems.clear();
    m_tree->m_bFilling = true;
    // The panel's target is an item pointer too and must not outlast clear().
    m_tree->m_target = nullptr;
    m_tree->clear();
    m_cameraItems.clear();
    m_mapItems.clear();
    QTreeWidgetItem* root = m_tree->InsertItem(StringTable::Load(102), kImageRoot, nullptr);
    m_mapItems.push_back(root);
    auto rootData = std::make_unique<EMAP_TREE_ITEM>();
    rootData->ID = QStringLiteral("EMAP_ROOT");
    // Types used in this tree: 3 is the root, 1 a map, 2 a camera. Lookups rely on them to tell
    // map IDs from camera IDs.
    rootData->type = 3;
    CEMapPanel::SetData(root, std::move(rootData));
    if (CEMapManager* store = m_host->MapStore()) {
        for (int i = 0; i < store->GetMapCount(); ++i) {
            const CEMapInfo* map = store->MapAt(i);
            if (!map)
                continue;
            QTreeWidgetItem* item = m_tree->InsertItem(map->GetName(), kImageMap, root);
            m_mapItems.push_back(item);
            auto data = std::make_unique<EMAP_TREE_ITEM>();
            data->ID = map->GetID();
            data->type = 1;
            CEMapPanel::SetData(item, std::move(data));
            FillMapItems(*map, item);
        }
    }
    m_tree->expandAll();
    m_tree->m_bFilling = false;
    m_tree->ResetCurrentMapID();
}

// Lists the sub-maps first, each with its own content, then the cameras of this map. The recursion
// ends because a map without children adds no further level, so a map must not contain itself.
void CEmapTreeDlg::FillMapItems(const CEMapInfo& map, QTreeWidgetItem* parent)
{
    for (int i = 0; i < map.GetChildMapCount(); ++i) {
        const CEMapInfo* child = map.ChildAt(i);
        if (!child)
            continue;
        QTreeWidgetItem* item = m_tree->InsertItem(child->GetName(), kImageMap, parent);
        m_mapItems.push_back(item);
        auto data = std::make_unique<EMAP_TREE_ITEM>();
        data->ID = child->GetID();
        data->type = 1;
        CEMapPanel::SetData(item, std::move(data));
        FillMapItems(*child, item);
    }
    // The manager may be null; the cameras are then listed as unavailable.
    CDeviceManager* devices = m_host->Devices();
    for (int i = 0; i < map.GetSiteCount(); ++i) {
        QString siteID;
        // A camera the account may not use is not listed, neither its name nor its state; its
        // placement stays for the accounts that may.
        if (!map.GetSiteID(i, siteID) || !m_host->IsDeviceAllowed(siteID))
            continue;
        const std::shared_ptr<CSiteInfo> camera
            = devices ? devices->FindChannelShared(siteID) : nullptr;
        QTreeWidgetItem* item = nullptr;
        if (camera) {
            item = m_tree->InsertItem(camera->GetName(), CameraImage(siteID), parent);
            m_cameraItems.push_back(item);
            // Alarms find their item through this map, by the full ID the camera reports.
            m_siteItems[camera->GetFullID()] = item;
        } else {
            QString siteIP;
            QString mac;
            int index = 0;
            map.GetSiteCamera(siteID, siteIP, mac, index);
            // With no device behind the placement, its stored address serves as the label. The
            // item enters neither m_cameraItems nor m_siteItems here, so the icon and blink passes
            // do not touch it.
            item = m_tree->InsertItem(siteIP, kImageUnavailable, parent);
        }
        auto data = std::make_unique<EMAP_TREE_ITEM>();
        // The map ID is part of the key: camera C7 on map M1 gets "M1@C7". SitePart gives the
        // camera part back for comparisons.
        data->ID = map.GetID() + QLatin1Char('@') + siteID;
        data->type = 2;
        CEMapPanel::SetData(item, std::move(data));
    }
    parent->setExpanded(true);
}

// False means that this dialog was destroyed during one of the waits, and the caller must not
// touch it again. True covers both a rebuilt tree and a message box that was answered.
bool CEmapTreeDlg::RefreshTree()
{
    // The reconnect thread holds the device lock across a disconnect that may wait for this
    // thread: the lock is taken while events keep running, and the pane may go meanwhile.
    const QPointer<CEmapTreeDlg> self(this);
    {
        const auto lock = LockPumping(g_csDevices);
        if (!self)
            return false;
        if (m_host && m_host->HasDocument()) {
            Rebuild();
            return true;
        }
    }
    // The box waits for the operator: not with the device lock held, which would stall every
    // worker that needs it. The pane may go while the box is up.
    ShowNoDocument();
    return !self.isNull();
}

// ---------------------------------------------------------------------------------------------
// Camera items

QTreeWidgetItem* CEmapTreeDlg::FindMapItem(QTreeWidgetItem* from, const QString& mapID) const
{
    if (!from)
        return nullptr;
    // Children before their parent.
    for (int i = 0; i < from->childCount(); ++i)
        if (QTreeWidgetItem* found = FindMapItem(from->child(i), mapID))
            return found;
    const EMAP_TREE_ITEM* data = CEMapPanel::Data(from);
    // Camera items are passed over, so the ID is compared with maps and the root alone;
    // "EMAP_ROOT" finds the root.
    return data && data->type != 2 && data->ID == mapID ? from : nullptr;
}

// Adds one placed camera under its map without a rebuild, so the selection and the other items
// stay as they are.
void CEmapTreeDlg::AddCameraItem(const QString& mapID, const QString& siteID)
{
    QTreeWidgetItem* mapItem = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount() && !mapItem; ++i)
        mapItem = FindMapItem(m_tree->topLevelItem(i), mapID);
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    const std::shared_ptr<CSiteInfo> camera
        = mapItem && devices ? devices->FindChannelShared(siteID) : nullptr;
    // The camera is looked up only if the map item and the device manager exist. This one test
    // therefore also covers a missing map, manager or host.
    if (!camera || !m_host->IsDeviceAllowed(siteID))
        return;
    // A rebuild run while the placing waited lists the camera already: that item is kept, with
    // what the camera tells now.
    for (int i = 0; i < mapItem->childCount(); ++i) {
        QTreeWidgetItem* listed = mapItem->child(i);
        const EMAP_TREE_ITEM* data = CEMapPanel::Data(listed);
        if (data && data->type == 2 && CEMapPanel::SitePart(data->ID) == siteID) {
            listed->setText(0, camera->GetName());
            m_siteItems[siteID] = listed;
            mapItem->setExpanded(true);
            return;
        }
    }
    QTreeWidgetItem* item = m_tree->InsertItem(
        camera->GetName(), SecondFamily(camera.get()) ? kImageSecondFamily : kImageCamera, mapItem);
    m_cameraItems.push_back(item);
    m_siteItems[siteID] = item;
    mapItem->setExpanded(true);
    auto data = std::make_unique<EMAP_TREE_ITEM>();
    data->ID = mapID + QLatin1Char('@') + siteID;
    data->type = 2;
    CEMapPanel::SetData(item, std::move(data));
}

// Takes the first childless camera item with this site ID out of the lists, then deletes it.
// Nothing happens when there is none.
void CEmapTreeDlg::RemoveCameraItem(const QString& mapID, const QString& siteID)
{
    Q_UNUSED(mapID); // a camera stands on one map only
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount() && !found; ++i)
        Walk(m_tree->topLevelItem(i), [&](QTreeWidgetItem* item) {
            const EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
            // The walk goes on after a match, so the item is only noted here and deleted once the
            // walk is over.
            if (!found && item->childCount() == 0 && data && data->type == 2
                && CEMapPanel::SitePart(data->ID) == siteID)
                found = item;
        });
    if (!found)
        return;
    // Must come before the delete: the lists are searched by the item's address, and entries left
    // behind would point at freed memory.
    ForgetSubtree(found);
    if (m_tree->m_target == found)
        m_tree->m_target = nullptr;
    // Deleting the current item makes Qt choose another one. The flag marks that change as not
    // made by the operator.
    m_tree->m_bFilling = true;
    delete found;
    m_tree->m_bFilling = false;
}

void CEmapTreeDlg::ForgetSubtree(QTreeWidgetItem* top)
{
    // Every list entry of a subtree goes before its items do.
    CsLock lists(g_alarmedSitesForTreesLock);
    Walk(top, [this](QTreeWidgetItem* item) {
        std::erase(m_cameraItems, item);
        std::erase(m_mapItems, item);
        // Compared by item, not by key, so it works whichever ID the item was filed under.
        std::erase_if(m_siteItems, [item](const auto& entry) { return entry.second == item; });
        CsLock lock(m_lock);
        std::erase_if(m_blinks, [item](const auto& blink) { return blink->m_item == item; });
    });
}

QTreeWidgetItem* CEmapTreeDlg::SiteItem(const QString& siteID) const
{
    auto it = m_siteItems.find(siteID);
    return it == m_siteItems.end() ? nullptr : it->second;
}

// Selects the first listed item of the camera and refreshes its icon. A camera that is not in
// m_cameraItems leaves the selection alone.
void CEmapTreeDlg::LocateCamera(const QString& siteID, bool secondFamily)
{
    for (QTreeWidgetItem* item : m_cameraItems) {
        const EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
        if (!data || CEMapPanel::SitePart(data->ID) != siteID)
            continue;
        m_tree->m_bFilling = true; // marked from the canvas: no map change
        m_tree->setCurrentItem(item);
        m_tree->m_bFilling = false;
        const int image = CameraImage(siteID);
        // A lost connection outranks the caller's secondFamily, which only chooses between the two
        // icons of a reachable camera.
        m_tree->SetImage(item,
            image == kImageUnavailable ? image
                : secondFamily         ? kImageSecondFamily
                                       : kImageCamera);
        return;
    }
}

// Sets every listed camera whose device is found to its plain state. An alarm image is overwritten
// here too, unlike in UpdateCameraIcons.
void CEmapTreeDlg::RefreshAllCameraIcons()
{
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    for (QTreeWidgetItem* item : m_cameraItems) {
        const EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
        // Held while read: an NVR's reconnect may rebuild its channels meanwhile.
        const std::shared_ptr<CSiteInfo> camera = data && devices
            ? devices->FindChannelShared(CEMapPanel::SitePart(data->ID))
            : nullptr;
        if (!camera)
            continue;
        camera->SetIconBlink(true);
        m_tree->SetImage(item,
            !camera->IsConnected()           ? kImageUnavailable
                : SecondFamily(camera.get()) ? kImageSecondFamily
                                             : kImageCamera);
    }
}

// Told by an NVR's key (its cameras' connection changed, or the NVR was lost) or by a
// camera's key or a channel's full key (a channel on a connection of its own lost or back): the
// items of those cameras show the state the device reports now, so a camera that comes back is
// shown again.
void CEmapTreeDlg::UpdateCameraIcons(const QString& key)
{
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    if (!devices)
        return;
    // One key may stand for many cameras: an NVR's key is expanded to the full IDs of its
    // channels. An unknown key leaves the list empty and changes nothing.
    std::vector<QString> keys;
    CDevice* device = nullptr;
    if (devices->FindDevice(key, device) && device && device->GetType() == CDevice::TypeNVR) {
        const auto* nvr = dynamic_cast<const CNVSInfo*>(device);
        if (!nvr)
            return;
        const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
        for (const auto& channel : *channels)
            keys.push_back(channel->GetFullID());
    } else if (devices->FindChannelShared(key)) {
        keys.push_back(key); // a direct camera, or a channel on its own connection
    }
    for (const QString& siteID : keys) {
        const int image = CameraImage(siteID);
        for (QTreeWidgetItem* item : m_cameraItems) {
            const EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
            if (!data || CEMapPanel::SitePart(data->ID) != siteID)
                continue;
            // Another camera's change of connection does not clear this one's alarm mark.
            if (image != kImageUnavailable && CEMapPanel::Image(item) == kImageAlarm)
                continue;
            m_tree->SetImage(item, image);
        }
    }
}

// Drops the pointer from m_cameraItems alone; the tree item itself is not deleted. A blink entry
// for it is then discarded by BlinkAlarms at its next pass.
void CEmapTreeDlg::ForgetCameraItem(QTreeWidgetItem* item)
{
    CsLock lock(g_alarmedSitesForTreesLock);
    auto it = std::find(m_cameraItems.begin(), m_cameraItems.end(), item);
    if (it != m_cameraItems.end())
        m_cameraItems.erase(it);
}

// Works on the lists by site ID and leaves the tree item standing. Just the first match is erased,
// and the loop must stop there because the erase invalidates its iterator.
void CEmapTreeDlg::RemoveCamera(const QString& siteID)
{
    for (auto it = m_cameraItems.begin(); it != m_cameraItems.end(); ++it) {
        const EMAP_TREE_ITEM* data = CEMapPanel::Data(*it);
        if (data && CEMapPanel::SitePart(data->ID) == siteID) {
            m_cameraItems.erase(it);
            break;
        }
    }
    UnmapCameraItem(siteID);
}

void CEmapTreeDlg::UnmapCameraItem(const QString& siteID)
{
    CsLock lock(g_alarmedSitesForTreesLock);
    m_siteItems.erase(siteID);
}

// ---------------------------------------------------------------------------------------------
// Selection moves

void CEmapTreeDlg::SelectFirstChild()
{
    // These moves leave m_bFilling alone, so unlike LocateCamera they are not marked as changes
    // made by the program.
    QTreeWidgetItem* selected = m_tree->currentItem();
    if (selected && selected->childCount() > 0)
        m_tree->setCurrentItem(selected->child(0));
}

void CEmapTreeDlg::SelectParent()
{
    QTreeWidgetItem* selected = m_tree->currentItem();
    if (selected && selected->parent())
        m_tree->setCurrentItem(selected->parent());
}

// Searches the flat list of map items instead of the tree. The type test keeps a camera's combined
// ID from being compared.
void CEmapTreeDlg::SelectMapItem(const QString& mapID)
{
    for (QTreeWidgetItem* item : m_mapItems) {
        const EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
        if (data && (data->type == 3 || data->type == 1) && data->ID == mapID) {
            m_tree->setCurrentItem(item);
            return;
        }
    }
}

void CEmapTreeDlg::SelectRoot()
{
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

// True means the command was recognised, even if it had no effect, as with a null item.
bool CEmapTreeDlg::OnCommand(int id, QTreeWidgetItem* item)
{
    switch (id) {
    case 32789:
    case 32792: {
        // Must be set before the command is passed on, since it applies to the next one.
        m_tree->UseSelectionForNextCommand(true);
        // The command asks first (a wait): a close in it takes this dialog.
        const QPointer<CEmapTreeDlg> self(this);
        m_tree->OnCommand(id);
        // Settings are saved only if this dialog outlived the question and a document is still
        // open. self is tested first, because m_host is a member.
        if (self && m_host && m_host->HasDocument())
            m_host->SaveSettings();
        return true;
    }
    case 32897:
    case 32899:
        // The refresh may end with this dialog gone, so no member is used after it and its result
        // is not needed.
        RefreshTree();
        return true;
    case 62517:
        // The panel inserted a map item itself; without this entry SelectMapItem could not find
        // it.
        if (item)
            m_mapItems.push_back(item);
        return true;
    // Must arrive while the item still exists, because ForgetSubtree walks its children.
    case 62518:
    case -2: // a camera item is about to go
        if (item)
            ForgetSubtree(item); // its sub-maps and cameras go with it
        return true;
    case 62519:
        m_mapItems.clear();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Alarms

void CEmapTreeDlg::OnTimer(int id)
{
    if (id == 1) {
        // Stopped during the work and started again afterwards, so passes cannot pile up. The 250
        // ms count from the end: if the work takes 100 ms, the next pass is due about 350 ms after
        // this one began.
        KillTimer(1);
        // Taken out under the list's lock; items change after it is released.
        const std::vector<QString> keys = TakeAlarmedSitesForTrees();
        for (const QString& key : keys)
            StartCameraAlarm(key);
        SetTimer(1, 250);
    } else if (id == 2) {
        bool blinking = false;
        {
            // Held just for the look at the list, as BlinkAlarms takes the same lock itself.
            CsLock lock(m_lock);
            blinking = !m_blinks.empty();
        }
        if (blinking)
            BlinkAlarms();
    }
}

// Turns one queued event into a blink entry. The early returns above the reset leave the camera's
// pending mark as it was; past it, the event counts as taken even if nothing blinks on this tree.
void CEmapTreeDlg::StartCameraAlarm(const QString& key)
{
    if (!m_host || !m_host->HasDocument() || !m_host->EMapTabShown())
        return;
    CDeviceManager* devices = m_host->Devices();
    const std::shared_ptr<CSiteInfo> camera = devices ? devices->FindChannelShared(key) : nullptr;
    if (!camera || !camera->GetEventPending())
        return;
    camera->SetEventPending(false);
    // The device tree on this page blinks the same event (a camera on no map too); it decides
    // by the account's rights itself.
    PostAlarmedSiteForDeviceTree(key);
    // The alarm of a camera the account may not use does not blink.
    if (!m_host->IsDeviceAllowed(key))
        return;
    QTreeWidgetItem* item = SiteItem(key);
    EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
    if (!data)
        return;
    // Set before the entry is added, since BlinkAlarms discards an entry whose item has no alarm
    // flag.
    data->alarm = true;
    CsLock lock(m_lock);
    // An item may have several entries. When the first of them ends, the cleared flag makes
    // BlinkAlarms drop the rest.
    m_blinks.push_back(std::make_unique<CAlarmBlinkItem>(item, m_wall->NowMs()));
}

size_t CEmapTreeDlg::BlinkCount() const
{
    CsLock lock(m_lock);
    return m_blinks.size();
}

void CEmapTreeDlg::BlinkAlarms()
{
    if (!m_host || !m_host->HasDocument())
        return;
    // Read once, so the items handled in a pass share the same blink phase.
    const int64_t now = m_wall->NowMs();
    CDeviceManager* devices = m_host->Devices();
    CsLock lock(m_lock);
    for (auto it = m_blinks.begin(); it != m_blinks.end();) {
        QTreeWidgetItem* item = (*it)->m_item;
        EMAP_TREE_ITEM* data
            = std::find(m_cameraItems.begin(), m_cameraItems.end(), item) != m_cameraItems.end()
            ? CEMapPanel::Data(item)
            : nullptr;
        if (!data || !data->alarm) {
            it = m_blinks.erase(it);
            continue;
        }
        const std::shared_ptr<CSiteInfo> camera
            = devices ? devices->FindChannelShared(CEMapPanel::SitePart(data->ID)) : nullptr;
        if (!camera)
            return; // the rest wait for the next pass
        camera->SetIconBlink(false);
        const int normal = SecondFamily(camera.get()) ? kImageSecondFamily : kImageCamera;
        if (now < (*it)->m_end) {
            // The phase follows the clock, not the start of the alarm, so blinking cameras change
            // together. At 12400 ms the second is 12, even, and the alarm image shows; at 13400 ms
            // it is 13 and the normal icon shows.
            const bool even = ((now / 1000) % 2) == 0;
            m_tree->SetImage(item, even ? kImageAlarm : normal);
            ++it;
            continue;
        }
        // When the time is up, auto-clear restores the camera icon. Otherwise the alarm image
        // stays as a mark, which UpdateCameraIcons keeps while the camera is connected.
        if (m_bAutoClear) {
            camera->SetIconBlink(true);
            m_tree->SetImage(item, normal);
        } else {
            m_tree->SetImage(item, kImageAlarm);
        }
        // Reset before the entry goes, so a later alarm starts from a clear flag.
        data->alarm = false;
        it = m_blinks.erase(it);
    }
}

} // namespace vyra
