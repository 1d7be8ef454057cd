#pragma once

// The single document: it owns the model of the client (the device list, the live-view tiles
// and their page state) and the settings files that persist it. Its new-document step is the
// second half of the start-up: data folders, settings, connecting every device, the frame's
// timers; closing it saves the settings again, but only when they had been loaded, so that a
// start that failed half-way never overwrites files it did not read.
//
// UI thread only, except the thread procedures at the end.

#include "devices/DeviceManager.h"
#include "emap/EMapManager.h"
#include "emap/EMapReports.h"
#include "emap/EMapSections.h"
#include "emap/WebPage.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"
#include "settings/SettingsFiles.h"
#include "videowall/MatrixDeviceList.h"
#include "xml/EnXMLDOMElement.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class CDevice;
class CNVSInfo;
class CSiteInfo;

namespace vyra {

class CMainFrame;
class CXmlDocument;
class IEMapView;
struct EMapRecordAnswer;

class CVyraClientDoc {
public:
    CVyraClientDoc();
    ~CVyraClientDoc();
    CVyraClientDoc(const CVyraClientDoc&) = delete;
    CVyraClientDoc& operator=(const CVyraClientDoc&) = delete;

    // The application's document (theApp.m_pDoc): set when the new-document step begins,
    // cleared when the document is destroyed.
    static CVyraClientDoc* Instance();

    // The start-up step (see the file comment). The main frame must exist. False only when the
    // document cannot start; a device that fails to connect does not stop it.
    bool OnNewDocument();
    // Saves all settings when they had been loaded. That save is the last: the shutdown that
    // follows takes down panes and devices, and a save asked meanwhile (a worker's report
    // handled in one of its waits) would write what is being taken down.
    void OnCloseDocument();

    // 1 once OnNewDocument ran to its end.
    uint8_t m_bSettingsLoaded = 0;
    // setting.xml was there but could not be read: the files that refer to its devices
    // (ConnectionInfo.xml, LastProfileInfo.xml) are left as they are in this run.
    bool DeviceListUnreadable() const { return m_deviceListUnreadable; }
    void SetSettingsLoaded(bool on) { m_bSettingsLoaded = on ? 1 : 0; }

    // ---- saving
    // setting.xml, then ConnectionInfo.xml.
    bool SaveSettings();
    bool SaveMatrixSettings();
    bool SaveAllSettings();
    void SaveLastProfile(bool fromStore);

    // ---- paths of the data folder: documents folder / brand / product
    // The file's path in the data folder (created when missing, one level); with an empty name
    // the folder with a trailing separator. Needs no document.
    static QString GetDataFilePath(const QString& fileName);
    // The data folder itself, without making it.
    static QString DataFolderPath();
    // The "EMap" folder of the data folder (created when missing); the folder itself, without
    // a trailing separator, for an empty name.
    static QString GetEMapFilePath(const QString& fileName);
    // Creates the brand folder and the product folder in it (owner-only).
    static void CreateDataFolders();

    // ---- model
    CDeviceManager& GetDeviceManager() { return m_deviceManager; }
    CViewerManager& GetViewerManager() { return m_viewerManager; }
    CViewPageInfo& GetPageInfo() { return m_pageInfo; }
    // The sequence groups of the live view ("SeqManagerSetting" of setting.xml).
    CSeqManager& GetSeqManager() { return m_seqManager; }
    CSettingsFiles& SettingsFiles() { return *m_settingsFiles; }

    // ---- device section of setting.xml and ConnectionInfo.xml
    // Fills the "Devices" element with one "NVR" per live-view NVR and one "Camera" per
    // camera of the main list, in list order.
    void WriteDevicesSection(CXmlDocument& doc, IEnXMLDOMElement& devices);
    // Makes the devices of a "Devices" element and appends them to the device list; connects
    // nothing.
    void ReadDevicesSection(const IEnXMLDOMElement& devices);
    // One "NVS" element per NVR of the main list under the root of ConnectionInfo.xml.
    void WriteConnectionMap(CXmlDocument& doc, IEnXMLDOMElement& root);
    void WriteNvrConnectionMap(CXmlDocument& doc, IEnXMLDOMElement& nvs, CNVSInfo* nvr);
    // Moves the channels listed with a "DFlag" other than "0" to connections of their own;
    // connects nothing (ConnectDirectChannels does).
    void ReadConnectionMap(const IEnXMLDOMElement& root);

