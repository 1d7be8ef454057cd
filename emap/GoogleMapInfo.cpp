#include "emap/GoogleMapInfo.h"

#include "platform/core/Uuid.h"

#include <algorithm>

namespace vyra {

CGoogleMapInfo::CGoogleMapInfo()
    : m_id(NewUuidText())
{
}

CEMapSiteInfo* CGoogleMapInfo::FirstSite(const QString& id)
{
    for (CEMapSiteInfo& site : m_sites) {
        if (site.GetID() == id)
            return &site;
    }
    return nullptr;
}

const CEMapSiteInfo* CGoogleMapInfo::FirstSite(const QString& id) const
{
    return const_cast<CGoogleMapInfo*>(this)->FirstSite(id);
}

void CGoogleMapInfo::AddSite(const QString& id, double longitude, double latitude)
{
    if (HasSite(id)) {
        for (CEMapSiteInfo& site : m_sites) {
            if (site.GetID() == id)
                site.SetPlacement(id, longitude, latitude, 0);
        }
        return;
    }
    CEMapSiteInfo site;
    site.SetPlacement(id, longitude, latitude, 0);
    m_sites.push_back(site);
}

void CGoogleMapInfo::RemoveSite(const QString& id)
{
    std::erase_if(m_sites, [&](const CEMapSiteInfo& s) { return s.GetID() == id; });
}

void CGoogleMapInfo::RemoveSitesContaining(const QString& text)
{
    std::erase_if(m_sites,
        [&](const CEMapSiteInfo& s) { return s.GetID().contains(text, Qt::CaseSensitive); });
}

bool CGoogleMapInfo::GetSiteID(int index, QString& id) const
{
    if (index < 0 || index >= GetSiteCount())
        return false;
    id = m_sites[size_t(index)].GetID();
    return true;
}

bool CGoogleMapInfo::HasSite(const QString& id) const
{
    return FirstSite(id) != nullptr;
}

bool CGoogleMapInfo::HasCamera(const QString& siteIP, int cameraIndex) const
{
    return std::any_of(m_sites.begin(), m_sites.end(), [&](const CEMapSiteInfo& s) {
        return s.GetSiteIP() == siteIP && s.GetCameraIndex() == cameraIndex;
    });
}

bool CGoogleMapInfo::SetSiteCamera(
    const QString& id, const QString& siteIP, const QString& mac, int cameraIndex)
{
    CEMapSiteInfo* site = FirstSite(id);
    if (!site)
        return false;
    site->SetCamera(siteIP, mac, cameraIndex);
    return true;
}

bool CGoogleMapInfo::GetSiteCamera(
    const QString& id, QString& siteIP, QString& mac, int& cameraIndex) const
{
    const CEMapSiteInfo* site = FirstSite(id);
    if (!site)
        return false;
    site->GetCamera(siteIP, mac, cameraIndex);
    return true;
}

bool CGoogleMapInfo::SetSitePosition(const QString& id, double longitude, double latitude)
{
    CEMapSiteInfo* site = FirstSite(id);
    if (!site)
        return false;
    site->SetPlacement(id, longitude, latitude, 0);
    return true;
}

bool CGoogleMapInfo::GetSitePosition(
    const QString& id, double& longitude, double& latitude, int& rotate) const
{
    const CEMapSiteInfo* site = FirstSite(id);
    if (!site)
        return false;
    site->GetPosition(longitude, latitude, rotate);
    return true;
}

} // namespace vyra
