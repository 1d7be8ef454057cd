/*
 * Turns mouse, keyboard and drag input on the tree into calls on the owning page. Items are
 * recognised by their item data or their icon number, and a device is looked up through the owner
 * by its key. Several calls here can run events before they return: a change of the current item,
 * the map's answer to a drag, and an open menu. The tree may be rebuilt or destroyed meanwhile, so
 * the code holds weak pointers, persistent indexes or keys across them and looks items up again.
 * m_bClearing silences selection follow-ups while items are deleted.
 */
#include "devicemgmt/DevicePanel.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/DeviceTreeItem.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>

CDevicePanel::CDevicePanel(CDeviceDlg* owner, QWidget* parent)
    : QTreeWidget(parent)
    , m_owner(owner)
{
    setObjectName(QString::number(kControlId));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setIconSize(QSize(24, 24));
    setUniformRowHeights(true);
    // The follow-ups hang on the current item, not on the selected set: selecting or clearing
    // items without moving the current one does not reach the owner.
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
}

CDevicePanel::~CDevicePanel()
{
    // The items go later, in the base class destructor; with the flag up, OnSelectionChanged
    // returns before it calls the owner.
    m_bClearing = true;
}

CDeviceTreeItem* CDevicePanel::NewItem(const QString& text, int icon)
{
    auto* item = new CDeviceTreeItem;
    item->setText(0, text);
    SetItemIcon(item, icon);
    return item;
}

