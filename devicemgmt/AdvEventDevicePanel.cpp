/*
 * Keeps the tick boxes, the "AdvEventCheck" flags of the devices and the rights of the current
 * user in step. A mouse press first notes whether the root was current. The itemChanged signal of
 * a changed box then reaches OnUserTick, which sets the box back or hands it to OnCheckChanged,
 * and that writes the device's flag and adjusts the NVR's item or its channels. Changes made by
 * the class itself run under m_applying, and emptying the tree under m_clearing, so that neither
 * enters the rules again.
 */
#include "devicemgmt/AdvEventDevicePanel.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

#include <algorithm>
#include <atomic>

namespace vyra {

namespace {

// The CDeviceItemInfo pointer is stored here as a plain number, so deleting an item does not free
// it: SetItemInfo has to be called with null first.
constexpr int kInfoRole = Qt::UserRole + 1;
// The tick the rules last saw: other item changes (texts, icons, colours) are no tick.
constexpr int kLastTickRole = Qt::UserRole + 5;
// Shared by all panels. SetItemInfo counts it up for a non-null pointer and down for each one it
// deletes.
std::atomic<int> g_liveInfos { 0 };

// A temporary account of the current user for one check.
bool CurrentUserAllows(const QString& key)
{
    if (g_bLoggedOut)
        return false;
    CAccount account;
    return g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account)
        && account.IsDeviceAllowed(key);
}

// For an entry whose channel was never listed (its ID unknown): only an account that refuses
// none of the NVR's channels may change it.
bool CurrentUserAllowsEveryChannel(const QString& nvrId)
{
    if (g_bLoggedOut)
        return false;
    CAccount account;
    if (!g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account)
        || !account.IsDeviceAllowed(nvrId))
        return false;
    QStringList refused;
    account.GetDeviceList(refused);
    // The slash keeps IDs apart that begin alike: for the NVR "7" the prefix is "7/", which
    // matches "7/2" but not "71/2".
    const QString prefix = nvrId + QLatin1Char('/');
    return std::none_of(refused.begin(), refused.end(),
        [&prefix](const QString& key) { return key.startsWith(prefix); });
}

} // namespace

CAdvEventDevicePanel::CAdvEventDevicePanel(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(false);
    // SetTick stores the accepted state next to the box, so a box that differs from it was changed
    // by the user.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 0 || m_applying || m_clearing)
            return;
        if (IsTicked(item) != item->data(0, kLastTickRole).toBool())
            OnUserTick(item);
    });
}

CAdvEventDevicePanel::~CAdvEventDevicePanel()
{
    // The base class deletes the items but knows nothing of their data objects, so these are freed
    // while the items still exist.
    ClearTree();
}

int CAdvEventDevicePanel::LiveItemInfos()
{
    return g_liveInfos.load();
}

QTreeWidgetItem* CAdvEventDevicePanel::InsertItem(
    QTreeWidgetItem* parent, const QString& text, bool checkable)
{
    m_applying = true;
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    if (checkable) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kLastTickRole, false);
    } else {
        // A new QTreeWidgetItem is user-checkable by default, so the flag has to be taken off.
        // With no check state set either, the item shows no box.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    m_applying = false;
    return item;
}

void CAdvEventDevicePanel::SetItemInfo(QTreeWidgetItem* item, CDeviceItemInfo* info)
{
    if (!item)
        return;
    m_applying = true;
    // The old object is deleted before the new one is stored, so info must not be the pointer the
    // item already holds. Null just frees the item's data.
    if (CDeviceItemInfo* old = ItemInfo(item)) {
        delete old;
        --g_liveInfos;
    }
    if (info)
        ++g_liveInfos;
    item->setData(0, kInfoRole, QVariant::fromValue(quintptr(info)));
    m_applying = false;
}

CDeviceItemInfo* CAdvEventDevicePanel::ItemInfo(const QTreeWidgetItem* item)
{
    // An item that was never given data has no value in this role, which reads as 0 and so gives
    // null.
    return item ? reinterpret_cast<CDeviceItemInfo*>(item->data(0, kInfoRole).value<quintptr>())
                : nullptr;
}

