// The camera a map site stands for: found by its key, or by the address and channel index the
// site stores where the key names nothing; and the sites re-keyed after device changes.
#include "app/VyraClientDoc.h"

#include "devices/Device.h"
#include "devices/DeviceManagerLookup.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/GoogleMapInfo.h"
#include "mainframe/MainFrame.h"
#include "mainframe/maps/IMaps.h"

#include <functional>
#include <vector>

namespace vyra {

namespace {

// The map tree's command that fills it anew after devices changed.
constexpr int kMapDevicesChanged = 32899;

// Some geographic map has a site of that key.
bool GoogleMapsHold(const CEMapManager& maps, const QString& siteID)
{
    int flags = 0;
    return maps.GetSitePlacement(siteID, flags) && (flags & 1);
}

// What a map site stored as "NVR/channel" stands for among its NVR's channels now; false when
// the key is not an NVR's channel key or that NVR is not in the list. The stored channel keeps
// the site (it learns its address and index, and its MAC when the site has none). Only when
// that channel is gone does the site follow another channel of the same NVR: the one channel
// with its MAC, or else the one channel with its address and index (one encoder gives all its
// channels one MAC and one address; other NVRs use the same channel IDs and addresses).
bool RebindSite(CDeviceManager& devices, QString& siteID, QString& siteIP, QString& mac, int& index)
{
    const qsizetype slash = siteID.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    const QString nvrID = siteID.left(slash);
    const QString channelID = siteID.mid(slash + 1);
    bool listed = false;
    for (int d = 0; d < devices.GetDeviceCount(true); ++d) {
        QString deviceID;
        CDevice* device = nullptr;
        if (!devices.GetDeviceID(d, deviceID, true) || !devices.FindDevice(deviceID, device)
            || device->GetType() != CDevice::TypeNVR || device->GetID() != nvrID)
            continue;
        auto* nvr = dynamic_cast<CNVSInfo*>(device);
        if (!nvr)
            continue;
        listed = true;
        const auto channels = nvr->Channels();
        CNVSInfo::ChannelPtr byMAC, byPlace;
        int withMAC = 0;
        int atPlace = 0;
        for (const auto& channel : *channels) {
            if (channel->GetID() == channelID) {
                siteIP = channel->GetIP();
                index = channel->GetChannelIndex();
                if (mac.isEmpty())
                    mac = channel->GetMAC();
                return true;
            }
            if (!mac.isEmpty() && channel->GetMAC() == mac && withMAC++ == 0)
                byMAC = channel;
            // Another camera's MAC at that place is another camera.
            const bool otherMAC
                = !mac.isEmpty() && !channel->GetMAC().isEmpty() && channel->GetMAC() != mac;
            if (!siteIP.isEmpty() && channel->GetIP() == siteIP
                && channel->GetChannelIndex() == index && !otherMAC && atPlace++ == 0)
                byPlace = channel;
        }
        const CNVSInfo::ChannelPtr next
            = withMAC == 1 ? byMAC : (atPlace == 1 ? byPlace : CNVSInfo::ChannelPtr());
        if (next) {
            siteID = nvrID + QLatin1Char('/') + next->GetID();
            siteIP = next->GetIP();
            index = next->GetChannelIndex();
            if (mac.isEmpty())
                mac = next->GetMAC();
            return true;
        }
    }
    return listed;
}
// Each site of a map (picture or geographic) re-bound to its camera; a new key that `held`
// answers true for is left alone. True when some site took a new key.
template <class Map>
bool RebindSitesOf(
    Map& map, CDeviceManager& devices, const std::function<bool(const QString&)>& held)
{
    // A copy of the keys: re-keying changes the list being walked.
    std::vector<QString> siteIDs;
    for (int i = 0; i < map.GetSiteCount(); ++i) {
        QString id;
        if (map.GetSiteID(i, id))
            siteIDs.push_back(id);
    }
    bool moved = false;
    for (const QString& siteID : siteIDs) {
        QString siteIP, mac;
        int index = 0;
        if (!map.GetSiteCamera(siteID, siteIP, mac, index))
            continue;
        QString newID = siteID;
        if (!RebindSite(devices, newID, siteIP, mac, index) || (newID != siteID && held(newID)))
            continue;
        map.UpdateSiteIdentity(siteID, newID, siteIP, mac, index);
        moved |= newID != siteID;
    }
    return moved;
}

// The first channel of the NVR (or of the NVRs under it) at that address and index that carries
// no MAC other than the site's: another camera's MAC at that place is another camera.
CSiteInfo* ChannelAtPlace(const CNVSInfo& nvr, const QString& ip, int index, const QString& mac)
{
    const auto channels = nvr.Channels();
    for (const auto& channel : *channels) {
        const bool otherMAC
            = !mac.isEmpty() && !channel->GetMAC().isEmpty() && channel->GetMAC() != mac;
        if (channel->GetIP() == ip && channel->GetChannelIndex() == index && !otherMAC)
            return channel.get();
    }
    const auto children = nvr.Children();
    for (const auto& child : *children) {
        if (CSiteInfo* found = child ? ChannelAtPlace(*child, ip, index, mac) : nullptr)
            return found;
    }
    return nullptr;
}

} // namespace

CDevice* CVyraClientDoc::FindMapCamera(const QString& siteID, const QString& siteIP, int index)
{
    // The site's key names its camera while that camera exists: the key is the camera's
    // identity, the stored channel index only its place in the NVR's list at the time, and
    // the channels of one encoder share one address. Address and index are asked only when
    // the key names nothing: among the channels of the key's NVR, and anywhere only when the
    // NVR is gone too (they repeat across NVRs).
    CSiteInfo* byKey = nullptr;
    if (m_deviceManager.FindChannel(siteID, byKey) && byKey)
        return byKey;
    QString storedIP, mac;
    int storedIndex = 0;
    if (!m_emapManager.GetSiteCamera(siteID, storedIP, mac, storedIndex) || storedIP != siteIP
        || storedIndex != index)
        mac.clear();
    const qsizetype slash = siteID.indexOf(QLatin1Char('/'));
    CDevice* nvr = nullptr;
    if (slash > 0 && m_deviceManager.FindNVR(siteID.left(slash), nvr))
        return ChannelAtPlace(*static_cast<CNVSInfo*>(nvr), siteIP, index, mac);
    // Anywhere: only a camera that alone has that address and index (another NVR may give one
    // of its own the same internal address), or alone among them the MAC the site stores.
    return FindOnlyChannelByIPAndIndex(m_deviceManager, siteIP, index, mac);
}

// ---------------------------------------------------------------------------------------------
// Re-binding after device changes

bool CVyraClientDoc::ReconnectMapCameras()
{
    bool moved = false;
    for (int i = 0; i < m_emapManager.GetMapCount(); ++i) {
        QString id;
        if (m_emapManager.GetMapID(i, id))
            moved |= UpdateMapCameraIdentities(id);
    }
    // The geographic maps' sites follow their cameras by the same rule: a marker under a key
    // that names no camera could be neither moved nor found placed.
    for (int m = 0; m < m_emapManager.GetGoogleMapCount(); ++m) {
        QString mapID;
        CGoogleMapInfo* map = nullptr;
        if (!m_emapManager.GetGoogleMapID(m, mapID) || !m_emapManager.FindGoogleMap(mapID, map))
            continue;
        // Never onto a key a geographic map already holds.
        moved |= RebindSitesOf(*map, m_deviceManager,
            [this](const QString& key) { return GoogleMapsHold(m_emapManager, key); });
    }
    // A site under a new key is shown as its camera: the canvas loads its map again and the map
    // tree is filled anew. Later, not here: the callers are in the middle of a device change
    // (the device tree's rebuild), and the map tree's fill waits for the device lock.
    CMainFrame* frame = GetMainFrame();
    if (moved && frame) {
        QMetaObject::invokeMethod(
            frame,
            [frame, this] {
                if (frame->IsClosing() || frame->Document() != this)
                    return;
                ReloadEMapViews();
                frame->Links().Maps().OnMapDeviceMessage(kMapDevicesChanged, QString());
            },
            Qt::QueuedConnection);
    }
    return moved;
}

bool CVyraClientDoc::UpdateMapCameraIdentities(const QString& mapID)
{
    CEMapInfo* map = nullptr;
    if (!m_emapManager.FindMap(mapID, map))
        return false;
    bool moved = false;
    for (int i = 0; i < map->GetChildMapCount(); ++i) {
        QString childID;
        if (map->GetChildMapID(i, childID))
            moved |= UpdateMapCameraIdentities(childID);
    }
    // Never onto a key a picture map already holds (a channel placed of its own, or another
    // gone site that followed it first): two sites would share one key.
    moved |= RebindSitesOf(*map, m_deviceManager,
        [this](const QString& key) { return m_emapManager.IsSiteOnEMap(key); });
    return moved;
}

} // namespace vyra
