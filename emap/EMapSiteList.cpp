/*
 * Keeps the cameras of one map in a plain vector and finds them by a linear search on their exact
 * ID. Uniqueness is not enforced by the type, so the methods differ on duplicates: placing,
 * removing all and changing identity act on each match, while the lookups built on First see just
 * the earliest one.
 */
#include "emap/EMapSiteList.h"

#include "devices/DeviceKeys.h"

#include <algorithm>

namespace vyra {

void CEMapSiteList::Place(
    const QString& id, double x, double y, int rotate, std::optional<int> style)
{
    // The loop goes on after a match so that duplicates of an ID move together; a site is appended
    // only when none matched.
    bool found = false;
    for (CEMapSiteInfo& site : m_sites) {
        if (site.GetID() != id)
            continue;
        found = true;
        site.SetPlacement(id, x, y, rotate);
        if (style)
            site.SetIPCamStyle(*style);
    }
    if (found)
        return;
    CEMapSiteInfo site;
    site.SetPlacement(id, x, y, rotate);
    if (style)
        site.SetIPCamStyle(*style);
    // Appending may reallocate the vector, so a pointer obtained from First must not be kept
    // across this call.
    m_sites.push_back(site);
}

void CEMapSiteList::RemoveFirst(const QString& id)
{
    const auto it = std::find_if(
        m_sites.begin(), m_sites.end(), [&](const CEMapSiteInfo& s) { return s.GetID() == id; });
    if (it != m_sites.end())
        m_sites.erase(it);
}

void CEMapSiteList::RemoveAll(const QString& id)
{
    std::erase_if(m_sites, [&](const CEMapSiteInfo& s) { return s.GetID() == id; });
}

void CEMapSiteList::RemoveOfDevice(const QString& deviceId)
{
    std::erase_if(
        m_sites, [&](const CEMapSiteInfo& s) { return IsKeyOfDevice(s.GetID(), deviceId); });
}

bool CEMapSiteList::IdAt(int index, QString& id) const
{
    // The test comes before the cast to size_t, where -1 would turn into a huge index.
    if (index < 0 || index >= Count())
        return false;
    id = m_sites[size_t(index)].GetID();
    return true;
}

bool CEMapSiteList::HasSiteIP(const QString& siteIP) const
{
    return std::any_of(m_sites.begin(), m_sites.end(),
        [&](const CEMapSiteInfo& s) { return s.GetSiteIP() == siteIP; });
}

bool CEMapSiteList::HasCamera(const QString& siteIP, int cameraIndex) const
{
    return std::any_of(m_sites.begin(), m_sites.end(), [&](const CEMapSiteInfo& s) {
        // Both values must match on the same site; HasSiteIP is content with the address alone.
        return s.GetSiteIP() == siteIP && s.GetCameraIndex() == cameraIndex;
    });
}

bool CEMapSiteList::SetCamera(
    const QString& id, const QString& siteIP, const QString& mac, int cameraIndex)
{
    CEMapSiteInfo* site = First(id);
    if (!site)
        return false;
    site->SetCamera(siteIP, mac, cameraIndex);
    return true;
}

bool CEMapSiteList::GetCamera(
    const QString& id, QString& siteIP, QString& mac, int& cameraIndex) const
{
    const CEMapSiteInfo* site = First(id);
    if (!site)
        return false;
    site->GetCamera(siteIP, mac, cameraIndex);
    return true;
}

void CEMapSiteList::UpdateIdentity(const QString& oldID, const QString& newID,
    const QString& siteIP, const QString& mac, int cameraIndex)
{
    for (CEMapSiteInfo& site : m_sites) {
        if (site.GetID() == oldID)
            site.SetIdentity(newID, siteIP, mac, cameraIndex);
    }
}

CEMapSiteInfo* CEMapSiteList::First(const QString& id)
{
    for (CEMapSiteInfo& site : m_sites) {
        if (site.GetID() == id)
            return &site;
    }
    return nullptr;
}

const CEMapSiteInfo* CEMapSiteList::First(const QString& id) const
{
    // Casting const away is sound here: the other overload only reads, and its result goes out as
    // const again.
    return const_cast<CEMapSiteList*>(this)->First(id);
}

} // namespace vyra
