/*
 * Searches the device tree's items by name from a modeless box and selects the hit. The candidate
 * list is kept rotated around the current item, so that one plain pass over it starts beside that
 * item and goes all the way round; RotateList and SearchList must agree on this layout.
 * m_strCurrentKey holds the last hit, and m_bWrap, set when a search passes that hit again,
 * decides whether a search without a result ends silently or with a message. The item pointers
 * belong to the tree, so the list has to be refreshed when items go away.
 */
#include "devicemgmt/FindControl.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/Device.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

using vyra::StringTable;

namespace {

// The control's number becomes its object name, by which LoadTexts finds it again. The parent
// widget owns the control.
template <typename T> T* Named(QWidget* parent, int id)
{
    auto* w = new T(parent);
    w->setObjectName(QString::number(id));
    return w;
}

} // namespace

CFindControl::CFindControl(CDeviceDlg* owner, QWidget* parent)
    : QDialog(parent)
    , m_owner(owner)
{
    setObjectName(QString::number(kTemplateId));
    setModal(false);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(Named<QLabel>(this, 1157));
    m_edit = Named<QLineEdit>(this, 1158);
    row->addWidget(m_edit, 1);
    top->addLayout(row);

    auto* options = Named<QGroupBox>(this, 1159);
    auto* optionsLayout = new QVBoxLayout(options);
    m_matchCase = Named<QCheckBox>(options, 1160);
    m_wholeName = Named<QCheckBox>(options, 1161);
    optionsLayout->addWidget(m_matchCase);
    optionsLayout->addWidget(m_wholeName);

    auto* direction = Named<QGroupBox>(this, 1162);
    auto* directionLayout = new QVBoxLayout(direction);
    // Radio buttons exclude each other among siblings, so the direction and the device kind each
    // need a group box of their own as parent.
    m_up = Named<QRadioButton>(direction, 1082);
    m_down = Named<QRadioButton>(direction, 1083);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    auto* searchIn = Named<QGroupBox>(this, 1163);
    auto* searchLayout = new QVBoxLayout(searchIn);
    m_nvrOnly = Named<QRadioButton>(searchIn, 1164);
    m_cameraOnly = Named<QRadioButton>(searchIn, 1165);
    m_both = Named<QRadioButton>(searchIn, 1168);
    searchLayout->addWidget(m_nvrOnly);
    searchLayout->addWidget(m_cameraOnly);
    searchLayout->addWidget(m_both);

    auto* groups = new QHBoxLayout;
    groups->addWidget(options);
    groups->addWidget(direction);
    groups->addWidget(searchIn);
    top->addLayout(groups);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* findNext = Named<QPushButton>(this, 1169);
    findNext->setDefault(true);
    auto* close = Named<QPushButton>(this, 1060);
    buttons->addWidget(findNext);
    buttons->addWidget(close);
    top->addLayout(buttons);

    connect(findNext, &QPushButton::clicked, this, &CFindControl::OnFindNext);
    // Closing only hides the box, so the check boxes, the direction and the last key are still
    // there when it is shown again.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    connect(m_up, &QRadioButton::clicked, this, &CFindControl::OnSearchUp);
    connect(m_down, &QRadioButton::clicked, this, &CFindControl::OnSearchDown);
    // A new text or another device kind starts a new search, for which an earlier trip round the
    // list must not count.
    auto clearWrap = [this] { m_bWrap = false; };
    connect(m_edit, &QLineEdit::textChanged, this, clearWrap);
    connect(m_cameraOnly, &QRadioButton::clicked, this, clearWrap);
    connect(m_both, &QRadioButton::clicked, this, clearWrap);
    // Here the last key goes too, so that the next search treats no item as already found.
    connect(m_nvrOnly, &QRadioButton::clicked, this, [this] {
        m_bWrap = false;
        m_strCurrentKey.clear();
    });
    setWindowTitle(StringTable::Load(364));
    LoadTexts();
}