    // Connects every device of the list, one worker thread per device; returns when all have
    // ended, running the UI's queued work meanwhile.
    void ConnectAllDevices();
    // The same for the NVR channels in direct mode that have no connection yet; one that does
    // not answer is left lost and tried again on its reconnect thread.
    void ConnectDirectChannels();

    // ---- sequence layouts and cells of an NVR (VyraClientDocSequences.cpp)
    // The NVR copies stored in the sequence layouts take the live NVRs' state: a copy whose
    // NVR is gone, not connected or lost is lost, and so is each of its channels that the
    // device list does not know, that has no connection or whose link is lost.
    void RefreshSequenceDeviceStates();
    // Empties the live-view cells that show a channel of the NVR (or of one of its child NVRs)
    // when present is true; an ID that names no NVR changes nothing.
    void RefreshLiveViewsOfNvr(const QString& nvrID, bool present);

    // ---- maps (VyraClientDocEMap.cpp). The store, the picture-map views, the frame's map
    // panes and the geographic page are kept in step: each operation changes the store, then
    // tells the views, the frame or the page.
    CEMapManager& GetEMapManager() { return m_emapManager; }
    CWebPage& GetWebPage() { return m_webPage; }
    // The picture-map views (map canvases) register while they exist.
    void AddEMapView(IEMapView* view);
    void RemoveEMapView(IEMapView* view);
    // The main frame's map flags while there is no main frame (tests, tools).
    EMapPopupFlags& EMapFlagsWithoutFrame() { return m_emapFlags; }

    bool SelectMap(const QString& mapID);
    bool ReloadEMapViews();
    bool SelectSiteOnEMap(const QString& mapID, const QString& siteID);
    int GetEMapSiteProperty(const QString& mapID, const QString& siteID);
    int GetCurrentMapKind() const { return m_emapManager.GetActiveMapType(); }
    // Shows the map view (view 3); with no geographic map active, the first one is made
    // active so that what the page answers has a map to land on.
    void ShowMapView();
    void RefreshMapPanes();

    void OnGoogleMapPageLoaded(const QString& url, std::shared_ptr<IMapPageDocument> page);
    bool UpdateGoogleMapPosition();
    void PlaceGoogleMapMarkers();
    bool ShowCameraOnGoogleMap(const QString& siteID);
    // Shows a map site's camera in the first live-view cell of the client area: a placed site
    // is found by FindMapCamera, else by the key itself. False when no camera or no cell is
    // found.
    bool ShowSiteInLiveView(const QString& siteID);
    // The camera of a placed map site: the one its key names while the stored address and
    // channel index fit it, else the one of that address and index among the channels of the
    // key's NVR (anywhere when the key names nothing that exists). Null when none.
    CDevice* FindMapCamera(const QString& siteID, const QString& siteIP, int index);
    bool AddCameraToGoogleMap(const QString& siteID, double longitude, double latitude);
    bool MoveCameraOnGoogleMap(const QString& siteID, double longitude, double latitude);
    void AddGoogleMap(
        const QString& name, int zoom, double longitude, double latitude, QString& newID);
    // What a decoded page record asks for (1 place, 2 move, 3 add "Map 1"); other kinds are
    // ignored.
    void OnMapPageRecord(const EMapRecordAnswer& record);

    void AddEMap(
        const QString& name, const QString& picture, const QString& parentID, QString& newID);
    void DeleteEMap(const QString& parentID, const QString& mapID);
    bool AddCameraToEMap(const QString& key, int x, int y, int rotate, int style);
    void RemoveSiteFromEMap(const QString& mapID, const QString& siteID);
    void SetEMapSiteRotation(const QString& mapID, const QString& siteID, int rotate);
    void SetEMapSiteStyle(const QString& mapID, const QString& siteID, int style);
    void RemoveSiteFromEMapViews(const QString& mapID, const QString& siteID);
    void SetEMapViewsSiteRotation(const QString& mapID, const QString& siteID, int rotate);
    void SetEMapViewsSiteStyle(const QString& mapID, const QString& siteID, int style);

