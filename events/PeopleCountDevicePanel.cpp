/*
 * Shows devices in a tree with tick boxes and colour swatches, and keeps a record for an item in a
 * map keyed by the item's address. A user's tick reaches OnCheckChanged, which passes it down to
 * the children and may adjust the parent; ticks set by the code run under m_applying so that they
 * do not start these rules again. A double click asks for a colour and emits ColorChanged for the
 * page to store it. Items and records live apart, so the tree is emptied through DeleteAllItems,
 * which drops both.
 */
#include "events/PeopleCountDevicePanel.h"

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "events/PeopleCountDb.h"
#include "platform/core/Waits.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTreeWidgetItemIterator>

namespace vyra {

CPeopleCountDevicePanel::CPeopleCountDevicePanel(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    m_choose = [this] {
        const QColor chosen = QColorDialog::getColor(Qt::black, this);
        HostileWaitPoint();
        return chosen;
    };
    connect(this, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item, int) { OnDblClk(item); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only a changed tick box runs the rules (icons and texts change items too).
        const bool checked = item->checkState(0) == Qt::Checked;
        // The role Qt::UserRole + 5 holds the tick state handled last. Writing it below raises
        // itemChanged once more, but by then it equals the box and the nested call returns here.
        if (column != 0 || m_applying || checked == item->data(0, Qt::UserRole + 5).toBool())
            return;
        item->setData(0, Qt::UserRole + 5, checked);
        OnCheckChanged(item);
    });
}

CPeopleCountDevicePanel::~CPeopleCountDevicePanel()
{
    // Empties the tree while m_infos and m_applying still exist; the base class destructor runs
    // after they are gone.
    DeleteAllItems();
}

QTreeWidgetItem* CPeopleCountDevicePanel::InsertItem(
    QTreeWidgetItem* parent, const QString& text, bool checkable)
{
    m_applying = true;
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    if (checkable) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    m_applying = false;
    return item;
}

void CPeopleCountDevicePanel::SetItemInfo(
    QTreeWidgetItem* item, std::unique_ptr<CDeviceItemInfo> info)
{
    // A second record for the same item deletes the first, so a pointer taken from ItemInfo before
    // that must not be used afterwards.
    if (item)
        m_infos[item] = std::move(info);
}

CDeviceItemInfo* CPeopleCountDevicePanel::ItemInfo(const QTreeWidgetItem* item) const
{
    const auto it = m_infos.find(item);
    return it == m_infos.end() ? nullptr : it->second.get();
}

void CPeopleCountDevicePanel::DeleteAllItems()
{
    m_applying = true;
    clear();
    m_infos.clear();
    m_applying = false;
}

QIcon CPeopleCountDevicePanel::CreateColorIcon(const QColor& color)
{
    QPixmap swatch(32, 32);
    swatch.fill(color);
    QPainter p(&swatch);
    p.setPen(Qt::gray);
    // With a one-pixel pen the outline reaches one pixel past the given size, so 31 ends on the
    // last pixel of the 32-pixel swatch.
    p.drawRect(0, 0, 31, 31);
    return QIcon(swatch);
}

bool CPeopleCountDevicePanel::OnDblClk(QTreeWidgetItem* item)
{
    // The first top-level item is the root and takes no colour.
    if (!item || (topLevelItemCount() && item == topLevelItem(0)))
        return false;
    const CDeviceItemInfo* info = ItemInfo(item);
    if (!info || info->m_trailer[2] == 0 || info->m_trailer[0] == -1 || !m_choose)
        return false;
    // The dialog is a wait: the window may rebuild the tree or go meanwhile. The swatch is found
    // again by its camera row and kind.
    const QString rowKey = info->m_strKey;
    const int kind = info->m_trailer[2];
    const QPointer<CPeopleCountDevicePanel> self(this);
    const QColor chosen = m_choose();
    if (!self || !chosen.isValid())
        return false;
    QTreeWidgetItem* swatch = nullptr;
    CDeviceItemInfo* now = nullptr;
    // The search ends at the first match, so now still points to the record of swatch. Without a
    // match it holds the last item's record or null, which is why swatch is tested before now is
    // used.
    for (QTreeWidgetItemIterator it(this); *it && !swatch; ++it) {
        now = ItemInfo(*it);
        if (now && now->m_strKey == rowKey && now->m_trailer[2] == kind)
            swatch = *it;
    }
    if (!swatch)
        return false;
    // The record gets the colour before the signal, because the page reads it from there. The page
    // may also put the old colour back, so true means that a colour was chosen, not that it was
    // stored.
    now->m_trailer[1] = CPeopleCountDb::FromQColor(chosen);
    swatch->setIcon(0, CreateColorIcon(chosen));
    emit ColorChanged(swatch);
    return true;
}

