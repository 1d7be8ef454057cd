// CNVSInfo: the "NVR" element of setting.xml, the "NVS" part of ConnectionInfo.xml and the
// NVR entries of the layout and video-wall device lists.
#include "devices/NVSInfo.h"

#include "devices/SiteInfo.h"
#include "devices/XmlAttributes.h"

#include "xml/XmlDocument.h"

#include "platform/core/Text.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

using namespace devices_xml;

namespace {

vyra::IEnXMLDOMElement Wrap(pugi::xml_node node)
{
    return vyra::IEnXMLDOMElement(node.internal_object());
}

// The stored entry of the channel: the one naming its ID (the one at its own index first);
// without one, an entry at its index that names no channel yet.
std::map<int, CHANNEL_SETTING>::iterator FindChannelEntry(
    std::map<int, CHANNEL_SETTING>& settings, const CSiteInfo& channel)
{
    const QString id = channel.GetID();
    const auto own = settings.find(channel.GetChannelIndex());
    if (own != settings.end() && own->second.ID == id)
        return own;
    if (!id.isEmpty()) {
        const auto named = std::find_if(settings.begin(), settings.end(),
            [&](const auto& entry) { return entry.second.ID == id; });
        if (named != settings.end())
            return named;
    }
    return own != settings.end() && own->second.ID.isEmpty() ? own : settings.end();
}

} // namespace

QString CNVSInfo::FormatIPv4(quint32 value)
{
    return CSiteInfo::FormatIPv4(value);
}

bool CNVSInfo::LoadSettingXml(vyra::IEnXMLDOMElement element)
{
    pugi::xml_node e(element.Handle());
    if (!e)
        return false;
    // An absent "Type" keeps the preset type, so the NVR is still saved back.
    ReadDeviceIdentity(e, *this);
    QString text;
    if (Read(e, "AdvEventCheck", text) && !text.isEmpty())
        SetAdvEventCheck(vyra::AtoI(text) == 1);
    for (pugi::xml_node site : e.children("Site")) {
        const QString autoSwitch = Text(site, "AutoSwitch");
        const QString streamType = Text(site, "StreamType");
        const QString enable = Text(site, "EnableFromRecord");
        const QString adv = Text(site, "AdvEventCheck");
        CHANNEL_SETTING s;
        s.AutoSwitch = autoSwitch == QLatin1String("1");
        s.StreamType = streamType.isEmpty() ? 1 : vyra::AtoI(streamType);
        s.Volume = Int(site, "Volume");
        s.EnableFromRecord = enable == QLatin1String("1");
        s.AdvEventCheck = adv.isEmpty() ? true : adv == QLatin1String("1");
        s.ID = Text(site, "ID");
        // The last "Site" of an index wins.
        StoreChannelSetting(Int(site, "Index"), s);
    }
    return true;
}

bool CNVSInfo::SaveSettingXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement element) const
{
    pugi::xml_node e(element.Handle());
    if (!e)
        return false;
    Set(e, "ID", GetID());
    Set(e, "Name", GetName());
    Set(e, "MAC", GetMAC());
    Set(e, "IP", GetIP());
    Set(e, "Port", GetPort(0));
    Set(e, "Username", GetUsername());
    Set(e, "Password", GetPassword());
    Set(e, "ModelName", GetModelName());
    Set(e, "PluginName", GetPluginName());
    SetInt(e, "Type", GetType());
    SetInt(e, "DeviceType", GetNVRFamily());
    SetInt(e, "AdvEventCheck", GetAdvEventCheck() ? 1 : 0);
    const ChannelSnapshot channels = Channels();
    // A rebuild of the channels running now may have keyed the entries by its new list while
    // the list here is still the one before: each channel takes the entry its own ID names.
    std::map<int, CHANNEL_SETTING> settings = GetChannelSettings();
    std::set<int> written;
    for (const ChannelPtr& c : *channels) {
        pugi::xml_node site = e.append_child("Site");
        c->SaveChannelXml(doc, Wrap(site));
        written.insert(c->GetChannelIndex());
        // A camera that offers one stream plays it whatever was chosen: the choice stored for
        // the channel is kept, not replaced by the only stream.
        const auto stored = FindChannelEntry(settings, *c);
        if (stored != settings.end()) {
            if (!c->HasSecondStream())
                site.attribute("StreamType").set_value(stored->second.StreamType);
            settings.erase(stored);
        }
        // The rights name a channel by its ID: a later run with the NVR unreachable still
        // knows which entry is which channel.
        if (!c->GetID().isEmpty())
            Set(site, "ID", c->GetID());
    }
    // Channels not here now (the NVR is unreachable or reconnecting) keep what was chosen for
    // them, written as a present channel is, under an index no other entry is written with (the
    // reader keeps the last entry of an index). An entry without an ID at the index of a
    // channel written is that channel's older entry: the channel's replaces it.
    for (const auto& [index, s] : settings) {
        int at = index;
        if (written.count(at)) {
            if (s.ID.isEmpty())
                continue;
            while (written.count(at))
                ++at;
        }
        written.insert(at);
        pugi::xml_node site = e.append_child("Site");
        SetInt(site, "Index", at);
        SetInt(site, "AutoSwitch", s.AutoSwitch ? 1 : 0);
        SetInt(site, "StreamType", s.StreamType);
        SetInt(site, "EnableFromRecord", s.EnableFromRecord ? 1 : 0);
        SetInt(site, "AdvEventCheck", s.AdvEventCheck ? 1 : 0);
        SetInt(site, "Volume", s.Volume);
        if (!s.ID.isEmpty())
            Set(site, "ID", s.ID);
    }
    return true;
}

