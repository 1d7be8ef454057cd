// CSiteInfo: a camera or NVR channel as the engine sees it: connecting, playing, its mode, keys,
// events, cell bindings and copies.
#include "devices/SiteInfo.h"

#include "cameractl/PTZControl.h"

#include "devices/DeviceClock.h"
#include "devices/DeviceMessages.h"
#include "devices/EngineCalls.h"
#include "devices/FrameState.h"

#include "platform/core/Text.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

// Play and Stop of one camera never interleave: a stop worker that ran between Play's engine
// call and its playing mark left the engine stopped with the camera marked playing, and no pass
// played it again (a still picture without any state text). Cameras share a few locks by
// address; a Play holds one for its settling pause only.
std::recursive_mutex& PlayStopLock(const void* camera)
{
    static std::recursive_mutex locks[32];
    return locks[(reinterpret_cast<std::uintptr_t>(camera) / 64) % 32];
}

std::atomic<CSiteInfo::DisconnectStopHook> g_disconnectStopHook { nullptr };

} // namespace

CSiteInfo::CSiteInfo(CDevice* parent)
    : CDevice(parent)
{
    SetType(TypeCamera);
    SetModelName(QStringLiteral("Mollavex"));
    SetPluginName(QStringLiteral("Mollavex"));
    SetConnectionLost(false);
}

CSiteInfo::~CSiteInfo()
{
    Disconnect(true);
}

// --- CDevice operations ---------------------------------------------------------------------

bool CSiteInfo::FindByID(const QString& id, CDevice*& out)
{
    return CDevice::FindByID(id, out);
}

bool CSiteInfo::ConnectVia(CDevice* task)
{
    auto* camera = dynamic_cast<CSiteInfo*>(task);
    if (!camera || IsConnected())
        return false;
    switch (m_nMode.load()) {
    case ModeDirect:
        // The connect worker's camera stays connected: a failure is tried again until it works.
        m_bKeepConnected = true;
        return ConnectDirect() || ConnectFailed();
    case ModeNVR:
        m_nConnectionID = camera->GetConnectionID();
        return true;
    default:
        return false;
    }
}

bool CSiteInfo::Connect(int id)
{
    if (IsConnected())
        return false;
    switch (m_nMode.load()) {
    case ModeDirect:
        return ConnectDirect() || ConnectFailed();
    case ModeNVR:
        m_nConnectionID = id;
        return true;
    default:
        return false;
    }
}

bool CSiteInfo::DisconnectFor(CDevice*)
{
    m_bKeepConnected = false;
    return Disconnect(true);
}

bool CSiteInfo::Disconnect(bool)
{
    return DisconnectSite(false);
}

bool CSiteInfo::DisconnectSite(bool switching)
{
    StopReconnect();
    // A camera not connected (a copy, whose ids went) takes no lock: the locks are shared by
    // address, and a stop worker of another camera may hold this one for its stop's time.
    if (!IsConnected())
        return false;
    int id = -1;
    {
        // The stop and the id go under the one play/stop lock: a Stop or Play of another thread
        // (a mass stop's worker) then finds the camera not connected, instead of calling the
        // engine on a connection that is being let go (deleted next, or with its NVR's).
        std::lock_guard<std::recursive_mutex> lock(PlayStopLock(this));
        if (!IsConnected())
            return false;
        Stop();
        // A switch of connection: from here on a Play or Stop asked of the channel (a mass
        // stop, a tile placed) decides about the play on the new connection; this stop was the
        // switch's own.
        if (switching)
            m_nLastAsk = AskNone;
        if (const DisconnectStopHook hook = g_disconnectStopHook.load())
            hook(*this);
        id = m_nConnectionID.exchange(-1);
    }
    // The id is gone before the engine is asked to let the connection go: that call may run
    // events, and a live pass among them must not play the dying connection. It runs outside
    // the lock, which other threads wait for.
    if (IsDirectMode())
        engine::DeleteSite(id);
    return true;
}

bool CSiteInfo::LetGoOfNvrConnection()
{
    // A channel not connected takes no lock (as in DisconnectSite: the locks are shared by
    // address). Otherwise under the play/stop lock: a stop already under way on another thread
    // (a mass stop's worker) ends on the connection before it goes; later ones find the channel
    // unconnected.
    if (!IsConnected())
        return m_bPlaying.exchange(false);
    std::lock_guard<std::recursive_mutex> lock(PlayStopLock(this));
    const bool wasPlaying = m_bPlaying.exchange(false);
    m_nConnectionID = -1;
    return wasPlaying;
}

void CSiteInfo::SetDisconnectStopHook(DisconnectStopHook hook)
{
    g_disconnectStopHook = hook;
}