CDeviceTreeItem* CDevicePanel::InsertItem(const QString& text, int icon, QTreeWidgetItem* parent)
{
    // Text and icon before the item joins the tree: the view hears of it once.
    CDeviceTreeItem* item = NewItem(text, icon);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

// Null, or an item of another type, gives null. The type number is compared first because the
// static cast itself checks nothing, and the accessors below rely on this for their null or -1
// answers.
CDeviceTreeItem* CDevicePanel::Cast(QTreeWidgetItem* item)
{
    return item && item->type() == CDeviceTreeItem::kType ? static_cast<CDeviceTreeItem*>(item)
                                                          : nullptr;
}

CDeviceItemInfo* CDevicePanel::DeviceData(QTreeWidgetItem* item)
{
    CDeviceTreeItem* t = Cast(item);
    return t ? t->m_device.get() : nullptr;
}

CGroupItemInfo* CDevicePanel::GroupData(QTreeWidgetItem* item)
{
    CDeviceTreeItem* t = Cast(item);
    return t ? t->m_group.get() : nullptr;
}

int CDevicePanel::ItemIcon(QTreeWidgetItem* item)
{
    CDeviceTreeItem* t = Cast(item);
    return t ? t->m_icon : -1;
}

int CDevicePanel::ItemSelectedIcon(QTreeWidgetItem* item)
{
    CDeviceTreeItem* t = Cast(item);
    return t ? t->m_selectedIcon : -1;
}

void CDevicePanel::SetItemIcon(QTreeWidgetItem* item, int icon)
{
    CDeviceTreeItem* t = Cast(item);
    // A negative number leaves the present icon in place.
    if (!t || icon < 0)
        return;
    // Setting the same picture again would only make the view repaint, so unchanged icons stop
    // here.
    if (t->m_icon == icon && t->m_selectedIcon == icon)
        return;
    t->m_icon = icon;
    t->m_selectedIcon = icon;
    t->setIcon(0, devtree::TreeIcon(icon));
}

bool CDevicePanel::SetItemTextColor(QTreeWidgetItem* item, const QBrush& colour)
{
    // An item that never had a foreground reads as black, so colouring a new item as allowed
    // changes nothing and returns false.
    if (!item || item->foreground(0).color() == colour.color())
        return false;
    item->setForeground(0, colour);
    return true;
}

bool CDevicePanel::ColourByRights(QTreeWidgetItem* item, bool allowed)
{
    static const QBrush allowedBrush(QColor(0, 0, 0));
    static const QBrush refusedBrush(QColor(204, 204, 204));
    return SetItemTextColor(item, allowed ? allowedBrush : refusedBrush);
}

void CDevicePanel::DeleteAllItemsAndData()
{
    m_bClearing = true;
    clear();
    m_bClearing = false;
}

void CDevicePanel::DeleteChildItems(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The earlier value is put back instead of false, so a call made while the whole tree is being
    // cleared does not end the silence too soon.
    const bool was = m_bClearing;
    m_bClearing = true;
    qDeleteAll(item->takeChildren());
    m_bClearing = was;
}

QList<QTreeWidgetItem*> CDevicePanel::SelectedItemsInOrder() const
{
    QList<QTreeWidgetItem*> out;
    // Qt gives the selected items in no promised order, so this list serves only to skip the walk
    // when nothing is selected.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return out;
    // Walk the tree once in display order.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (item->isSelected())
            out.append(item);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return out;
}

QTreeWidgetItem* CDevicePanel::FirstSelectedItem() const
{
    // Mostly one item or none is selected: the walk in display order is for several.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.size() <= 1)
        return selected.isEmpty() ? nullptr : selected.first();
    const QList<QTreeWidgetItem*> items = SelectedItemsInOrder();
    return items.isEmpty() ? nullptr : items.first();
}

void CDevicePanel::SelectItem(QTreeWidgetItem* item)
{
    clearSelection();
    if (!item)
        return;
    // The selection's follow-up may wait (a group layout's streams stop) while a reconnect
    // rebuilds the tree: the item is found again afterwards, or is gone.
    const QPersistentModelIndex index = indexFromItem(item);
    // When item was not yet the current one, this emits currentItemChanged and the owner's handler
    // runs before the call returns. From here on item may be a dead pointer.
    setCurrentItem(item);
    // If the row was removed, the persistent index has turned invalid and the lookup gives null.
    if (QTreeWidgetItem* still = itemFromIndex(index))
        still->setSelected(true);
}

QTreeWidgetItem* CDevicePanel::TopLevelOf(QTreeWidgetItem* item)
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

// The clicked item is only tested for null; what the menu offers comes from the selection, so the
// selection must be up to date before the call.
DeviceMenu CDevicePanel::ContextMenuFor(QTreeWidgetItem* clicked) const
{
    using Q = DeviceMenuQuery;
    DeviceMenuQuery q;
    q.mode = m_owner->GetTreeMode();
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    q.selectedCount = int(selected.size());
    if (!clicked || selected.isEmpty())
        return {};
    QTreeWidgetItem* subject = selected.first();
    if (q.selectedCount >= 2) {
        QTreeWidgetItem* firstTop = TopLevelOf(subject);
        for (QTreeWidgetItem* item : selected) {
            QTreeWidgetItem* top = TopLevelOf(item);
            // SetItemIcon stores one number in both fields, so for icons set through it the two
            // comparisons agree. A device and a group layout selected together have tops with
            // different icons, and the query then gets no menu.
            if (ItemIcon(top) != ItemIcon(firstTop)
                && ItemSelectedIcon(top) != ItemSelectedIcon(firstTop))
                q.sameTopLevel = false;
        }
        // Several items are judged by the top-level item above the first one. Two layouts become
        // GroupRoot with a count of 2; two cameras become Device, because the count is tested
        // before the comparison with the device root.
        subject = firstTop;
    }
    const int image = ItemSelectedIcon(subject);
    if (ItemIcon(subject) != 0 && image == devtree::kIconGroupRoot)
        q.subject = Q::GroupRoot;
    else if (ItemIcon(subject) != 0 && image == devtree::kIconGroup && q.selectedCount < 2)
        q.subject = Q::Group;
    else if (ItemIcon(subject) != 0 && image == devtree::kIconLayout && q.selectedCount < 2)
        q.subject = Q::Layout;
    else if (q.selectedCount >= 2)
        q.subject = Q::Device;
    else if (subject == topLevelItem(0))
        q.subject = Q::DeviceRoot;
    else if (CDevice* device = m_owner->DeviceOf(subject)) {
        // The type is asked before the casts below, as they are unchecked; whatever is not an NVR
        // is read as a CSiteInfo.
        q.subject = device->IsType(0) ? Q::Device : Q::Channel;
        q.isNvr = device->GetType() == CDevice::TypeNVR;
        if (q.isNvr)
            q.connected = static_cast<CNVSInfo*>(device)->IsConnected();
        else
            q.connected = static_cast<CSiteInfo*>(device)->IsConnected();
        CAccount account;
        CDeviceDlg::CurrentAccount(account);
        q.allowed = account.IsDeviceAllowed(DeviceData(subject)->m_strKey);
    }
    q.loggedOut = g_bLoggedOut != 0;
    CAccount account;
    CDeviceDlg::CurrentAccount(account);
    return BuildDeviceMenu(q, account);
}

// Each test that fails returns an empty block, which PrepareDrag takes as no drag. Since nothing
// is changed here, it can be called again to test whether a drag still holds.
QByteArray CDevicePanel::DragBlockFor(QTreeWidgetItem* item) const
{
    CDeviceItemInfo* data = DeviceData(item);
    // The item carries just a key, so an item whose device the owner no longer finds cannot be
    // dragged.
    CDevice* device = data ? m_owner->FindDevice(data->m_strKey) : nullptr;
    IDeviceTabHost* host = m_owner->Host();
    if (!device || !host)
        return {};
    const int mode = m_owner->GetTreeMode();
    if (mode == 2 && !host->HasActiveMap())
        return {};
    CAccount account;
    CDeviceDlg::CurrentAccount(account);
    if (!account.IsDeviceAllowed(data->m_strKey))
        return {};
    if (mode == 3 && !host->IsWallDeviceSelected())
        return {};
    // This also guards the cast below: NVRs and other kinds of device leave here.
    if (device->GetType() != CDevice::TypeCamera || device->IsConnectionLost())
        return {};
    auto* camera = static_cast<CSiteInfo*>(device);
    if (camera->GetConnectionID() < 0)
        return {};
    // The Playback page's cells take only channels of a playback NVR, never a live device.
    if (mode == CDeviceTreeBuilder::ModePlayback) {
        // Climbs to the outermost parent, since the plugin that decides is that of the top NVR,
        // not of the channel. A camera without a parent is its own top and is refused by the type
        // test.
        const CDevice* top = camera;
        while (top->GetParent())
            top = top->GetParent();
        if (top->GetType() != CDevice::TypeNVR
            || !CDeviceTreeBuilder::IsPlaybackPlugin(top->GetPluginName()))
            return {};
    }
    const QString key = camera->GetFullID();
    // The key and its terminating zero must fit the block: a cut key could name another device.
    if (key.isEmpty() || key.size() > vyra::DragFormats::kDeviceKeyMaxUnits)
        return {};
    return vyra::DragFormats::EncodeDeviceKey(key);
}

void CDevicePanel::startDrag(Qt::DropActions)
{
    // The actions the view passes in are ignored: move and copy are both offered, with copy as the
    // default.
    if (QDrag* drag = PrepareDrag())
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::CopyAction);
}