void CAdvEventDevicePanel::SetTick(QTreeWidgetItem* item, bool ticked)
{
    if (!item)
        return;
    // The box and the stored state change in two steps, and each may signal itemChanged. Between
    // them the two disagree, which would look like a user's tick without this flag.
    m_applying = true;
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    item->setData(0, kLastTickRole, ticked);
    m_applying = false;
}

bool CAdvEventDevicePanel::IsTicked(const QTreeWidgetItem* item)
{
    return item && item->checkState(0) == Qt::Checked;
}

void CAdvEventDevicePanel::ClearTree()
{
    m_clearing = true;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        // This frees the data below the top item but not its own, hence the separate call after
        // it. Both must come before clear(), which deletes the items holding the pointers.
        DeleteChildItemData(top);
        SetItemInfo(top, nullptr);
    }
    clear();
    m_clearing = false;
}

void CAdvEventDevicePanel::DeleteChildItemData(QTreeWidgetItem* item)
{
    if (!item)
        return;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        DeleteChildItemData(child);
        SetItemInfo(child, nullptr);
    }
}

void CAdvEventDevicePanel::DeleteChildItems(QTreeWidgetItem* item)
{
    if (!item)
        return;
    DeleteChildItemData(item);
    // Deleting a child deletes its whole branch, so the data of all descendants had to go first.
    // The item itself stays and keeps its data.
    qDeleteAll(item->takeChildren());
}

QString CAdvEventDevicePanel::GetItemPath(const QTreeWidgetItem* item) const
{
    QString path;
    // Walks upwards and stops after the first item that has data. For an item "Door" without data
    // under an NVR "Hall" with data, the result is "Hall\Door\"; for "Hall" itself it is "Hall\".
    for (const QTreeWidgetItem* at = item; at; at = at->parent()) {
        path.prepend(at->text(0) + QLatin1Char('\\'));
        if (ItemInfo(at))
            break;
    }
    return path;
}

void CAdvEventDevicePanel::mousePressEvent(QMouseEvent* event)
{
    // Must run before the base class, which moves the current item to the one pressed.
    NoteClickStart();
    QTreeWidget::mousePressEvent(event);
}

void CAdvEventDevicePanel::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // no menu on this tree
}

void CAdvEventDevicePanel::NoteClickStart()
{
    // An empty tree counts as having its root selected.
    m_rootSelectedAtClick
        = topLevelItemCount() == 0 || (currentItem() && currentItem() == topLevelItem(0));
}

std::shared_ptr<CDevice> CAdvEventDevicePanel::DeviceOf(const QTreeWidgetItem* item) const
{
    // Held, not borrowed: an NVR coming back by itself replaces its channels on its own thread.
    CDeviceItemInfo* info = ItemInfo(item);
    CDeviceManager* devices = m_devices ? m_devices() : nullptr;
    return info && devices ? devices->FindDeviceShared(info->m_strKey) : nullptr;
}

void CAdvEventDevicePanel::OnUserTick(QTreeWidgetItem* item)
{
    const bool ticked = IsTicked(item);
    // The note serves for one change of a box. A later change without a mouse press before it,
    // such as one by the keyboard, finds it cleared.
    const bool rootClicked = std::exchange(m_rootSelectedAtClick, false);
    CDeviceItemInfo* info = ItemInfo(item);
    if (!info) {
        if (item)
            SetTick(item, !ticked); // the root and other items without data keep their box
        return;
    }
    // A refused tick goes back through SetTick, so the stored state returns with the box and the
    // correction itself is not taken for another tick.
    if (rootClicked || !CurrentUserAllows(info->m_strKey)) {
        SetTick(item, !ticked);
        return;
    }
    // Without this the stored state would still differ from the box, and the next change of the
    // item's text or icon would run the rules a second time.
    SetTick(item, ticked); // the rules have seen this tick
    setCurrentItem(item);
    OnCheckChanged(item);
}