bool CNVSInfo::LoadConnectionXml(vyra::IEnXMLDOMElement element)
{
    pugi::xml_node e(element.Handle());
    if (!e)
        return false;
    QSet<QString> ownHere;
    std::vector<QString> kept;
    for (pugi::xml_node child : e.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString name = vyra::FromUtf8(child.name());
        const QString id = Text(child, "id");
        if (name == QLatin1String("NVS")) {
            CNVSInfo* nvr = nullptr;
            if (FindChild(id, nvr)) {
                nvr->LoadConnectionXml(Wrap(child));
            } else {
                std::ostringstream out;
                child.print(out, "", pugi::format_raw);
                kept.push_back(QString::fromStdString(out.str()));
            }
        } else if (name == QLatin1String("Site")) {
            // Kept whether or not the channel is here now; any value but "0", none included,
            // is a connection of its own, and one such entry of an ID is enough.
            const bool own = Text(child, "DFlag") != QLatin1String("0");
            if (own || !ownHere.contains(id))
                StoreOwnConnection(id, own);
            if (own)
                ownHere.insert(id);
            if (ChannelPtr c = FindChannelShared(id))
                c->LoadDirectFlag(Wrap(child));
        }
    }
    std::lock_guard lock(m_dataLock);
    m_keptNestedEntries = std::move(kept);
    return true;
}

bool CNVSInfo::LoadSiteXml(vyra::IEnXMLDOMElement element)
{
    pugi::xml_node e(element.Handle());
    if (!e)
        return false;
    enum { kDis, kMac, kIp, kPort, kAccount, kPassword, kModel, kCount };
    const AttributeSet<kCount> a(e, { "dis", "mac", "ip", "port", "Account", "Password", "model" });
    QString text;
    if (a.Read(kDis, text))
        SetName(text);
    if (a.Read(kMac, text))
        SetMAC(text);
    if (a.Read(kIp, text))
        SetIP(text);
    if (a.Read(kPort, text))
        SetPort(text, 0);
    if (a.Read(kAccount, text))
        SetUsername(text);
    if (a.Read(kPassword, text))
        SetPassword(text);
    if (a.Read(kModel, text))
        SetPluginName(text);
    SetNVRFamily(4);
    SetModelName(QStringLiteral("Kestrava"));
    SetType(TypeNVR);
    return true;
}

bool CNVSInfo::LoadSitesXml(vyra::IEnXMLDOMElement element, bool flag)
{
    pugi::xml_node e(element.Handle());
    if (!e)
        return false;
    for (pugi::xml_node site : e.children("SITE"))
        LoadChannelXml(Wrap(site), flag);
    return true;
}

bool CNVSInfo::LoadChannelXml(vyra::IEnXMLDOMElement element, bool flag)
{
    pugi::xml_node e(element.Handle());
    if (!e)
        return false;
    // In the order the wall writes them.
    enum {
        kDis,
        kMac,
        kId,
        kDomainName,
        kIp,
        kPort,
        kCh,
        kModel,
        kStreamMode,
        kStreamType,
        kCameraName,
        kVideoCodec,
        kAudioCodec,
        kProductName,
        kAccount,
        kPassword,
        kPluginName,
        kDirect,
        kCount
    };
    const AttributeSet<kCount> a(e,
        { "dis", "mac", "id", "domainname", "ip", "port", "ch", "model", "streammode", "streamtype",
            "CameraName", "VideoCodec", "AudioCodec", "ProductName", "Account", "Password",
            "PluginName", "directly_connect" });
    auto channel = std::make_shared<CSiteInfo>(this);
    channel->ClearCellBindings();
    channel->LoadPositionsXml(element);
    channel->SetName(a.Text(kDis));
    channel->SetMAC(a.Text(kMac));
    channel->SetID(a.Text(kId));
    channel->SetDomainName(a.Text(kDomainName));
    const int s = a.Int(kStreamMode);
    const QString streamText = s == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1");
    if (!flag) {
        channel->SetStreamName(s, streamText);
        channel->SetWallStreamIndex(s);
        channel->SetStreamIndex(s, false);
    }
    const char* ip = a.Value(kIp);
    if (!std::strchr(ip, '.'))
        channel->SetIP(FormatIPv4(quint32(std::strtoull(ip, nullptr, 10))));
    else
        channel->SetIP(a.Text(kIp));
    channel->SetPort(a.Text(kPort), 0);
    channel->SetChannelIndex(a.Int(kCh));
    channel->SetModelName(a.Text(kModel));
    channel->SetStreamName(0, a.Text(kStreamType));
    channel->SetCameraName(a.Text(kCameraName));
    channel->SetVideoCodec(0, a.Text(kVideoCodec));
    channel->SetAudioCodec(0, a.Text(kAudioCodec));
    channel->SetProductName(a.Text(kProductName));
    channel->SetUsername(a.Text(kAccount));
    channel->SetPassword(a.Text(kPassword));
    channel->SetPluginName(a.Text(kPluginName));
    if (a.Int(kDirect) == 1)
        channel->SetDirectMode();
    else
        channel->SetNVRMode();
    channel->SetParentID(GetID());
    channel->SetNVRFamily(GetNVRFamily());
    m_channels.Update([&](ChannelList& list) { list.push_back(channel); });
    return true;
}
