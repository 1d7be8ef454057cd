/*
 * Checks how a tick spreads down to descendants and how ancestors are then recomputed from their
 * children, on bare items without a tree widget. The two kinds of tree number their states
 * differently: in the state tree 1 is cleared, 2 ticked, 3 partial and 4 neutral, while in the
 * multi tree 1 is cleared, 2 partial and 3 ticked. Index 0 means no state image in both.
 */
#include "controls/TreeCheckCascade.h"

#include <gtest/gtest.h>

#include <QTreeWidgetItem>

#include <memory>
#include <vector>

namespace {

using C = CTreeCheckCascade;

// root -> group -> three leaves, plus a second group with one leaf.
struct Tree {
    // The root owns the items below it, so the raw pointers last as long as this struct. It must
    // be declared first because the other members are built from it.
    std::unique_ptr<QTreeWidgetItem> root = std::make_unique<QTreeWidgetItem>();
    QTreeWidgetItem* group = new QTreeWidgetItem(root.get());
    QTreeWidgetItem* leaf[3]
        = { new QTreeWidgetItem(group), new QTreeWidgetItem(group), new QTreeWidgetItem(group) };
    QTreeWidgetItem* other = new QTreeWidgetItem(root.get());
    QTreeWidgetItem* otherLeaf = new QTreeWidgetItem(other);

    // Sets each item directly, without any cascade.
    explicit Tree(int index)
    {
        for (QTreeWidgetItem* i :
            { root.get(), group, leaf[0], leaf[1], leaf[2], other, otherLeaf })
            C::SetStateIndex(i, index);
    }
};

TEST(TreeCheckCascadeTest, StateTreeParentFollowsItsChildren)
{
    Tree t(1);
    C::ToggleStateItem(t.leaf[0]);
    EXPECT_EQ(C::StateIndex(t.leaf[0]), 2);
    EXPECT_EQ(C::StateIndex(t.group), 3) << "one of three ticked: partial";
    EXPECT_EQ(C::StateIndex(t.root.get()), 3) << "a partial child makes every ancestor partial";
    C::ToggleStateItem(t.leaf[1]);
    C::ToggleStateItem(t.leaf[2]);
    EXPECT_EQ(C::StateIndex(t.group), 2);
    EXPECT_EQ(C::StateIndex(t.root.get()), 3) << "the other group is still cleared";
    for (QTreeWidgetItem* l : t.leaf)
        C::ToggleStateItem(l);
    EXPECT_EQ(C::StateIndex(t.group), 1);
    EXPECT_EQ(C::StateIndex(t.root.get()), 1);
}

TEST(TreeCheckCascadeTest, StateTreeNeutralItemClearsWithItsDescendants)
{
    Tree t(4);
    // One leaf differs from the neutral group, to show that the toggle overwrites it as well.
    C::SetStateIndex(t.leaf[1], 2);
    C::ToggleStateItem(t.group);
    EXPECT_EQ(C::StateIndex(t.group), 1);
    for (QTreeWidgetItem* l : t.leaf)
        EXPECT_EQ(C::StateIndex(l), 1);
    C::ToggleStateItem(t.group);
    EXPECT_EQ(C::StateIndex(t.leaf[2]), 2);
}

TEST(TreeCheckCascadeTest, MultiTreeReportsEveryChangeAndSkipsStatelessItems)
{
    Tree t(3);
    C::SetStateIndex(t.leaf[1], 0); // shows no state image
    std::vector<std::pair<QTreeWidgetItem*, int>> reports;
    const C::Notify note = [&](QTreeWidgetItem* i, int s) { reports.emplace_back(i, s); };
    C::SetItemStateNotify(t.group, C::MutiToggled(C::StateIndex(t.group)), true, note);
    // The root gets 2 because its children now disagree: this group is 1 and the other still 3.
    const std::vector<std::pair<QTreeWidgetItem*, int>> expected { { t.group, 1 }, { t.leaf[0], 1 },
        { t.leaf[2], 1 }, { t.root.get(), 2 } };
    EXPECT_EQ(reports, expected) << "item, descendants in order, then the partial ancestor";
    EXPECT_EQ(C::StateIndex(t.leaf[1]), 0) << "stateless item untouched";

    // Clearing the other group too makes the root's children agree: the root follows.
    reports.clear();
    C::SetItemStateNotify(t.other, 1, true, note);
    // Ancestors are reported after the item and its descendants, so the root comes last.
    EXPECT_EQ(reports.back(), std::make_pair(t.root.get(), 1));
}

} // namespace
