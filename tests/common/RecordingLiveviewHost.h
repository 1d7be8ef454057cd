/*
 * Lets code that needs a live-view host run without the real one. A test sets the public fields,
 * hands the object over and afterwards looks in the log for what the code asked for. Plain
 * questions are answered from the fields and leave no log entry, while commands are logged and
 * mostly change nothing; only the tab states and the current viewer id are written back. The two
 * managers are real objects, so whatever the code does to them stays visible to the test.
 */
#pragma once
// The live-view host of the tests: it owns a viewer and a device manager (null while
// hasDocument is false), answers from its fields and records every call.

#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "liveview/LiveviewHost.h"
#include "liveview/ViewerManager.h"
#include "tests/common/CallLog.h"

#include <QImage>

#include <functional>
#include <map>

namespace vyra::test {

class RecordingLiveviewHost : public ILiveviewHost, public CallLog {
public:
    CViewerManager viewers;
    CDeviceManager devices;
    // Not owned: the test that sets it must keep the object alive while the host is in use.
    CViewPageInfo* pages = nullptr;
    // False makes both Viewers() and Devices() answer null, but the two objects stay alive and
    // keep their contents. Pages() does not depend on it.
    bool hasDocument = true;
    int tab = kTabLiveview;
    bool tabChanging = false;
    bool streamsStopping = false;
    int layout = 2;
    // When set, the layout of a tab; else `layout` for every tab.
    std::function<int(int tab)> tabLayout;
    int cellCount = 4;
    bool fullScreen = false;
    bool devicePaneVisible = true;
    bool sequenceBusy = false;
    bool sequenceLayoutSelected = false;
    bool wallSequenceSelected = false;
    // The selected wall device's cameras by key.
    std::map<QString, CSiteInfo*> wallCameras;
    // Written by SetTabState and open to the test as well; a tab without an entry reads as 0.
    std::map<int, int> tabStates;
    QString currentViewerId;
    QString snapshotFolder;
    bool snapshotBmp = true, snapshotJpg = false, snapshotPng = false;
    bool osdName = true, osdTime = false, osdRecord = true;
    QImage cellBackground; // null: none

