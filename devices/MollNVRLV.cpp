/*
 * Runs the live connection to one of the maker's NVRs and keeps its channel list. Connect opens
 * the engine site, reads its XML description and passes it through ParseChannelList to LoadXml,
 * which builds the channels and publishes them together. Only a connection that ends up with
 * channels is kept and gets a keep-alive. Disconnect, DisconnectFor and, for a device without a
 * parent, the destructor tear everything down through Release, which works on snapshots of the
 * children and channels.
 */
#include "devices/MollNVRLV.h"

#include "devices/EngineCalls.h"
#include "devices/SiteInfo.h"

#include "platform/core/Text.h"

#include "sdk/vyrasite/vyrasite.h"

#include <pugixml.hpp>

CMollNVRLV::CMollNVRLV(CDevice* parent)
    : CNVSInfo(parent)
{
    SetPluginName(QStringLiteral("MollNVRLV"));
}

CMollNVRLV::~CMollNVRLV()
{
    // Threads stop before the connection and the channels go. The channels are deleted last
    // because Release still walks through them.
    StopThreads();
    if (!GetParent())
        Disconnect(false);
    DeleteAllChannels();
}

bool CMollNVRLV::ConnectVia(CDevice*)
{
    return Connect(-1);
}

bool CMollNVRLV::Connect(int)
{
    const int id = OpenSite(VYRA_SITE_MOLL_LIVE, 1095, static_cast<CPNVRCallback*>(this));
    if (id < 0) {
        SetConnectionLost(true);
        return false;
    }
    VyraSite_Client client;
    client.Object(id);
    client.EventProcessing(true);
    if (const auto text = ReadSiteText(id, SiteText::Description))
        ParseChannelList(*text, id);
    // An NVR without channels counts as a failed connect: the site just opened is closed again,
    // before any keep-alive was started for it.
    if (GetChannelCount() > 0) {
        StartKeepAlive();
        SetReportDisconnect(true);
        ConnectOwnConnectionChannels();
        return true;
    }
    Disconnect(false);
    return false;
}

bool CMollNVRLV::DisconnectFor(CDevice* task)
{
    // Waits before looking at the connection, so the check below sees the state after any
    // reconnect. The local keeps its devices held until Release is done.
    const HeldDevices keep = WaitReconnectIdle(task);
    if (!IsConnected())
        return true;
    Release(true);
    return true;
}

bool CMollNVRLV::Disconnect(bool wait)
{
    if (!IsConnected())
        return false;
    Release(wait);
    return true;
}

void CMollNVRLV::Release(bool wait)
{
    SetReportDisconnect(false);
    const ChildSnapshot children = Children();
    for (const auto& child : *children)
        child->Disconnect(true);
    const ChannelSnapshot channels = Channels();
    // A separate pass before the disconnects, so that no channel is still retrying while others
    // are being closed.
    for (const ChannelPtr& c : *channels)
        c->EndReconnect();
    for (const ChannelPtr& c : *channels)
        c->Disconnect(true);
    StopKeepAlive();
    // Without wait the keep-alive thread is only told to stop and may still be finishing when the
    // site is deleted.
    if (wait)
        JoinKeepAlive();
    // Read once, because the id is needed for the last client calls and for DeleteSite before it
    // is set to -1.
    const int id = GetConnectionID();
    VyraSite_Client client;
    client.Object(id);
    client.EventProcessing(false);
    client.S_ON_DDCH_ONE(0, 0);
    engine::DeleteSite(id);
    SetConnectionID(-1);
    SetConnectionLost(true);
}

bool CMollNVRLV::StopChannel(CDevice*)
{
    return StopChannelByID(GetID());
}

// A key without a slash names a channel of this NVR. Otherwise the part before the first slash
// names a child, which gets the rest: "A/B/C" makes child "A" look for "B/C", so nested devices
// are resolved one level at a time. An unknown channel or child gives false.
bool CMollNVRLV::StopChannelByID(const QString& key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        if (ChannelPtr c = [&]() -> ChannelPtr {
                const ChannelSnapshot channels = Channels();
                for (const ChannelPtr& ch : *channels) {
                    if (ch->GetID() == key)
                        return ch;
                }
                return nullptr;
            }())
            return c->Stop();
        return false;
    }
    const QString childId = key.left(slash);
    const ChildSnapshot children = Children();
    for (const auto& child : *children) {
        if (child->GetID() == childId)
            return child->StopChannelByID(key.mid(slash + 1));
    }
    return false;
}

bool CMollNVRLV::SetReceiveChannels()
{
    if (!IsConnected())
        return false;
    QStringList numbers;
    // The engine takes one text for all channels: numbers 1, 4 and 7 become "1&4&7". An empty set
    // is still sent, as an empty text.
    for (int n : GetReceiveChannelNumbers())
        numbers << QString::number(n);
    VyraSite_Client client;
    client.Object(GetConnectionID());
    client.SetReceiveChannels(vyra::ToUtf8(numbers.join(QLatin1Char('&'))).c_str());
    return true;
}

bool CMollNVRLV::ResetChannels()
{
    return ResetChannelsWithAudio(2); // off for this family (3 is on)
}

bool CMollNVRLV::KeepAlive(const QString&)
{
    if (!IsConnected())
        return false;
    return engine::SendAliveMessage(GetConnectionID());
}

bool CMollNVRLV::ParseChannelList(const QString& siteText, int connectionId)
{
    pugi::xml_document doc;
    const std::string utf8 = vyra::ToUtf8(siteText);
    if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8))
        return false;
    // Only the first NVS element directly under the root is used. An empty document has a null
    // root, whose child is null too, so it also ends in the false below.
    pugi::xml_node nvs = doc.document_element().child("NVS");
    if (!nvs)
        return false;
    // The element is only a handle into doc, so LoadXml must finish with it before doc goes out of
    // scope.
    return LoadXml(vyra::IEnXMLDOMElement(nvs.internal_object()), 0, connectionId);
}

bool CMollNVRLV::LoadXml(vyra::IEnXMLDOMElement element, int, int connectionId)
{
    pugi::xml_node nvs(element.Handle());
    if (!nvs)
        return false;
    // Built aside and published in one step, so readers never see a half-built list.
    ChannelList channels;
    for (pugi::xml_node site : nvs.children("SITE")) {
        if (int(channels.size()) >= kMaxChannels)
            break;
        auto channel = std::make_shared<CSiteInfo>(this);
        channel->SetName(vyra::FromUtf8(site.attribute("dis").value()));
        channel->SetNVRMode();
        channel->SetConnectionID(connectionId);
        channel->LoadEngineSiteXml(vyra::IEnXMLDOMElement(site.internal_object()));
        // The index is the list size before the push, so channels are numbered 0, 1, 2 without
        // gaps. It is set after the load, so this position has the last word.
        channel->SetChannelIndex(int(channels.size()));
        channels.push_back(std::move(channel));
    }
    // A node without SITE elements gets here with an empty list and still returns true; it is
    // Connect that turns down an empty NVR.
    ReplaceRebuiltChannels(std::move(channels));
    return true;
}