void CPeopleCountDevicePanel::SetCheck(QTreeWidgetItem* item, bool checked)
{
    m_applying = true;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    // The handled state has to follow the box. If the code ticked a box and left this at false,
    // the user's next untick would look already handled and be ignored.
    item->setData(0, Qt::UserRole + 5, checked);
    if (CDeviceItemInfo* info = ItemInfo(item))
        info->m_bTicked = checked;
    m_applying = false;
}

void CPeopleCountDevicePanel::CheckChildren(QTreeWidgetItem* item, bool checked)
{
    // A null item ends the loop at once. The recursion also enters children whose own box already
    // matches, since boxes below them may differ.
    for (int i = 0; item && i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if ((child->checkState(0) == Qt::Checked) != checked)
            SetCheck(child, checked);
        CheckChildren(child, checked);
    }
}

void CPeopleCountDevicePanel::OnCheckChanged(QTreeWidgetItem* item)
{
    const bool checked = item && item->checkState(0) == Qt::Checked;
    CDeviceItemInfo* info = ItemInfo(item);
    CDeviceManager* devices = m_devices ? m_devices() : nullptr;
    CDevice* device = nullptr;
    // Without a record, a device manager or a known device, the box keeps its tick but no record
    // and no other item changes.
    if (!info || !devices || !devices->FindDevice(info->m_strKey, device) || !device)
        return;
    // An NVR hands its tick to everything below it and leaves the item above it alone.
    if (device->GetType() == CDevice::TypeNVR) {
        info->m_bTicked = checked;
        info->m_bNothingTicked = !checked;
        CheckChildren(item, checked);
        return;
    }
    QTreeWidgetItem* parent = item->parent();
    CDeviceItemInfo* parentInfo = ItemInfo(parent);
    info->m_bTicked = checked;
    CheckChildren(item, checked);
    if (!parent || !parentInfo)
        return;
    bool anyUnchecked = false;
    bool anyChecked = false;
    // The conditional picks which flag to set, so a mixed set of children sets both.
    for (int i = 0; i < parent->childCount(); ++i)
        (parent->child(i)->checkState(0) == Qt::Checked ? anyChecked : anyUnchecked) = true;
    // The parent is ticked only once all its children are, and loses its tick with the first one
    // cleared. With a ticked parent and three ticked cameras, clearing one unticks the parent
    // while m_bNothingTicked stays false, as two are still ticked. SetCheck keeps the parent's
    // change from running down to the children.
    if (checked) {
        if (!anyUnchecked)
            SetCheck(parent, true);
        parentInfo->m_bNothingTicked = false;
    } else if (parent->checkState(0) == Qt::Checked) {
        SetCheck(parent, false);
        parentInfo->m_bNothingTicked = !anyChecked;
    }
}

QString CPeopleCountDevicePanel::GetItemPath(const QTreeWidgetItem* item) const
{
    QString path;
    // The climb stops at the first item that has a record, so a camera named "Door" gives "Door\"
    // without its NVR. Items without a record add their text and go on to their parent.
    for (const QTreeWidgetItem* at = item; at; at = at->parent()) {
        const CDeviceItemInfo* info = ItemInfo(at);
        path.prepend((info ? info->m_strName : at->text(0)) + QLatin1Char('\\'));
        if (info)
            break;
    }
    return path;
}

} // namespace vyra
