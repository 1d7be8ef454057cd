/*
 * Builds the device tree from the nodes of CDeviceTreeBuilder and afterwards changes single
 * branches, icons and selections in it. An item holds the key of its device, not a pointer, and
 * the device is looked up at each use. The lists and maps beside the tree hold bare item pointers,
 * so an item has to pass through ForgetItem, or the lists be emptied, before it is deleted. A full
 * rebuild records a stamp of the device lists it was made from, and rows that come or go outside a
 * rebuild make that stamp invalid. Selecting an item can run code that destroys this widget, which
 * the QPointer checks guard against.
 */
#include "devicemgmt/DeviceDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "controls/ProgressBarDlg.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeBuilder.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/DeviceTreeItem.h"
#include "devicemgmt/FindControl.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVRPlayback.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/AlarmBlinkItem.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Trace.h"
#include "platform/core/WallClock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "sdk/vyrasite/VyraTypes.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using vyra::StringTable;

CDeviceDlg::CDeviceDlg(IDeviceTabHost* host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_wall(&vyra::SystemWallClock())
{
    setObjectName(QString::number(kTemplateId));
    m_tree = new CDevicePanel(this, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    // The parent decides who deletes the dialogs made below: the frame window where the host has
    // one, else this widget.
    QWidget* dialogParent = host && host->FrameWindow() ? host->FrameWindow() : this;
    m_addDlg = new CAddNVRDlg(this, dialogParent);
    m_addDlg->hide();
    m_findBox = new CFindControl(this, dialogParent);
    m_findBox->hide();
    m_modifyDlg = new CModifyNVRDlg(this, dialogParent);
    m_modifyDlg->hide();
    m_busyBox = new CProgressBarDlg(dialogParent);
    m_busyBox->hide();
    LoadTexts();
    StartBlinkTimers();
    // Items that come or go outside a rebuild make the tree differ from what the last
    // rebuild's lists would give.
    auto dropStamp = [this] {
        // The rows a rebuild itself removes and inserts are those its stamp describes, so they
        // must not drop it.
        if (!m_bBuilding)
            m_treeStampValid = false;
    };
    QAbstractItemModel* model = m_tree->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, dropStamp);
    connect(model, &QAbstractItemModel::rowsRemoved, this, dropStamp);
    connect(model, &QAbstractItemModel::modelReset, this, dropStamp);
    connect(model, &QAbstractItemModel::layoutChanged, this, dropStamp);
}

CDeviceDlg::~CDeviceDlg()
{
    // The tree and its model go after this object's members: they must not call back.
    m_tree->model()->disconnect(this);
    KillAllTimers();
    DetachCommands();
    // Comes before the items are deleted, as in the rebuild.
    ForgetBlinks(nullptr);
    m_tree->DeleteAllItemsAndData();
}

void CDeviceDlg::LoadTexts()
{
    setWindowTitle(StringTable::Load(127));
    if (QTreeWidgetItem* root = FindGroupRootItem())
        root->setText(0, StringTable::Load(344));
}

void CDeviceDlg::ReloadString()
{
    LoadTexts();
    update();
}

void CDeviceDlg::CurrentAccount(CAccount& out)
{
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), out);
}

// The pointer is borrowed from the device manager. Null stands for no document, an empty key or a
// key that is not found.
CDevice* CDeviceDlg::FindDevice(const QString& key) const
{
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    CDevice* device = nullptr;
    if (!devices || key.isEmpty() || !devices->FindDevice(key, device))
        return nullptr;
    return device;
}

CDevice* CDeviceDlg::DeviceOf(QTreeWidgetItem* item) const
{
    CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
    return data ? FindDevice(data->m_strKey) : nullptr;
}

QTreeWidgetItem* CDeviceDlg::AddNode(
    const DeviceTreeNode& node, QTreeWidgetItem* parent, const CAccount* colourBy)
{
    // The branch is built outside the tree and joins it whole: the view hears of one insert.
    CDeviceTreeItem* item = MakeBranch(node, colourBy);
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    return item;
}

