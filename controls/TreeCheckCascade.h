#pragma once
// Check-state cascades of the two trees with state images, over QTreeWidgetItem (usable
// without a tree widget). The state image index of an item is kept in kStateRole of column 0;
// 0 means the item shows no state image.
//
// State tree numbering: 1 cleared, 2 ticked, 3 partial, 4 neutral.
// Multi-selection tree numbering: 1 cleared, 2 partial, 3 ticked.

#include <Qt>

#include <functional>

class QTreeWidgetItem;

class CTreeCheckCascade {
public:
    static constexpr int kStateRole = Qt::UserRole + 0x5100;

    static int StateIndex(const QTreeWidgetItem* item);
    static void SetStateIndex(QTreeWidgetItem* item, int index);

    // ---- state tree
    // Flips the item between cleared and ticked (neutral and no image tick; every other index
    // clears), carries the new index to every descendant and recomputes the ancestors.
    static void ToggleStateItem(QTreeWidgetItem* item);
    static void SetChildrenState(int index, QTreeWidgetItem* item);
    static void UpdateParentState(int index, QTreeWidgetItem* item);

    // ---- multi-selection tree; notify(item, index) runs for every index the cascade sets
    using Notify = std::function<void(QTreeWidgetItem*, int)>;
    // Sets the item's index and reports it; for an index > 0 optionally carries it down to the
    // descendants that show a state image, then recomputes the ancestors.
    static void SetItemStateNotify(
        QTreeWidgetItem* item, int index, bool cascadeDown, const Notify& notify);
    static void SetDescendantsState(QTreeWidgetItem* item, int index, const Notify& notify);
    static void UpdateAncestorsState(QTreeWidgetItem* item, int index, const Notify& notify);
    // The index a click or space gives: cleared when ticked, else ticked.
    static int MutiToggled(int index) { return index == 3 ? 1 : 3; }
};
