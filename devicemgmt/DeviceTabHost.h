#pragma once

// What the device tab (its page, tree and dialogs) asks of the main frame. The frame
// implements it; every operation runs on the user-interface thread. The defaults fit a frame
// without the part that would answer (tests override what they observe).

#include <QString>

class CDevice;
class CDeviceManager;
class CSeqManager;
class CViewerManager;
class QTreeWidgetItem;
class QWidget;
namespace vyra {
class CVyraClientControl;
}

class IDeviceTabHost {
public:
    virtual ~IDeviceTabHost() = default;

    // ---- model; null while there is no document
    virtual CDeviceManager* Devices() = 0;
    virtual CViewerManager* Viewers() = 0;
    // The ribbon tab in front (106 live view, 137 playback, 102 e-map, 294 video wall).
    virtual int CurrentTab() const = 0;
    virtual QWidget* FrameWindow() { return nullptr; }

    // ---- maps
    virtual bool IsSiteOnEMap(const QString&) { return false; }
    virtual bool HasActiveMap() { return false; }
    virtual void RemoveMapSitesOfDevice(const QString&) { }
    virtual void ReconnectMapCameras() { }
    virtual void LocateCameraOnMap(const QString&) { }
    // The geographic map is the view in front; then a drag also shows the camera there.
    virtual void OnDeviceTreeDrag(const QString&) { }

    // ---- settings, events, panes
    virtual void SaveSettings() { }
    virtual void SaveLastProfile(bool) { }
    virtual void SaveLastProfileOnLiveview() { }
    virtual void SetupCameraEventDispatch() { }
    virtual void ReloadEventDispatch() { }
    virtual void RefreshAdvEventDeviceTree() { }
    virtual void EnableUserInterface(bool) { }
    virtual void StopCameraEventTimer() { }
    virtual void StartCameraEventTimer() { }

    // ---- live view
    virtual void SetViewerFlagForDevice(const QString&, bool) { }
    virtual void OnDeviceChanged(CDevice*) { }
    virtual void RedrawLiveViews() { }
    virtual void ShowDeviceInLiveview(CDevice*, bool) { }
    virtual int CurrentCellCount() const { return 0; }
    virtual void SetLastShownKey(const QString&) { }
    virtual bool IsWallDeviceSelected() { return false; }

    // ---- selection feedback: task panel and ribbon device buttons
    virtual void ShowNoDeviceInfo() { }
    virtual void ShowDeviceInfo(CDevice*) { }
    virtual void ShowCameraInfo(CDevice*) { }
    virtual void EnableModifyNVRButton(bool) { }

    // ---- other dialogs of the frame
    virtual void ShowAccountManager() { }
    virtual void ShowAbout() { }
    virtual void OpenWebPage(const QString&) { }
    // The program's client control (LAN search, found devices); null without one.
    virtual vyra::CVyraClientControl* ClientControl() { return nullptr; }

    // ---- group management (live-view page)
    // The document's sequence groups; null while there is no document.
    virtual CSeqManager* Sequences() { return nullptr; }
    virtual void UpdateSequenceLayoutCombo() { }
    // A layout item of the group tree was selected (its layout is shown for editing), or none
    // is any longer (null: the item is gone or another item was selected).
    virtual void SetSelectedGroupLayout(QTreeWidgetItem*) { }
    // Before the first group layout is shown: the operator's live view is stored, and it comes
    // back when the device root is selected again.
    virtual void RefreshLiveviewLayouts() { }
    virtual void ShowLiveviewProfile() { }
    virtual void EnableDisplayModeGroup(bool) { }
    virtual void EnableAllViews(bool) { }
    virtual void FillSequenceCombos() { }
    virtual void DisableAllLiveview() { }
    virtual void UpdateDeviceTreeState(CDevice*, bool) { }
};
