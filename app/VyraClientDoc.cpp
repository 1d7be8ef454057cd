#include "app/VyraClientDoc.h"

#include "app/VyraClientApp.h"
#include "devicemgmt/CameraInfoProbe.h"
#include "devicemgmt/HttpGet.h"
#include "devices/Device.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/EventDispatchThread.h"
#include "liveview/CustomLayout.h"
#include "liveview/LastProfile.h"
#include "liveview/LayoutSelection.h"
#include "liveview/LiveviewHost.h"
#include "mainframe/MainFrame.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/eventpanes/IEvents.h"
#include "mainframe/hotkeys/IHotKeys.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/settingsheet/ISettingsSheet.h"
#include "platform/core/Paths.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/StoredFile.h"
#include "runtime/SystemHelpers.h"
#include "videowall/MatrixConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <thread>
#include <vector>

namespace vyra {

namespace {

int g_startupSettleMs = 2000;

QString DocumentsFolder()
{
    QString docs = Paths::DocumentsFolder();
    while (docs.endsWith(QLatin1Char('/')))
        docs.chop(1);
    return docs;
}

QString DataFolder()
{
    return DocumentsFolder() + QLatin1Char('/') + g_szBrand + QLatin1Char('/') + g_szProduct;
}

// The data folder keeps the operator's settings: owner only.
void MakeOwnerOnlyDir(const QString& path)
{
    if (QDir(path).exists())
        return;
    if (QDir().mkdir(path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The reconnect thread of a camera that was down at the start: it was not asked then.
void CompleteStreamsOfReconnectedCamera(CSiteInfo& camera, const std::atomic<bool>& abort)
{
    const HttpAbortScope scope(&abort);
    CompleteStoredCameraStreams(camera);
}

} // namespace

CVyraClientDoc::CVyraClientDoc()
    : m_settingsFiles(std::make_unique<CSettingsFiles>(DataFolder()))
    , m_cellBackground(QStringLiteral("view_background.bmp"))
{
    RegisterSections();
    CSiteInfo::SetReconnectedHook(&CompleteStreamsOfReconnectedCamera);
}

CVyraClientDoc::~CVyraClientDoc()
{
    if (theApp.m_pDoc == this) {
        theApp.m_pDoc = nullptr;
        CMatrixConfig::SetClientDevices({});
        SetTotalChannelCountSource({});
    }
}

CVyraClientDoc* CVyraClientDoc::Instance()
{
    return theApp.m_pDoc;
}

void CVyraClientDoc::SetStartupSettleMs(int ms)
{
    g_startupSettleMs = ms;
}

void CVyraClientDoc::RegisterSections()
{
    m_settingsFiles->SetSectionReader(QStringLiteral("Devices"),
        [this](CXmlDocument&, const IEnXMLDOMElement& section) { ReadDevicesSection(section); });
    m_settingsFiles->SetSectionWriter(
        QStringLiteral("Devices"), [this](CXmlDocument& doc, IEnXMLDOMElement& section) {
            WriteDevicesSection(doc, section);
        });
    RegisterEMapSections();
    m_settingsFiles->SetSectionReader(QStringLiteral("SeqManagerSetting"),
        [this](CXmlDocument&, const IEnXMLDOMElement& section) { m_seqManager.ReadXml(section); });
    m_settingsFiles->SetSectionWriter(
        QStringLiteral("SeqManagerSetting"), [this](CXmlDocument& doc, IEnXMLDOMElement& section) {
            m_seqManager.WriteXml(doc, section);
        });
    RegisterAdvEventSections();
    RegisterWallSections();
    m_settingsFiles->SetConnectionMapReader(
        [this](CXmlDocument&, const IEnXMLDOMElement& root) { ReadConnectionMap(root); });
    m_settingsFiles->SetConnectionMapWriter(
        [this](CXmlDocument& doc, IEnXMLDOMElement& root) { WriteConnectionMap(doc, root); });
}

// ---------------------------------------------------------------------------------------------
// Paths

QString CVyraClientDoc::GetDataFilePath(const QString& fileName)
{
    const QString folder = DataFolder();
    MakeOwnerOnlyDir(folder); // one level: the brand folder must exist already
    return folder + QLatin1Char('/') + fileName;
}

QString CVyraClientDoc::DataFolderPath()
{
    return DataFolder();
}

QString CVyraClientDoc::GetEMapFilePath(const QString& fileName)
{
    const QString folder = DataFolder() + QStringLiteral("/EMap");
    MakeOwnerOnlyDir(folder);
    return fileName.isEmpty() ? folder : folder + QLatin1Char('/') + fileName;
}

void CVyraClientDoc::CreateDataFolders()
{
    const QString docs = DocumentsFolder();
    QDir().mkpath(docs);
    const QString brand = docs + QLatin1Char('/') + g_szBrand;
    MakeOwnerOnlyDir(brand);
    MakeOwnerOnlyDir(brand + QLatin1Char('/') + g_szProduct);
}

// ---------------------------------------------------------------------------------------------
// Life

bool CVyraClientDoc::OnNewDocument()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return false;
    theApp.m_pDoc = this;
    SetTotalChannelCountSource([this] { return GetDeviceManager().GetChannelCount(); });
    CreateDataFolders();
    // The data folder may have been made just now; the files follow it.
    m_settingsFiles = std::make_unique<CSettingsFiles>(DataFolder());
    RegisterSections();
    frame->Links().SettingsSheet().RegisterSettingsSections(*m_settingsFiles);
    RouteWallEvents(frame);

    NoteDeviceListRead(m_settingsFiles->ReadSettings());
    if (!m_settingsFiles->ReadMatrixSettings()) {
        StoredFile::ReportReadFailureLater(
            m_settingsFiles->FilePath(CSettingsFiles::kMatrixSettingFileName),
            QStringLiteral("The program starts without the video-wall servers it lists."));
    }
    frame->Links().HotKeys().StartHotKeysAndJoystick();

    ILiveGrid& grid = frame->Links().LiveGrid();
    m_pageInfo.SetHost(&grid.LiveviewHost());
    grid.LayoutSelection().SetPageInfo(&m_pageInfo);
    m_deviceManager.AddObserver(frame);

    QElapsedTimer spent;
    spent.start();
    frame->Links().DeviceWorkers().ConnectAllDevices();
    TraceTiming(
        "CVyraClientDoc::OnNewDocument()", QStringLiteral("Connect Device"), spent.elapsed());
    m_deviceManager.SnapshotAllDevices();
    ReconnectMapCameras();
    RefreshSequenceDeviceStates();

    frame->SetTimer(6, 1000);
    frame->SetTimer(7, 1000);
    frame->SetTimer(8, 1000);
    frame->SetTimer(0, 20);
    frame->EnableDisplayModeGroup(true);
    AddDefaultMaps();

    // Channels switch to their own connections only once their NVRs are connected.
    if (!m_settingsFiles->ReadConnectionInfo()) {
        StoredFile::ReportReadFailureLater(
            m_settingsFiles->FilePath(CSettingsFiles::kConnectionInfoFileName),
            QStringLiteral("The channels of the NVRs start on their NVRs' connections."));
    }
    ConnectDirectChannels();
    ReadLastProfile(frame);
    SetCellsPerPage(frame);
    frame->Links().Sequences().FillSequenceCombos();

    frame->SetTimer(9, 3000);

    // Lets the splash keep painting, as the start-up always did before the event dispatch
    // takes over.
    if (g_startupSettleMs > 0)
        PumpMessages(g_startupSettleMs);

    // The frame's event set-up over the connected devices; the dispatch thread starts with it.
    frame->Links().Events().SetupCameraEventDispatch();
    if (g_eventDispatchThread)
        g_eventDispatchThread->SetPriority(0);

    m_bSettingsLoaded = 1;
    return true;
}

void CVyraClientDoc::AddDefaultMaps()
{
    QString id;
    if (m_emapManager.GetGoogleMapCount() == 0) {
        m_emapManager.AddGoogleMap(QStringLiteral("Map1"), CGoogleMapInfo::kDefaultZoom,
            CGoogleMapInfo::kDefaultLongitude, CGoogleMapInfo::kDefaultLatitude, id);
    }
    if (m_emapManager.GetMapCount() == 0) {
        m_emapManager.AddMap(
            QStringLiteral("Default"), GetEMapFilePath(QStringLiteral("Emap0.jpg")), id);
    }
}

void CVyraClientDoc::OnCloseDocument()
{
    if (m_bSettingsLoaded == 1 && !m_closed)
        SaveAllSettings();
    m_closed = true;
}

bool CVyraClientDoc::SaveSettings()
{
    if (m_closed) {
        Trace(QStringLiteral("setting.xml not written: the document has closed"));
        return true;
    }
    QString error;
    // A device list that could not be read and holds no device since must not replace the
    // file: the next start would read the empty list as valid and rewrite every file that
    // names its devices. The file stays as it is until the operator adds a device.
    const bool keepUnread = m_deviceListUnreadable && m_deviceManager.GetDeviceCount(true) == 0;
    if (keepUnread)
        Trace(QStringLiteral("setting.xml not written: its devices could not be read and none "
                             "was added"));
    const bool settings = keepUnread || m_settingsFiles->WriteSettings(&error);
    if (!settings)
        Trace(QStringLiteral("setting.xml not written: ") + error);
    // Written from the devices of this run: while their list could not be read it would lose
    // the flags of every device it holds.
    const bool connections = m_deviceListUnreadable || m_settingsFiles->WriteConnectionInfo(&error);
    if (!connections)
        Trace(QStringLiteral("ConnectionInfo.xml not written: ") + error);
    return settings && connections;
}

bool CVyraClientDoc::SaveMatrixSettings()
{
    if (m_closed)
        return true;
    return m_settingsFiles->WriteMatrixSettings();
}

bool CVyraClientDoc::SaveAllSettings()
{
    const bool settings = SaveSettings();
    return SaveMatrixSettings() && settings;
}

void CVyraClientDoc::ReadLastProfile(CMainFrame* frame)
{
    const QString path = GetDataFilePath(QStringLiteral("LastProfileInfo.xml"));
    LastLayoutInfo layout;
    if (QFile::exists(path)) {
        // Tiles of devices deleted since are dropped; a camera gets the volume its tile had. A
        // channel of an NVR that is still there stays, also while the NVR cannot list it; so do
        // the tiles of a device kept for a later build whose driver takes it.
        const bool read = ReadLastProfileFile(
            path, m_viewerManager, layout, [this](const QString& key, int volume) {
                CDevice* device = nullptr;
                if (!m_deviceManager.FindDevice(key, device) || !device) {
                    const QString owner = key.section(QLatin1Char('/'), 0, 0);
                    if (m_keptDeviceIds.contains(owner))
                        return true;
                    CDevice* nvr = nullptr;
                    return key.contains(QLatin1Char('/')) && m_deviceManager.FindNVR(owner, nvr);
                }
                if (device->GetType() == CDevice::TypeCamera)
                    static_cast<CSiteInfo*>(device)->SetVolume(volume);
                return true;
            });
        if (!read) {
            StoredFile::ReportReadFailureLater(
                path, QStringLiteral("The live view starts without the tiles it showed last."));
        }
        // The layout the live view showed last comes back with its tiles.
        if (layout.present && layout.mode >= 1 && layout.mode <= 9) {
            g_strLayoutKey = QString::number(layout.mode);
            frame->Links().LiveGrid().SelectLayout(kTabLiveview, layout.mode);
        } else if (layout.present && layout.mode == 0 && !layout.id.isEmpty()) {
            g_strLiveviewCustomLayout = layout.id;
            frame->Links().LiveGrid().SelectLayout(kTabLiveview, 0);
        }
        frame->Links().LiveGrid().OnChooseView(1);
        frame->RefreshLiveviewLayouts();
    } else {
        frame->Links().LiveGrid().OnChooseView(1);
    }
}

void CVyraClientDoc::SetCellsPerPage(CMainFrame* frame)
{
    const int n = frame->Links().LiveGrid().GetTabLayout(frame->CurrentTab());
    if (n != 0) {
        m_pageInfo.InitCellsPerPage(n * n);
        return;
    }
    // A user-defined layout is shown: its cells make a page.
    CsLock lock(g_csCustomLayouts);
    if (const CCustomLayout* custom = FindCustomLayout(g_CustomLayouts, g_strLayoutKey))
        m_pageInfo.InitCellsPerPage(custom->Cells.Count());
}

void CVyraClientDoc::NoteDeviceListRead(bool read)
{
    const QString path = GetDataFilePath(CSettingsFiles::kSettingFileName);
    m_deviceListUnreadable = !read && StoredFile::IsNotedUnreadable(path);
    if (!m_deviceListUnreadable)
        return;
    // Told from the event loop: the box opens at the start's first wait that runs events (over the
    // splash), and the start goes on once it is answered.
    StoredFile::ReportReadFailureLater(path,
        QStringLiteral("The program starts without the devices it lists. The file is not "
                       "saved until a device is added; the live view and the devices' "
                       "connection settings are kept as they are and are not saved in this "
                       "run."));
}

void CVyraClientDoc::SaveLastProfile(bool fromStore)
{
    if (m_closed)
        return;
    // The profile names devices of the list that could not be read: written from this run's
    // tiles it would lose them.
    if (m_deviceListUnreadable)
        return;
    // While another tab is in front the live view's tiles live in the store under "Liveview";
    // fromStore writes those instead of the current ones.
    CMainFrame* frame = GetMainFrame();
    const int mode = frame ? frame->Links().LiveGrid().LiveviewLayout() : 0;
    WriteLastProfileFile(GetDataFilePath(QStringLiteral("LastProfileInfo.xml")), mode,
        g_strLiveviewCustomLayout, m_viewerManager, fromStore);
}

// ---------------------------------------------------------------------------------------------
// Device workers

void CVyraClientDoc::ConnectAllDevices()
{
    TraceBanner(QStringLiteral("Start Connect Device"));
    const auto devices = m_deviceManager.Devices();
    std::vector<CONNECT_THREAD_PARAM> params(devices ? devices->size() : 0);
    std::vector<std::thread> threads;
    threads.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        params[i].pDevice = (*devices)[i].get();
        threads.emplace_back([p = &params[i]] { ConnectDeviceThreadProc(p); });
    }
    // Workers send to the UI thread (connection states); the wait keeps running those.
    WaitForThreads(threads);
    TraceBanner(QStringLiteral("All Device Connect done!!"));
}

int ConnectDeviceThreadProc(CONNECT_THREAD_PARAM* param)
{
    if (!param || !param->pDevice) {
        TraceBanner(QStringLiteral("(Connect)Get Device failed!!"));
        return 0;
    }
    param->pDevice->ConnectVia(param->pDevice);
    // The settings kept only the stream in use: the camera tells the other one again.
    if (param->pDevice->GetType() == CDevice::TypeCamera && !param->pDevice->GetParent())
        CompleteStoredCameraStreams(*static_cast<CSiteInfo*>(param->pDevice));
    return 1;
}

bool FindDocDevice(const QString& key, CDevice*& out)
{
    CVyraClientDoc* doc = CVyraClientDoc::Instance();
    return doc && doc->GetDeviceManager().FindDevice(key, out);
}

bool FindDocNvr(const QString& id, CNVSInfo*& out)
{
    CVyraClientDoc* doc = CVyraClientDoc::Instance();
    CDevice* device = nullptr;
    if (!doc || !doc->GetDeviceManager().FindNVR(id, device))
        return false;
    out = dynamic_cast<CNVSInfo*>(device);
    return out != nullptr;
}

} // namespace vyra