void CAdvEventDevicePanel::OnCheckChanged(QTreeWidgetItem* item)
{
    const bool t = IsTicked(item);
    CDeviceItemInfo* info = ItemInfo(item);
    const std::shared_ptr<CDevice> device = DeviceOf(item);
    // When the device can't be found, the box keeps what the user chose but no flag and no other
    // item changes.
    if (!info || !device)
        return;
    if (device->GetType() == CDevice::TypeNVR) {
        auto* nvr = static_cast<CNVSInfo*>(device.get());
        info->m_bTicked = t;
        info->m_bNothingTicked = !t;
        nvr->SetAdvEventCheck(t);
        // A channel the account may not use keeps its flag: its events are not this user's
        // to choose.
        // The NVR's stored entries change too: a channel not listed now (the NVR unreachable)
        // gets them back at the reconnect.
        const QString nvrId = nvr->GetID();
        nvr->SetChannelsAdvEventCheck(t, [&nvrId](const QString& channelId) {
            return channelId.isEmpty() ? CurrentUserAllowsEveryChannel(nvrId)
                                       : CurrentUserAllows(nvrId + QLatin1Char('/') + channelId);
        });
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            CDeviceItemInfo* childInfo = ItemInfo(child);
            // A child already in the wanted state is left alone, its data included.
            if (IsTicked(child) == t)
                continue;
            // Ticking an NVR with channels A (allowed) and B (refused) ticks A and leaves B clear,
            // while the NVR's own box stays ticked. When the NVR is cleared, the remaining ticked
            // children are cleared whatever the rights.
            const bool allowed = childInfo && CurrentUserAllows(childInfo->m_strKey);
            if (childInfo)
                childInfo->m_bTicked = allowed && t;
            SetTick(child, allowed && t);
        }
        return;
    }
    CNVSInfo::SetCameraAdvEventCheck(*static_cast<CSiteInfo*>(device.get()), t);
    QTreeWidgetItem* parent = item->parent();
    if (!t)
        info->m_bTicked = false;
    // A camera directly under the root has a parent without data, so no parent box follows it.
    if (parent && ItemInfo(parent))
        ParentFromChildren(parent, t);
}

void CAdvEventDevicePanel::ParentFromChildren(QTreeWidgetItem* parent, bool ticked)
{
    // Children without data and channels the user may not use are left out of the count. One
    // refused channel therefore can't keep the NVR from being ticked.
    bool anyCleared = false;
    bool anyTicked = false;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        CDeviceItemInfo* childInfo = ItemInfo(child);
        if (!childInfo || !CurrentUserAllows(childInfo->m_strKey))
            continue;
        (IsTicked(child) ? anyTicked : anyCleared) = true;
    }
    CDeviceItemInfo* parentInfo = ItemInfo(parent);
    const std::shared_ptr<CDevice> parentDevice = DeviceOf(parent);
    auto* nvr = parentDevice && parentDevice->GetType() == CDevice::TypeNVR
        ? static_cast<CNVSInfo*>(parentDevice.get())
        : nullptr;
    if (ticked) {
        // With three allowed channels, ticking the second leaves the NVR clear, and ticking the
        // third, when no cleared one remains, ticks it.
        const bool all = !anyCleared;
        SetTick(parent, all);
        parentInfo->m_bTicked = all;
        parentInfo->m_bNothingTicked = !all;
        if (nvr)
            nvr->SetAdvEventCheck(all);
    } else if (IsTicked(parent)) {
        // One cleared channel is enough to clear a ticked NVR. With two channels ticked and one of
        // them cleared, anyTicked is still true, so m_bNothingTicked becomes false. An NVR that
        // was clear already is not touched.
        SetTick(parent, false);
        parentInfo->m_bTicked = false;
        parentInfo->m_bNothingTicked = !anyTicked;
        if (nvr)
            nvr->SetAdvEventCheck(false);
    }
}

void ExpandTreeItems(QTreeWidget* tree)
{
    if (!tree)
        return;
    // A std::function, because the lambda has to call itself by name. A parent is expanded before
    // its children are visited.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (item->childCount())
            item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
}

} // namespace vyra