void CFindControl::LoadTexts()
{
    // The widget's type decides how the text is set. A label gets a colon unless its text already
    // contains one: "Name" becomes "Name:". A number without a widget is passed over.
    auto set = [this](int id, int text) {
        if (auto* w = findChild<QWidget*>(QString::number(id))) {
            const QString t = StringTable::Load(text);
            if (auto* l = qobject_cast<QLabel*>(w))
                l->setText(t.contains(QLatin1Char(':')) ? t : t + QLatin1Char(':'));
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                g->setTitle(t);
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->setText(t);
        }
    };
    set(1157, 365);
    set(1159, 376);
    set(1160, 366);
    set(1161, 367);
    set(1162, 377);
    set(1082, 368);
    set(1083, 369);
    set(1163, 370);
    set(1164, 371);
    set(1165, 372);
    set(1168, 373);
    set(1169, 375);
    set(1060, 374);
    // These match the initial values of m_nDirection and m_nSearchIn. setChecked does not emit
    // clicked, so none of the handlers connected to the buttons runs.
    m_down->setChecked(true);
    m_both->setChecked(true);
}

void CFindControl::ReloadString()
{
    LoadTexts();
    update();
}

void CFindControl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored, and must not wipe the text the user has typed.
    if (event->spontaneous() || !m_owner)
        return;
    setWindowTitle(StringTable::Load(364));
    m_items = m_owner->DeviceItems();
    // If there was text, clearing it emits textChanged, which resets m_bWrap as well.
    m_edit->clear();
    // The starting point is the item kept from before, else the tree's selection, else the end of
    // the list where the direction begins: the last item for up, the first for down.
    if (!m_hCurrentItem) {
        m_hCurrentItem = m_owner->Tree()->FirstSelectedItem();
        if (!m_hCurrentItem && !m_items.isEmpty())
            m_hCurrentItem = m_nDirection == 1 ? m_items.last() : m_items.first();
    }
    (m_nDirection == 1 ? m_up : m_down)->setChecked(true);
    (m_nSearchIn == 1 ? m_nvrOnly : m_nSearchIn == 2 ? m_cameraOnly : m_both)->setChecked(true);
}

void CFindControl::ForgetGoneItems(const QList<QTreeWidgetItem*>& pageItems)
{
    // The entries are compared as pointers and not dereferenced, since the items behind them may
    // already be deleted.
    m_items.removeIf([&](QTreeWidgetItem* item) { return !pageItems.contains(item); });
    if (m_hCurrentItem && !pageItems.contains(m_hCurrentItem))
        m_hCurrentItem = nullptr;
}

void CFindControl::SetItemList(const QList<QTreeWidgetItem*>& items, QTreeWidgetItem* item)
{
    m_items = items;
    RotateList(item);
}

void CFindControl::RotateList(QTreeWidgetItem* item)
{
    // An item that is not on the list leaves the list empty, and SearchList then finds nothing.
    const qsizetype k = m_items.indexOf(item);
    if (k < 0) {
        m_items.clear();
        return;
    }
    QList<QTreeWidgetItem*> rotated;
    rotated.reserve(m_items.size());
    // The current item ends up where the search arrives last. With A B C D and B current, down
    // gives C D A B, read forwards; up gives B C D A, read backwards as A D C B.
    if (m_nDirection == 2) {
        rotated += m_items.mid(k + 1);
        rotated += m_items.mid(0, k + 1);
    } else {
        rotated += m_items.mid(k);
        rotated += m_items.mid(0, k);
    }
    m_items = rotated;
}

bool CFindControl::MatchText(const QString& name, const QString& text, bool matchCase, bool whole)
{
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (whole)
        return name.compare(text, cs) == 0;
    // An empty text would be contained in every name; OnFindNext turns it away before searching.
    return name.compare(text, cs) == 0 || name.contains(text, cs);
}

QString CFindControl::KeyOf(CDevice* device)
{
    // The parent's ID keeps channels with equal IDs under different NVRs apart: channel 3 of NVR 7
    // gives "7/3".
    if (CDevice* parent = device->GetParent())
        return parent->GetID() + QLatin1Char('/') + device->GetID();
    return device->GetID();
}

