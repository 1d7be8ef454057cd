#pragma once

// The maps of the main window: the map tree pane (pane 61449), the picture-map canvas (view
// kind 2), the geographic page (view kind 3), the map records of the page and of other local
// programs, and the E-map tab's commands (102, 121, 136, 156, 318, 701, 702, 32960, 32961).
// It is the host of the map windows and of the geographic view: they call back into it, so
// none of them outlives it.
//
// UI thread only.

#include "emap/EMapUiHost.h"
#include "emap/GoogleMapViewHost.h"
#include "mainframe/maps/IMaps.h"
#include "platform/ui/RibbonBar.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <set>

class QWidget;

namespace vyra {

class CMapRecordEndpoint;
class ControllerLinks;
class IFrameServices;

class MapsController final : public IMaps, public IEMapUiHost, public IGoogleMapViewHost {
public:
    MapsController(IFrameServices& frame, ControllerLinks& links);
    ~MapsController() override;
    MapsController(const MapsController&) = delete;
    MapsController& operator=(const MapsController&) = delete;

    // The map commands, the view factories of kinds 2 and 3, and the local record endpoint.
    void RegisterCommands();

    // ---- the geographic page (MapsController.cpp)
    // The geographic page as the client-area view of kind 3.
    QWidget* ShowGoogleMapView(QWidget* parent);
    // The record of the map page (or of another local program): false when it is not 788
    // bytes (not ours); a record the decoder refuses is dropped.
    bool OnCopyData(const QByteArray& record);
    // A camera dragged from the device tree while the geographic view is shown: the page's
    // next click places it (or the page moves to it when it is placed already).
    void OnDeviceTreeDrag(const QString& key) override;
    // Shows the geographic view and the camera on it.
    void ShowSiteOnGoogleMap(const QString& siteKey);
    // Where the map records of other local programs arrive (null when it could not listen).
    CMapRecordEndpoint* MapRecordEndpoint() const { return m_mapRecordEndpoint.get(); }
    // What the map store reports when maps go.
    void RemoveEmapCamera(const QString& siteID) override;
    void SetDeviceOnMapState(const QString& siteKey, bool placed) override;
    void DeleteEmapPicture(const QString& picturePath) override;
    void RefreshEmapTree() override;
    // The E-map tab's combos 701 (pop-up windows at once, "1".."10") and 702 (seconds a pop-up
    // stays): filled when the tab is entered, their choice sets g_emapPopupLimit and
    // g_emapPopupDuration.
    void FillPopoutLimitCombo() override;
    void FillPopoutDurationCombo() override;
    void OnPopoutWindowLimit();
    void OnPopoutWindowDuration();

    // ---- map tree pane and picture-map canvas (MapsUi.cpp)
    IEMapUiHost* EMapUiHost() override { return this; }
    // Pane 61449's page (made and filled the first time the pane is shown); null before.
    CEmapTreeDlg* EmapTreeDlg() const override;
    CEmapTreeDlg* ShowEmapTreePane();
    // The canvas in the client area (view kind 2); null while another view is shown.
    CEMapView* EMapCanvas() const override;
    void SelectActiveMapInTree(CEmapTreeDlg& tree);
    // The tree's timers run while the E-map tab is shown.
    void OnEmapTabChanged(bool entered) override;
    // Ribbon check 643 into the tree and the canvas.
    void SetAutoClearAlarm(bool on) override;
    // Timer 0 of the map canvas (3000 ms): it looks for cameras to pop up.
    void SetPopupTimers(bool on) override;
    void SelectActiveMapAfterSwitch() override;
    void UpdateMapCameraIcons(const QString& nvr) override;
    void OnMapDeviceMessage(int id, const QString& key) override;
    void LocateEmapCamera(const QString& siteID, bool secondFamily) override;
    void NotifyEmapCameraChange(
        const QString& change, const QString& mapID, const QString& key) override;
    void MoveEmapTreeSelection(int how) override;
    void ForgetEmapCameraItem(const QString& key) override;
    void UnmapEmapCamera(const QString& key) override;
    // A camera item of the tree double-clicked: its pop-up on the canvas.
    void PopupCameraView(const QString& key);
    // The device tab's double click on a placed camera: its tree item (and so its map and
    // icon), its pop-up while motion pop-ups are off; a camera only on a geographic map is
    // shown on the page.
    void LocateCameraOnMap(const QString& siteID) override;

    // ---- the document and the window as the map windows see them (MapsUiHost.cpp); each
    // finds the document anew (the program's one document, a no-op or false without one)
    bool HasDocument() const override;
    CEMapManager* MapStore() override;
    CDeviceManager* Devices() override;
    void AddEMapView(IEMapView* view) override;
    void RemoveEMapView(IEMapView* view) override;
    bool AddCameraToEMap(const QString& key, int x, int y, int rotate, int style) override;
    void SaveSettings() override;
    bool SelectMap(const QString& mapID) override;
    int GetCurrentMapKind() const override;
    void ShowMapView() override;
    bool SelectSiteOnEMap(const QString& mapID, const QString& siteID) override;
    void AddEMap(const QString& name, const QString& picture, const QString& parentID,
        QString& newID) override;
    void DeleteEMap(const QString& parentID, const QString& mapID) override;
    void RemoveSiteFromEMap(const QString& mapID, const QString& siteID) override;
    void SetEMapSiteRotation(const QString& mapID, const QString& siteID, int rotate) override;
    void SetEMapSiteStyle(const QString& mapID, const QString& siteID, int style) override;
    void RefreshMapPanes() override;
    QString GetEMapFilePath(const QString& fileName) override;
    bool EMapTabShown() const override;
    void ShowDeviceInfo(const QString& key) override;
    void ShowNoDeviceInfo() override;
    bool IsDeviceAllowed(const QString& key) const override;
    bool GetAutoPopEventWnd() const override;
    bool GetAutoPopDIWnd() const override;
    bool GetAutoPopNVRDIWnd() const override;
    void ReloadEventDispatch() override;
    bool BindPopupViewer(const QString& key, QWidget* window, int width, int height,
        const QString& osdName, bool flag) override;
    void ResizePopupViewer(const QString& key, QWidget* window, int width, int height) override;
    void UnbindPopupViewer(const QString& key, QWidget* window) override;
    const QImage* PopupPicture(const QString& key, QWidget* window) override;

    // ---- the geographic view's host (MapsController.cpp)
    // A loaded page goes to the document, then a camera asked for while it loaded is shown.
    void OnGoogleMapPageLoaded(const QString& url, std::shared_ptr<IMapPageDocument> page) override;
    void OnMapPageRecord(const QByteArray& record) override;

private:
    // The command rows' runners (RegisterCommands).
    void OnGoogleMap(int id, const QVariant& arg);
    void OnRemoveMapSitesOfDevice(int id, const QVariant& arg);
    void OnReconnectMapCameras(int id, const QVariant& arg);
    void OnPopoutCombo(int id, const QVariant& arg);
    void OnEmap(int id, const QVariant& arg);
    void OnAddMap(int id, const QVariant& arg);
    void OnDeleteMap(int id, const QVariant& arg);
    void OnMapPanel(int id, const QVariant& arg);
    void UpdateMapPanel(RibbonCommandUpdate& update);
    // The view factories of kinds 2 and 3 (MapsUi.cpp for the canvas).
    void RegisterEMapUi();

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    std::unique_ptr<CMapRecordEndpoint> m_mapRecordEndpoint;
    QString m_pendingGoogleMapSite; // shown once the page has loaded
    std::set<QString> m_popupStarted; // cameras whose stream a pop-up started
};

} // namespace vyra
