#pragma once

#include "devices/Device.h"
#include "devices/MonitorCellInfo.h"

// The engine's callback interfaces (plain abstract classes, no engine state).
#include "sdk/vyrasite/VyraCallback.h"

#include <QDateTime>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "xml/EnXMLDOMElement.h"

// One camera ("site"): a camera connected directly through the engine (connection mode 1) or a
// channel of an NVR that shares its NVR's engine connection (mode 2).
//
// Threads: the status bytes and ints are atomics (engine callback threads write them, the
// user-interface thread reads them); texts go through the CDevice text lock. Connect, play and
// stop run on whichever thread the caller is on and block it for as long as the engine takes.
class CPTZControl;

class CSiteInfo : public CDevice, public CCameraCallback {
public:
    enum Mode { ModeNone = 0, ModeDirect = 1, ModeNVR = 2 };

    explicit CSiteInfo(CDevice* parent);
    ~CSiteInfo() override;

    // --- CDevice operations -------------------------------------------------------------------
    bool FindByID(const QString& id, CDevice*& out) override;
    bool ConnectVia(CDevice* task) override;
    bool Connect(int id) override;
    bool DisconnectFor(CDevice* task) override;
    bool Disconnect(bool wait) override;
    bool IsType(int kind) const override;
    bool Play() override;
    bool StopChannel(CDevice* task) override;
    bool Stop() override;
    bool SetReceiveChannels() override { return true; }

    // --- Camera callback (never registered with the engine) -----------------------------------
    void OnEvent(const char*) override { }
    void OnCameraConnectionChanged(const char*) override { }
    void OnSystemInfo(const char*) override { }
    void OnDiskInfo(const char*) override { }
    void OnDiagnose(const char*) override { }
    unsigned char GetStatusMark() override { return m_bEventMark.load() ? 1 : 0; }

    // --- Mode and connection ------------------------------------------------------------------
    bool IsDirectMode() const { return m_nMode.load() == ModeDirect; }
    int GetConnectionMode() const { return m_nMode.load(); }
    bool IsConnected() const { return m_nConnectionID.load() >= 0; }
    bool IsPlaying() const { return m_bPlaying.load(); }
    void SetPlaying(bool playing) { m_bPlaying = playing; }
    int GetConnectionID() const { return m_nConnectionID.load(); }
    void SetConnectionID(int id) { m_nConnectionID = id; }
    // The channel of an NVR whose connection is let go: not playing, no connection id. True
    // when it was playing.
    bool LetGoOfNvrConnection();
    bool SetDirectMode();
    bool SetNVRMode();
    // A connect that fails starts the channel's own reconnection, as the start's does. A
    // channel that was playing plays on its new connection unless a stop reached it during the
    // switch (a mass stop, whose tiles go with it); one that a play reached then plays.
    bool SwitchToDirectMode();
    // SwitchToDirectMode without its connect: the channel leaves its NVR's connection (stopped,
    // the NVR's id forgotten) and waits unconnected in direct mode for a connect worker
    // (ConnectVia), so that a camera that does not answer holds up no caller. True when the
    // channel is in direct mode afterwards. Any thread.
    bool DetachToDirectMode();
    // Before it takes the NVR's id, the channel's own reconnection and any connect of it in
    // flight (on whatever thread) end, and its own connection goes. Blocks for as long as an
    // ended connect takes to return. Any thread but one inside this camera's ConnectDirect.
    bool SwitchToNVRMode(int nvrConnectionId);
    // Publishes the connection it made only while the camera is still in direct mode; a site
    // made for a camera that went onto its NVR's connection meanwhile is let go.
    bool ConnectDirect();
    int GetPluginCode() const;