CDeviceTreeItem* CDeviceDlg::MakeBranch(const DeviceTreeNode& node, const CAccount* colourBy)
{
    CDeviceTreeItem* item = CDevicePanel::NewItem(node.text, node.icon);
    // A node without a key becomes an item without device data, and lookups by key pass over it.
    if (!node.key.isEmpty()) {
        item->m_device = std::make_unique<CDeviceItemInfo>();
        item->m_device->m_strKey = node.key;
        item->m_device->m_bOnMap = node.onMap;
    }
    if (node.listed) {
        // The item's data must be in place by now, because the index takes the key from it. A
        // parent is listed before its children, so m_deviceItems follows the order of the tree
        // from top to bottom.
        ListDeviceItem(item);
        // A node's key names the device it was made from: only the rights decide. The colour
        // goes on before the item joins the tree, so the view hears nothing of it.
        if (colourBy && item->m_device)
            CDevicePanel::ColourByRights(item, colourBy->IsDeviceAllowed(node.key));
    }
    // When two keyed nodes share a key the later one stays in this map, whereas m_itemByKey keeps
    // the first listed.
    if (node.listed && node.keyed)
        m_keyMap[node.key] = item;
    if (!node.children.empty()) {
        QList<QTreeWidgetItem*> children;
        children.reserve(qsizetype(node.children.size()));
        for (const DeviceTreeNode& child : node.children)
            children.append(MakeBranch(child, colourBy));
        item->addChildren(children);
    }
    return item;
}

CDeviceTreeBuilder::Inputs CDeviceDlg::MakeTreeInputs(bool mainListOnly) const
{
    CDeviceTreeBuilder::Inputs in;
    in.devices = m_host->Devices();
    in.mode = m_nTreeMode;
    in.mainListOnly = mainListOnly;
    // The keys the tiles show, gathered once rather than a walk of the tiles per channel.
    auto shown = std::make_shared<QSet<QString>>();
    if (CViewerManager* viewers = m_host->Viewers()) {
        for (int i = 0; i < viewers->GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers->GetAt(i, &tile) && tile && tile->HasWindow() && tile->HasSurface())
                shown->insert(tile->GetDeviceID());
        }
    }
    // The set is held by a shared pointer because the function outlives this call, and copies of
    // it then share one set. It shows the tiles as they were when the inputs were made.
    in.shown = [shown](const QString& key) { return shown->contains(key); };
    IDeviceTabHost* host = m_host;
    in.onMap = [host](const QString& key) { return host->IsSiteOnEMap(key); };
    // A playback channel is the user's when the channel whose recording it plays is.
    CDeviceManager* devices = m_host->Devices();
    in.mayUse = [devices](const QString& key) {
        return devices && MayUseDevice(RightsKeyOf(*devices, key));
    };
    return in;
}

void CDeviceDlg::BuildDeviceTree()
{
    // Put back on every way out, the early return included, so that later row changes drop the
    // stamp again.
    const QScopedValueRollback building(m_bBuilding, true);
    m_treeStampValid = false;
    ForgetBlinks(nullptr);
    // The lists, maps and the selected layout item are emptied before the tree items they point to
    // are deleted.
    m_deviceItems.clear();
    m_itemByKey.clear();
    m_itemIndexStale = false;
    m_keyMap.clear();
    m_groupItems.clear();
    SetSelectedLayoutItem(nullptr);
    m_tree->DeleteAllItemsAndData();
    // The list is empty at this point, so the find box is told that none of the old items remains.
    // It is called again below with the new ones.
    m_findBox->ForgetGoneItems(m_deviceItems);
    // The request for the main list alone holds for one build; the next one shows the full set
    // unless it is asked for again.
    const bool mainOnly = std::exchange(m_bMainListOnly, false);
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    // Without a document the tree stays empty and the stamp invalid, but listeners are still told.
    if (!devices) {
        emit TreeRebuilt();
        return;
    }
    // Taken before the lists are read: a list that changes meanwhile fails the next match.
    m_treeStamp = CDeviceListStamp::Take(*devices, mainOnly);
    // The mode and the presence of the group part shape the tree too, so they are kept beside the
    // stamp of the lists.
    m_stampMode = m_nTreeMode;
    m_stampGroups = m_host->CurrentTab() == 106;
    CAccount account;
    CurrentAccount(account);
    // Painting is held back until the tree is filled and expanded.
    m_tree->setUpdatesEnabled(false);
    AddNode(CDeviceTreeBuilder::Build(MakeTreeInputs(mainOnly)), nullptr, &account);
    if (m_stampGroups)
        AddGroupItems();
    ColourGroupItems(account);
    m_tree->expandAll();
    m_tree->setUpdatesEnabled(true);
    m_findBox->ForgetGoneItems(m_deviceItems);
    // Set last, when the tree is complete.
    m_treeStampValid = true;
    emit TreeRebuilt();
}

