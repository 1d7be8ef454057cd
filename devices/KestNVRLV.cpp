#include "devices/KestNVRLV.h"

#include "devices/DeviceMessages.h"
#include "devices/EngineCalls.h"
#include "devices/SiteInfo.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include "sdk/vyrasite/vyrasite.h"

namespace {

// The number after "<marker>" and one more character, up to the first `end` of the text; 0
// when the marker is absent or no number follows.
int CountAfter(const QString& text, const QString& marker, const QString& end)
{
    const int at = text.indexOf(marker);
    if (at < 0)
        return 0;
    const int start = at + int(marker.size()) + 1;
    const int stop = text.indexOf(end);
    return vyra::AtoI(stop > start ? text.mid(start, stop - start) : text.mid(start));
}

// Count of cameras: 64 unless the text gives a number above 0; never more than the cap.
int CameraCount(const QString& text, const QString& marker, const QString& end)
{
    const int n = CountAfter(text, marker, end);
    return std::min(n > 0 ? n : 64, int(CNVSInfo::kMaxChannels));
}

// The part of the text that belongs to camera i: from its key to the key of camera i + 1 (or
// the end); empty when camera i has no key. The pattern includes the character after the
// number, so camera 25 is not found inside the key of camera 256.
QString Section(const QString& text, const char* pattern, int i)
{
    const int from = text.indexOf(QString::asprintf(pattern, i));
    if (from < 0)
        return QString();
    const int to = text.indexOf(QString::asprintf(pattern, i + 1));
    return to > from ? text.mid(from, to - from) : text.mid(from);
}

void Step(int n)
{
    vyra::Trace(QStringLiteral("xxxxx:%1\r\n").arg(n));
}

} // namespace

CKestNVRLV::CKestNVRLV(CDevice* parent)
    : CNVSInfo(parent)
{
    SetPluginName(QStringLiteral("KestNVRLV"));
}

CKestNVRLV::~CKestNVRLV()
{
    StopThreads();
    if (!GetParent())
        Disconnect(false);
    DeleteAllChannels();
}

bool CKestNVRLV::Connect(int)
{
    const int id
        = OpenSite(VYRA_SITE_KEST_LIVE, vyra::AtoI(GetPort(0)), static_cast<CSNVRCallback*>(this));
    if (id < 0) {
        SetConnectionLost(true);
        return false;
    }
    if (const auto text = ReadSiteText(id, SiteText::Description))
        ParseChannelList(*text, id);
    if (const auto states = ReadSiteText(id, SiteText::ConnectState); states && !states->isEmpty())
        ApplyConnectState(*states);
    StartKeepAlive();
    SetReportDisconnect(true);
    ConnectOwnConnectionChannels();
    return true;
}

bool CKestNVRLV::ParseChannelList(const QString& text, int connectionId)
{
    const int count = CameraCount(text, QStringLiteral("IPCamNumber"), QStringLiteral("##"));
    ChannelList channels;
    for (int i = 1; i <= count; ++i) {
        const QString section = Section(text, "IPCamName_%02d=", i);
        if (section.isEmpty())
            continue;
        auto channel = std::make_shared<CSiteInfo>(this);
        if (!channel->LoadKestChannelInfo(section, i))
            continue;
        if (channel->GetProductName() == QLatin1String("AXIS"))
            channel->SetPluginName(QStringLiteral("Axis"));
        channel->SetNVRMode();
        channel->SetConnectionID(connectionId);
        if (!channel->HasSecondStream()) {
            channel->UseFirstStream();
            channel->Stop();
        }
        channels.push_back(std::move(channel));
    }
    ReplaceRebuiltChannels(std::move(channels));
    return true;
}

bool CKestNVRLV::ApplyConnectState(const QString& text)
{
    const int count
        = CameraCount(text, QStringLiteral("camera.maximum.support"), QStringLiteral("\n"));
    const ChannelSnapshot channels = Channels();
    bool any = false;
    for (int i = 1; i <= count; ++i) {
        const QString section = Section(text, "camera.camera%02d.", i);
        if (section.isEmpty())
            continue;
        for (const ChannelPtr& c : *channels) {
            if (c->GetChannelIndex() + 1 == i && c->ParseStreamStatus(section, i)) {
                any = true;
                break;
            }
        }
    }
    return any;
}

bool CKestNVRLV::DisconnectFor(CDevice* task)
{
    const HeldDevices keep = WaitReconnectIdle(task);
    if (IsConnected())
        Release(true);
    return true;
}

bool CKestNVRLV::Disconnect(bool wait)
{
    if (!IsConnected())
        return false;
    Release(wait);
    return true;
}

void CKestNVRLV::Release(bool wait)
{
    Step(1);
    SetReportDisconnect(false);
    const ChildSnapshot children = Children();
    for (const auto& child : *children)
        child->Disconnect(true);
    Step(2);
    // Each channel lets the connection go with the NVR, as the first family's do: one on a
    // connection of its own ends its retries and closes it; one on the NVR's forgets the id,
    // so that a stop reaching it afterwards names no connection that is gone. Those playing
    // there are stopped below in one call.
    QStringList playing;
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels)
        c->EndReconnect();
    for (const ChannelPtr& c : *channels) {
        if (c->IsDirectMode()) {
            c->Disconnect(true);
            continue;
        }
        if (c->LetGoOfNvrConnection())
            playing << QString::number(c->GetNVRChannelNumber());
    }
    Step(3);
    StopKeepAlive();
    if (wait)
        JoinKeepAlive();
    Step(4);
    const int id = GetConnectionID();
    if (!playing.isEmpty()) {
        VyraSite_Client client;
        client.Object(id);
        client.Stop(vyra::ToUtf8(playing.join(QLatin1Char('&'))).c_str());
    }
    Step(5);
    engine::DeleteSite(id);
    SetConnectionID(-1);
    SetConnectionLost(true);
    Step(6);
}

bool CKestNVRLV::StopChannel(CDevice* task)
{
    return StopChannelByID(task ? task->GetID() : QString());
}

bool CKestNVRLV::StopChannelByID(const QString& key)
{
    if (key.contains(QLatin1Char('/'))) {
        VyraSite_Client client;
        client.Object(GetConnectionID());
        client.Stop(vyra::ToUtf8(key).c_str());
        return true;
    }
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        if (c->GetID() == key) {
            c->Stop();
            return true;
        }
    }
    return false;
}

bool CKestNVRLV::ResetChannels()
{
    return ResetChannelsWithAudio(0); // off for this family (1 is on)
}

void CKestNVRLV::OnSystemInfo(const char* text)
{
    if (text && *text)
        ParseSystemInfo(vyra::FromUtf8(text));
}

void CKestNVRLV::OnDiskInfo(const char* text)
{
    if (text && *text)
        ParseDiskInfo(vyra::FromUtf8(text));
}

void CKestNVRLV::OnDiagnose(const char* text)
{
    if (!text || !*text)
        return;
    ParseDiagnoseXml(vyra::FromUtf8(text));
    if (GetDiagnoseInfo().sites.empty())
        return;
    SetEnableDiagnose(false, 30);
    PostDeviceCommand(ID_NVR_DIAGNOSE_FINISHED, GetKey());
    vyra::Trace(QStringLiteral("OnReceiveNVRDiagnoste--Diagnose Finish!!\r\n"));
}