    // --- Reconnection of a direct camera (SiteInfoReconnect.cpp) ------------------------------
    // A direct camera that the connect worker could not connect (down at start, or a later
    // connect that failed while the camera is kept connected) is tried again on a thread of its
    // own, as a lost NVR is: the first attempt kReconnectFirstMs later, each further pause
    // doubled up to kReconnectMaxMs, until one succeeds. Meanwhile the camera is offline and its
    // connection lost (its cells show "Reconnecting..."); the success clears both and tells the
    // main window (ID_CAMERA_CONNECTION_CHANGED), and the live view plays the new connection.
    // Disconnect, DisconnectFor and deletion end the thread at once, also in the middle of its
    // pause or of a connect. Any thread.
    static constexpr int kReconnectFirstMs = 1000;
    static constexpr int kReconnectMaxMs = 4000;
    void StartReconnect();
    // True when a reconnection was there to stop.
    bool StopReconnect();
    // Tells the thread to end and ends a connect it is making, without waiting: many cameras
    // stopped together end their threads side by side, and each StopReconnect is then short.
    void EndReconnect();
    bool IsReconnecting() const;
    // Run by the reconnect thread once it has connected a camera of the device list (one
    // without a parent), before it tells the main window: the stored camera asks for what the
    // settings could not keep. Ends as soon as `abort` is set (the camera is being stopped).
    // Set once by the document; none by default.
    using ReconnectedHook = void (*)(CSiteInfo& camera, const std::atomic<bool>& abort);
    static void SetReconnectedHook(ReconnectedHook hook);
    // Tests: runs on the thread of a Disconnect once the stream has stopped, before the
    // connection id goes. None by default.
    using DisconnectStopHook = void (*)(CSiteInfo& camera);
    static void SetDisconnectStopHook(DisconnectStopHook hook);

    // --- Keys and engine channel texts --------------------------------------------------------
    void GetFullID(QString& out) const;
    QString GetFullID() const;
    void GetEngineChannel(QString& out) const;
    QString GetEngineChannel() const;

    // --- Streams ------------------------------------------------------------------------------
    // The stream to show now, by the tab in front (seen from the calling thread).
    int GetStreamIndex() const;
    bool SetStreamIndex(int stream, bool apply);
    bool UseFirstStream();
    bool EnableStreamFromRecord();
    int GetLiveStreamIndex() const { return m_nStreamIndex.load(); }
    int GetWallStreamIndex() const { return m_nWallStreamIndex.load(); }
    void SetWallStreamIndex(int stream) { m_nWallStreamIndex = stream; }
    // The live view's stream, whatever tab is in front (a stored choice given back).
    void SetLiveStreamIndex(int stream) { m_nStreamIndex = stream; }
    // The E-map plays the larger stream without making it the live choice the settings keep.
    bool ApplyMapStream(int stream);
    // The stream last applied to the connection or channel: the map's, else the live choice.
    int StreamInUse() const;
    bool GetAutoSwitch() const { return m_bAutoSwitch.load(); }
    void SetAutoSwitch(bool on) { m_bAutoSwitch = on; }
    bool GetEnableFromRecord() const { return m_bEnableFromRecord.load(); }
    void SetEnableFromRecord(bool on) { m_bEnableFromRecord = on; }
    bool HasSecondStream() const;
    bool IsStream1Larger() const;
    // Stream accessors: 1 addresses the second stream, any other value the first.
    QString GetVideoCodec(int stream) const;
    void GetVideoCodec(int stream, QString& out) const { out = GetVideoCodec(stream); }
    void SetVideoCodec(int stream, QString codec);
    QString GetAudioCodec(int stream) const;
    void GetAudioCodec(int stream, QString& out) const { out = GetAudioCodec(stream); }
    void SetAudioCodec(int stream, QString codec);
    QString GetStreamName(int stream) const;
    void GetStreamName(int stream, QString& out) const { out = GetStreamName(stream); }
    void SetStreamName(int stream, QString name);
    void SetStreamName1(QString name) { SetStreamName(0, std::move(name)); }
    void GetResolution(int stream, int& width, int& height) const;
    void SetResolution(int stream, int width, int height);

