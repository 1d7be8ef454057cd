/*
 * Rebuilds the whole tree in one pass over the device list: FillPTZCameraTree clears the widget,
 * picks the NVRs and hands each of their child NVRs to AddChild, which adds one subtree and then
 * calls itself for that child's own children. Nothing is kept between calls, so a changed device
 * list shows only after another fill.
 */
#include "cameractl/PTZCameraTree.h"

#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <QTreeWidget>

namespace {

// The images of the tree: cells 0 (an NVR), 1 (a channel) and 2 (the parent NVR) of bitmap 311.
void SetImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, Qt::UserRole + 1, image);
    item->setIcon(0, devtree::TreeIcon(image));
}

// Nesting is flattened: a grandchild becomes a further top-level item, not a deeper branch. With
// NVR A holding B and B holding C, the tree gets a top item "A" with B under it and a top item "B"
// with C under it.
void AddChild(QTreeWidget& tree, const QString& parentName, CNVSInfo* child)
{
    auto* top = new QTreeWidgetItem(&tree, { parentName });
    // The id is the child's although the text is the parent's name; the item below that shows the
    // child's name carries no id.
    top->setData(0, Qt::UserRole, child->GetID());
    SetImage(top, 2);
    auto* own = new QTreeWidgetItem(top, { child->GetName() });
    SetImage(own, 0);
    for (int i = 0; i < child->GetChannelCount(); ++i) {
        QString id;
        CSiteInfo* channel = nullptr;
        if (!child->GetChannelID(i, id) || !child->FindChannel(id, channel) || !channel)
            continue;
        auto* item = new QTreeWidgetItem(own, { channel->GetName() });
        item->setData(0, Qt::UserRole, channel->GetID());
        SetImage(item, 1);
    }
    top->setExpanded(true);
    for (int i = 0; i < child->GetChildCount(); ++i) {
        QString id;
        CNVSInfo* grandChild = nullptr;
        if (child->GetChildID(i, id) && child->FindChild(id, grandChild) && grandChild)
            AddChild(tree, child->GetName(), grandChild);
    }
}

} // namespace

void FillPTZCameraTree(QTreeWidget& tree, CDeviceManager& devices)
{
    tree.clear();
    const int count = devices.GetDeviceCount(true);
    for (int d = 0; d < count; ++d) {
        QString id;
        CDevice* device = nullptr;
        // The type is tested last, once the pointer is known to be set, and it is what makes the
        // static_cast below valid.
        if (!devices.GetDeviceID(d, id, true) || !devices.FindDevice(id, device) || !device
            || device->GetType() != CDevice::TypeNVR)
            continue;
        auto* nvr = static_cast<CNVSInfo*>(device);
        for (int i = 0; i < nvr->GetChildCount(); ++i) {
            QString childId;
            CNVSInfo* child = nullptr;
            if (nvr->GetChildID(i, childId) && nvr->FindChild(childId, child) && child)
                AddChild(tree, nvr->GetName(), child);
        }
    }
}
