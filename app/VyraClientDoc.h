#pragma once

// The single document: it owns the model of the client (the device list, the live-view tiles
// and their page state) and the settings files that persist it. Its new-document step is the
// second half of the start-up: data folders, settings, connecting every device, the frame's
// timers; closing it saves the settings again, but only when they had been loaded, so that a
// start that failed half-way never overwrites files it did not read.
//
// UI thread only, except the thread procedures at the end.

#include "xml/EnXMLDOMElement.h"
#include "settings/SettingsFiles.h"
#include "devices/DeviceManager.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"

#include <QString>

#include <cstdint>
#include <memory>

class CDevice;
class CNVSInfo;
class CSiteInfo;

namespace vyra {

class CMainFrame;
class CXmlDocument;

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
    // Saves all settings when they had been loaded.
    void OnCloseDocument();

    // 1 once OnNewDocument ran to its end.
    uint8_t m_bSettingsLoaded = 0;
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
    // Moves the channels listed with a "DFlag" other than "0" to connections of their own.
    void ReadConnectionMap(const IEnXMLDOMElement& root);

    // Connects every device of the list, one worker thread per device; returns when all have
    // ended, running the UI's queued work meanwhile.
    void ConnectAllDevices();

    // How long the new-document step lets the splash keep painting before it reloads the
    // event configuration (2000 ms; tests shorten it).
    static void SetStartupSettleMs(int ms);

private:
    void RegisterSections();
    void ReadLastProfile(CMainFrame* frame);
    void SetCellsPerPage(CMainFrame* frame);

    // Destroyed in reverse: the tiles go before the devices they name.
    CDeviceManager m_deviceManager;
    CViewPageInfo m_pageInfo;
    CViewerManager m_viewerManager;
    std::unique_ptr<CSettingsFiles> m_settingsFiles;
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