    // --- Audio --------------------------------------------------------------------------------
    void SetAudioState(int state);
    void SetAudioVolume(int volume);
    int GetVolume() const { return m_nVolume.load(); }
    void GetVolume(int& out) const { out = GetVolume(); }
    void SetVolume(int volume) { m_nVolume = volume; }
    int GetVolume2() const { return m_nVolume2.load(); }
    void SetVolume2(int value) { m_nVolume2 = value; }

    // --- Panorama -----------------------------------------------------------------------------
    bool GetPanoramaInfo(
        bool& present, int& sdkType, int& cameraPosition, int& displayType, int& lensType);
    bool IsPanoramaSeen() const { return m_nPanoramaSeen.load() != 0; }
    void SetPanoramaSettings(int sdkType, int cameraPosition, int displayType, int lensType);

    // --- Events and status bytes (any thread) --------------------------------------------------
    void SetEventMark(bool v) { m_bEventMark = v; }
    bool GetEventMark() const { return m_bEventMark.load(); }
    void SetAlarm(bool v) { m_bAlarm = v; }
    bool GetAlarm() const { return m_bAlarm.load(); }
    void SetOffline(bool v) { m_bOffline = v; }
    bool IsOffline() const { return m_bOffline.load(); }
    void SetIconBlink(bool v) { m_bIconBlink = v; }
    bool GetIconBlink() const { return m_bIconBlink.load(); }
    void SetAdvEventCheck(bool v) { m_bAdvEventCheck = v; }
    bool GetAdvEventCheck() const { return m_bAdvEventCheck.load(); }
    void SetEventPending(bool v) { m_bEventPending = v; }
    bool GetEventPending() const { return m_bEventPending.load(); }
    void SetEventMapMark(bool v) { m_bEventMapMark = v; }
    bool GetEventMapMark() const { return m_bEventMapMark.load(); }
    void SetEventShown(bool v) { m_bEventShown = v; }
    bool GetEventShown() const { return m_bEventShown.load(); }
    int GetEventFlags() const { return m_nEventFlags.load(); }
    // add false: the flags become bits. add true: nothing changes when any of bits is already
    // set, otherwise bits are or-ed in.
    void SetEventFlags(int bits, bool add);
    void SetEventTime();
    void GetEventTime(QDateTime& out) const;

    // --- Other fields -------------------------------------------------------------------------
    QString GetCameraName() const;
    void SetCameraName(QString name);
    QString GetDomainName() const;
    void SetDomainName(QString name);
    QString GetProductName() const;
    void SetProductName(QString name);
    int GetChannelIndex() const { return m_nChannelIndex.load(); }
    void GetChannelIndex(int& out) const { out = GetChannelIndex(); }
    void SetChannelIndex(int index) { m_nChannelIndex = index; }
    int GetNVRChannelNumber() const { return m_nNVRChannelNumber.load(); }
    void GetNVRChannelNumber(int& out) const { out = GetNVRChannelNumber(); }
    void SetNVRChannelNumber(int number) { m_nNVRChannelNumber = number; }
    bool IsPTZ() const { return m_bPTZ.load(); }
    int GetPTZCap() const { return m_nPTZCap.load(); }
    // Kind 0 a camera without parent NVR, 1 one with, 2 pan and tilt (capability bit 8), 3 zoom
    // (bit 4); the bits are those the engine reported when the camera connected.
    virtual bool HasPTZCapability(int kind) const { return IsType(kind); }
    // For kinds 2 and 3, when the camera has that capability: the camera's PTZ control object,
    // aimed at its connection and channel, with the preset names read anew. False (out
    // unchanged) otherwise. UI thread.
    bool GetControlObject(int kind, CPTZControl*& out);
    void SetIOEnable(int v) { m_nIOEnable = v; }
    int GetIOEnable() const { return m_nIOEnable.load(); }
    void SetHttpPort(int v) { m_nHttpPort = v; }
    int GetHttpPort() const { return m_nHttpPort.load(); }
    // The ID of the NVR a channel read from a layout or wall list belongs to.
    QString GetParentID() const;
    void SetParentID(QString id);
    // A channel of a playback device: the ID, on the NVR played back from, of the channel whose
    // recording it shows, as the engine names it (empty when it names none).
    QString GetSourceSiteID() const;
    void SetSourceSiteID(QString id);
    // The copy byte: marks a channel copy made for a playback pop-up.
    void SetCopyFlag(bool v) { m_bCopy = v; }
    bool GetCopyFlag() const { return m_bCopy.load(); }
    // A value that the live-view and video-wall code keeps with the camera (the cell shown).
    void SetViewContext(int value) { m_nViewContext = value; }
    int GetViewContext() const { return m_nViewContext.load(); }