QDrag* CDevicePanel::PrepareDrag()
{
    const QByteArray block = DragBlockFor(currentItem());
    if (block.isEmpty())
        return nullptr;
    // The map is told the key the drag carries: a channel's is its NVR's ID "/" its site ID.
    // The geographic page answers inside a wait: the pane may go, or the tree be built anew
    // (an NVR's reconnect); the drag goes on only from an item that still carries this key.
    const QPointer<CDevicePanel> self(this);
    // The key is decoded from the block itself, so the map hears exactly what the drag carries.
    // The host is not null here, because without one the block would have been empty.
    if (const auto key = vyra::DragFormats::DecodeDeviceKey(block))
        m_owner->Host()->OnDeviceTreeDrag(*key);
    if (!self)
        return nullptr;
    QTreeWidgetItem* item = currentItem();
    // Building the block again repeats all its tests, so a camera that lost its connection or its
    // rights during the wait is dropped too, as well as one with another key.
    if (!item || DragBlockFor(item) != block)
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(vyra::DragFormats::kDeviceKeyMime), block);
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data, and the tree is the parent of the drag.
    drag->setMimeData(mime);
    drag->setPixmap(item->icon(0).pixmap(24, 24));
    return drag;
}

namespace {

// The picture each menu command shows; commands not listed have none.
QIcon MenuIcon(int command)
{
    static const std::pair<int, int> kPictures[]
        = { { 32776, 393 }, { 32786, 395 }, { 32885, 652 }, { 32832, 445 }, { 32871, 550 },
              { 32862, 448 }, { 61458, 392 }, { 32829, 392 }, { 32831, 392 }, { 61459, 394 },
              { 32826, 394 }, { 32827, 394 }, { 32818, 404 }, { 32819, 404 } };
    for (auto [id, bitmap] : kPictures)
        if (id == command)
            return QIcon(vyra::Resources::Bitmap(bitmap));
    return {};
}

} // namespace

void CDevicePanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        // Raised just around the base class call, in which the press moves the current item, so
        // the owner can tell a mouse selection from one made by keys or code. The right button
        // path below leaves it down, so its changes are reported as not made by the mouse.
        m_bMouseSelection = true;
        QTreeWidget::mousePressEvent(event);
        m_bMouseSelection = false;
        return;
    }
    // A right press on empty space opens nothing and leaves the selection alone, since the base
    // class is not called.
    QTreeWidgetItem* item = itemAt(event->pos());
    if (!item)
        return;
    // One item selected: the click moves the selection; with several it stays.
    if (SelectedCount() <= 1)
        SelectItem(item);
    // SelectItem may have let the tree be rebuilt, so item must not be dereferenced any more.
    // Passing it on is fine, as it is merely compared with null there.
    const DeviceMenu model = ContextMenuFor(item);
    if (!model.menuId)
        return;
    // The menu's loop runs events: a reconnect may rebuild items and move the selection, or
    // the tree may go. The subjects are kept by key and looked up again afterwards.
    std::vector<ItemRef> subjects;
    for (QTreeWidgetItem* selected : SelectedItemsInOrder())
        subjects.push_back(RefOf(selected));
    const QPointer<CDevicePanel> self(this);
    // The menu is a child of the tree and dies with it, hence the weak pointer.
    const QPointer<QMenu> menu = new QMenu(this);
    menu->setObjectName(QString::number(model.menuId));
    for (const DeviceMenuEntry& entry : model.entries) {
        QAction* action
            = menu->addAction(MenuIcon(entry.id), vyra::StringTable::Load(entry.textId));
        action->setObjectName(QString::number(entry.id));
        action->setEnabled(entry.enabled);
        action->setData(entry.id);
    }
    QAction* chosen = menu->exec(viewport()->mapToGlobal(event->pos()));
    if (!self)
        return; // the menu went with the tree
    // The action belongs to the menu, so its id is read before the menu is deleted. A dismissed
    // menu gives no action and the id 0, which runs nothing.
    const int id = menu && chosen && chosen->isEnabled() ? chosen->data().toInt() : 0;
    delete menu.data();
    if (id)
        RunMenuCommand(id, subjects);
}

CDevicePanel::ItemRef CDevicePanel::RefOf(QTreeWidgetItem* item) const
{
    ItemRef ref;
    if (!item)
        return ref;
    // The device root is known by its place as the first top-level item, so this comes before the
    // tests of item data.
    if (item == topLevelItem(0)) {
        ref.kind = ItemRef::DeviceRoot;
    } else if (const CDeviceItemInfo* device = DeviceData(item)) {
        ref.kind = ItemRef::Device;
        ref.key = device->m_strKey;
    } else if (const CGroupItemInfo* group = GroupData(item)) {
        ref.key = group->m_strID;
        if (group->m_nKind == CGroupItemInfo::KindLayout) {
            // A layout is looked up by its group's ID and its own, so one without a group above it
            // stays None and is not found again.
            const CGroupItemInfo* parent = GroupData(item->parent());
            if (parent) {
                ref.kind = ItemRef::Layout;
                ref.group = parent->m_strID;
            }
        } else if (group->m_nKind == CGroupItemInfo::KindGroup) {
            ref.kind = ItemRef::Group;
        }
    } else if (ItemSelectedIcon(item) == devtree::kIconGroupRoot) {
        ref.kind = ItemRef::GroupRoot;
    }
    return ref;
}

