#pragma once

// What the device tab (its page, tree and dialogs) asks of the main frame. The frame
// implements every operation; each runs on the user-interface thread. Tests use the recording
// host of tests/common.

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
    virtual QWidget* FrameWindow() = 0;
    // The window is being destroyed: the tree's selection changes as its items go, and the
    // ribbon is no longer set from them.
    virtual bool IsClosing() const = 0;

    // ---- maps
    virtual bool IsSiteOnEMap(const QString&) = 0;
    virtual bool HasActiveMap() = 0;
    virtual void RemoveMapSitesOfDevice(const QString&) = 0;
    virtual void ReconnectMapCameras() = 0;
    virtual void LocateCameraOnMap(const QString&) = 0;
    // The geographic map is the view in front; then a drag also shows the camera there.
    virtual void OnDeviceTreeDrag(const QString&) = 0;

    // ---- settings, events, panes
    virtual void SaveSettings() = 0;
    virtual void SaveLastProfile(bool) = 0;
    virtual void SaveLastProfileOnLiveview() = 0;
    virtual void SetupCameraEventDispatch() = 0;
    virtual void ReloadEventDispatch() = 0;
    virtual void RefreshAdvEventDeviceTree() = 0;
    virtual void EnableUserInterface(bool) = 0;
    virtual void StopCameraEventTimer() = 0;
    virtual void StartCameraEventTimer() = 0;

    // ---- live view
    virtual void SetViewerFlagForDevice(const QString&, bool) = 0;
    // A device was modified: the tiles of an NVR go and the live profile is saved.
    virtual void OnDeviceChanged(CDevice* device) = 0;
    virtual void RedrawLiveViews() = 0;
    virtual void ShowDeviceInLiveview(CDevice*, bool) = 0;
    // The cell a camera placed from the tree goes to: the shown page's cell of the paged single
    // view, else the first free cell of the grid; -1 when there is none.
    virtual int PlacementCell() = 0;
    virtual void SetLastShownKey(const QString&) = 0;
    // Whether a camera was placed in a cell since the tree's selection last asked; asking
    // clears it.
    virtual bool TakeCellJustAssigned() = 0;
    virtual bool IsWallDeviceSelected() = 0;

    // ---- selection feedback: task panel and ribbon device buttons
    virtual void ShowNoDeviceInfo() = 0;
    virtual void ShowDeviceInfo(CDevice*) = 0;
    virtual void ShowCameraInfo(CDevice*) = 0;
    virtual void EnableModifyNVRButton(bool) = 0;

    // ---- other dialogs of the frame
    virtual void ShowAccountManager() = 0;
    virtual void ShowAbout() = 0;
    virtual void OpenWebPage(const QString&) = 0;
    // The program's client control (LAN search, found devices); null without one.
    virtual vyra::CVyraClientControl* ClientControl() = 0;

    // ---- group management (live-view page)
    // The document's sequence groups; null while there is no document.
    virtual CSeqManager* Sequences() = 0;
    virtual void UpdateSequenceLayoutCombo() = 0;
    // A layout item of the group tree was selected (its layout is shown for editing), or none
    // is any longer (null: the item is gone or another item was selected).
    virtual void SetSelectedGroupLayout(QTreeWidgetItem*) = 0;
    // Before the first group layout is shown: the operator's live view is stored, and it comes
    // back when the device root is selected again.
    virtual void RefreshLiveviewLayouts() = 0;
    virtual void ShowLiveviewProfile() = 0;
    virtual void EnableDisplayModeGroup(bool) = 0;
    virtual void EnableAllViews(bool) = 0;
    virtual void FillSequenceCombos() = 0;
    virtual void DisableAllLiveview() = 0;
    // The device's tree icons again; with ignoreTiles the shown-in-a-tile icons are not used.
    virtual void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) = 0;
};