void CDeviceDlg::AddNVRChildren(CDevice* device, QTreeWidgetItem* parent)
{
    if (!device || device->GetType() != CDevice::TypeNVR || !parent)
        return;
    // A carrier for the children: the builder appends to it, and no item is made for the holder
    // itself.
    DeviceTreeNode holder;
    const auto* nvr = static_cast<const CNVSInfo*>(device);
    CDeviceTreeBuilder::AddNvrChildren(MakeTreeInputs(false), *nvr, nvr->GetNVRFamily(), holder);
    // No account is passed, so these items are not coloured by the user's rights here.
    // RefreshNVRItem calls ApplyUserRights afterwards for that.
    for (const DeviceTreeNode& child : holder.children)
        AddNode(child, parent);
    parent->setExpanded(true);
}

void CDeviceDlg::UpdateDeviceTreeState(CDevice* device, bool ignoreTiles)
{
    if (!device || !m_host || !m_host->Devices())
        return;
    CAccount account;
    CurrentAccount(account);
    CViewerManager* viewers = m_host->Viewers();
    // With ignoreTiles set, each channel gets the icon of one that no tile shows.
    auto shown = [&](const QString& key) {
        QList<CViewerInfo*> tiles;
        return !ignoreTiles && viewers && viewers->GetViewersOfDevice(key, tiles);
    };
    if (device->GetType() == CDevice::TypeNVR) {
        auto* nvr = static_cast<CNVSInfo*>(device);
        m_tree->SetItemIcon(FindDeviceItem(nvr->GetID()),
            devtree::NvrIcon(nvr->IsConnectionLost(), nvr->GetNVRFamily()));
        const auto channels = nvr->Channels();
        // Channel icons know two NVR families: 4 stays 4, and any other value, 3 for example, is
        // drawn as 2.
        const int family = nvr->GetNVRFamily() == 4 ? 4 : 2;
        for (const auto& channel : *channels) {
            const QString key = channel->GetFullID();
            QTreeWidgetItem* item = FindDeviceItem(key);
            if (!item)
                continue;
            m_tree->SetItemIcon(item,
                devtree::CameraIcon(
                    channel->IsConnectionLost(), family, account.IsDeviceAllowed(key), shown(key)));
        }
        return;
    }
    auto* camera = static_cast<CSiteInfo*>(device);
    const QString key = camera->GetFullID();
    // 0 stands for a camera without an NVR above it.
    int family = 0;
    if (const auto parent = camera->LockParent(); parent && parent->GetType() == CDevice::TypeNVR)
        family = parent->GetNVRFamily() == 4 ? 4 : 2;
    m_tree->SetItemIcon(FindDeviceItem(key),
        devtree::CameraIcon(
            camera->IsConnectionLost(), family, account.IsDeviceAllowed(key), shown(key)));
}

void CDeviceDlg::UpdateNVRItemIcons(const QString& nvrId)
{
    if (!m_host || !m_host->Devices()) {
        vyra::Trace(QStringLiteral("==========pDoc fail!!==========\r\n"));
        return;
    }
    // Looks for the first listed NVR with this ID, updates it and its direct children, and
    // returns.
    for (QTreeWidgetItem* item : std::as_const(m_deviceItems)) {
        CDevice* device = DeviceOf(item);
        if (!device || device->GetType() != CDevice::TypeNVR || !device->HasID(nvrId))
            continue;
        m_tree->SetItemIcon(
            item, devtree::NvrIcon(device->IsConnectionLost(), device->GetNVRFamily()));
        CAccount account;
        CurrentAccount(account);
        CViewerManager* viewers = m_host->Viewers();
        const int family = device->GetNVRFamily() == 4 ? 4 : 2;
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            CDevice* sub = DeviceOf(child);
            if (!sub)
                continue;
            // An NVR listed below another one is drawn with the family of the upper one, and its
            // own children are not visited.
            if (sub->GetType() == CDevice::TypeNVR) {
                m_tree->SetItemIcon(child, devtree::NvrIcon(sub->IsConnectionLost(), family));
                continue;
            }
            const QString key = static_cast<CSiteInfo*>(sub)->GetFullID();
            // The first case that applies wins. A camera that is on the map in tree mode 2 but has
            // lost its connection shows the lost icon; the rights and the tiles count only when
            // neither of the first two cases holds.
            int icon;
            if (sub->IsConnectionLost())
                icon = devtree::kIconLost;
            else if (m_nTreeMode == 2 && m_host->IsSiteOnEMap(key))
                icon = devtree::kIconOnMap;
            else {
                QList<CViewerInfo*> tiles;
                const bool shown = viewers && viewers->GetViewersOfDevice(key, tiles);
                icon = devtree::CameraIcon(false, family, account.IsDeviceAllowed(key), shown);
            }
            m_tree->SetItemIcon(child, icon);
        }
        return;
    }
}