QTreeWidgetItem* CDevicePanel::FindAgain(const ItemRef& ref) const
{
    switch (ref.kind) {
    case ItemRef::DeviceRoot:
        return topLevelItem(0);
    case ItemRef::GroupRoot:
        return m_owner->FindGroupRootItem();
    case ItemRef::Device:
        return m_owner->FindDeviceItem(ref.key);
    case ItemRef::Group:
        return m_owner->FindGroupTreeItem(ref.key, QString());
    case ItemRef::Layout:
        return m_owner->FindGroupTreeItem(ref.group, ref.key);
    case ItemRef::None:
        break;
    }
    return nullptr;
}

// Works in three steps: find the menu's items again, make them the selection if it has moved, and
// ask whether the command is still offered. RunCommand passes on only the id, so the selection
// must be right by then.
void CDevicePanel::RunMenuCommand(int id, const std::vector<ItemRef>& subjects)
{
    const auto findAll = [&] {
        QList<QTreeWidgetItem*> items;
        // Items that are gone are skipped: a menu opened on three devices goes on with two if one
        // was removed. Duplicates are dropped because the comparison below counts items.
        for (const ItemRef& ref : subjects)
            if (QTreeWidgetItem* item = FindAgain(ref); item && !items.contains(item))
                items.append(item);
        return items;
    };
    const auto sameAsSelection = [this](const QList<QTreeWidgetItem*>& items) {
        const QList<QTreeWidgetItem*> selected = selectedItems();
        // Equal counts and every item selected mean the same set. With A and B wanted but A and C
        // selected, the counts match at 2, yet B fails the test.
        return selected.size() == items.size()
            && std::all_of(items.begin(), items.end(),
                [](QTreeWidgetItem* item) { return item->isSelected(); });
    };
    QList<QTreeWidgetItem*> items = findAll();
    if (items.isEmpty())
        return; // what the menu was opened on is gone
    if (!sameAsSelection(items)) {
        // The commands act on the selection: the menu's items are selected again.
        clearSelection();
        for (QTreeWidgetItem* item : std::as_const(items))
            item->setSelected(true);
        // The current item last: its follow-ups may wait in turn.
        const QPointer<CDevicePanel> self(this);
        // NoUpdate moves the current item without touching the selection just made, but the
        // owner's follow-ups still run inside this call.
        setCurrentItem(items.first(), 0, QItemSelectionModel::NoUpdate);
        if (!self)
            return;
        // The pointers may be stale after that wait, so the items are looked up once more. If the
        // selection has moved again the command is given up, as it would act on other items.
        items = findAll();
        if (items.isEmpty() || !sameAsSelection(items))
            return;
    }
    // The command must still be offered for them (rights, connection and page may have
    // changed while the menu was open).
    const DeviceMenu now = ContextMenuFor(items.first());
    // For example, 32786 chosen on the video wall page is dropped here if the device disconnected
    // while the menu was open, because the rebuilt entry is greyed.
    const DeviceMenuEntry* entry = now.Find(id);
    if (!entry || !entry->enabled)
        return;
    RunCommand(id);
}

void CDevicePanel::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button press opened the menu already.
    event->accept();
}

void CDevicePanel::RunCommand(int id)
{
    m_owner->OnPanelCommand(id);
}

void CDevicePanel::keyPressEvent(QKeyEvent* event)
{
    // The key is used up here even when nothing is selected, and the base class does not see it.
    if (event->key() == Qt::Key_Delete) {
        const int count = SelectedCount();
        if (count == 1)
            m_owner->DeleteSelectedDevice();
        else if (count > 1)
            m_owner->DeleteSelectedDevices();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CDevicePanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class goes first, so its own double-click handling, such as expanding a branch, is
    // done before the owner acts.
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        OnDoubleClick();
}

void CDevicePanel::OnDoubleClick()
{
    m_owner->OnTreeDoubleClick();
}

void CDevicePanel::OnSelectionChanged()
{
    if (m_bClearing)
        return;
    // The current item can be null, for instance when the tree has none left, so the owner must
    // accept that.
    m_owner->OnTreeSelectionChanged(currentItem(), m_bMouseSelection);
}
