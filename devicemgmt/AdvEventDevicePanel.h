#pragma once
// The device tree with tick boxes of the advanced event pane's filter page: a tick says the
// device's events belong in the event lists (its "AdvEventCheck" flag). The page fills the
// tree; this control keeps the ticks of an NVR and its channels consistent, refuses ticks on
// devices the current user may not see (and while logged out), and owns every item's
// CDeviceItemInfo, freed when the tree is emptied. UI thread only.

#include "devicemgmt/DeviceItemInfo.h"

#include <QTreeWidget>

#include <functional>
#include <memory>

class CDeviceManager;
class CDevice;

namespace vyra {

class CAdvEventDevicePanel : public QTreeWidget {
    Q_OBJECT
public:
    explicit CAdvEventDevicePanel(QWidget* parent = nullptr);
    ~CAdvEventDevicePanel() override;

    // The document's devices; null without a document.
    void SetDevices(std::function<CDeviceManager*()> devices) { m_devices = std::move(devices); }

    // Inserts an item under parent (a top-level item when parent is null) and gives it a tick
    // box when checkable.
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, const QString& text, bool checkable);
    // The item's data: the tree owns it from here on.
    void SetItemInfo(QTreeWidgetItem* item, CDeviceItemInfo* info);
    static CDeviceItemInfo* ItemInfo(const QTreeWidgetItem* item);
    // Sets the tick box without running the tick rules.
    void SetTick(QTreeWidgetItem* item, bool ticked);
    static bool IsTicked(const QTreeWidgetItem* item);

    // Frees every item's data, then deletes every item.
    void ClearTree();
    // Frees the data of every descendant of item, deepest first.
    void DeleteChildItemData(QTreeWidgetItem* item);
    void DeleteChildItems(QTreeWidgetItem* item);
    QString GetItemPath(const QTreeWidgetItem* item) const;

    // A tick box the user changed: refused (set back) on the root-selected rule, for a device
    // the current user may not see and while logged out; else OnCheckChanged.
    void OnUserTick(QTreeWidgetItem* item);
    // The tick rules for the item's new state.
    void OnCheckChanged(QTreeWidgetItem* item);
    // Called at the start of a mouse press: remembers whether the root was selected.
    void NoteClickStart();

    bool IsClearing() const { return m_clearing; }
    // The number of item data objects alive (tests).
    static int LiveItemInfos();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::shared_ptr<CDevice> DeviceOf(const QTreeWidgetItem* item) const;
    void ParentFromChildren(QTreeWidgetItem* parent, bool ticked);

    std::function<CDeviceManager*()> m_devices;
    bool m_clearing = false;
    bool m_applying = false;
    bool m_rootSelectedAtClick = false;
};

// Expands every item of the tree that has children, depth first from each top-level item.
void ExpandTreeItems(QTreeWidget* tree);

} // namespace vyra
