/*
 * Gives each new map a fresh ID and passes site placement on to the site list, longitude as X and
 * latitude as Y, with rotation 0 on each write.
 */
#include "emap/GoogleMapInfo.h"

#include "platform/core/Uuid.h"

namespace vyra {

CGoogleMapInfo::CGoogleMapInfo()
    : m_id(NewUuidText())
{
}

void CGoogleMapInfo::AddSite(const QString& id, double longitude, double latitude)
{
    m_sites.Place(id, longitude, latitude, 0, std::nullopt);
}

// Moves just the first site with the ID, and an unknown ID adds nothing, unlike AddSite.
bool CGoogleMapInfo::SetSitePosition(const QString& id, double longitude, double latitude)
{
    CEMapSiteInfo* site = m_sites.First(id);
    if (!site)
        return false;
    site->SetPlacement(id, longitude, latitude, 0);
    return true;
}

bool CGoogleMapInfo::GetSitePosition(
    const QString& id, double& longitude, double& latitude, int& rotate) const
{
    const CEMapSiteInfo* site = m_sites.First(id);
    if (!site)
        return false;
    site->GetPosition(longitude, latitude, rotate);
    return true;
}

} // namespace vyra
