#pragma once

#include "devices/Device.h"
#include "devices/SnapshotList.h"
#include "devices/StopSignal.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CBaseCallback;
class CSiteInfo;

#include "xml/EnXMLDOMElement.h"

// Per-channel settings kept by channel index: read from setting.xml before the NVR connects,
// changed with the operator's choices, applied to the channels whenever they are rebuilt.
struct CHANNEL_SETTING {
    bool AutoSwitch = false;
    int StreamType = 1;
    int Volume = 0;
    bool EnableFromRecord = false;
    bool AdvEventCheck = true;
    // The channel's ID once it has been listed (empty while unknown): what the account's rights
    // name it by while the NVR lists no channels.
    QString ID;
};

struct NVR_SYSTEM_INFO {
    QString model;
    QString firmwareVersion;
    QString hardwareVersion;
    QString operatingSystem;
    QString operatingSystemVersion;
    QString cpu;
    float cpuLoading = 0;
    QString networkAdapter;
};

struct NVR_DISK_INFO {
    float usedRatio = 0;
    int status = 0;
    float totalCapability = 0;
    float totalUsedCapability = 0;
    float totalUsedRatio = 0;
    float totalFreeCapability = 0;
};

struct SITE_DIAGNOSE {
    int frameRate = 0;
    float bitRate = 0;
};

struct NVR_DIAGNOSE_INFO {
    float totalBitRate = 0;
    std::map<QString, SITE_DIAGNOSE> sites;
};

// An NVR: abstract base of the four family drivers (CMollNVRLV, CMollNVRPB, CKestNVRLV,
// CKestNVRPB). Holds the channels, channel settings, reports, and the keep-alive and reconnect
// threads.
//
// Threads: the channel and child lists are published snapshots (CSnapshotList): any thread may
// walk Channels() while a connect on a worker or reconnect thread rebuilds them; replaced
// channel objects are freed once the last snapshot holding them is dropped. The lookups that
// hand out raw pointers (FindChannel, FindByID) are for the user-interface thread or for callers
// that hold a snapshot; other threads use FindChannelShared.
class CNVSInfo : public CDevice {
public:
    // Ends a connect that the reconnect thread is making now, and those of the channels on a
    // connection of their own that a connect of this NVR is waiting for, so a dead NVR's
    // attempt, or one held by dead cameras, is not waited out. Never waits.
    void AbortReconnectAttempt();
    using ChannelPtr = std::shared_ptr<CSiteInfo>;
    using ChannelList = CSnapshotList<CSiteInfo>::List;
    using ChannelSnapshot = CSnapshotList<CSiteInfo>::Snapshot;
    using ChildSnapshot = CSnapshotList<CNVSInfo>::Snapshot;

    // The most channels an NVR text may create; counts read from NVR texts are clamped to it.
    static constexpr int kMaxChannels = 256;

    explicit CNVSInfo(CDevice* parent);
    // Stops and joins the keep-alive and reconnect threads. Family drivers disconnect first.
    ~CNVSInfo() override;

    // --- CDevice operations -------------------------------------------------------------------
    bool FindByID(const QString& id, CDevice*& out) override;
    bool IsType(int kind) const override;
    void StartKeepAlive() override;
    // Asks the keep-alive thread to end and wakes it from its sleep; does not wait.
    void StopKeepAlive() override;

    // --- Operations of the family drivers ------------------------------------------------------
    virtual bool KeepAlive(const QString& unused) = 0;
    virtual bool LoadXml(vyra::IEnXMLDOMElement nvs, int flag, int connectionId) = 0;
    virtual bool ParseChannelList(const QString& siteText, int connectionId) = 0;
    virtual bool StopChannelByID(const QString& key) = 0;
    virtual bool ResetChannels() = 0;

    // --- Connection id and flags --------------------------------------------------------------
    void GetConnectionID(int& out) const { out = m_nConnectionID.load(); }
    int GetConnectionID() const { return m_nConnectionID.load(); }
    void SetConnectionID(int id) { m_nConnectionID = id; }
    bool IsConnected() const { return m_nConnectionID.load() >= 0; }
    bool GetReportDisconnect() const { return m_bReportDisconnect.load(); }
    void SetReportDisconnect(bool on) { m_bReportDisconnect = on; }

    // --- Status bytes -------------------------------------------------------------------------
    void SetAlarm(bool v) { m_bAlarm = v; }
    bool GetAlarm() const { return m_bAlarm.load(); }
    void SetOffline(bool v) { m_bOffline = v; }
    bool IsOffline() const { return m_bOffline.load(); }
    void SetAdvEventCheck(bool v) { m_bAdvEventCheck = v; }
    bool GetAdvEventCheck() const { return m_bAdvEventCheck.load(); }
    // The two event bytes set by an event of the whole NVR.
    void SetNVREventFlag(bool v) { m_bEvent1 = v; }
    bool GetNVREventFlag() const { return m_bEvent1.load(); }
    void SetNVREventMapMark(bool v) { m_bEvent2 = v; }
    bool GetNVREventMapMark() const { return m_bEvent2.load(); }

