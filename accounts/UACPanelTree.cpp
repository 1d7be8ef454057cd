/*
 * Shows a check-box model as a tree and turns box clicks into model changes. Render builds one
 * tree item per model item and stores the model index in it, so a signal from the tree can be
 * traced back to the model. A click passes through OnItemChanged to ClickItem, which lets the
 * model toggle and spread the change, then copies the boxes back and calls the change handler.
 * m_rendering marks the tree's own writes, so they are not taken for clicks.
 */
#include "accounts/UACPanelTree.h"

#include "devicemgmt/DeviceTreeIcons.h"

#include <QHeaderView>
#include <QPointer>

namespace {
constexpr int kIndexRole = Qt::UserRole + 1;
}

CUACPanelTree::CUACPanelTree(CUACPanelModel& model, QWidget* parent)
    : QTreeWidget(parent)
    , m_model(model)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTreeWidget::itemChanged, this, &CUACPanelTree::OnItemChanged);
    // A greyed item may be collapsed, never opened by the user.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        const int index = item->data(0, kIndexRole).toInt();
        // Render may open a greyed item when the model asks for it; m_rendering lets that
        // expansion stand.
        if (!m_rendering && index >= 0 && index < int(m_model.items.size())
            && !m_model.items[index].enabled)
            item->setExpanded(false);
    });
}

QTreeWidgetItem* CUACPanelTree::ItemOf(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[index] : nullptr;
}

void CUACPanelTree::Render()
{
    m_rendering = true;
    clear();
    m_items.clear();
    for (size_t i = 0; i < m_model.items.size(); ++i) {
        const CUACPanelItem& it = m_model.items[i];
        // A parent must come before its children in the model, since m_items holds just the rows
        // built so far: row 5 with parent 2 reads m_items[2].
        QTreeWidgetItem* parentItem = it.parent >= 0 ? m_items[it.parent] : nullptr;
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
        item->setText(0, it.caption);
        item->setData(0, kIndexRole, int(i));
        if (it.image >= 0)
            item->setIcon(0, devtree::TreeIcon(it.image));
        // A greyed item keeps Qt's enabled flag (Qt would grey its children too) and loses only
        // the user's box; the colours show it greyed.
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (it.hasBox) {
            if (it.enabled)
                flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(0, it.box ? Qt::Checked : Qt::Unchecked);
        }
        item->setFlags(flags);
        if (!it.enabled) {
            item->setForeground(0, QColor(255, 255, 255));
            item->setBackground(0, QColor(204, 204, 204));
        }
        m_items.push_back(item);
    }
    // Expansion waits for a second pass, when each item already has its children.
    for (size_t i = 0; i < m_model.items.size(); ++i)
        m_items[i]->setExpanded(m_model.items[i].expanded);
    m_rendering = false;
}

void CUACPanelTree::SyncBoxes()
{
    // One click can change many boxes in the model, so all are copied, and the flag keeps these
    // writes from returning as clicks.
    m_rendering = true;
    for (size_t i = 0; i < m_model.items.size() && i < m_items.size(); ++i) {
        if (m_model.items[i].hasBox)
            m_items[i]->setCheckState(0, m_model.items[i].box ? Qt::Checked : Qt::Unchecked);
    }
    m_rendering = false;
}

void CUACPanelTree::OnItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_rendering || column != 0)
        return;
    const int index = item->data(0, kIndexRole).toInt();
    if (index < 0 || index >= int(m_model.items.size()))
        return;
    const bool shown = item->checkState(0) == Qt::Checked;
    // itemChanged also fires for changes other than the box; a box that agrees with the model
    // needs no click.
    if (shown == m_model.items[index].box)
        return;
    setCurrentItem(item);
    // The tree toggled the box; the spread runs after its own handling of the click.
    QPointer<CUACPanelTree> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, index] {
            if (!self)
                return;
            self->ClickItem(index);
        },
        Qt::QueuedConnection);
}

void CUACPanelTree::ClickItem(int index)
{
    // On a refused click the model is unchanged, so syncing takes back the tree's own toggle and
    // the handler is not called.
    if (!m_model.ClickBox(index)) {
        SyncBoxes();
        return;
    }
    SyncBoxes();
    if (m_onChange)
        m_onChange(index);
}