bool CSiteInfo::IsType(int kind) const
{
    switch (kind) {
    case 0:
        return GetParent() == nullptr;
    case 1:
        return GetParent() != nullptr;
    case 2:
        return (m_nPTZCap.load() & 8) != 0;
    case 3:
        return (m_nPTZCap.load() & 4) != 0;
    default:
        return false;
    }
}

bool CSiteInfo::GetControlObject(int kind, CPTZControl*& out)
{
    if ((kind != 2 && kind != 3) || !HasPTZCapability(kind))
        return false;
    if (!m_ptzControl)
        m_ptzControl = std::make_unique<CPTZControl>();
    m_ptzControl->SetTarget(GetConnectionID(), GetChannelIndex());
    m_ptzControl->LoadPresetNames();
    out = m_ptzControl.get();
    return true;
}

bool CSiteInfo::Play()
{
    std::lock_guard<std::recursive_mutex> lock(PlayStopLock(this));
    m_nLastAsk = AskPlay;
    if (!IsConnected())
        return false;
    const int id = m_nConnectionID.load();
    if (m_nMode.load() == ModeDirect) {
        if (!engine::PlayDirect(id))
            return false;
    } else if (m_nMode.load() == ModeNVR) {
        TellStreamBeforePlay(id);
        if (!engine::PlayChannels(id, vyra::ToUtf8(GetEngineChannel())))
            return false;
    } else {
        return false;
    }
    CDeviceClock::SleepMs(100);
    m_bPlaying = true;
    return true;
}

bool CSiteInfo::StopChannel(CDevice*)
{
    return Stop();
}

bool CSiteInfo::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(PlayStopLock(this));
    m_nLastAsk = AskStop;
    if (!IsConnected())
        return false;
    const int id = m_nConnectionID.load();
    if (m_nMode.load() == ModeDirect)
        engine::StopDirect(id);
    else if (m_nMode.load() == ModeNVR)
        engine::StopChannels(id, vyra::ToUtf8(GetEngineChannel()));
    else
        return false;
    m_bPlaying = false;
    return true;
}

// --- Mode and connection --------------------------------------------------------------------

bool CSiteInfo::SetDirectMode()
{
    if (m_nMode.load() == ModeDirect)
        return true;
    if (IsConnected())
        return false;
    m_nMode = ModeDirect;
    return true;
}

bool CSiteInfo::SetNVRMode()
{
    if (m_nMode.load() == ModeNVR)
        return true;
    if (IsConnected())
        return false;
    m_nMode = ModeNVR;
    return true;
}

bool CSiteInfo::SwitchToDirectMode()
{
    if (m_nMode.load() == ModeDirect)
        return true;
    const bool wasPlaying = IsConnected() && IsPlaying();
    DetachToDirectMode();
    // From here on a Play or Stop asked of the channel (a mass stop, a tile placed) finds it
    // unconnected: what it asked decides about the play below.
    m_nLastAsk = AskNone;
    // Kept connected as the start keeps it: a camera that does not answer now is tried again.
    m_bKeepConnected = true;
    if (!ConnectDirect())
        return ConnectFailed();
    return PlayAfterSwitch(wasPlaying);
}

bool CSiteInfo::PlayAfterSwitch(bool wasPlaying)
{
    // Under the play/stop lock: a stop coming now waits and stops what is played here.
    std::lock_guard<std::recursive_mutex> lock(PlayStopLock(this));
    const int ask = m_nLastAsk.load();
    const bool play = ask == AskNone ? wasPlaying : ask == AskPlay;
    if (!play || IsPlaying())
        return true;
    return Play();
}

bool CSiteInfo::DetachToDirectMode()
{
    if (m_nMode.load() == ModeDirect)
        return true;
    if (IsConnected()) {
        Stop();
        // The NVR's connection stays open; the channel only forgets it.
        m_nConnectionID = -1;
    }
    m_nMode = ModeDirect;
    return true;
}