    // --- Cell bindings (user-interface thread) ------------------------------------------------
    int GetCellBindingCount() const;
    void ClearCellBindingFlags();
    void MarkCellBinding(const QString& guid, bool isSeq);
    bool GetMarkedCellID(int index, int& cellId) const;
    std::vector<CMonitorCellInfo> GetCellBindings() const;
    void AppendCellBindings(const std::vector<CMonitorCellInfo>& bindings);
    void ClearCellBindings();

    // --- Comparison and copy ------------------------------------------------------------------
    bool IsSameCamera(const CDevice* other) const;
    void CopyFrom(int connectionId, const CSiteInfo* source);
    void CopyStreamInfo(const CSiteInfo* source);

    // --- XML ----------------------------------------------------------------------------------
    void SaveSettingXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement element) const;
    void LoadSettingXml(vyra::IEnXMLDOMElement element);
    void SaveChannelXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement element) const;
    void LoadDirectFlag(vyra::IEnXMLDOMElement element);
    bool LoadSitesXml(vyra::IEnXMLDOMElement node);
    void LoadSiteXml(vyra::IEnXMLDOMElement element);
    void LoadPositionsXml(vyra::IEnXMLDOMElement element);
    void LoadEngineSiteXml(vyra::IEnXMLDOMElement element);
    static QString FormatIPv4(quint32 value);

    // --- Second-family NVR texts --------------------------------------------------------------
    bool LoadKestChannelInfo(const QString& text, int cameraNumber);
    bool ParseStreamStatus(const QString& text, int cameraNumber);

