#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The last event a device received (filled by the NVR event handler).
struct NVR_EVENT_INFO {
    int REQUESTNO = 0;
    QString EVENT_NODE;
    int EVT_TYPE = 0;
    int EVT_PRI = 0;
    // Description parts and the time text ("EVT_DESC" and "TIME").
    QString EVT_DESC;
    QString EVT_DESC2;
    QString EVT_DESC3;
    QString TIME;
    int Bias = 0;
    int TZID = 0;
    int StandardBias = 0;
    int DaylightBias = 0;
    int GRP_NO = 0;
    int SITE_ID = -1;
    int CH_ID = -1;
    QString FILE;
    int INDEX = 0;

    void Reset() { *this = NVR_EVENT_INFO(); }
    void CopyFrom(const NVR_EVENT_INFO& other) { *this = other; }
};

// Abstract base of every device: a camera (CSiteInfo) or an NVR (CNVSInfo).
//
// Threads: the text fields and the last-event record are guarded by a per-device mutex, so the
// getters may be called from any thread (they copy). The state bytes are atomics, written by
// one thread and polled by others (keep-alive, reconnect, user-interface threads).
class CDevice : public std::enable_shared_from_this<CDevice> {
public:
    enum Type { TypeNone = 0, TypeCamera = 1, TypeNVR = 2 };

    explicit CDevice(CDevice* parent);
    virtual ~CDevice();

    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    // --- The fourteen operations every device class fills -------------------------------------
    // Any thread.
    virtual void SetConnectionLost(bool lost);
    // True with the device whose ID matches: the device itself or, for an NVR, one of its
    // channels or child NVRs. Any thread; out is left unchanged when nothing matches.
    virtual bool FindByID(const QString& id, CDevice*& out);
    // Connect as the connect worker asks; `task` is the device the worker's request names.
    virtual bool ConnectVia(CDevice* task) = 0;
    // -1 asks the device to open its own engine connection; a channel in NVR mode takes `id`.
    // Blocks for as long as the engine takes to connect.
    virtual bool Connect(int id) = 0;
    virtual bool DisconnectFor(CDevice* task) = 0;
    // Release the engine connection; `wait` also waits for the keep-alive thread.
    virtual bool Disconnect(bool wait) = 0;
    // 0: top-level device; 1: channel of an NVR; 2, 3: PTZ capability bits 8 and 4 of a camera.
    virtual bool IsType(int kind) const = 0;
    virtual bool Play() = 0;
    virtual bool StopChannel(CDevice* task) = 0;
    virtual bool Stop() = 0;
    virtual bool SetReceiveChannels() = 0;
    virtual void StartKeepAlive() { }
    virtual void StopKeepAlive() { }

    // --- Identity, account and address (copies; any thread) -----------------------------------
    QString GetID() const;
    void GetID(QString& out) const { out = GetID(); }
    // Compares the ID without copying it (the lookups' hot path). Any thread.
    bool HasID(const QString& id) const;
    void SetID(QString id);
    QString GetName() const;
    void GetName(QString& out) const { out = GetName(); }
    void SetName(QString name);
    QString GetIP() const;
    void GetIP(QString& out) const { out = GetIP(); }
    void SetIP(QString ip);
    // which 0: the device port; any other value: the second port.
    QString GetPort(int which = 0) const;
    void GetPort(QString& out, int which) const { out = GetPort(which); }
    // which 0: the device port; 1: the second port; other values are ignored.
    void SetPort(QString port, int which = 0);
    QString GetUsername() const;
    void GetUsername(QString& out) const { out = GetUsername(); }
    void SetUsername(QString name);
    QString GetPassword() const;
    void GetPassword(QString& out) const { out = GetPassword(); }
    void SetPassword(QString password);
    QString GetMAC() const;
    void GetMAC(QString& out) const { out = GetMAC(); }
    void SetMAC(QString mac);
    QString GetModelName() const;
    void GetModelName(QString& out) const { out = GetModelName(); }
    void SetModelName(QString name);
    QString GetPluginName() const;
    void GetPluginName(QString& out) const { out = GetPluginName(); }
    void SetPluginName(QString name);