    // --- Channels and child NVRs --------------------------------------------------------------
    ChannelSnapshot Channels() const { return m_channels.Get(); }
    ChildSnapshot Children() const { return m_children.Get(); }
    int GetChannelCount() const { return int(m_channels.Size()); }
    int GetChildCount() const { return int(m_children.Size()); }
    bool GetChannelID(int index, QString& out) const;
    bool GetChildID(int index, QString& out) const;
    // The channel at the index (shared, any thread); null out of range.
    ChannelPtr GetChannelAt(int index) const;
    CSiteInfo* AddChannel(const QString& name, QString& outID);
    void AddChannelCopy(const CSiteInfo* source);
    void AddChild(std::shared_ptr<CNVSInfo> child);
    bool FindChannel(const QString& id, CSiteInfo*& out) const;
    ChannelPtr FindChannelShared(const QString& id) const;
    // FindByID with shared ownership of the answer (this NVR, a channel or a child NVR): safe
    // to keep on any thread while a rebuild replaces the channels. This NVR must be owned by a
    // shared_ptr for it to answer with itself.
    std::shared_ptr<CDevice> FindSharedByID(const QString& id);
    bool FindChannelByIPAndIndex(const QString& ip, int channelIndex, CSiteInfo*& out) const;
    bool FindChild(const QString& id, CNVSInfo*& out) const;
    bool RemoveChannel(const QString& id);
    bool RemoveChild(const QString& id);
    // Disconnects and drops every channel; the objects are freed with the last snapshot.
    void DeleteAllChannels();
    // Empties the list; the channels are detached from the engine connection and freed with the
    // last snapshot that holds them.
    void ClearChannelList();
    // Replaces the channel list in one step; the old channels are detached and freed with the
    // last snapshot. Whether each old channel ran on a connection of its own is remembered.
    void ReplaceChannels(ChannelList channels);
    // The same for channels an NVR has just listed: those remembered (or read from
    // ConnectionInfo.xml) as running on a connection of their own are put in direct mode, not
    // yet connected (ConnectOwnConnectionChannels does that); every channel gets its stored
    // settings before the list is published.
    void ReplaceRebuiltChannels(ChannelList channels);
    // Tests: called (on the rebuilding thread) right after a rebuilt channel list is published,
    // when any other thread may read or save it.
    using ChannelsPublishedHook = void (*)(CNVSInfo& nvr);
    static void SetChannelsPublishedHook(ChannelsPublishedHook hook);
    // Tests: called (on the rebuilding thread) once the stored entries are keyed by the rebuilt
    // list's indexes, before that list is published: a save meanwhile still sees the old list.
    static void SetChannelsMatchedHook(ChannelsPublishedHook hook);

    // --- Receive channels ---------------------------------------------------------------------
    void AddReceiveChannel(const QString& channelId, int number);
    std::vector<int> GetReceiveChannelNumbers() const;
    void ClearReceiveChannels();

    // --- Channel settings ---------------------------------------------------------------------
    // The operator's choice for the channel listed at that index now (an entry of its own while
    // none is listed there).
    void SetChannelSetting(int channelIndex, int value, int which);
    // The same for that very channel: its entry is found by its ID, wherever a rebuild of the
    // channels running meanwhile has put it.
    void SetChannelSetting(const CSiteInfo& channel, int value, int which);
    void StoreChannelSetting(int channelIndex, const CHANNEL_SETTING& setting);
    std::map<int, CHANNEL_SETTING> GetChannelSettings() const;
    void ApplyChannelSettings();
    // The same for channels not yet published (a rebuild's new list). An entry goes to the
    // channel its stored ID names, wherever it is listed now; one without an ID goes by index and
    // learns the ID; one naming a channel not listed is kept for its return. The entries end up
    // keyed by the listed channels' indexes.
    void ApplyChannelSettingsTo(const ChannelList& channels);
    // Sets the event-check flag of every channel that `may` allows (all without it), its stored
    // entry too, and of every stored entry of a channel not listed now (the NVR unreachable or
    // reconnecting); a channel refused keeps its flag. `may` gets the channel's ID, empty for an
    // entry whose channel was never listed. Returns the number of channels listed.
    int SetChannelsAdvEventCheck(
        bool on, const std::function<bool(const QString& channelId)>& may = {});
    // The operator's choice for a camera: the camera and, for a channel, its NVR's stored entry
    // change together, so that channels made anew (a reconnect, a Modify), which get the stored
    // entries, keep it and the next save writes it.
    static void SetCameraAdvEventCheck(CSiteInfo& camera, bool on);
    static void SetCameraVolume(CSiteInfo& camera, int volume);

