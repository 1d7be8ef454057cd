#pragma once

// The map tree pane, the picture-map canvas and the geographic map as the other concerns see
// them.

#include <QString>

namespace vyra {

class CEMapView;
class CEmapTreeDlg;
class IEMapUiHost;

class IMaps {
public:
    virtual ~IMaps() = default;
    virtual void OnEmapTabChanged(bool entered) = 0;
    virtual void FillPopoutLimitCombo() = 0;
    virtual void FillPopoutDurationCombo() = 0;
    virtual CEMapView* EMapCanvas() const = 0;
    virtual CEmapTreeDlg* EmapTreeDlg() const = 0;
    // The tree dialog and every map view clear alarms by themselves (check 643).
    virtual void SetAutoClearAlarm(bool on) = 0;
    // The canvas looks for cameras to pop up (any of 401, 647, 648 on).
    virtual void SetPopupTimers(bool on) = 0;
    // The live view left for the picture map: the active map (or the root) in the canvas and
    // the tree.
    virtual void SelectActiveMapAfterSwitch() = 0;
    // Device messages for the map tree: the NVR's camera icons, and 32897 / 32899.
    virtual void UpdateMapCameraIcons(const QString& nvr) = 0;
    virtual void OnMapDeviceMessage(int id, const QString& key) = 0;
    virtual void LocateCameraOnMap(const QString& siteID) = 0;
    virtual void OnDeviceTreeDrag(const QString& key) = 0;
    virtual void RemoveEmapCamera(const QString& siteID) = 0;
    virtual void SetDeviceOnMapState(const QString& siteKey, bool placed) = 0;
    virtual void DeleteEmapPicture(const QString& picturePath) = 0;
    virtual void RefreshEmapTree() = 0;
    virtual IEMapUiHost* EMapUiHost() = 0;
};

} // namespace vyra