void CDeviceDlg::SetCameraItemOnMap(const QString& key, bool mark)
{
    // The item of the camera placed or removed, whatever the tree has selected meanwhile.
    const auto it = m_keyMap.find(key);
    if (it == m_keyMap.end())
        return;
    if (mark) {
        if (CDeviceItemInfo* data = CDevicePanel::DeviceData(it->second)) {
            m_tree->SetItemIcon(it->second, devtree::kIconOnMap);
            data->m_bOnMap = true;
        }
        return;
    }
    // The icon after unmarking depends on the parent's family alone. A device that can't be found,
    // or one without a parent, gets the plain camera icon.
    CDevice* device = DeviceOf(it->second);
    const auto parent = device ? device->LockParent() : nullptr;
    const bool kest = parent && parent->GetNVRFamily() == 4;
    m_tree->SetItemIcon(it->second, kest ? devtree::kIconKestChannel : devtree::kIconCamera);
    if (CDeviceItemInfo* data = CDevicePanel::DeviceData(it->second))
        data->m_bOnMap = false;
}

void CDeviceDlg::ListDeviceItem(QTreeWidgetItem* item)
{
    m_deviceItems.append(item);
    // The first listed item of a key is the one a lookup finds.
    CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
    // While the index is stale nothing is added to it: the next lookup rebuilds it from
    // m_deviceItems, which already holds this item.
    if (!m_itemIndexStale && data && !m_itemByKey.contains(data->m_strKey))
        m_itemByKey.insert(data->m_strKey, item);
}

QTreeWidgetItem* CDeviceDlg::FindDeviceItem(const QString& key) const
{
    // The index is rebuilt at the first lookup after a removal, so removing many items in a row
    // costs one rebuild instead of one for each. An unknown key gives null.
    if (m_itemIndexStale) {
        m_itemByKey.clear();
        for (QTreeWidgetItem* item : m_deviceItems) {
            CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
            if (data && !m_itemByKey.contains(data->m_strKey))
                m_itemByKey.insert(data->m_strKey, item);
        }
        m_itemIndexStale = false;
    }
    return m_itemByKey.value(key);
}

void CDeviceDlg::SelectDeviceItem(const QString& key)
{
    if (QTreeWidgetItem* item = FindDeviceItem(key))
        m_tree->SelectItem(item);
}

// Looks at the direct children of the device root, not at channels. True means that an item with
// the key exists; if its device can't be found, out is left as it was, so the caller should set it
// to null beforehand.
bool CDeviceDlg::FindDeviceByKey(const QString& key, CDevice*& out) const
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        CDeviceItemInfo* data = CDevicePanel::DeviceData(root->child(i));
        if (data && data->m_strKey == key) {
            if (CDevice* device = FindDevice(key))
                out = device;
            return true;
        }
    }
    return false;
}

// Takes the item and its whole branch out of the lists and maps. The tree items themselves stay
// and must still be alive during the call.
void CDeviceDlg::ForgetItem(QTreeWidgetItem* item)
{
    ForgetBlinks(item);
    // The key is not just erased from the index, because another listed item with the same key may
    // have to take its place.
    if (m_deviceItems.removeAll(item) > 0)
        m_itemIndexStale = true;
    // An item is mapped only under its own key.
    if (CDeviceItemInfo* data = CDevicePanel::DeviceData(item)) {
        const auto it = m_keyMap.find(data->m_strKey);
        // The key may by now be mapped to another item with the same key, and that entry has to
        // stay.
        if (it != m_keyMap.end() && it->second == item)
            m_keyMap.erase(it);
    }
    for (int i = 0; i < item->childCount(); ++i)
        ForgetItem(item->child(i));
}

