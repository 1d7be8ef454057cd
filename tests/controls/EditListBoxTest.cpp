/*
 * Checks how the list box lays out its list below an optional toolbar, and how its move, delete
 * and new commands change the list, called directly or through a toolbar action.
 */
#include "controls/EditListBox.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QToolBar>

namespace {

TEST(EditListBoxTest, ToolbarTakesTheTopAndItsButtonsEditTheList)
{
    QWidget owner;
    // Created after the owner and so destroyed before it; the owner never gets to delete this
    // stack object.
    CEditListBox box(true, &owner);
    EXPECT_EQ(box.Owner(), &owner);
    ASSERT_NE(box.Toolbar(), nullptr);
    owner.resize(400, 300);
    owner.show(); // a hidden widget gets its resize only when shown
    box.setGeometry(10, 10, 200, 150);
    // The toolbar takes 22 of the 150 pixels, which leaves 128; the later height of 10 would give
    // -12 and is held at 0.
    EXPECT_EQ(box.List()->geometry(), QRect(0, CEditListBox::kToolbarHeight, 200, 128));
    box.move(30, 40);
    EXPECT_EQ(box.List()->geometry(), QRect(0, 22, 200, 128));
    box.resize(120, 10);
    EXPECT_EQ(box.List()->geometry(), QRect(0, 22, 120, 0)) << "never a negative height";

    CEditListBox plain(false);
    plain.resize(200, 150);
    plain.show();
    EXPECT_EQ(plain.Toolbar(), nullptr);
    EXPECT_EQ(plain.List()->geometry(), QRect(0, 0, 200, 150));

    box.List()->addItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    box.List()->setCurrentRow(0);
    box.MoveItem(-1); // already first
    box.MoveItem(1);
    EXPECT_EQ(box.List()->item(1)->text(), QStringLiteral("a"));
    EXPECT_EQ(box.List()->currentRow(), 1);
    // The moved item stayed current, so this removes "a" and leaves "b" and "c".
    box.DeleteItem();
    EXPECT_EQ(box.List()->count(), 2);
    box.NewItem();
    ASSERT_EQ(box.List()->count(), 3);
    EXPECT_TRUE(box.List()->item(2)->flags() & Qt::ItemIsEditable);
    const QList<QAction*> actions = box.Toolbar()->actions();
    ASSERT_EQ(actions.size(), 4);
    box.List()->setCurrentRow(0);
    actions[1]->trigger(); // Delete
    EXPECT_EQ(box.List()->count(), 2);
}

} // namespace