    CDevice* GetParent() const { return m_pParent; }
    // The parent kept alive for the duration of a use: when the parent is owned by a
    // shared_ptr, a locked reference (null once the parent is gone, so a channel held by
    // another thread after its NVR was deleted acts as if it had none); otherwise a non-owning
    // pointer to it.
    std::shared_ptr<CDevice> LockParent() const;
    int GetType() const { return m_nType.load(); }
    void SetType(int type) { m_nType = type; }
    // 0 new; 1 a camera copied from a layout or wall list; 2 the maker's NVR family; 4 the
    // second NVR family and its channels.
    int GetNVRFamily() const { return m_nFamily.load(); }
    void SetNVRFamily(int family) { m_nFamily = family; }

    // Appends the device's key path: the parent NVR's key path and "/" first, then its own ID.
    void AppendKeyPath(QString& text) const;

    // ID, Name, IP, Port, Username and Password equal.
    bool IsSameDevice(const CDevice* other) const;
    // Name, IP, MAC, Username and Password equal.
    bool HasSameSettings(const CDevice* other) const;

    // --- State bytes ---------------------------------------------------------------------------
    bool IsConnectionLost() const { return m_bConnectionLost.load(); }
    void SetKeepAliveStop(bool v) { m_bKeepAliveStop = v; }
    bool IsKeepAliveStop() const { return m_bKeepAliveStop.load(); }
    void SetKeepAliveFinished(bool v) { m_bKeepAliveFinished = v; }
    bool IsKeepAliveFinished() const { return m_bKeepAliveFinished.load(); }
    void SetReconnectActive(bool v) { m_bReconnectActive = v; }
    bool IsReconnectActive() const { return m_bReconnectActive.load(); }
    void SetLinkUp(bool v) { m_bLinkUp = v; }
    bool IsLinkUp() const { return m_bLinkUp.load(); }
    void SetReconnectIdle(bool v) { m_bReconnectIdle = v; }
    bool IsReconnectIdle() const { return m_bReconnectIdle.load(); }
    void SetReconnectPaused(bool v) { m_bReconnectPaused = v; }
    bool IsReconnectPaused() const { return m_bReconnectPaused.load(); }

    // --- Last event and camera connection states (any thread; whole-record copies) -------------
    NVR_EVENT_INFO GetLastEvent() const;
    void SetLastEvent(const NVR_EVENT_INFO& event);
    std::map<QString, int> GetCameraConnectionStates() const;
    void SetCameraConnectionState(const QString& siteId, int state);

    // --- Camera stream probe -----------------------------------------------------------------
    // Asks the camera's channel CGI for codec and size of a stream. UI thread: keeps handling
    // events while it waits. 0 on success; the HTTP status when the request failed; -1 when the
    // worker cannot be started; -402 when the stream is disabled or its audio is "MIMIC".
    // stop, when given, is asked between the waits (UI thread): once it answers true the
    // request is abandoned at once (HTTP_RESULT_FAILED), so that the caller's Cancel or close
    // does not wait for the camera's time-outs.
    int QueryStreamInfo(const QString& streamName, QString& videoCodec, QString& width,
        QString& height, QString& audioCodec, int timeoutMs, bool plainHttp,
        const std::function<bool()>& stop = {});

protected:
    // Guards the text fields and the last-event record.
    mutable std::mutex m_textLock;

private:
    CDevice* const m_pParent;
    const std::weak_ptr<CDevice> m_wpParent;
    const bool m_bParentShared;
    std::atomic<int> m_nType { 0 };
    QString m_strID;
    QString m_strName;
    QString m_strIP;
    QString m_strPort;
    QString m_strPort2;
    QString m_strUsername;
    QString m_strPassword;
    QString m_strMAC;
    QString m_strModelName;
    QString m_strPluginName;
    std::atomic<int> m_nFamily { 0 };
    std::atomic<bool> m_bConnectionLost { false };
    std::atomic<bool> m_bKeepAliveStop { true };
    std::atomic<bool> m_bKeepAliveFinished { false };
    std::atomic<bool> m_bReconnectActive { false };
    std::atomic<bool> m_bLinkUp { false };
    std::atomic<bool> m_bReconnectIdle { true };
    std::atomic<bool> m_bReconnectPaused { false };
    NVR_EVENT_INFO m_lastEvent;
    std::map<QString, int> m_connectionStates;
};
