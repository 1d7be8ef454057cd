// The group-management part of the device tree (live-view page): sequence groups and their
// layouts.
#include "devicemgmt/DeviceDlg.h"

#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/DeviceTreeItem.h"
#include "platform/ui/StringTable.h"

void CDeviceDlg::AddGroupItems()
{
    CDeviceTreeItem* root
        = m_tree->InsertItem(vyra::StringTable::Load(344), devtree::kIconGroupRoot, nullptr);
    m_groupItems.append(root);
}

bool CDeviceDlg::AddSequenceGroup()
{
    return false;
}

bool CDeviceDlg::AddSequenceLayout()
{
    return false;
}

bool CDeviceDlg::DeleteSelectedGroup()
{
    return false;
}

bool CDeviceDlg::DeleteSelectedGroupLayouts()
{
    return false;
}

bool CDeviceDlg::RenameSelectedGroupItem()
{
    return false;
}