void CDeviceDlg::DeleteItemWithChildren(QTreeWidgetItem* item)
{
    if (!item)
        return;
    ForgetItem(item);
    m_groupItems.removeAll(item);
    // Checks the item and its direct children, since the selected layout item is deleted with
    // either.
    if (m_selectedLayoutItem
        && (m_selectedLayoutItem == item || item->indexOfChild(m_selectedLayoutItem) >= 0))
        SetSelectedLayoutItem(nullptr);
    m_findBox->ForgetGoneItems(m_deviceItems);
    // Keeps the tree's own signals, such as a changed current item, from running handlers in the
    // middle of the deletion. The model is a separate object and still reports the removed row, so
    // the stamp is dropped. The earlier state is put back in case signals were blocked already.
    const bool blocked = m_tree->signalsBlocked();
    m_tree->blockSignals(true);
    delete item;
    m_tree->blockSignals(blocked);
}

bool CDeviceDlg::RefreshNVRItem(CDevice* nvr)
{
    if (!nvr)
        return false;
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItem* item : std::as_const(m_deviceItems)) {
        CDevice* device = DeviceOf(item);
        if (device && device->GetType() == CDevice::TypeNVR && device->HasID(nvr->GetID())) {
            found = item;
            break;
        }
    }
    if (!found)
        return false;
    // A selection in the group part stays: the device root's selection would put the
    // operator's own live view in place of a running tour or of a group layout being edited.
    // A selection in the device part is taken up again by key after the rebuild, for the same
    // reason: a camera picked to go into the layout being edited stays picked.
    const bool inGroupPart = !IsSelectionInDeviceTree();
    // Keys are kept instead of item pointers, because the channel items among the selected ones
    // are deleted below. The root survives and is remembered by a flag.
    QStringList selectedKeys;
    bool rootSelected = false;
    if (!inGroupPart) {
        for (QTreeWidgetItem* item : m_tree->SelectedItemsInOrder()) {
            if (item == m_tree->topLevelItem(0))
                rootSelected = true;
            else if (CDeviceItemInfo* data = CDevicePanel::DeviceData(item))
                selectedKeys.append(data->m_strKey);
        }
        m_tree->clearSelection();
    }
    m_host->ReconnectMapCameras();
    // The channels leave the lists and the find box before DeleteChildItems frees them. The NVR's
    // own item is kept and just gets a new icon and new children.
    for (int i = 0; i < found->childCount(); ++i)
        ForgetItem(found->child(i));
    m_findBox->ForgetGoneItems(m_deviceItems);
    m_tree->DeleteChildItems(found);
    m_tree->SetItemIcon(found, devtree::NvrIcon(nvr->IsConnectionLost(), nvr->GetNVRFamily()));
    AddNVRChildren(nvr, found);
    ApplyUserRights();
    const QPointer<CDeviceDlg> self(this); // as in OnCommand
    // With nothing selected before, inGroupPart is false and the list of keys is empty, so this
    // selects the device root unless a group layout is being edited.
    if (!inGroupPart)
        ReselectAfterRebuild(selectedKeys, rootSelected);
    // The reselection may have destroyed this object, and then m_host can't be read any more.
    if (self)
        m_host->ReloadEventDispatch();
    return true;
}

void CDeviceDlg::ReselectAfterRebuild(const QStringList& keys, bool rootSelected)
{
    QList<QTreeWidgetItem*> items;
    for (const QString& key : keys) {
        // Takes the first visible item of the key in the device part that is not chosen yet. A key
        // whose channel is gone, or hidden from this user, drops out without notice.
        for (QTreeWidgetItem* item : std::as_const(m_deviceItems)) {
            CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
            if (data && data->m_strKey == key && !item->isHidden() && !items.contains(item)
                && CDevicePanel::TopLevelOf(item) == m_tree->topLevelItem(0)) {
                items.append(item);
                break;
            }
        }
    }
    if (rootSelected || items.isEmpty()) {
        // The device root ends a group layout's edit: with one being edited and the root not
        // selected before, nothing is selected instead.
        if (rootSelected || !m_selectedLayoutItem)
            m_tree->SelectItem(m_tree->topLevelItem(0));
        return;
    }
    const QPointer<CDeviceDlg> self(this); // the selection's follow-up may wait
    // The first item goes through SelectItem, and the others are added to that selection one by
    // one.
    m_tree->SelectItem(items.front());
    if (!self)
        return;
    // The follow-up of the first selection may have changed the tree, so a pointer is looked for
    // in the list before it is used.
    for (qsizetype i = 1; i < items.size(); ++i)
        if (m_deviceItems.contains(items[i]))
            items[i]->setSelected(true);
}

