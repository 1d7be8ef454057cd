#include "devices/SiteInfo.h"

#include "devices/DeviceClock.h"
#include "devices/DeviceMessages.h"
#include "devices/EngineCalls.h"
#include "devices/FrameState.h"
#include "devices/XmlAttributes.h"

#include "platform/core/Text.h"

#include <pugixml.hpp>

#include <set>

using namespace devices_xml;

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
        return ConnectDirect();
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
        return ConnectDirect();
    case ModeNVR:
        m_nConnectionID = id;
        return true;
    default:
        return false;
    }
}

bool CSiteInfo::DisconnectFor(CDevice*)
{
    return Disconnect(true);
}

bool CSiteInfo::Disconnect(bool)
{
    if (!IsConnected())
        return false;
    Stop();
    if (IsDirectMode())
        engine::DeleteSite(m_nConnectionID.load());
    m_nConnectionID = -1;
    return true;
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

bool CSiteInfo::Play()
{
    if (!IsConnected())
        return false;
    const int id = m_nConnectionID.load();
    if (m_nMode.load() == ModeDirect) {
        if (!engine::PlayDirect(id))
            return false;
    } else if (m_nMode.load() == ModeNVR) {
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
    if (!IsConnected()) {
        m_nMode = ModeDirect;
        return ConnectDirect();
    }
    const bool wasPlaying = IsPlaying();
    Stop();
    // The NVR's connection stays open; the channel only forgets it.
    m_nConnectionID = -1;
    m_nMode = ModeDirect;
    if (!ConnectDirect())
        return false;
    return wasPlaying ? Play() : true;
}

bool CSiteInfo::SwitchToNVRMode(int nvrConnectionId)
{
    if (m_nMode.load() == ModeNVR)
        return true;
    if (IsConnected()) {
        const bool wasPlaying = IsPlaying();
        const bool disconnected = Disconnect(true);
        m_nConnectionID = nvrConnectionId;
        m_nMode = ModeNVR;
        return wasPlaying ? Play() : disconnected;
    }
    m_nConnectionID = nvrConnectionId;
    m_nMode = ModeNVR;
    return true;
}

int CSiteInfo::EngineStreamForConnect() const
{
    const int index = CFrameState::TabSeenHere() == CFrameState::TabVideoWall
        ? m_nWallStreamIndex.load()
        : m_nStreamIndex.load();
    return index == 1 ? 2 : 1;
}

bool CSiteInfo::ConnectDirect()
{
    const int stream = EngineStreamForConnect();
    if (m_nMode.load() != ModeDirect || IsConnected())
        return false;
    engine::ConnectArgs args;
    args.host = GetIP();
    args.port = vyra::AtoI(GetPort());
    args.user = GetUsername();
    args.password = GetPassword();
    args.siteType = GetPluginCode();
    args.stream = stream;
    int error = 0;
    const int id = engine::CreateSite(args, error);
    m_nConnectionID = id;
    if (id < 0)
        return false;
    m_nPTZCap = engine::PTZBits(id);
    m_bPTZ = engine::IsPTZDome(id);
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

// --- Streams --------------------------------------------------------------------------------

int CSiteInfo::GetStreamIndex() const
{
    switch (CFrameState::TabSeenHere()) {
    case CFrameState::TabVideoWall:
        return m_nWallStreamIndex.load();
    case CFrameState::TabEMap:
        return IsStream1Larger() ? 0 : 1;
    default:
        return m_nStreamIndex.load();
    }
}

void CSiteInfo::PostStreamChanged()
{
    PostDeviceCommand(ID_DEVICE_STREAM_CHANGED, GetFullID());
}

bool CSiteInfo::SetStreamIndex(int stream, bool apply)
{
    const bool wall = CFrameState::TabSeenHere() == CFrameState::TabVideoWall;
    if (wall)
        m_nWallStreamIndex = stream;
    else
        m_nStreamIndex = stream;
    if (!apply)
        return true;
    if (m_nMode.load() != ModeNVR) {
        PostStreamChanged();
        return true;
    }
    const int chosen = wall ? m_nWallStreamIndex.load() : m_nStreamIndex.load();
    return engine::SetStreamChange(
        m_nConnectionID.load(), vyra::ToUtf8(QString::number(m_nChannelIndex.load())), chosen);
}

bool CSiteInfo::UseFirstStream()
{
    m_nStreamIndex = 0;
    if (m_nMode.load() != ModeNVR) {
        PostStreamChanged();
        return true;
    }
    return engine::SetStreamChange(
        m_nConnectionID.load(), vyra::ToUtf8(QString::number(m_nChannelIndex.load())), 0);
}

bool CSiteInfo::EnableStreamFromRecord()
{
    if (!CFrameState::MainWindowHere())
        return false;
    if (IsDirectMode()) {
        PostStreamChanged();
        return true;
    }
    if (CFrameState::CurrentTab() == CFrameState::TabVideoWall)
        return true;
    return engine::EnableStreamFromRecord(
        m_nConnectionID.load(), vyra::ToUtf8(QString::number(m_nChannelIndex.load())));
}

bool CSiteInfo::HasSecondStream() const
{
    std::lock_guard lock(m_textLock);
    return !m_strVideoCodec2.isEmpty() || !m_strAudioCodec2.isEmpty() || m_nWidth2.load() != 0
        || m_nHeight2.load() != 0;
}

bool CSiteInfo::IsStream1Larger() const
{
    if (!HasSecondStream())
        return true;
    const qint64 area1 = qint64(m_nWidth1.load()) * m_nHeight1.load();
    const qint64 area2 = qint64(m_nWidth2.load()) * m_nHeight2.load();
    return area2 < area1;
}

QString CSiteInfo::GetVideoCodec(int stream) const
{
    std::lock_guard lock(m_textLock);
    return stream == 1 ? m_strVideoCodec2 : m_strVideoCodec;
}

void CSiteInfo::SetVideoCodec(int stream, QString codec)
{
    std::lock_guard lock(m_textLock);
    (stream == 1 ? m_strVideoCodec2 : m_strVideoCodec) = std::move(codec);
}

QString CSiteInfo::GetAudioCodec(int stream) const
{
    std::lock_guard lock(m_textLock);
    return stream == 1 ? m_strAudioCodec2 : m_strAudioCodec;
}

void CSiteInfo::SetAudioCodec(int stream, QString codec)
{
    std::lock_guard lock(m_textLock);
    (stream == 1 ? m_strAudioCodec2 : m_strAudioCodec) = std::move(codec);
}

QString CSiteInfo::GetStreamName(int stream) const
{
    std::lock_guard lock(m_textLock);
    return stream == 1 ? m_strStreamName2 : m_strStreamName1;
}

void CSiteInfo::SetStreamName(int stream, QString name)
{
    std::lock_guard lock(m_textLock);
    (stream == 1 ? m_strStreamName2 : m_strStreamName1) = std::move(name);
}

void CSiteInfo::GetResolution(int stream, int& width, int& height) const
{
    width = stream == 1 ? m_nWidth2.load() : m_nWidth1.load();
    height = stream == 1 ? m_nHeight2.load() : m_nHeight1.load();
}

void CSiteInfo::SetResolution(int stream, int width, int height)
{
    (stream == 1 ? m_nWidth2 : m_nWidth1) = width;
    (stream == 1 ? m_nHeight2 : m_nHeight1) = height;
}

// --- Audio ----------------------------------------------------------------------------------

void CSiteInfo::SetAudioState(int state)
{
    if (IsConnected())
        engine::SetChannelAudioState(
            m_nConnectionID.load(), vyra::ToUtf8(QString::number(m_nChannelIndex.load())), state);
}

void CSiteInfo::SetAudioVolume(int volume)
{
    if (IsConnected())
        engine::SetChannelAudioVolume(
            m_nConnectionID.load(), vyra::ToUtf8(QString::number(m_nChannelIndex.load())), volume);
}

// --- Panorama -------------------------------------------------------------------------------

bool CSiteInfo::GetPanoramaInfo(
    bool& present, int& sdkType, int& cameraPosition, int& displayType, int& lensType)
{
    const int mode = m_nMode.load();
    if (mode == ModeNone) {
        present = false;
        sdkType = cameraPosition = displayType = lensType = 0;
        return false;
    }
    if (mode == ModeNVR && IsPlaying()) {
        engine::PanoramaInfo info;
        engine::GetPanoramaInfo(m_nConnectionID.load(), vyra::AtoI(GetEngineChannel()), info);
        present = info.present;
        sdkType = info.sdkType;
        cameraPosition = info.cameraPosition;
        displayType = info.displayType;
        lensType = info.lensType;
        if (present)
            m_nPanoramaSeen = 1;
        return true;
    }
    present = false;
    sdkType = m_nPanoSDKType.load();
    cameraPosition = m_nPanoCameraPosition.load();
    displayType = m_nPanoDisplayType.load();
    lensType = m_nPanoLensType.load();
    return true;
}

void CSiteInfo::SetPanoramaSettings(int sdkType, int cameraPosition, int displayType, int lensType)
{
    m_nPanoSDKType = sdkType;
    m_nPanoCameraPosition = cameraPosition;
    m_nPanoDisplayType = displayType;
    m_nPanoLensType = lensType;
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

#undef VYRA_SITE_TEXT

// --- Cell bindings --------------------------------------------------------------------------

int CSiteInfo::GetCellBindingCount() const
{
    std::lock_guard lock(m_textLock);
    return int(m_cellBindings.size());
}

void CSiteInfo::ClearCellBindingFlags()
{
    std::lock_guard lock(m_textLock);
    for (auto& b : m_cellBindings)
        b.Marked = false;
}

void CSiteInfo::MarkCellBinding(const QString& guid, bool isSeq)
{
    std::lock_guard lock(m_textLock);
    for (auto& b : m_cellBindings) {
        if (b.MonitorGUID == guid && b.IsSeq == isSeq)
            b.Marked = true;
    }
}

bool CSiteInfo::GetMarkedCellID(int index, int& cellId) const
{
    std::lock_guard lock(m_textLock);
    if (index < 0 || index >= int(m_cellBindings.size()) || !m_cellBindings[index].Marked)
        return false;
    cellId = m_cellBindings[index].CellID;
    return true;
}

std::vector<CMonitorCellInfo> CSiteInfo::GetCellBindings() const
{
    std::lock_guard lock(m_textLock);
    return m_cellBindings;
}

void CSiteInfo::AppendCellBindings(const std::vector<CMonitorCellInfo>& bindings)
{
    std::lock_guard lock(m_textLock);
    m_cellBindings.insert(m_cellBindings.end(), bindings.begin(), bindings.end());
}

void CSiteInfo::ClearCellBindings()
{
    std::lock_guard lock(m_textLock);
    m_cellBindings.clear();
}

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

// --- Second-family NVR texts ----------------------------------------------------------------

namespace {

QString NumberedKey(const char* pattern, int n)
{
    return QString::asprintf(pattern, n);
}

} // namespace

bool CSiteInfo::LoadKestChannelInfo(const QString& text, int n)
{
    const QStringList parts = text.split(QStringLiteral("##"));
    const std::set<QString> entries(parts.begin(), parts.end());
    bool result = true;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const QString kName = NumberedKey("IPCamName_%02d", n);
    const QString kModel = NumberedKey("IPCamModel_%02d", n);
    const QString kVendor = NumberedKey("IPCamVendor_%02d", n);
    const QString kUser = NumberedKey("Username_%02d", n);
    const QString kPassword = NumberedKey("Password_%02d", n);
    const QString kW1 = NumberedKey("Res_Width_%02d", n);
    const QString kH1 = NumberedKey("Res_Height_%02d", n);
    const QString kW2 = NumberedKey("Res_Width2_%02d", n);
    const QString kH2 = NumberedKey("Res_Height2_%02d", n);
    const QString kPTZ = NumberedKey("PTZEnable_%02d", n);
    const QString kURL = NumberedKey("URL_%02d", n);
    const QString kURL2 = NumberedKey("URL2_%02d", n);
    const QString kVideo = NumberedKey("VideoCodec_%02d", n);
    const QString kAudio = NumberedKey("AudioCodec_%02d", n);
    const QString kVideo2 = NumberedKey("VideoCodec2_%02d", n);
    const QString kHttp = NumberedKey("LighttpdPort_%02d", n);
    const QString kIO = NumberedKey("IOEnable_%02d", n);

    for (const QString& entry : entries) {
        const int eq = entry.indexOf(QLatin1Char('='));
        const QString key = eq >= 0 ? entry.left(eq) : entry;
        const QString value = eq >= 0 ? entry.mid(eq + 1) : QString();
        if (key == kName) {
            if (value.isEmpty())
                result = false;
            else
                SetName(value);
        } else if (key == kModel) {
            SetModelName(value);
        } else if (key == kVendor) {
            SetProductName(value);
        } else if (key == kUser) {
            SetUsername(value);
        } else if (key == kPassword) {
            SetPassword(value);
        } else if (key == kW1) {
            w1 = vyra::AtoI(value);
        } else if (key == kH1) {
            h1 = vyra::AtoI(value);
        } else if (key == kW2) {
            w2 = vyra::AtoI(value);
        } else if (key == kH2) {
            h2 = vyra::AtoI(value);
        } else if (key == kPTZ) {
            if (value == QLatin1String("0")) {
                m_bPTZ = false;
            } else {
                m_nPTZCap = m_nPTZCap.load() | 4 | 8;
                m_bPTZ = true;
            }
        } else if (key == kURL) {
            const int at = value.indexOf(QLatin1Char('@'));
            SetIP(at >= 0 ? value.left(at) : value);
            if (at >= 0) {
                const int slash = value.indexOf(QLatin1Char('/'), at + 1);
                SetPort(slash >= 0 ? value.mid(at + 1, slash - at - 1) : value.mid(at + 1), 0);
            }
        } else if (key == kURL2) {
            const int slash = value.indexOf(QLatin1Char('/'));
            SetPort(slash >= 0 ? value.left(slash) : value, 1);
        } else if (key == kVideo) {
            SetVideoCodec(0, value);
        } else if (key == kAudio) {
            SetAudioCodec(0, value);
        } else if (key == kVideo2) {
            SetVideoCodec(1, value);
        } else if (key == kHttp) {
            m_nHttpPort = vyra::AtoI(value);
        } else if (key == kIO) {
            m_nIOEnable = vyra::AtoI(value);
        }
    }

    m_nChannelIndex = n - 1;
    // The NVR addresses this channel by its number in engine calls; a channel without one
    // would address engine channel -1.
    m_nNVRChannelNumber = n - 1;
    SetID(QString::number(n));
    SetResolution(0, w1, h1);
    SetResolution(1, w2, h2);
    if (!HasSecondStream()) {
        m_bAutoSwitch = false;
        m_nStreamIndex = 0;
        m_nWallStreamIndex = 0;
    } else {
        // The smaller stream is shown.
        const int index = qint64(w1) * h1 < qint64(w2) * h2 ? 0 : 1;
        m_nStreamIndex = index;
        m_nWallStreamIndex = index;
    }
    return result;
}

bool CSiteInfo::ParseStreamStatus(const QString& text, int n)
{
    const QStringList parts = text.split(QLatin1Char('\n'));
    const std::set<QString> lines(parts.begin(), parts.end());
    const QString kConnected = NumberedKey("camera.camera%02d.streamstatus.connected", n);
    const QString kRecording = NumberedKey("camera.camera%02d.streamstatus.recording", n);
    bool result = true;
    for (const QString& line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq >= 0 ? line.left(eq) : line;
        const QString value = eq >= 0 ? line.mid(eq + 1) : QString();
        if (key == kConnected) {
            if (vyra::AtoI(value) == 0) {
                m_nConnectionID = -1;
                SetConnectionLost(true);
            }
        } else if (key == kRecording) {
            if (value.isEmpty())
                result = false;
        }
    }
    return result;
}