    // Re-keys placed NVR channels after device changes (children before their parent); true
    // when a site took another key (the map panes then show it anew, once events run).
    bool ReconnectMapCameras();
    bool UpdateMapCameraIdentities(const QString& mapID);

    void WriteGoogleMapsSection(CXmlDocument& doc, IEnXMLDOMElement& section);
    void ReadGoogleMapsSection(const IEnXMLDOMElement& section);
    void WriteEMapsSection(CXmlDocument& doc, IEnXMLDOMElement& section);
    void ReadEMapsSection(const IEnXMLDOMElement& section);
    // "AdvEvent_Current" (history false) and "AdvEvent_History" (true): the row limit and the
    // event-type mask of the list, kept in the frame's client control. Read only while the
    // main window exists.
    bool ReadAdvEventSetting(const IEnXMLDOMElement& section, bool history);
    void WriteAdvEventSettings(CXmlDocument& doc, IEnXMLDOMElement& section, bool history);

    // ---- video-wall servers (VyraClientDocWall.cpp): "MatrixsNode" of MatrixSetting.xml, and
    // the old "Servers" section of setting.xml, read only while MatrixSetting.xml is missing.
    CMatrixDeviceList& GetMatrixList() { return m_matrixList; }
    void WriteMatrixServers(CXmlDocument& doc, IEnXMLDOMElement& node);
    void ReadMatrixServers(const IEnXMLDOMElement& node);
    void ReadLegacyServers(const IEnXMLDOMElement& section);
    // The pieces of a dotted text, empty ones dropped, each read as a decimal number (leading
    // blanks and a sign allowed, up to the first other character), folded base 256 modulo 2^32.
    static uint32_t IpStringToNumber(const QString& text);
    // The servers' events go to the frame as command 37428 with (server ID, event, payload).
    void RouteWallEvents(CMainFrame* frame);

    // How long the new-document step lets the splash keep painting before it reloads the
    // event configuration (2000 ms; tests shorten it).
    static void SetStartupSettleMs(int ms);

    // The picture empty live-view cells show: "view_background.bmp" of the current directory,
    // read when the document is made; null when the file is missing or unreadable.
    const QImage& CellBackground() const { return m_cellBackground; }

private:
    void RegisterSections();
    void RegisterEMapSections();
    void RegisterAdvEventSections();
    void RegisterWallSections();
    // A first geographic map, and a "Default" picture map when "Emap0.jpg" waits in the map
    // folder; never a second one.
    void AddDefaultMaps();
    bool ActivePictureMapIs(const QString& mapID) const;
    void ReadLastProfile(CMainFrame* frame);
    void SetCellsPerPage(CMainFrame* frame);
    // After setting.xml was read (read false: missing or unreadable).
    void NoteDeviceListRead(bool read);

    // Destroyed in reverse: the tiles go before the devices they name.
    CDeviceManager m_deviceManager;
    CViewPageInfo m_pageInfo;
    CViewerManager m_viewerManager;
    CSeqManager m_seqManager;
    std::unique_ptr<CSettingsFiles> m_settingsFiles;
    CEMapManager m_emapManager;
    CWebPage m_webPage;
    EMapPopupFlags m_emapFlags;
    std::vector<IEMapView*> m_emapViews;
    std::unique_ptr<IEMapReports> m_emapReports;
    QImage m_cellBackground;
    bool m_deviceListUnreadable = false;
    QStringList m_keptDeviceElements; // stored device entries no driver takes
    QSet<QString> m_keptDeviceIds; // their IDs
    QStringList m_keptConnectionElements; // ConnectionInfo.xml entries of those devices
    bool m_closed = false; // OnCloseDocument has run: nothing is saved any more
    // Last: its link threads are stopped before anything else goes.
    CMatrixDeviceList m_matrixList;
};

// Request records of the device worker procedures; their starters keep them alive until the
// threads have ended.
struct CONNECT_THREAD_PARAM {
    CDevice* pDevice = nullptr;
    int nReserved = 0;
};

// Worker threads: run on the thread the starter made; they touch only the device named.
int ConnectDeviceThreadProc(CONNECT_THREAD_PARAM* param);

// Lookups through the document; false when there is no document or no such device.
bool FindDocDevice(const QString& key, CDevice*& out);
bool FindDocNvr(const QString& id, CNVSInfo*& out);

} // namespace vyra