    // --- Channels on a connection of their own --------------------------------------------------
    // The choice kept by channel ID, as ConnectionInfo.xml stores it ("DFlag"), also for channels
    // that are not listed now (the NVR unreachable, or between a disconnect and its rebuild):
    // the save writes them back and the next rebuild gives each channel its own connection
    // again. Entries are kept in the order first met.
    void StoreOwnConnection(const QString& channelId, bool own);
    std::vector<std::pair<QString, bool>> GetStoredOwnConnections() const;
    // Nested "NVS" entries of ConnectionInfo.xml for NVRs this one does not hold, as read (XML
    // text): written back unchanged, so a save never drops them.
    std::vector<QString> GetKeptNestedEntries() const;
    // Connects every channel in direct mode that has no connection and is not being retried,
    // each on a thread of its own, and waits for them; a channel that fails is retried by its
    // own reconnect thread. Blocks: for worker threads (a driver's connect).
    void ConnectOwnConnectionChannels();

    // --- Playing channels ---------------------------------------------------------------------
    bool PlayChannel(const QString& key);
    void BuildPlayList(std::string& out) const;
    void PlayChannels();

    // --- Copies and comparisons ---------------------------------------------------------------
    void CopyFrom(int connectionId, const CNVSInfo* source);
    bool HasSameChannels(const std::vector<CSiteInfo*>& channels) const;
    bool IsSameAsCamera(const CDevice* camera) const;
    // A playback device: the key of the NVR whose recordings it plays (empty for any other
    // NVR). The device and its channels get IDs of their own, which no deny-list entry names.
    QString GetPlaybackSourceKey() const;
    void SetPlaybackSourceKey(QString key);

    // --- XML ----------------------------------------------------------------------------------
    bool LoadSettingXml(vyra::IEnXMLDOMElement element);
    bool SaveSettingXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement element) const;
    bool LoadConnectionXml(vyra::IEnXMLDOMElement element);
    bool LoadSiteXml(vyra::IEnXMLDOMElement element);
    bool LoadSitesXml(vyra::IEnXMLDOMElement element, bool flag);
    bool LoadChannelXml(vyra::IEnXMLDOMElement element, bool flag);
    static QString FormatIPv4(quint32 value);

    // --- Reports (engine threads) -------------------------------------------------------------
    void OnEvent(const char* utf8Xml);
    bool ParseEventXml(const QString& xml, NVR_EVENT_INFO* event);
    bool LoadEventObject(vyra::IEnXMLDOMElement mevtObj, NVR_EVENT_INFO* event);
    void OnCameraConnectionChanged(const char* utf8Xml);
    bool ParseConnectionStateXml(const QString& xml);
    bool LoadConnectionStates(vyra::IEnXMLDOMElement nvs);
    void OnNVSDisconnected();
    // The network check found no network (user-interface thread): marks this NVR lost and
    // reports it as the engine's report of a loss does. The keep-alive's next answer takes the
    // marks back and reports the NVR reconnected; a keep-alive that gives up reconnects it.
    void MarkLostByNetworkCheck();
    void ParseSystemInfo(const QString& text);
    void ParseDiskInfo(const QString& text);
    bool ParseDiagnoseXml(const QString& xml);
    bool LoadDiagnoseNode(vyra::IEnXMLDOMElement nvs);
    void SetEnableDiagnose(bool enable, unsigned long value);
    NVR_SYSTEM_INFO GetSystemInfo() const;
    NVR_DISK_INFO GetDiskInfo() const;
    NVR_DIAGNOSE_INFO GetDiagnoseInfo() const;

    // Periods of the keep-alive and reconnect threads (tests shorten or count them).
    struct Timings {
        uint64_t keepAliveMs = 10000; // the maker's NVRs and the second family's live NVRs
        uint64_t playbackKeepAliveMs = 3000; // the second family's playback NVRs
        uint64_t reconnectMs = 60000;
    };
    static void SetTimings(const Timings& timings);
    static Timings GetTimings();

    // The device key of this NVR (its key path).
    QString GetKey() const;

    // Creates an NVR driver by plugin name ("MollNVRLV", "MollNVRPB", "KestNVRLV",
    // "KestNVRPB", compared exactly) with its family set; null for any other name.
    static std::shared_ptr<CNVSInfo> CreateByPlugin(const QString& plugin, CDevice* parent);

