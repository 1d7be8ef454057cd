/*
 * Spreads a tick through a QTreeWidgetItem tree in two separate schemes. Both store their index in
 * the same item role but number it differently, so the functions of one scheme do not fit items of
 * the other. The first overwrites every descendant and rebuilds each ancestor from its children.
 * The second changes only relatives whose index is above 0 and reports each write through notify.
 * Both climb by parent() and end at a top-level item.
 */
#include "controls/TreeCheckCascade.h"

#include <QTreeWidgetItem>

int CTreeCheckCascade::StateIndex(const QTreeWidgetItem* item)
{
    // An item with nothing stored in the role gives an invalid QVariant, which converts to 0, the
    // same result as a null item.
    return item ? item->data(0, kStateRole).toInt() : 0;
}

void CTreeCheckCascade::SetStateIndex(QTreeWidgetItem* item, int index)
{
    if (item)
        item->setData(0, kStateRole, index);
}

void CTreeCheckCascade::ToggleStateItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int current = StateIndex(item);
    const int next = (current == 0 || current == 1) ? 2 : 1;
    // The ancestors are recomputed before the item's own index is stored, so next is passed along
    // and stands in for the stale stored value.
    UpdateParentState(next, item);
    SetChildrenState(next, item);
    SetStateIndex(item, next);
}

void CTreeCheckCascade::SetChildrenState(int index, QTreeWidgetItem* item)
{
    for (int i = 0; item && i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        SetStateIndex(child, index);
        SetChildrenState(index, child);
    }
}

void CTreeCheckCascade::UpdateParentState(int index, QTreeWidgetItem* item)
{
    while (item && item->parent()) {
        QTreeWidgetItem* parent = item->parent();
        int count = 0, ticked = 0;
        bool partial = false;
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* child = parent->child(i);
            const int state = child == item ? index : StateIndex(child);
            ++count;
            if (state == 3) {
                partial = true;
                break;
            }
            if (state == 2)
                ++ticked;
        }
        // Indexes 0 and 4 count as not ticked: children 2, 2, 4 give ticked 2 of count 3, so the
        // parent becomes 3, while 4, 4 gives 1.
        const int next = partial ? 3 : ticked == 0 ? 1 : ticked == count ? 2 : 3;
        SetStateIndex(parent, next);
        index = next;
        item = parent;
    }
}

void CTreeCheckCascade::SetItemStateNotify(
    QTreeWidgetItem* item, int index, bool cascadeDown, const Notify& notify)
{
    if (!item)
        return;
    SetStateIndex(item, index);
    // The callback runs before any relative is updated, so it still reads their old indexes.
    if (notify)
        notify(item, index);
    if (index > 0) {
        if (cascadeDown)
            SetDescendantsState(item, index, notify);
        UpdateAncestorsState(item, index, notify);
    }
}

void CTreeCheckCascade::SetDescendantsState(QTreeWidgetItem* item, int index, const Notify& notify)
{
    for (int i = 0; item && i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (StateIndex(child) > 0) {
            SetStateIndex(child, index);
            if (notify)
                notify(child, index);
        }
        // The descent goes on below a child without a state image, since its own children may show
        // one.
        SetDescendantsState(child, index, notify);
    }
}

void CTreeCheckCascade::UpdateAncestorsState(QTreeWidgetItem* item, int index, const Notify& notify)
{
    while (item && item->parent()) {
        QTreeWidgetItem* parent = item->parent();
        bool differs = false;
        for (int i = 0; i < parent->childCount() && !differs; ++i) {
            QTreeWidgetItem* sibling = parent->child(i);
            if (sibling != item && StateIndex(sibling) > 0 && StateIndex(sibling) != index)
                differs = true;
        }
        // One differing sibling makes every higher ancestor partial as well, so the rest of the
        // chain is set to 2 without comparing further siblings.
        if (differs) {
            for (QTreeWidgetItem* a = parent; a; a = a->parent()) {
                if (StateIndex(a) > 0) {
                    SetStateIndex(a, 2);
                    if (notify)
                        notify(a, 2);
                }
            }
            return;
        }
        if (StateIndex(parent) > 0) {
            SetStateIndex(parent, index);
            if (notify)
                notify(parent, index);
        }
        item = parent;
    }
}
