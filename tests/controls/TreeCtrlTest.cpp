/*
 * Clicks real tree widgets and checks that only a hit on the state image, or the space key,
 * changes a tick. The state tree keeps its selection on a click. The multi tree announces changes
 * through StateChanged before the click moves the current item, and sends Clicked for hits
 * elsewhere.
 */
#include "controls/MutiTreeCtrl.h"
#include "controls/StateImageDelegate.h"
#include "controls/StateTreeCtrl.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// Gives a point 4 pixels inside the item's left edge, where the state image is. The rectangle is
// in viewport coordinates, so the clicks go to the viewport, and the item's parents must be
// expanded for it to exist.
QPoint StateIconOf(QTreeWidget& tree, QTreeWidgetItem* item)
{
    const QRect r = tree.visualItemRect(item);
    return QPoint(r.left() + 4, r.center().y());
}

// 40 pixels in is past the images and on the text.
QPoint LabelOf(QTreeWidget& tree, QTreeWidgetItem* item)
{
    const QRect r = tree.visualItemRect(item);
    return QPoint(r.left() + 40, r.center().y());
}

TEST(TreeCtrlTest, StateTreeClickTogglesOnlyOnTheStateImage)
{
    CStateTreeCtrl tree;
    tree.resize(300, 300);
    QTreeWidgetItem* group = tree.InsertStateItem(QStringLiteral("NVR"), 0, 0, 4);
    QTreeWidgetItem* a = tree.InsertStateItem(QStringLiteral("a"), 1, 1, 4, group);
    QTreeWidgetItem* b = tree.InsertStateItem(QStringLiteral("b"), 1, 1, 4, group);
    tree.expandAll();
    tree.show();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, LabelOf(tree, a));
    EXPECT_EQ(tree.GetItemStateIndex(a), 4);
    EXPECT_NE(tree.currentItem(), a) << "a click does not select";
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, StateIconOf(tree, group));
    // The group goes from 4 to 1 and takes both children with it, though they were not clicked.
    EXPECT_EQ(tree.GetItemStateIndex(group), 1) << "neutral becomes cleared";
    EXPECT_EQ(tree.GetItemStateIndex(b), 1);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, StateIconOf(tree, a));
    EXPECT_EQ(tree.GetItemStateIndex(a), 2);
    // One child is ticked and the other cleared, so the group is partial.
    EXPECT_EQ(tree.GetItemStateIndex(group), 3);
    tree.setCurrentItem(b);
    QTest::keyClick(&tree, Qt::Key_Space);
    // The space key toggled the current item b; with both children ticked the group is ticked too.
    EXPECT_EQ(tree.GetItemStateIndex(group), 2);
    EXPECT_EQ(tree.GetItemStateIndex(nullptr), 0);
    // A double click is one toggle: its second click comes as the double click, no press.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, StateIconOf(tree, a));
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, StateIconOf(tree, a));
    // The item was at 2, so one toggle leaves it at 1; a second would have brought it back to 2.
    EXPECT_EQ(tree.GetItemStateIndex(a), 1);
    EXPECT_EQ(tree.GetItemStateIndex(group), 3);
}

TEST(TreeCtrlTest, MultiTreeReportsBeforeTheClickIsHandled)
{
    CMutiTreeCtrl tree;
    tree.resize(300, 300);
    auto* parent = new QTreeWidgetItem(&tree, { QStringLiteral("All") });
    auto* a = new QTreeWidgetItem(parent, { QStringLiteral("a") });
    // Gets no state index, so it stays at 0 and the cascade passes over it.
    auto* plain = new QTreeWidgetItem(parent, { QStringLiteral("plain") });
    auto* b = new QTreeWidgetItem(parent, { QStringLiteral("b") });
    for (QTreeWidgetItem* i : { parent, a, b })
        CMutiTreeCtrl::SetStateIndex(i, 3);
    tree.expandAll();
    tree.show();
    std::vector<std::pair<QTreeWidgetItem*, int>> changes;
    // A marker for "no report yet" that is compared but not dereferenced. Null would not do,
    // because currentItem may itself return null.
    QTreeWidgetItem* currentDuringReport = reinterpret_cast<QTreeWidgetItem*>(1);
    QObject::connect(&tree, &CMutiTreeCtrl::StateChanged, [&](QTreeWidgetItem* i, int s) {
        changes.emplace_back(i, s);
        // Only the first report is recorded, the moment before the click has had its effect.
        if (currentDuringReport == reinterpret_cast<QTreeWidgetItem*>(1))
            currentDuringReport = tree.currentItem();
    });
    std::vector<QTreeWidgetItem*> clicks;
    QObject::connect(&tree, &CMutiTreeCtrl::Clicked, [&](QTreeWidgetItem* i, int v) {
        EXPECT_EQ(v, 1);
        clicks.push_back(i);
    });
    tree.setCurrentItem(b);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, StateIconOf(tree, parent));
    const std::vector<std::pair<QTreeWidgetItem*, int>> expected { { parent, 1 }, { a, 1 },
        { b, 1 } };
    EXPECT_EQ(changes, expected) << "one report per changed item; the stateless one skipped";
    EXPECT_EQ(currentDuringReport, b) << "reported before the click selects";
    EXPECT_EQ(tree.currentItem(), parent);
    EXPECT_EQ(CMutiTreeCtrl::StateIndex(plain), 0);
    // A hit on the state image sends StateChanged but no Clicked.
    EXPECT_TRUE(clicks.empty());

    // This point lies below the four rows, so no item is under it.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(150, 280));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], nullptr) << "an empty area reports a click without an item";
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, LabelOf(tree, plain));
    EXPECT_EQ(clicks.back(), plain);
}

} // namespace