protected:
    // Resets the child NVRs and turns every channel's audio to the family's "off" state.
    bool ResetChannelsWithAudio(int audioOff);

    // Waits, polling every 50 ms, until pred holds. On the user-interface thread it keeps
    // handling queued events and sent commands meanwhile.
    static void WaitUntil(const std::function<bool()>& pred);
    // Holds this NVR and a task device alive while a disconnect waits for the task.
    using HeldDevices = std::pair<std::shared_ptr<CDevice>, std::shared_ptr<CDevice>>;
    // Waits until task's reconnect has gone idle (nothing to wait for without a task). On the
    // user-interface thread the events that run meanwhile may let this NVR or the task go:
    // the answer keeps both (when shared-owned) until the caller lets it go, so hold it for as
    // long as either is used after the wait.
    [[nodiscard]] HeldDevices WaitReconnectIdle(CDevice* task);
    bool IsClosing() const { return m_closing.IsRaised(); }
    // Stops and joins the keep-alive and reconnect threads (unless called from one of them),
    // waking them from their sleeps. Family drivers call it first in their destructors, so no
    // thread runs into a half-destroyed object.
    void StopThreads();
    // Wakes the keep-alive thread, asks it to end and waits for it (unless called from it).
    void JoinKeepAlive();
    // Opens this NVR's own engine connection with its stored host and credentials, the given
    // site type and port and the first stream, and registers callback on it. Stores and
    // returns the connection id (negative: the engine's error). Blocks while connecting.
    int OpenSite(int siteType, int port, CBaseCallback* callback);
    // A text of the open connection: its site description or its connection states. No value
    // when the engine has none; empty when reading it failed.
    enum class SiteText { Description, ConnectState };
    std::optional<QString> ReadSiteText(int id, SiteText which);

    static void KeepAliveThread(CNVSInfo* nvr, std::shared_ptr<CStopSignal> stop);
    // The reconnect thread: ends when stop is raised; first joins the reconnect thread it
    // replaces (told to end already).
    static void ReconnectThread(
        CNVSInfo* nvr, std::shared_ptr<CStopSignal> stop, std::thread previous);
    // One disconnect and connect of a lost link; true once it is up again.
    bool ReconnectOnce();

private:
    void GiveUp(int id);
    // The keep-alive thread's answer after MarkLostByNetworkCheck: the marks it set are taken
    // back and the NVR is reported reconnected. Nothing when no such mark is pending.
    void EndNetworkLoss(int id);
    static void DetachChannel(CSiteInfo* channel);
    void Replace(ChannelList channels, bool restoreOwnConnections);

    std::atomic<int> m_nConnectionID { -1 };
    std::atomic<bool> m_bReportDisconnect { true };
    CSnapshotList<CNVSInfo> m_children;
    std::atomic<bool> m_bAlarm { false };
    std::atomic<bool> m_bOffline { false };
    std::atomic<bool> m_bAdvEventCheck { true };
    std::atomic<bool> m_bEvent1 { false };
    std::atomic<bool> m_bEvent2 { false };
    mutable std::mutex m_dataLock; // settings, receive channels, reports
    std::map<int, CHANNEL_SETTING> m_channelSettings;
    std::vector<std::pair<QString, bool>> m_ownConnections; // channel ID -> own connection
    std::vector<QString> m_keptNestedEntries; // ConnectionInfo.xml entries of absent NVRs
    QString m_strPlaybackSourceKey;
    // Pending mark of the network check: the channels it marked (neither lost nor offline
    // before), which the keep-alive's next answer restores.
    std::atomic<bool> m_bNetworkMark { false };
    std::vector<std::weak_ptr<CSiteInfo>> m_networkMarked;
    CSnapshotList<CSiteInfo> m_channels;
    std::map<QString, int> m_receiveChannelMap;
    std::vector<int> m_receiveChannels;
    NVR_SYSTEM_INFO m_systemInfo;
    NVR_DISK_INFO m_diskInfo;
    NVR_DIAGNOSE_INFO m_diagnoseInfo;
    std::vector<char> m_siteInfo;

    // Keep-alive and reconnect threads; guarded by m_threadLock. Each thread has a stop signal
    // of its own, so a restart never revives a thread that was told to end; the closing signal
    // ends every sleep for good once the NVR is being deleted.
    std::mutex m_threadLock;
    std::thread m_keepAliveThread;
    std::shared_ptr<CStopSignal> m_keepAliveStop;
    std::thread m_reconnectThread;
    std::shared_ptr<CStopSignal> m_reconnectStop;
    CStopSignal m_closing;
    // The threads of ConnectOwnConnectionChannels while they connect: an abort of the attempt
    // that waits for them ends their connects too.
    std::mutex m_ownConnectLock;
    std::vector<std::thread::id> m_ownConnectThreads;
};
