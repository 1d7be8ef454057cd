// The document and the window as the map tree pane, the picture-map canvas and its camera
// pop-ups see them. The document is found anew on each call (the program's one document).
#include "mainframe/maps/MapsController.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "emap/EMapView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/eventpanes/IEvents.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/placement/ISelection.h"

namespace vyra {

namespace {

CVyraClientDoc* MapsDocument()
{
    return CVyraClientDoc::Instance();
}

// The viewer bound to a pop-up window for the camera of the key; null for none.
CViewerInfo* PopupViewerOf(const QString& key, QWidget* window)
{
    CVyraClientDoc* doc = MapsDocument();
    if (!doc)
        return nullptr;
    CViewerManager& viewers = doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* viewer = nullptr;
        if (viewers.GetAt(i, &viewer) && viewer && window && viewer->GetCellIndex() == -1
            && viewer->GetDeviceID() == key && viewer->GetWindow() == window)
            return viewer;
    }
    return nullptr;
}

} // namespace

bool MapsController::HasDocument() const
{
    return MapsDocument() != nullptr;
}

CEMapManager* MapsController::MapStore()
{
    return MapsDocument() ? &MapsDocument()->GetEMapManager() : nullptr;
}

CDeviceManager* MapsController::Devices()
{
    return MapsDocument() ? &MapsDocument()->GetDeviceManager() : nullptr;
}

void MapsController::AddEMapView(IEMapView* view)
{
    if (MapsDocument())
        MapsDocument()->AddEMapView(view);
}

void MapsController::RemoveEMapView(IEMapView* view)
{
    if (MapsDocument())
        MapsDocument()->RemoveEMapView(view);
}

bool MapsController::AddCameraToEMap(const QString& key, int x, int y, int rotate, int style)
{
    return MapsDocument() && MapsDocument()->AddCameraToEMap(key, x, y, rotate, style);
}

void MapsController::SaveSettings()
{
    m_frame.SaveSettings();
}

bool MapsController::SelectMap(const QString& mapID)
{
    CVyraClientDoc* doc = MapsDocument();
    if (!doc || !doc->SelectMap(mapID))
        return false;
    // A picture map chosen while the geographic page is shown brings the canvas.
    if (doc->GetCurrentMapKind() == 2 && m_frame.CurrentTab() == kRibbonTabEmap
        && !qobject_cast<CEMapView*>(m_frame.CurrentView())) {
        m_links.LiveGrid().OnChooseView(2);
        doc->ReloadEMapViews();
    }
    return true;
}

int MapsController::GetCurrentMapKind() const
{
    return MapsDocument() ? MapsDocument()->GetCurrentMapKind() : 0;
}

void MapsController::ShowMapView()
{
    if (MapsDocument())
        MapsDocument()->ShowMapView();
}

bool MapsController::SelectSiteOnEMap(const QString& mapID, const QString& siteID)
{
    return MapsDocument() && MapsDocument()->SelectSiteOnEMap(mapID, siteID);
}

void MapsController::AddEMap(
    const QString& name, const QString& picture, const QString& parentID, QString& newID)
{
    if (MapsDocument())
        MapsDocument()->AddEMap(name, picture, parentID, newID);
}

void MapsController::DeleteEMap(const QString& parentID, const QString& mapID)
{
    if (MapsDocument())
        MapsDocument()->DeleteEMap(parentID, mapID);
}

void MapsController::RemoveSiteFromEMap(const QString& mapID, const QString& siteID)
{
    if (MapsDocument())
        MapsDocument()->RemoveSiteFromEMap(mapID, siteID);
}

void MapsController::SetEMapSiteRotation(const QString& mapID, const QString& siteID, int rotate)
{
    if (MapsDocument())
        MapsDocument()->SetEMapSiteRotation(mapID, siteID, rotate);
}

void MapsController::SetEMapSiteStyle(const QString& mapID, const QString& siteID, int style)
{
    if (MapsDocument())
        MapsDocument()->SetEMapSiteStyle(mapID, siteID, style);
}

