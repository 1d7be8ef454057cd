#pragma once
// What the map tree pane, the picture-map canvas and its camera pop-ups need of the document
// and the main window. The frame implements it; tests use a document with a recording frame.
// User-interface thread only.

#include <QString>

class QImage;
class QWidget;
class CDeviceManager;

namespace vyra {

class CEMapManager;
class IEMapView;

class IEMapUiHost {
public:
    virtual ~IEMapUiHost() = default;

    // ---- the document (each is a no-op or false without one)
    virtual bool HasDocument() const = 0;
    // Null without a document.
    virtual CEMapManager* MapStore() = 0;
    virtual CDeviceManager* Devices() = 0;
    virtual void AddEMapView(IEMapView* view) = 0;
    virtual void RemoveEMapView(IEMapView* view) = 0;
    virtual bool AddCameraToEMap(const QString& key, int x, int y, int rotate, int style) = 0;
    virtual void SaveSettings() = 0;
    virtual bool SelectMap(const QString& mapID) = 0;
    virtual int GetCurrentMapKind() const = 0;
    virtual void ShowMapView() = 0;
    virtual bool SelectSiteOnEMap(const QString& mapID, const QString& siteID) = 0;
    virtual void AddEMap(
        const QString& name, const QString& picture, const QString& parentID, QString& newID)
        = 0;
    virtual void DeleteEMap(const QString& parentID, const QString& mapID) = 0;
    virtual void RemoveSiteFromEMap(const QString& mapID, const QString& siteID) = 0;
    virtual void SetEMapSiteRotation(const QString& mapID, const QString& siteID, int rotate) = 0;
    virtual void SetEMapSiteStyle(const QString& mapID, const QString& siteID, int style) = 0;
    // "Delete All Maps": every picture map goes and the tree is rebuilt.
    virtual void RefreshMapPanes() = 0;
    // The path a picture of that file name gets in the "EMap" folder (made when missing).
    virtual QString GetEMapFilePath(const QString& fileName) = 0;

    // ---- the main window
    // The current ribbon tab is E-map.
    virtual bool EMapTabShown() const = 0;
    // The task pane shows the camera of the key; nothing known clears it.
    virtual void ShowDeviceInfo(const QString& key) = 0;
    virtual void ShowNoDeviceInfo() = 0;
    virtual void LocateEmapCamera(const QString& key, bool secondFamily) = 0;
    // "ADD" or "DEL" of a camera on a map: the tree pane follows.
    virtual void NotifyEmapCameraChange(
        const QString& change, const QString& mapID, const QString& key)
        = 0;
    virtual void SetDeviceOnMapState(const QString& key, bool placed) = 0;
    // 1: the tree's selection to the first child; 2: to the parent.
    virtual void MoveEmapTreeSelection(int how) = 0;
    virtual void ForgetEmapCameraItem(const QString& key) = 0;
    virtual void UnmapEmapCamera(const QString& key) = 0;
    // The current user's account allows the device key.
    virtual bool IsDeviceAllowed(const QString& key) const = 0;
    virtual bool GetAutoPopEventWnd() const = 0;
    virtual bool GetAutoPopDIWnd() const = 0;
    virtual bool GetAutoPopNVRDIWnd() const = 0;
    // The first map selection reaching the event dispatch thread reloads its configuration.
    virtual void ReloadEventDispatch() = 0;

    // ---- pop-up video: a viewer without a cell bound to the window; the stream starts when
    // none runs and only what was started here stops again.
    virtual bool BindPopupViewer(const QString& key, QWidget* window, int width, int height,
        const QString& osdName, bool flag)
        = 0;
    virtual void ResizePopupViewer(const QString& key, QWidget* window, int width, int height) = 0;
    // Lets go of the viewer bound to that pop-up window only, never another tile of the camera.
    virtual void UnbindPopupViewer(const QString& key, QWidget* window) = 0;
    // The picture the live pump drew for the pop-up window; null before the first one.
    virtual const QImage* PopupPicture(const QString& key, QWidget* window) = 0;
};

} // namespace vyra