bool CSiteInfo::SwitchToNVRMode(int nvrConnectionId)
{
    if (m_nMode.load() == ModeNVR)
        return true;
    m_nMapStreamIndex = -1; // the NVR's connection plays its own stream for the channel
    // The channel's own connects end before it takes the NVR's id: an attempt that came back
    // later wrote its result over that id (a channel never connected, or a direct site that
    // nobody let go).
    std::unique_lock connecting = EndConnectAndLock();
    const bool wasRetried = IsReconnecting();
    StopReconnect();
    const bool wasConnected = IsConnected();
    const bool wasPlaying = wasConnected && IsPlaying();
    // Still direct: its site goes. What is asked of the channel from its stop on counts.
    const bool disconnected = wasConnected && DisconnectSite(true);
    if (!wasConnected)
        m_nLastAsk = AskNone;
    {
        // Under the reconnection's lock: no reconnection starts in direct mode after this.
        std::lock_guard lock(m_reconnectLock);
        m_nConnectionID = nvrConnectionId;
        m_nMode = ModeNVR;
    }
    connecting.unlock();
    // One started by a connect that failed just before the mode changed set the marks too.
    const bool retriedLate = StopReconnect();
    const auto nvr = LockParent();
    if ((wasRetried || retriedLate) && !(nvr && nvr->IsConnectionLost())) {
        // Its marks were the reconnection's; the NVR reports the camera's state from now on
        // (a lost NVR's channels keep showing it lost).
        SetOffline(false);
        SetConnectionLost(false);
        // The panes showed the reconnection's marks: they hear of the camera's return.
        PostDeviceCommand(ID_CAMERA_CONNECTION_CHANGED, GetFullID());
    }
    if (!wasConnected)
        return true;
    return wasPlaying || m_nLastAsk.load() == AskPlay ? PlayAfterSwitch(wasPlaying) : disconnected;
}

std::unique_lock<std::mutex> CSiteInfo::EndConnectAndLock()
{
    std::unique_lock connecting(m_connectLock, std::try_to_lock);
    while (!connecting.owns_lock()) {
        {
            std::lock_guard lock(m_connectingLock);
            if (m_connectingThread != std::thread::id())
                engine::AbortConnectsOn(m_connectingThread);
        }
        // A connect that begins after one abort is ended by the next.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        connecting.try_lock();
    }
    return connecting;
}

int CSiteInfo::EngineStreamForConnect() const
{
    const int tab = CFrameState::TabSeenHere();
    const int map = m_nMapStreamIndex.load();
    const int index = tab == CFrameState::TabVideoWall ? m_nWallStreamIndex.load()
        : tab == CFrameState::TabEMap && map >= 0      ? map
                                                       : m_nStreamIndex.load();
    return index == 1 ? 2 : 1;
}

bool CSiteInfo::ConnectDirect()
{
    const int stream = EngineStreamForConnect();
    // A connection made on another stream than the map's ends the map's: the map applies its
    // own again when it is in front.
    if (int map = m_nMapStreamIndex.load(); map >= 0 && stream != (map == 1 ? 2 : 1))
        m_nMapStreamIndex.compare_exchange_strong(map, -1);
    // A connect of this camera already running (its reconnect thread's) makes the connection.
    std::unique_lock connecting(m_connectLock, std::try_to_lock);
    if (!connecting.owns_lock() || m_nMode.load() != ModeDirect || IsConnected())
        return false;
    {
        std::lock_guard lock(m_connectingLock);
        m_connectingThread = std::this_thread::get_id();
    }
    engine::ConnectArgs args;
    args.host = GetIP();
    args.port = vyra::AtoI(GetPort());
    args.user = GetUsername();
    args.password = GetPassword();
    args.siteType = GetPluginCode();
    args.stream = stream;
    int error = 0;
    const int id = engine::CreateSite(args, error);
    {
        std::lock_guard lock(m_connectingLock);
        m_connectingThread = std::thread::id();
    }
    if (m_nMode.load() != ModeDirect) {
        // The camera went onto its NVR's connection meanwhile: the site made is nobody's.
        if (id >= 0)
            engine::DeleteSite(id);
        return false;
    }
    m_nConnectedStream = stream == 2 ? 1 : 0; // before the id: a connected camera names it
    m_nConnectionID = id;
    if (id < 0)
        return false;
    m_nPTZCap = engine::PTZBits(id);
    m_bPTZ = engine::IsPTZDome(id);
    if (IsOffline()) {
        // Back from a reconnection.
        SetOffline(false);
        SetConnectionLost(false);
    }
    return true;
}

int CSiteInfo::GetPluginCode() const
{
    static const struct {
        const char* name;
        int code;
    } codes[] = {
        { "Mollavex", 8 },
        { "Axis", 9 },
        { "ACTi", 10 },
        { "VIVOTEK", 12 },
        { "Fine", 15 },
        { "Scallop", 14 },
        { "TOPICA", 16 },
        { "HIKVISION", 19 },
        { "ONVIF", 13 },
    };
    const QString plugin = GetPluginName();
    for (const auto& c : codes) {
        if (plugin == QLatin1String(c.name))
            return c.code;
    }
    return 8;
}

// --- Keys and engine channel texts ----------------------------------------------------------

void CSiteInfo::GetFullID(QString& out) const
{
    out = GetFullID();
}

