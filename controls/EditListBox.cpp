/*
 * Wraps a list widget and an optional toolbar whose actions call the public item methods, which
 * all work on the list's current row. PlaceList does the layout for the constructor and for every
 * move or resize.
 */
#include "controls/EditListBox.h"

#include <QListWidget>
#include <QResizeEvent>
#include <QToolBar>

CEditListBox::CEditListBox(bool withToolbar, QWidget* parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
    , m_owner(parent)
{
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    if (withToolbar) {
        m_toolbar = new QToolBar(this);
        m_toolbar->setIconSize(QSize(16, 16));
        m_toolbar->setFixedHeight(kToolbarHeight);
        m_toolbar->addAction(tr("New"), this, &CEditListBox::NewItem);
        m_toolbar->addAction(tr("Delete"), this, &CEditListBox::DeleteItem);
        m_toolbar->addAction(tr("Move Up"), this, [this] { MoveItem(-1); });
        m_toolbar->addAction(tr("Move Down"), this, [this] { MoveItem(1); });
    }
    PlaceList();
}

void CEditListBox::NewItem()
{
    auto* item = new QListWidgetItem(QString(), m_list);
    // List items are not editable by default; without this flag editItem below would open nothing.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_list->setCurrentItem(item);
    m_list->editItem(item);
}

void CEditListBox::DeleteItem()
{
    // takeItem hands over ownership, so the item is deleted here. With no current row it returns
    // null and nothing happens.
    delete m_list->takeItem(m_list->currentRow());
}

void CEditListBox::MoveItem(int by)
{
    const int row = m_list->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    QListWidgetItem* item = m_list->takeItem(row);
    // The target row also holds after the removal: moving A down in A, B, C leaves B, C, and
    // inserting at 1 gives B, A, C.
    m_list->insertItem(to, item);
    m_list->setCurrentItem(item);
}

void CEditListBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceList();
}

void CEditListBox::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    PlaceList();
}

void CEditListBox::PlaceList()
{
    const int top = m_toolbar ? kToolbarHeight : 0;
    if (m_toolbar)
        m_toolbar->setGeometry(0, 0, width(), kToolbarHeight);
    // At height 100 with the toolbar the list gets 78; below 22 its height stays at zero.
    m_list->setGeometry(0, top, width(), std::max(0, height() - top));
}