// The smaller relative of RefreshNVRItem: it replaces the channels below the item but leaves the
// item's icon, the colours and the selection to the caller.
void CDeviceDlg::RefreshDeviceChannels(const QString& id)
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
        if (!data || data->m_strKey != id)
            continue;
        for (int c = 0; c < item->childCount(); ++c)
            ForgetItem(item->child(c));
        m_findBox->ForgetGoneItems(m_deviceItems);
        m_tree->DeleteChildItems(item);
        // If the device is not found, AddNVRChildren does nothing and the item is left without
        // children.
        AddNVRChildren(FindDevice(id), item);
        return;
    }
}

void CDeviceDlg::ForgetDeviceItems(const QString& id, bool includeNvr)
{
    // The channel and child items of the device (and with includeNvr its own item) leave the
    // lists; their tree items go with the device's item.
    QList<QTreeWidgetItem*> gone;
    for (QTreeWidgetItem* item : std::as_const(m_deviceItems)) {
        // Items are matched through their devices, so this has to run while the devices can still
        // be found: an item whose device is gone is passed over and stays listed.
        CDevice* device = DeviceOf(item);
        if (!device)
            continue;
        if (includeNvr && device->HasID(id)) {
            gone.append(item);
            continue;
        }
        const auto parent = device->LockParent();
        if (parent && parent->HasID(id))
            gone.append(item);
    }
    // Done after the search, because ForgetItem changes the list the loop above walks through. An
    // item already forgotten along with its parent is met again without harm, as no tree item has
    // been deleted.
    for (QTreeWidgetItem* item : gone)
        ForgetItem(item);
}

bool CDeviceDlg::RemoveDeviceItems(CDevice* device)
{
    if (!m_host || !m_host->Devices())
        return false;
    // A null device is accepted and changes nothing. The result is false only when there is no
    // document.
    if (device)
        ForgetDeviceItems(device->GetID(), false);
    return true;
}

bool CDeviceDlg::IsSelectionInDeviceTree() const
{
    QTreeWidgetItem* selected = m_tree->FirstSelectedItem();
    // No selection counts as one in the device part, which RefreshNVRItem relies on.
    return !selected || CDevicePanel::TopLevelOf(selected) == m_tree->topLevelItem(0);
}

QTreeWidgetItem* CDeviceDlg::FindGroupRootItem() const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        // The group root is recognised by its selected icon and not by its text, which changes
        // with the language.
        if (CDevicePanel::ItemIcon(item) != 0
            && CDevicePanel::ItemSelectedIcon(item) == devtree::kIconGroupRoot)
            return item;
    }
    return nullptr;
}

void CDeviceDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Despite the name, the flag is false until the first show has built the tree and true from
    // then on. Later shows keep the tree as it is.
    if (m_bFirstShow)
        return;
    BuildDeviceTree();
    m_bFirstShow = true;
    // The ribbon's device buttons start from the root's state.
    if (!m_tree->currentItem())
        m_tree->SelectItem(m_tree->topLevelItem(0));
    ShowConnectionLimitMessage();
}

void CDeviceDlg::ShowConnectionLimitMessage()
{
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    if (!devices)
        return;
    QString names;
    const auto list = devices->Devices();
    for (const auto& device : *list) {
        if (device->GetType() != CDevice::TypeNVR)
            continue;
        // The connection ID field holds this code in place of an ID when the NVR refused for its
        // connection limit.
        if (static_cast<CNVSInfo*>(device.get())->GetConnectionID() == VYRA_CONNECT_MAX)
            names += QStringLiteral("[%1] ").arg(device->GetName());
    }
    if (names.isEmpty())
        return;
    QString text = StringTable::Load(384);
    // With two such NVRs, "Hall" and "Yard", the placeholder becomes "[Hall] [Yard] ", so one
    // message covers them both.
    text.replace(QStringLiteral("%1"), names);
    vyra::MessageBox::Show(this, text, vyra::MB_OK);
}

void CDeviceDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the pane's page.
    if (event->key() == Qt::Key_Escape) {
        // Accepted here so that the key does not travel on to a parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CDeviceDlg::SetFindStartKey(const QString& key)
{
    m_findBox->SetStartKey(key);
}

void CDeviceDlg::SetFindStartItem(QTreeWidgetItem* item)
{
    m_findBox->SetCurrentItem(item);
    // The find box searches the listed items in tree order, starting from this one. Whoever
    // deletes items afterwards has to call ForgetGoneItems.
    m_findBox->SetItemList(m_deviceItems, item);
}
