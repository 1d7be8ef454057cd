#pragma once

// The device tree of the device tab: a multi-selection tree whose items carry their item data
// (CDeviceTreeItem). It adds the operator's gestures: dragging a camera onto a cell or a map,
// the context menus, the Delete key, double click, and the selection follow-ups. What a gesture
// does is the page's business (CDeviceDlg); the tree forwards to it.
//
// UI thread only.

#include "devicemgmt/DeviceMenus.h"

#include <QTreeWidget>

class QDrag;

#include <vector>

class CDeviceDlg;
class CDeviceTreeItem;
class CDeviceItemInfo;
class CGroupItemInfo;

class CDevicePanel : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 1038;

    CDevicePanel(CDeviceDlg* owner, QWidget* parent);
    ~CDevicePanel() override;

    // ---- items
    CDeviceTreeItem* InsertItem(const QString& text, int icon, QTreeWidgetItem* parent);
    // An item outside any tree (a whole branch is built before it joins the tree).
    static CDeviceTreeItem* NewItem(const QString& text, int icon);
    static CDeviceTreeItem* Cast(QTreeWidgetItem* item);
    static CDeviceItemInfo* DeviceData(QTreeWidgetItem* item);
    static CGroupItemInfo* GroupData(QTreeWidgetItem* item);
    static int ItemIcon(QTreeWidgetItem* item);
    static int ItemSelectedIcon(QTreeWidgetItem* item);
    static void SetItemIcon(QTreeWidgetItem* item, int icon);
    // True when the colour changed.
    static bool SetItemTextColor(QTreeWidgetItem* item, const QBrush& colour);
    // Black when the account may use the item, light grey when not (one brush each, shared).
    static bool ColourByRights(QTreeWidgetItem* item, bool allowed);
    // Frees every item with its data; selection changes are ignored meanwhile.
    void DeleteAllItemsAndData();
    // Deletes the item's children (and theirs) with their data; the item stays.
    void DeleteChildItems(QTreeWidgetItem* item);
    bool IsClearing() const { return m_bClearing; }

    // ---- selection
    // The selected items in display order, top to bottom.
    QList<QTreeWidgetItem*> SelectedItemsInOrder() const;
    int SelectedCount() const { return int(selectedItems().size()); }
    QTreeWidgetItem* FirstSelectedItem() const;
    // Clears the selection and selects item alone (null: nothing).
    void SelectItem(QTreeWidgetItem* item);
    static QTreeWidgetItem* TopLevelOf(QTreeWidgetItem* item);

    // ---- gestures, also for tests
    // The menu a right click on item opens (the selection as it is after the click).
    DeviceMenu ContextMenuFor(QTreeWidgetItem* item) const;
    // The 1024-byte drag block of item; empty when the item may not be dragged.
    QByteArray DragBlockFor(QTreeWidgetItem* item) const;
    // The drag of the current item, the map told of its key first (that call may wait with
    // events running, and the tree be rebuilt meanwhile); null when there is nothing to drag
    // then. The caller runs it.
    QDrag* PrepareDrag();
    void RunCommand(int id);
    void OnDoubleClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // What names a tree item across a wait: the tree may be rebuilt meanwhile.
    struct ItemRef {
        enum Kind { None, DeviceRoot, GroupRoot, Device, Group, Layout } kind = None;
        QString key; // device key, group ID, or layout ID
        QString group; // a layout's group ID
    };
    ItemRef RefOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindAgain(const ItemRef& ref) const;
    // A command chosen in the menu opened on these items: it acts on them (those still there),
    // whatever the menu's wait did to the selection.
    void RunMenuCommand(int id, const std::vector<ItemRef>& subjects);
    void OnSelectionChanged();

    CDeviceDlg* m_owner;
    bool m_bClearing = false;
    bool m_bMouseSelection = false;
};
