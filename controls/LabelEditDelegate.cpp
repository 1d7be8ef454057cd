#include "controls/LabelEditDelegate.h"

#include <QLineEdit>
#include <QTreeWidget>

CLabelEditDelegate::CLabelEditDelegate(QTreeWidget* tree, int maxLength, EndEdit endEdit)
    : QStyledItemDelegate(tree)
    , m_tree(tree)
    , m_maxLength(maxLength)
    , m_endEdit(std::move(endEdit))
{
}

QWidget* CLabelEditDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setMaxLength(m_maxLength);
    return editor;
}

void CLabelEditDelegate::setModelData(
    QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    if (line && item && m_endEdit)
        m_endEdit(item, line->text());
}

CLabelEditDelegate* CLabelEditDelegate::SetUpTree(QTreeWidget* tree, int maxLength, EndEdit endEdit)
{
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(32, 32));
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    auto* delegate = new CLabelEditDelegate(tree, maxLength, std::move(endEdit));
    tree->setItemDelegate(delegate);
    return delegate;
}
