#pragma once

// An item of the device tree with its item data and icon index. The item owns its data:
// deleting the item (or clearing the tree) frees it.

#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/GroupItemInfo.h"

#include <QTreeWidgetItem>

#include <memory>

class CDeviceTreeItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 18;
    CDeviceTreeItem()
        : QTreeWidgetItem(kType)
    {
    }

    int Icon() const { return m_icon; }
    std::unique_ptr<CDeviceItemInfo> m_device;
    std::unique_ptr<CGroupItemInfo> m_group;
    int m_icon = -1;
    // Also the selected image; the group root is found by it (7).
    int m_selectedIcon = -1;
};
