// The shared in-place rename of the panes' trees: the box's length limit, and a committed
// text that reaches the tree's rule instead of the item.
#include "controls/LabelEditDelegate.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidget>

TEST(CLabelEditDelegate, LimitsTheBoxAndHandsTheTextToTheRuleOnly)
{
    QTreeWidget tree;
    QTreeWidgetItem* seen = nullptr;
    QString text;
    // SetUpTree installs the delegate and hides the header. The rule here only records what it is
    // given, so a changed item text could only come from the delegate itself.
    CLabelEditDelegate* delegate
        = CLabelEditDelegate::SetUpTree(&tree, 5, [&](QTreeWidgetItem* item, const QString& t) {
              seen = item;
              text = t;
          });
    EXPECT_EQ(tree.itemDelegate(), delegate);
    EXPECT_TRUE(tree.isHeaderHidden());
    auto* item = new QTreeWidgetItem(&tree, { QStringLiteral("Floor") });
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    const QModelIndex index = tree.indexFromItem(item);

    // Created without a parent, so the test owns the editor and has to delete it.
    std::unique_ptr<QWidget> editor(delegate->createEditor(nullptr, {}, index));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->maxLength(), 5);
    line->setText(QStringLiteral("Basement"));
    EXPECT_EQ(line->text(), QStringLiteral("Basem")) << "the box stops at the limit";
    // Stands for the commit of an edit: the index leads back to the item, but the text goes to the
    // rule, and "Floor" stays in the model.
    delegate->setModelData(line, tree.model(), index);
    EXPECT_EQ(seen, item);
    EXPECT_EQ(text, QStringLiteral("Basem"));
    EXPECT_EQ(item->text(0), QStringLiteral("Floor")) << "only the rule renames the item";
}