    int CurrentTab() const override { return tab; }
    bool TabChanging() const override { return tabChanging; }
    bool StreamsStopping() const override { return streamsStopping; }
    // An empty function counts as unset: with the initial values, tabs 1 and 5 both answer 2.
    int GetTabLayout(int t) const override { return tabLayout ? tabLayout(t) : layout; }
    void OnChooseView(int view) override { Record("OnChooseView", view); }
    int CurrentCellCount() const override { return cellCount; }
    bool IsFullScreen() const override { return fullScreen; }
    void ShowDeviceInfo(CDevice* device) override { Record("ShowDeviceInfo", device); }
    void ShowCameraInfo(CDevice* device) override { Record("ShowCameraInfo", device); }
    void SelectDeviceTreeItem(const QString& key) override { Record("SelectDeviceTreeItem", key); }
    void OpenPanoramaSettings(int cell) override { Record("OpenPanoramaSettings", cell); }
    void SetSelectedDeviceKey(const QString& viewerId) override
    {
        Record("SetSelectedDeviceKey", viewerId);
    }
    CViewerManager* Viewers() override { return hasDocument ? &viewers : nullptr; }
    CDeviceManager* Devices() override { return hasDocument ? &devices : nullptr; }
    CViewPageInfo* Pages() override { return pages; }
    bool SequenceBusy() const override { return sequenceBusy; }
    void SetTabState(int t, int value) override
    {
        // Stored as well as logged, so a later GetTabState sees it: after SetTabState(3, 1) the
        // answer for tab 3 is 1.
        tabStates[t] = value;
        Record("SetTabState", t, value);
    }
    int GetTabState(int t) const override
    {
        // Uses find because operator[] would insert an entry and does not compile in a const
        // method.
        const auto it = tabStates.find(t);
        return it == tabStates.end() ? 0 : it->second;
    }
    // Logged only. GetTabLayout goes on answering from the fields, so a test that needs the new
    // layout to take effect must set it there itself.
    void SelectLayout(int t, int n) override { Record("SelectLayout", t, n); }
    void SetSingleCellIndex(int cell) override { Record("SetSingleCellIndex", cell); }
    bool IsDevicePaneVisible() const override { return devicePaneVisible; }
    bool SequenceLayoutSelected() const override { return sequenceLayoutSelected; }
    bool WallSequenceSelected() const override { return wallSequenceSelected; }
    CSiteInfo* SelectedWallCamera(const QString& key) const override
    {
        // An unknown key gives null, the same answer as a key stored with a null camera.
        const auto it = wallCameras.find(key);
        return it == wallCameras.end() ? nullptr : it->second;
    }
    void SetCurrentViewerID(const QString& viewerId) override
    {
        currentViewerId = viewerId;
        Record("SetCurrentViewerID", viewerId);
    }
    void PostCellCommand(int id) override { Record("PostCellCommand", id); }
    void ClearOsdButtons() override { Record("ClearOsdButtons"); }
    void SaveLiveProfile() override { Record("SaveLiveProfile"); }
    void SaveSettings() override { Record("SaveSettings"); }
    void RefreshLiveviewLayouts() override { Record("RefreshLiveviewLayouts"); }
    void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) override
    {
        Record("UpdateDeviceTreeState", device, ignoreTiles);
    }
    QString SnapshotFolder() const override { return snapshotFolder; }
    void SnapshotFormats(bool& bmp, bool& jpg, bool& png) const override
    {
        bmp = snapshotBmp;
        jpg = snapshotJpg;
        png = snapshotPng;
    }
    void OpenSnapshotFolder(const QString& folder) override
    {
        Record("OpenSnapshotFolder", folder);
    }
    QImage DewarpSnapshot(const QString& viewerId, const CViewerInfo&, const QImage&) override
    {
        // Only the viewer id is logged, and the result is a null image, so the caller must cope
        // with getting no picture.
        Record("DewarpSnapshot", viewerId);
        return {};
    }
    void ReleasePanorama(CPanorama* engine) override { Record("ReleasePanorama", engine); }
    void PushCellToWall(bool send) override { Record("PushCellToWall", send); }
    void PushLayoutToWall(bool send) override { Record("PushLayoutToWall", send); }
    void DropCameraOnViewer(int cell, int action, CSiteInfo* camera) override
    {
        Record("DropCameraOnViewer", cell, action, camera);
    }
    void SendCameraToWallCell(int cell) override { Record("SendCameraToWallCell", cell); }
    void AssignCameraToWallCell(int cell) override { Record("AssignCameraToWallCell", cell); }
    void MoveWallCell(const QString& key, int cell, int fromCell) override
    {
        // The target cell comes before the source cell, the reverse of MoveSequenceCell: moving
        // cell 3 to cell 0 logs 0, 3 here and 3, 0 there.
        Record("MoveWallCell", key, cell, fromCell);
    }
    void MoveSequenceCell(
        const QString& key, const QString& oldKey, int fromCell, int cell) override
    {
        Record("MoveSequenceCell", key, oldKey, fromCell, cell);
    }
    void DefaultOsdFlags(bool& name, bool& time, bool& record) const override
    {
        name = osdName;
        time = osdTime;
        record = osdRecord;
    }
    void UpdateOsdChecks(bool name, bool time, bool record) override
    {
        Record("UpdateOsdChecks", name, time, record);
    }
    const QImage* CellBackground() const override
    {
        // Points into the field itself, so it is valid only while this object lives, and a later
        // change of the field shows through it.
        return cellBackground.isNull() ? nullptr : &cellBackground;
    }
};

} // namespace vyra::test
