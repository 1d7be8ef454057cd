#pragma once

// The device tab (pane 127) as the other concerns see it.

#include <QString>

class CDevice;
class CDeviceDlg;

namespace vyra {

class IDeviceTab {
public:
    virtual ~IDeviceTab() = default;
    virtual CDeviceDlg* DeviceTab() const = 0;
    // The pane's selection lies in the device tree, not under the group root (true without
    // the pane).
    virtual bool IsSelectionInDeviceTree() const = 0;
    virtual void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) = 0;
    virtual void RebuildDeviceTree() = 0;
    virtual void SelectDeviceOfCell(const QString& key) = 0;
    // The tree's mode (0 without the pane) and where its next search starts.
    virtual int GetTreeMode() const = 0;
    // The tree takes the mode of the tab the frame has just entered and is built anew for it.
    virtual void FollowTab(int tab) = 0;
    virtual void SetFindStartKey(const QString& key) = 0;
    // The group part of the tree (false / nothing without the pane).
    virtual bool AddSequenceGroup() = 0;
    virtual bool DeleteSelectedTreeGroup() = 0;
    virtual void RenameSelectedGroupItem() = 0;
    virtual void AddSequenceLayout() = 0;
    virtual void DeleteSelectedGroupLayouts() = 0;
    // Tour start or stop: the selection moves to the group root (while the tour runs) or to
    // the tree's first item.
    virtual void SelectGroupRoot(bool tourRunning) = 0;
    // GUIDs of the group layout selected in the pane.
    virtual bool SelectedGroupLayout(QString& groupGuid, QString& layoutGuid) const = 0;
    // The device key selected in the device tree; empty for none.
    virtual QString SelectedDeviceKey() const = 0;
    // Device messages for the tree (device keys; an NVR's channel key names its NVR).
    virtual void UpdateNvrItemIcons(const QString& key) = 0;
    virtual void RefreshNvrItem(const QString& key) = 0;
    virtual void RemoveDeviceItems(const QString& key) = 0;
    // 32897 reconnected, 32898 deleted, 32899 modified.
    virtual void OnTreeDeviceMessage(int id, const QString& key) = 0;
};

} // namespace vyra