bool CFindControl::IsMatch(CDevice* device, const QString& text)
{
    const bool matches
        = MatchText(device->GetName(), text, m_matchCase->isChecked(), m_wholeName->isChecked());
    bool counts = true;
    if (!m_strCurrentKey.isEmpty() && m_strCurrentKey == KeyOf(device)) {
        // The item found last: passing it again means the search went all the way round.
        if (matches)
            m_bWrap = true;
        else {
            m_bWrap = false;
            counts = false;
        }
    }
    if (m_nSearchIn == 1 || m_nSearchIn == 2) {
        const bool nvr = device->GetType() == CDevice::TypeNVR;
        // The kind is tested after the key, so passing the last hit is noted even if its kind is
        // now left out: with an NVR found last and m_nSearchIn 2, m_bWrap is set above and the NVR
        // is still refused here.
        if (nvr != (m_nSearchIn == 1))
            return false;
        if (!counts) {
            m_bWrap = false;
            return false;
        }
        return matches;
    }
    if (!counts)
        return false;
    // When both kinds are searched, a device that does not match takes back the note of having
    // gone round.
    if (!matches)
        m_bWrap = false;
    return matches;
}

bool CFindControl::SearchList(const QString& text)
{
    QTreeWidgetItem* root = m_owner->Tree()->topLevelItem(0);
    const qsizetype n = m_items.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Going up reads the rotated list from its end: with n = 4 the order is 3, 2, 1, 0.
        QTreeWidgetItem* item = m_items[m_nDirection == 1 ? n - 1 - i : i];
        if (item == root)
            continue;
        CDevice* device = m_owner->DeviceOf(item);
        if (!device || !IsMatch(device, text))
            continue;
        // The pointer serves selection and rotation; the key lets IsMatch recognise this device in
        // the next search.
        m_hCurrentItem = item;
        m_strCurrentKey = KeyOf(device);
        return true;
    }
    return false;
}

void CFindControl::OnFindNext()
{
    // The box may have been left open for the previous user.
    if (!CDeviceDlg::MayFind()) {
        hide();
        return;
    }
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        QString blank = StringTable::Load(305);
        blank.replace(QStringLiteral("%s"), QStringLiteral("[%1] ").arg(StringTable::Load(365)));
        vyra::MessageBox::Show(this, blank, vyra::MB_OK);
        return;
    }
    // Kept because SearchList overwrites m_hCurrentItem on a hit.
    QTreeWidgetItem* old = m_hCurrentItem;
    m_nDirection = m_up->isChecked() ? 1 : 2;
    m_nSearchIn = m_nvrOnly->isChecked() ? 1 : m_cameraOnly->isChecked() ? 2 : 3;
    if (!m_owner)
        return;
    // The former item is touched only while it is still among the owner's items, as it may have
    // been deleted since.
    if (SearchList(text)) {
        if (old && old != m_hCurrentItem && m_owner->DeviceItems().contains(old))
            old->setSelected(false);
        m_owner->Tree()->SelectItem(m_hCurrentItem);
        // The selection change rotates the list around the found item; do it here as well for
        // pages that hand no list over.
        m_items = m_owner->DeviceItems();
        RotateList(m_hCurrentItem);
        return;
    }
    // The search came past the last hit again, so it ends without the message, and the flag is
    // used up by that.
    if (m_bWrap) {
        m_bWrap = false;
        return;
    }
    vyra::MessageBox::Show(this, StringTable::Load(378), vyra::MB_OK);
}

void CFindControl::OnSearchUp()
{
    m_up->setChecked(true);
    m_nDirection = 1;
    // The two directions keep the current item at opposite ends of the list, so a change of
    // direction takes the owner's items afresh and rotates them anew.
    m_items = m_owner->DeviceItems();
    RotateList(m_hCurrentItem);
}

void CFindControl::OnSearchDown()
{
    m_down->setChecked(true);
    m_nDirection = 2;
    m_items = m_owner->DeviceItems();
    RotateList(m_hCurrentItem);
}
