// The document's map operations: the store, the picture-map views, the frame's map panes and
// the geographic page kept in step.
#include "app/VyraClientDoc.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devices/Device.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapRecord.h"
#include "emap/EMapReports.h"
#include "emap/EMapView.h"
#include "liveview/LiveviewView.h"
#include "mainframe/MainFrame.h"
#include "mainframe/eventpanes/IEvents.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/maps/IMaps.h"
#include "platform/core/Text.h"
#include "xml/XmlDocument.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <vector>

namespace vyra {

namespace {

// The user at the window may use the camera of that key.
bool CurrentUserMayUse(const QString& key)
{
    // The account is looked up afresh at every call, so the answer follows whoever is the current
    // user at that moment.
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    return account.IsDeviceAllowed(key);
}

// The store reports to the main frame while there is one.
class FrameEMapReports : public IEMapReports {
public:
    // The frame is asked for at each call and no pointer to it is kept, so a report made while
    // there is no frame is simply dropped.
    bool HasMainWindow() const override { return GetMainFrame() != nullptr; }
    void RemoveEmapCamera(const QString& siteID) override
    {
        if (CMainFrame* frame = GetMainFrame())
            frame->Links().Maps().RemoveEmapCamera(siteID);
    }
    void SetDeviceOnMapState(const QString& siteKey, bool placed) override
    {
        if (CMainFrame* frame = GetMainFrame())
            frame->Links().Maps().SetDeviceOnMapState(siteKey, placed);
    }
    void DeleteEmapPicture(const QString& picturePath) override
    {
        if (CMainFrame* frame = GetMainFrame())
            frame->Links().Maps().DeleteEmapPicture(picturePath);
    }
};

// Page scripts take their arguments as text, with six decimals: 5.5 becomes "5.500000". A step of
// the last decimal is about 0.1 m of latitude.
QString Coordinate(double value)
{
    return QString::fromStdString(FormatFixed(value, 6)); // "%f"
}

// Sent to the page's NewCameraInfo in place of a site key when there is no camera to offer for
// placing.
QString None()
{
    return QStringLiteral("None");
}

} // namespace

// The handlers capture this document, so the settings files may not call them after it is gone.
// m_settingsFiles must exist before this is called.
void CVyraClientDoc::RegisterEMapSections()
{
    // Made once: the store gets a bare pointer while the document owns the object, so replacing it
    // on a second call would first destroy the one the store still points to.
    if (!m_emapReports) {
        m_emapReports = std::make_unique<FrameEMapReports>();
        m_emapManager.SetReports(m_emapReports.get());
    }
    m_settingsFiles->SetSectionReader(QStringLiteral("GoogleMaps"),
        [this](CXmlDocument&, const IEnXMLDOMElement& section) { ReadGoogleMapsSection(section); });
    m_settingsFiles->SetSectionWriter(
        QStringLiteral("GoogleMaps"), [this](CXmlDocument& doc, IEnXMLDOMElement& section) {
            WriteGoogleMapsSection(doc, section);
        });
    m_settingsFiles->SetSectionReader(QStringLiteral("EMaps"),
        [this](CXmlDocument&, const IEnXMLDOMElement& section) { ReadEMapsSection(section); });
    m_settingsFiles->SetSectionWriter(QStringLiteral("EMaps"),
        [this](CXmlDocument& doc, IEnXMLDOMElement& section) { WriteEMapsSection(doc, section); });
}

// ---------------------------------------------------------------------------------------------
// Sections

void CVyraClientDoc::WriteGoogleMapsSection(CXmlDocument& doc, IEnXMLDOMElement& section)
{
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function of the same name.
    vyra::WriteGoogleMapsSection(doc, section, m_emapManager);
}

void CVyraClientDoc::ReadGoogleMapsSection(const IEnXMLDOMElement& section)
{
    vyra::ReadGoogleMapsSection(section, m_emapManager);
}

void CVyraClientDoc::WriteEMapsSection(CXmlDocument& doc, IEnXMLDOMElement& section)
{
    // Without a frame the section gets the values last read, kept in m_emapFlags. With a frame its
    // event panes hold the current switches, and those win.
    EMapPopupFlags flags = m_emapFlags;
    if (CMainFrame* frame = GetMainFrame()) {
        flags.autoPopEventWnd = frame->Links().Events().GetAutoPopEventWnd();
        flags.autoPopDIWnd = frame->Links().Events().GetAutoPopDIWnd();
        flags.autoPopNVRDIWnd = frame->Links().Events().GetAutoPopNVRDIWnd();
        flags.autoRelieveAlarm = frame->Links().Events().GetAutoRelieveAlarm();
    }
    vyra::WriteEMapsSection(doc, section, m_emapManager, flags);
}

void CVyraClientDoc::ReadEMapsSection(const IEnXMLDOMElement& section)
{
    CMainFrame* frame = GetMainFrame();
    // The flags go in already filled with the current values, so a switch the section reader
    // leaves untouched stays as it is.
    EMapPopupFlags flags = m_emapFlags;
    if (frame) {
        flags.autoPopEventWnd = frame->Links().Events().GetAutoPopEventWnd();
        flags.autoPopDIWnd = frame->Links().Events().GetAutoPopDIWnd();
        flags.autoPopNVRDIWnd = frame->Links().Events().GetAutoPopNVRDIWnd();
        flags.autoRelieveAlarm = frame->Links().Events().GetAutoRelieveAlarm();
    }
    vyra::ReadEMapsSection(section, m_emapManager, flags);
    // Kept even when there is no frame, so that WriteEMapsSection can write the same values back.
    m_emapFlags = flags;
    // The panes must learn the values too, because WriteEMapsSection prefers theirs to m_emapFlags
    // and would otherwise write the old ones over what was read.
    if (frame) {
        frame->Links().Events().SetAutoPopEventWnd(flags.autoPopEventWnd);
        frame->Links().Events().SetAutoPopDIWnd(flags.autoPopDIWnd);
        frame->Links().Events().SetAutoPopNVRDIWnd(flags.autoPopNVRDIWnd);
        frame->Links().Events().SetAutoRelieveAlarm(flags.autoRelieveAlarm);
    }
}

// ---------------------------------------------------------------------------------------------
// Views

void CVyraClientDoc::AddEMapView(IEMapView* view)
{
    // A view registered twice would be reloaded twice. Order counts: the view at the front is the
    // one that SelectSiteOnEMap and GetEMapSiteProperty use.
    if (view && std::find(m_emapViews.begin(), m_emapViews.end(), view) == m_emapViews.end())
        m_emapViews.push_back(view);
}

// The list holds bare pointers, so a view must be taken out before it is destroyed. Removing one
// that is not listed does nothing.
void CVyraClientDoc::RemoveEMapView(IEMapView* view)
{
    std::erase(m_emapViews, view);
}

// Guards the operations on views: they load the active map, so a site of another map has no
// business with their items.
bool CVyraClientDoc::ActivePictureMapIs(const QString& mapID) const
{
    CEMapInfo* active = nullptr;
    return m_emapManager.GetActiveMap(active) && active->GetID() == mapID;
}

// The active map is set first because both refreshes below read it from the store. If the store
// refuses the ID, views and page stay untouched.
bool CVyraClientDoc::SelectMap(const QString& mapID)
{
    if (!m_emapManager.SetActiveMap(mapID))
        return false;
    ReloadEMapViews();
    // The geographic view follows the map that is now active.
    UpdateGoogleMapPosition();
    return true;
}

bool CVyraClientDoc::ReloadEMapViews()
{
    // Kind 1 is a geographic map, which the picture views do not show, so there is nothing to
    // reload and that counts as success. Kind 2 is a picture map. Any other value answers false.
    switch (GetCurrentMapKind()) {
    case 1:
        return true;
    case 2:
        // A copy: a view may unregister while it reloads.
        for (IEMapView* view : std::vector<IEMapView*>(m_emapViews)) {
            // Timers, alarm state and popups belong to the map being left, so they end before the
            // load. The timers start again only once the new map is in place.
            view->KillTimers();
            view->ClearAlarmMaps();
            view->CloseAllPopups();
            view->LoadActiveMap();
            view->StartTimers(1000);
        }
        return true;
    default:
        return false;
    }
}

// True says that the map is the active one, even when no view is registered to select the site in.
// Only the front view is selected.
bool CVyraClientDoc::SelectSiteOnEMap(const QString& mapID, const QString& siteID)
{
    if (!ActivePictureMapIs(mapID))
        return false;
    if (!m_emapViews.empty()) {
        m_emapViews.front()->SelectItem(siteID);
        m_emapViews.front()->RedrawNow();
    }
    return true;
}

int CVyraClientDoc::GetEMapSiteProperty(const QString& mapID, const QString& siteID)
{
    if (!ActivePictureMapIs(mapID))
        return 0;
    // With the right map active but no view to ask, the answer is 1. The 0 above stands for a map
    // that is not active.
    return m_emapViews.empty() ? 1 : m_emapViews.front()->GetItemStyle(siteID);
}

void CVyraClientDoc::ShowMapView()
{
    // A geographic map that is already active is kept. Otherwise the first one becomes active, and
    // if there is none the active map stays while the grid still changes its view.
    if (GetCurrentMapKind() != 1 && m_emapManager.GetGoogleMapCount() > 0) {
        QString id;
        m_emapManager.GetGoogleMapID(0, id);
        m_emapManager.SetActiveMap(id);
    }
    if (CMainFrame* frame = GetMainFrame())
        frame->Links().LiveGrid().OnChooseView(3);
}

void CVyraClientDoc::RefreshMapPanes()
{
    if (CMainFrame* frame = GetMainFrame())
        frame->Links().Maps().RefreshEmapTree();
}

// ---------------------------------------------------------------------------------------------
// Geographic page

void CVyraClientDoc::OnGoogleMapPageLoaded(
    const QString& url, std::shared_ptr<IMapPageDocument> page)
{
    Q_UNUSED(url);
    // The page must be handed over before any script is invoked on it. This also makes HasDocument
    // true for the later calls.
    m_webPage.SetDocument(std::move(page));
    CGoogleMapInfo* map = nullptr;
    // With no geographic map active the page stays loaded but gets neither a position nor markers.
    if (!m_emapManager.GetActiveGoogleMap(map))
        return;
    // The order is zoom, longitude, latitude. Zoom 12 at longitude 5.5 and latitude 50.25 goes out
    // as "12", "5.500000", "50.250000".
    m_webPage.InvokeScript(QStringLiteral("SetMapPosition"),
        { QString::number(map->GetZoom()), Coordinate(map->GetLongitude()),
            Coordinate(map->GetLatitude()) });
    PlaceGoogleMapMarkers();
}

bool CVyraClientDoc::UpdateGoogleMapPosition()
{
    CGoogleMapInfo* map = nullptr;
    // A map may be selected before its page has loaded. Nothing is lost then, since
    // OnGoogleMapPageLoaded sends the position when the page arrives.
    if (!m_webPage.HasDocument() || !m_emapManager.GetActiveGoogleMap(map))
        return false;
    m_webPage.InvokeScript(QStringLiteral("SetMapPosition"),
        { QString::number(map->GetZoom()), Coordinate(map->GetLongitude()),
            Coordinate(map->GetLatitude()) });
    return true;
}

void CVyraClientDoc::PlaceGoogleMapMarkers()
{
    // The sites of every geographic map are placed, not only those of the active one.
    for (int m = 0; m < m_emapManager.GetGoogleMapCount(); ++m) {
        QString mapID;
        CGoogleMapInfo* map = nullptr;
        if (!m_emapManager.GetGoogleMapID(m, mapID) || !m_emapManager.FindGoogleMap(mapID, map))
            continue;
        for (int s = 0; s < map->GetSiteCount(); ++s) {
            QString siteID, siteIP, mac;
            double lon = 0, lat = 0;
            int rotate = 0, index = 0;
            map->GetSiteID(s, siteID);
            map->GetSitePosition(siteID, lon, lat, rotate);
            map->GetSiteCamera(siteID, siteIP, mac, index);
            // The key is tried first, then the stored address and index, so a site whose key names
            // nothing can still find its camera. A site without a camera stays in the store and
            // only lacks its marker.
            CDevice* camera = FindMapCamera(siteID, siteIP, index);
            if (!camera)
                continue;
            // A camera the user may not use gets no marker (nor its name on the page).
            QString key;
            camera->AppendKeyPath(key);
            if (!CurrentUserMayUse(key))
                continue;
            // The marker carries the key the site is stored under, which may differ from the key
            // path of the camera found for it.
            m_webPage.InvokeScript(QStringLiteral("placeMarker1"),
                { siteID, camera->GetName(), Coordinate(lon), Coordinate(lat) });
        }
    }
}

// Offers the camera to the page for placing if it stands on no map yet. Otherwise any offer is
// withdrawn, and the page moves to the camera if its place is geographic.
bool CVyraClientDoc::ShowCameraOnGoogleMap(const QString& siteID)
{
    if (!m_webPage.HasDocument())
        return false;
    CSiteInfo* camera = nullptr;
    // An unknown camera and a forbidden one get the same answer, so the page learns neither name
    // nor key.
    if (!m_deviceManager.FindChannel(siteID, camera) || !CurrentUserMayUse(camera->GetFullID()))
        return m_webPage.InvokeScript(QStringLiteral("NewCameraInfo"), { None(), QString() });
    // Placed or not is asked by the camera's key: two NVRs may give their cameras the same
    // address and index.
    const QString key = camera->GetFullID();
    int flags = 0;
    // A camera already on a map of either sort is not offered again. The lowest bit of flags tells
    // that one of its places is geographic.
    if (!m_emapManager.GetSitePlacement(key, flags)) {
        return m_webPage.InvokeScript(
            QStringLiteral("NewCameraInfo"), { siteID, camera->GetName() });
    }
    // Only a geographic place moves the page; a floor-plan position means nothing to it.
    double lon = 0, lat = 0;
    int rotate = 0, style = 0;
    if ((flags & 1) && m_emapManager.GetSitePosition(key, lon, lat, rotate, style))
        m_webPage.InvokeScript(QStringLiteral("MoveTo"), { Coordinate(lon), Coordinate(lat) });
    return m_webPage.InvokeScript(QStringLiteral("NewCameraInfo"), { None(), QString() });
}

bool CVyraClientDoc::ShowSiteInLiveView(const QString& siteID)
{
    CDevice* camera = nullptr;
    int flags = 0;
    QString siteIP, mac;
    int index = 0;
    // A placed site goes through FindMapCamera, which can fall back on its stored address and
    // index. A key that is on no map is looked up directly as a channel.
    if (m_emapManager.GetSitePlacement(siteID, flags)
        && m_emapManager.GetSiteCamera(siteID, siteIP, mac, index))
        camera = FindMapCamera(siteID, siteIP, index);
    else
        m_deviceManager.FindChannel(siteID, camera);
    CMainFrame* frame = GetMainFrame();
    if (!camera || !frame || !frame->ClientArea())
        return false;
    // The right is checked on the camera actually found, since the fallback may lead to one whose
    // key is not siteID.
    QString key;
    camera->AppendKeyPath(key);
    if (!CurrentUserMayUse(key))
        return false;
    // The first cell: the lowest cell index of the grid in the client area.
    CLiveviewView* cell = nullptr;
    // findChildren follows the object tree, not the cell numbering, so the lowest index has to be
    // searched for: cells met as 2, 0, 1 give cell 0.
    for (CLiveviewView* c : frame->ClientArea()->findChildren<CLiveviewView*>()) {
        if (!cell || c->GetCellIndex() < cell->GetCellIndex())
            cell = c;
    }
    if (!cell)
        return false;
    cell->RegisterViewer(key);
    cell->update();
    return true;
}

bool CVyraClientDoc::AddCameraToGoogleMap(const QString& siteID, double longitude, double latitude)
{
    CSiteInfo* camera = nullptr;
    CGoogleMapInfo* map = nullptr;
    // Both lookups come before any change, so a false result leaves the map as it was.
    if (!m_deviceManager.FindChannel(siteID, camera) || !m_emapManager.GetActiveGoogleMap(map))
        return false;
    map->AddSite(siteID, longitude, latitude);
    // Address, MAC and channel index are stored beside the key because FindMapCamera and the
    // re-binding after device changes rely on them once the key names no channel.
    map->SetSiteCamera(siteID, camera->GetIP(), camera->GetMAC(), camera->GetChannelIndex());
    // Withdraws the offer that ShowCameraOnGoogleMap made, as the camera is now placed.
    m_webPage.InvokeScript(QStringLiteral("NewCameraInfo"), { None(), QString() });
    return true;
}

bool CVyraClientDoc::MoveCameraOnGoogleMap(const QString& siteID, double longitude, double latitude)
{
    CSiteInfo* camera = nullptr;
    CGoogleMapInfo* map = nullptr;
    // The camera must still be listed under this key, and the move applies to the active
    // geographic map only.
    if (!m_deviceManager.FindChannel(siteID, camera) || !m_emapManager.GetActiveGoogleMap(map))
        return false;
    map->SetSitePosition(siteID, longitude, latitude);
    return true;
}

void CVyraClientDoc::AddGoogleMap(
    const QString& name, int zoom, double longitude, double latitude, QString& newID)
{
    m_emapManager.AddGoogleMap(name, zoom, longitude, latitude, newID);
}

void CVyraClientDoc::OnMapPageRecord(const EMapRecordAnswer& record)
{
    // Kinds 1 and 2 place and move a camera by its key. Kind 3 makes a new map and uses the
    // record's zoom and position as its view. Other kinds are ignored.
    switch (record.kind) {
    case 1:
        AddCameraToGoogleMap(record.key, record.longitude, record.latitude);
        break;
    case 2:
        MoveCameraOnGoogleMap(record.key, record.longitude, record.latitude);
        break;
    case 3: {
        QString id;
        AddGoogleMap(QStringLiteral("Map 1"), record.zoom, record.longitude, record.latitude, id);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Picture maps

void CVyraClientDoc::AddEMap(
    const QString& name, const QString& picture, const QString& parentID, QString& newID)
{
    CEMapInfo* parent = nullptr;
    QString id;
    // A parent ID that names no map puts the new map at the top level.
    if (m_emapManager.FindMap(parentID, parent))
        parent->AddChildMap(name, picture, id);
    else
        m_emapManager.AddMap(name, picture, id);
    newID = id;
    // The new map becomes the active one in the store, but the views are not reloaded here. They
    // show it after ReloadEMapViews.
    m_emapManager.SetActiveMap(id);
}

void CVyraClientDoc::DeleteEMap(const QString& parentID, const QString& mapID)
{
    CEMapInfo* parent = nullptr;
    // A child is deleted by its parent map, which is handed the store's reporter for this. A
    // top-level map is deleted by the store itself.
    if (m_emapManager.FindMap(parentID, parent))
        parent->DeleteChildMap(mapID, m_emapManager.Reports());
    else
        m_emapManager.DeleteMap(mapID);
}

bool CVyraClientDoc::AddCameraToEMap(const QString& key, int x, int y, int rotate, int style)
{
    // Only the part after the first '@' is the channel key: "a@n1/c2" gives "n1/c2". A key without
    // '@' is taken whole.
    const qsizetype at = key.indexOf(QLatin1Char('@'));
    const QString siteID = at >= 0 ? key.mid(at + 1) : key;
    CSiteInfo* camera = nullptr;
    if (!m_deviceManager.FindChannel(siteID, camera))
        return false;
    // The test uses the key the site is stored under, so one camera stands on one picture map.
    if (m_emapManager.IsSiteOnEMap(siteID))
        return false;
    CEMapInfo* map = nullptr;
    // The last of the checks. The site is added only after all have passed, so a refusal leaves no
    // half-made site behind.
    if (!m_emapManager.GetActiveMap(map))
        return false;
    map->AddSite(siteID, double(x), double(y), rotate, style);
    map->SetSiteCamera(siteID, camera->GetIP(), camera->GetMAC(), camera->GetChannelIndex());
    return true;
}

void CVyraClientDoc::RemoveSiteFromEMap(const QString& mapID, const QString& siteID)
{
    CEMapInfo* map = nullptr;
    if (!m_emapManager.FindMap(mapID, map))
        return;
    // The store changes whichever map is active. The views follow only if they show this map, and
    // the map pane is told in either case.
    map->RemoveSite(siteID);
    RemoveSiteFromEMapViews(mapID, siteID);
    if (CMainFrame* frame = GetMainFrame())
        frame->Links().Maps().SetDeviceOnMapState(siteID, false);
}

void CVyraClientDoc::SetEMapSiteRotation(const QString& mapID, const QString& siteID, int rotate)
{
    CEMapInfo* map = nullptr;
    if (!m_emapManager.FindMap(mapID, map))
        return;
    // Stored first, so a map that is not on show has the new angle when it is next loaded. The
    // views are changed directly only for the active map.
    map->SetSiteRotate(siteID, rotate);
    SetEMapViewsSiteRotation(mapID, siteID, rotate);
}

void CVyraClientDoc::SetEMapSiteStyle(const QString& mapID, const QString& siteID, int style)
{
    CEMapInfo* map = nullptr;
    if (!m_emapManager.FindMap(mapID, map))
        return;
    // Same order as for the rotation: the stored site first, then the views if they show this map.
    map->SetSiteStyle(siteID, style);
    SetEMapViewsSiteStyle(mapID, siteID, style);
}

void CVyraClientDoc::RemoveSiteFromEMapViews(const QString& mapID, const QString& siteID)
{
    if (!ActivePictureMapIs(mapID))
        return;
    // Every registered view is changed here, not just the front one. The loop walks the list
    // itself, not a copy as ReloadEMapViews does, so these calls must not register or unregister a
    // view.
    for (IEMapView* view : m_emapViews) {
        view->RemoveItem(siteID);
        view->RedrawNow();
    }
}

void CVyraClientDoc::SetEMapViewsSiteRotation(
    const QString& mapID, const QString& siteID, int rotate)
{
    if (!ActivePictureMapIs(mapID))
        return;
    for (IEMapView* view : m_emapViews) {
        view->SetItemRotate(siteID, rotate);
        view->RedrawNow();
    }
}

void CVyraClientDoc::SetEMapViewsSiteStyle(const QString& mapID, const QString& siteID, int style)
{
    if (!ActivePictureMapIs(mapID))
        return;
    for (IEMapView* view : m_emapViews) {
        view->SetItemStyle(siteID, style);
        view->RedrawNow();
    }
}

} // namespace vyra