QString CSiteInfo::GetFullID() const
{
    QString key;
    if (const auto parent = LockParent(); parent && parent->GetType() == TypeNVR) {
        parent->AppendKeyPath(key);
        key += QLatin1Char('/');
    }
    key += GetID();
    return key;
}

void CSiteInfo::GetEngineChannel(QString& out) const
{
    out = GetEngineChannel();
}

QString CSiteInfo::GetEngineChannel() const
{
    const auto parent = LockParent();
    if (parent && parent->GetPluginName() == QLatin1String("KestNVRLV"))
        return QString::number(m_nNVRChannelNumber.load());
    QString path;
    if (parent && parent->GetType() == TypeNVR) {
        parent->AppendKeyPath(path);
        path += QLatin1Char('/');
    }
    const int slash = path.indexOf(QLatin1Char('/'));
    path = slash >= 0 ? path.mid(slash + 1) : QString();
    return path + QString::number(m_nChannelIndex.load());
}

// --- Events and status ----------------------------------------------------------------------

void CSiteInfo::SetEventFlags(int bits, bool add)
{
    if (!add) {
        m_nEventFlags = bits;
        return;
    }
    int current = m_nEventFlags.load();
    while (!(current & bits) && !m_nEventFlags.compare_exchange_weak(current, current | bits)) { }
}

void CSiteInfo::SetEventTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    std::lock_guard lock(m_textLock);
    m_eventTime = now;
}

void CSiteInfo::GetEventTime(QDateTime& out) const
{
    std::lock_guard lock(m_textLock);
    out = m_eventTime;
}

#define VYRA_SITE_TEXT(Getter, Setter, member)                                                     \
    QString CSiteInfo::Getter() const                                                              \
    {                                                                                              \
        std::lock_guard lock(m_textLock);                                                          \
        return member;                                                                             \
    }                                                                                              \
    void CSiteInfo::Setter(QString value)                                                          \
    {                                                                                              \
        std::lock_guard lock(m_textLock);                                                          \
        member = std::move(value);                                                                 \
    }

VYRA_SITE_TEXT(GetCameraName, SetCameraName, m_strCameraName)
VYRA_SITE_TEXT(GetDomainName, SetDomainName, m_strDomainName)
VYRA_SITE_TEXT(GetProductName, SetProductName, m_strProductName)
VYRA_SITE_TEXT(GetParentID, SetParentID, m_strParentID)
VYRA_SITE_TEXT(GetSourceSiteID, SetSourceSiteID, m_strSourceSiteID)

#undef VYRA_SITE_TEXT

// --- Comparison and copy --------------------------------------------------------------------

bool CSiteInfo::IsSameCamera(const CDevice* other) const
{
    if (!other)
        return false;
    return GetName() == other->GetName() && GetIP() == other->GetIP() && GetMAC() == other->GetMAC()
        && GetUsername() == other->GetUsername() && GetPassword() == other->GetPassword()
        && GetModelName() == other->GetModelName();
}

void CSiteInfo::CopyFrom(int connectionId, const CSiteInfo* source)
{
    if (!source || source == this)
        return;
    SetID(source->GetID());
    SetName(source->GetName());
    SetCameraName(source->GetCameraName());
    SetIP(source->GetIP());
    SetPort(source->GetPort(0), 0);
    SetMAC(source->GetMAC());
    SetUsername(source->GetUsername());
    SetPassword(source->GetPassword());
    SetPluginName(source->GetPluginName());
    SetModelName(source->GetModelName());
    m_nStreamIndex = source->GetStreamIndex();
    SetLastEvent(source->GetLastEvent());
    for (int s = 0; s < 2; ++s) {
        SetStreamName(s, source->GetStreamName(s));
    }
    CopyStreamInfo(source);
    SetProductName(source->GetProductName());
    m_bPTZ = source->IsPTZ();
    m_nPTZCap = source->GetPTZCap();
    m_bAutoSwitch = source->GetAutoSwitch();
    m_nVolume = source->GetVolume();
    m_nVolume2 = source->GetVolume2();
    m_bEnableFromRecord = source->GetEnableFromRecord();
    m_bAdvEventCheck = source->GetAdvEventCheck();
    m_nConnectionID = connectionId;
}

void CSiteInfo::CopyStreamInfo(const CSiteInfo* source)
{
    if (!source || source == this)
        return;
    for (int s = 0; s < 2; ++s) {
        SetVideoCodec(s, source->GetVideoCodec(s));
        SetAudioCodec(s, source->GetAudioCodec(s));
        int w = 0, h = 0;
        source->GetResolution(s, w, h);
        SetResolution(s, w, h);
    }
}
