#pragma once

// In-place renaming for the panes' item trees: the edit box takes at most a given number of
// characters, and the finished text goes to the tree's own rule, which decides whether the
// item takes it (the delegate never writes the model itself). UI thread only.

#include <QStyledItemDelegate>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

class CLabelEditDelegate : public QStyledItemDelegate {
public:
    // The edited item and the text in the box when the edit was committed.
    using EndEdit = std::function<void(QTreeWidgetItem*, const QString&)>;

    CLabelEditDelegate(QTreeWidget* tree, int maxLength, EndEdit endEdit);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    void setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The common set-up of such a tree: no header, 32 x 32 item pictures, an edit started by
    // F2 or a click on the selected item, labels through this delegate (owned by the tree).
    static CLabelEditDelegate* SetUpTree(QTreeWidget* tree, int maxLength, EndEdit endEdit);

private:
    QTreeWidget* m_tree;
    int m_maxLength;
    EndEdit m_endEdit;
};