void MapsController::RefreshMapPanes()
{
    if (MapsDocument())
        MapsDocument()->RefreshMapPanes();
}

QString MapsController::GetEMapFilePath(const QString& fileName)
{
    return CVyraClientDoc::GetEMapFilePath(fileName);
}

bool MapsController::EMapTabShown() const
{
    return m_frame.CurrentTab() == kRibbonTabEmap;
}

void MapsController::ShowDeviceInfo(const QString& key)
{
    // A camera the account may not use shows nothing of itself and leaves the pane as it is.
    if (!IsDeviceAllowed(key))
        return;
    if (const std::shared_ptr<CSiteInfo> camera
        = MapsDocument() ? MapsDocument()->GetDeviceManager().FindChannelShared(key) : nullptr)
        m_links.Selection().ShowCameraInfo(camera.get());
}

void MapsController::ShowNoDeviceInfo()
{
    m_links.Selection().ShowNoDeviceInfo();
}

bool MapsController::IsDeviceAllowed(const QString& key) const
{
    CAccount account; // an empty default account when the user has none
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    return account.IsDeviceAllowed(key);
}

bool MapsController::GetAutoPopEventWnd() const
{
    return m_links.Events().GetAutoPopEventWnd();
}

bool MapsController::GetAutoPopDIWnd() const
{
    return m_links.Events().GetAutoPopDIWnd();
}

bool MapsController::GetAutoPopNVRDIWnd() const
{
    return m_links.Events().GetAutoPopNVRDIWnd();
}

void MapsController::ReloadEventDispatch()
{
    m_links.Events().ReloadEventDispatch();
}

bool MapsController::BindPopupViewer(
    const QString& key, QWidget* window, int width, int height, const QString& osdName, bool flag)
{
    CVyraClientDoc* doc = MapsDocument();
    // The map's own timers still open alarm pop-ups while the exit runs: those get no tile
    // (the exit has removed them all) and play nothing. Nor while a tab change runs: it stops
    // the shown streams and removes the tiles in its waits, and the canvas may be on its way
    // out; a pop-up's stream started then would run beside those stops.
    if (!doc || m_frame.IsClosing() || m_frame.IsTabChanging())
        return false;
    doc->GetViewerManager().AddViewer(
        -1, window, key, width, height, nullptr, false, 0, osdName, flag);
    // The pop-up starts its camera's stream only when none runs, and stops only that.
    const std::shared_ptr<CSiteInfo> camera = doc->GetDeviceManager().FindChannelShared(key);
    if (camera && !camera->IsPlaying()
        && doc->GetDeviceManager().PlayDevice(key))
        m_popupStarted.insert(key);
    return true;
}

void MapsController::ResizePopupViewer(const QString& key, QWidget* window, int width, int height)
{
    if (CViewerInfo* viewer = PopupViewerOf(key, window))
        viewer->CreateMemoryDC(window, width, height);
}

void MapsController::UnbindPopupViewer(const QString& key, QWidget* window)
{
    CVyraClientDoc* doc = MapsDocument();
    if (!doc)
        return;
    // Only the pop-up's own viewer goes: the canvas may close its pop-ups after another tab
    // has put the same camera in a cell again.
    CViewerManager& viewers = doc->GetViewerManager();
    if (CViewerInfo* viewer = PopupViewerOf(key, window))
        viewers.RemoveViewer(viewer->GetViewerID());
    // The stream it started stops unless something else shows the camera by now.
    if (m_popupStarted.erase(key) && !viewers.HasDevice(key))
        doc->GetDeviceManager().StopDevice(key);
}

const QImage* MapsController::PopupPicture(const QString& key, QWidget* window)
{
    CViewerInfo* viewer = PopupViewerOf(key, window);
    return viewer && viewer->HasSurface() ? &viewer->Surface() : nullptr;
}

} // namespace vyra
