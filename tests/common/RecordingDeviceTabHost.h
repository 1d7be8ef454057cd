/*
 * Gives device tab code a complete host without a frame around it. Questions are answered straight
 * from public fields that a test sets beforehand, and they leave no line in the call log; requests
 * for an action are logged and mostly do nothing else. A few actions also change a field or run a
 * test's hook, which lets a test simulate other work happening in the middle of a call. The models
 * are real objects held by value, so the pointers handed out stay valid as long as the host lives.
 */
#pragma once
// The device tab's host of the tests: it owns the device, viewer and sequence models, answers
// from its fields and records every call.

#include "devicemgmt/DeviceTabHost.h"
#include "devices/DeviceManager.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewerManager.h"
#include "tests/common/CallLog.h"

#include <functional>
#include <set>
#include <utility>

namespace vyra::test {

class RecordingDeviceTabHost : public IDeviceTabHost, public CallLog {
public:
    CDeviceManager devices;
    CViewerManager viewers;
    CSeqManager sequences;
    int tab = 106;
    // Handed out unchanged by PlacementCell; stays at -1 until a test sets a cell.
    int placementCell = -1;
    std::set<QString> onMap; // keys placed on a map
    bool activeMap = false;
    bool wallDeviceSelected = false;
    bool uiEnabled = true;
    bool closing = false; // the frame's closing flag
    bool cellJustAssigned = false;
    // The item last passed to SetSelectedGroupLayout, not owned. It is left dangling if the tree
    // deletes that item, so compare it only while the item is known to exist.
    QTreeWidgetItem* shownLayout = nullptr;
    // Null until a test supplies one, and not owned; ClientControl returns it as it is.
    CVyraClientControl* control = nullptr;
    // Runs inside DisableAllLiveview, where the frame's wait for the streams pumps messages.
    std::function<void()> duringDisableAllLiveview;

    CDeviceManager* Devices() override { return &devices; }
    CViewerManager* Viewers() override { return &viewers; }
    int CurrentTab() const override { return tab; }
    // There is no frame window here, so code under test must cope with null.
    QWidget* FrameWindow() override { return nullptr; }
    bool IsClosing() const override { return closing; }

    bool IsSiteOnEMap(const QString& key) override { return onMap.count(key) != 0; }
    bool HasActiveMap() override { return activeMap; }
    void RemoveMapSitesOfDevice(const QString& id) override
    {
        Record("RemoveMapSitesOfDevice", id);
    }
    void ReconnectMapCameras() override { Record("ReconnectMapCameras"); }
    // Runs inside the map's locate, as its waits may run other work (e.g. a tree rebuild).
    std::function<void()> duringLocate;
    std::function<void()> duringEventSetup;
    void LocateCameraOnMap(const QString& key) override
    {
        // The hook runs before the line is recorded, the reverse of the other hooks in this class,
        // so lines the hook causes come ahead of LocateCameraOnMap. The key is a reference that is
        // read after the hook: the caller's string must survive whatever the hook does, such as a
        // rebuild that deletes tree items.
        if (duringLocate)
            duringLocate();
        Record("LocateCameraOnMap", key);
    }
    // Runs inside the map's answer to a drag's key.
    std::function<void()> duringTreeDrag;
    void OnDeviceTreeDrag(const QString& key) override
    {
        // Recorded first, so the key is no longer needed here once the hook starts and the hook
        // may destroy its source.
        Record("OnDeviceTreeDrag", key);
        if (duringTreeDrag)
            duringTreeDrag();
    }

    void SaveSettings() override { Record("SaveSettings"); }
    void SaveLastProfile(bool fromStore) override { Record("SaveLastProfile", fromStore); }
    void SaveLastProfileOnLiveview() override { Record("SaveLastProfileOnLiveview"); }
    void SetupCameraEventDispatch() override
    {
        Record("SetupCameraEventDispatch");
        if (duringEventSetup) // the frame's reload runs events
            duringEventSetup();
    }
    void ReloadEventDispatch() override { Record("ReloadEventDispatch"); }
    void RefreshAdvEventDeviceTree() override { Record("RefreshAdvEventDeviceTree"); }
    void EnableUserInterface(bool on) override
    {
        // Only the last call counts, there is no nesting: two calls with false followed by one
        // with true leave uiEnabled true. The log keeps all three.
        uiEnabled = on;
        Record("EnableUserInterface", on);
    }
    void StopCameraEventTimer() override { Record("StopCameraEventTimer"); }
    void StartCameraEventTimer() override { Record("StartCameraEventTimer"); }

    void SetViewerFlagForDevice(const QString& key, bool allowed) override
    {
        Record("SetViewerFlagForDevice", key, allowed);
    }
    void OnDeviceChanged(CDevice* device) override { Record("OnDeviceChanged", device); }
    void RedrawLiveViews() override { Record("RedrawLiveViews"); }
    void ShowDeviceInLiveview(CDevice* device, bool restore) override
    {
        Record("ShowDeviceInLiveview", device, restore);
    }
    int PlacementCell() override { return placementCell; }
    void SetLastShownKey(const QString& key) override { Record("SetLastShownKey", key); }
    // Reading the flag clears it: after a test sets it to true, the first call returns true and
    // the next returns false.
    bool TakeCellJustAssigned() override { return std::exchange(cellJustAssigned, false); }
    bool IsWallDeviceSelected() override { return wallDeviceSelected; }

    void ShowNoDeviceInfo() override { Record("ShowNoDeviceInfo"); }
    void ShowDeviceInfo(CDevice* device) override { Record("ShowDeviceInfo", device); }
    void ShowCameraInfo(CDevice* device) override { Record("ShowCameraInfo", device); }
    void EnableModifyNVRButton(bool on) override { Record("EnableModifyNVRButton", on); }

    void ShowAccountManager() override { Record("ShowAccountManager"); }
    void ShowAbout() override { Record("ShowAbout"); }
    void OpenWebPage(const QString& url) override { Record("OpenWebPage", url); }
    CVyraClientControl* ClientControl() override { return control; }

    CSeqManager* Sequences() override { return &sequences; }
    void UpdateSequenceLayoutCombo() override { Record("UpdateSequenceLayoutCombo"); }
    void SetSelectedGroupLayout(QTreeWidgetItem* item) override
    {
        shownLayout = item;
        Record("SetSelectedGroupLayout", item);
    }
    void RefreshLiveviewLayouts() override { Record("RefreshLiveviewLayouts"); }
    void ShowLiveviewProfile() override { Record("ShowLiveviewProfile"); }
    void EnableDisplayModeGroup(bool on) override { Record("EnableDisplayModeGroup", on); }
    void EnableAllViews(bool on) override { Record("EnableAllViews", on); }
    void FillSequenceCombos() override { Record("FillSequenceCombos"); }
    void DisableAllLiveview() override
    {
        // Recorded ahead of the hook, so lines logged by work that runs during the wait follow
        // this one.
        Record("DisableAllLiveview");
        if (duringDisableAllLiveview)
            duringDisableAllLiveview();
    }
    void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) override
    {
        Record("UpdateDeviceTreeState", device, ignoreTiles);
    }
};

} // namespace vyra::test