private:
    // One row per attribute of the five XML dialects, naming the dialects that carry it.
    struct XmlAttribute;
    static const std::vector<XmlAttribute>& XmlTable();
    void ReadAttributes(vyra::IEnXMLDOMElement element, unsigned dialect);
    void WriteAttributes(vyra::IEnXMLDOMElement element, unsigned dialect) const;

    struct ReconnectRun; // one reconnect thread's stop signal and running flag
    static void ReconnectThread(CSiteInfo* camera, std::shared_ptr<ReconnectRun> run);
    // After a failed direct connect: the reconnection when the camera is kept connected.
    bool ConnectFailed();

    // m_connectLock, taken once a connect of this camera in flight on another thread has been
    // ended (its failure is published under the lock as usual).
    std::unique_lock<std::mutex> EndConnectAndLock();

    // The last Play or Stop asked of the camera since a switch of its connection began (a
    // stop of a camera being switched finds it unconnected and does nothing else).
    enum { AskNone, AskPlay, AskStop };
    // At the end of a switch: plays as the last ask says, or as before the switch without one.
    bool PlayAfterSwitch(bool wasPlaying);

    // The engine stream to open: 2 when the chosen stream index is 1, else 1.
    int EngineStreamForConnect() const;
    void PostStreamChanged();
    // Plays the stream (0 first, 1 second) on the camera's connection.
    bool ApplyStream(int stream);
    // An NVR channel about to play on connection `id`: the engine, which starts a channel of a
    // new connection on a stream of its own choosing, hears the one chosen here first.
    void TellStreamBeforePlay(int id);

    std::atomic<int> m_nChannelIndex { 0 };
    std::atomic<int> m_nNVRChannelNumber { -1 };
    std::atomic<int> m_nConnectionID { -1 };
    std::atomic<int> m_nWidth1 { 0 };
    std::atomic<int> m_nHeight1 { 0 };
    std::atomic<int> m_nIOEnable { 0 };
    std::atomic<int> m_nHttpPort { 80 };
    std::atomic<bool> m_bPlaying { false };
    // Disconnect; a switch of connection (`switching`) forgets what was asked of the channel
    // once its own stop is done.
    bool DisconnectSite(bool switching);
    std::atomic<int> m_nLastAsk { AskNone };
    std::atomic<bool> m_bPTZ { false };
    std::atomic<bool> m_bAutoSwitch { true };
    std::atomic<bool> m_bEventMark { false };
    std::atomic<int> m_nEventFlags { 0 };
    std::atomic<bool> m_bAlarm { false };
    std::atomic<bool> m_bOffline { false };
    std::atomic<bool> m_bIconBlink { true };
    std::atomic<bool> m_bEnableFromRecord { false };
    std::atomic<bool> m_bAdvEventCheck { true };
    std::atomic<bool> m_bEventPending { false };
    std::atomic<bool> m_bEventMapMark { false };
    std::atomic<bool> m_bEventShown { false };
    QDateTime m_eventTime;
    std::atomic<int> m_nStreamIndex { 1 };
    std::atomic<int> m_nWallStreamIndex { 1 };
    std::atomic<int> m_nMapStreamIndex { -1 };
    // The stream (0 first, 1 second) a direct connection was opened on; read while connected.
    std::atomic<int> m_nConnectedStream { -1 };
    // The NVR connection whose engine last heard this channel's stream; -1 none.
    std::atomic<int> m_nStreamToldOn { -1 };
    std::atomic<int> m_nMode { ModeNone };
    QString m_strCameraName;
    QString m_strStreamName1;
    QString m_strVideoCodec;
    QString m_strAudioCodec;
    QString m_strProductName;
    QString m_strDomainName;
    std::atomic<int> m_nPTZCap { 0 };
    std::unique_ptr<CPTZControl> m_ptzControl; // made by GetControlObject
    std::atomic<int> m_nWidth2 { 0 };
    std::atomic<int> m_nHeight2 { 0 };
    QString m_strStreamName2;
    QString m_strVideoCodec2;
    QString m_strAudioCodec2;
    std::atomic<int> m_nPanoramaSeen { 0 };
    std::atomic<int> m_nPanoSDKType { 0 };
    std::atomic<int> m_nPanoCameraPosition { 0 };
    std::atomic<int> m_nPanoDisplayType { 0 };
    std::atomic<int> m_nPanoLensType { 0 };
    std::atomic<int> m_nVolume { 0 };
    std::atomic<int> m_nVolume2 { 0 };
    std::vector<CMonitorCellInfo> m_cellBindings;
    QString m_strParentID;
    QString m_strSourceSiteID;
    std::atomic<bool> m_bCopy { false };
    std::atomic<int> m_nViewContext { -1 };
    // One engine connect of this camera at a time (the reconnect thread's and any caller's).
    std::mutex m_connectLock;
    // The thread whose connect holds m_connectLock (none between connects), so that a switch
    // onto the NVR's connection can end that connect. Its lock is held around the abort, so
    // the abort never reaches a later connect of another camera on that thread.
    std::mutex m_connectingLock;
    std::thread::id m_connectingThread;
    mutable std::mutex m_reconnectLock; // the reconnect thread and its run
    std::thread m_reconnectThread;
    std::shared_ptr<ReconnectRun> m_reconnectRun;
    // Set by the connect worker's ConnectVia and by SwitchToDirectMode, cleared by
    // DisconnectFor (deletion, the end).
    std::atomic<bool> m_bKeepConnected { false };
};
