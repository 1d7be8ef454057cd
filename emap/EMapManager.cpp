/*
 * Keeps the picture-map tree and the flat list of geographic maps, and answers questions that span
 * both. Picture maps are searched through the shared list helpers and each map's own tree methods.
 * The active map is held as an ID and looked up again at each query, so deleting it leaves an ID
 * that matches nothing rather than a dangling pointer. Deleting picture maps needs a report
 * receiver with a main window, set beforehand.
 */
#include "emap/EMapManager.h"

#include "emap/EMapReports.h"

#include <algorithm>

namespace vyra {

const QString CEMapManager::kRootID = QStringLiteral("EMAP_ROOT");

CEMapManager::CEMapManager()
    : m_activeID(kRootID)
{
}

CEMapManager::~CEMapManager() = default;

// ---------------------------------------------------------------------------------------------
// Picture maps

bool CEMapManager::GetMapID(int index, QString& id) const
{
    return EMapListID(m_maps, index, id);
}

CEMapInfo* CEMapManager::MapAt(int index) const
{
    return EMapListAt(m_maps, index);
}

CEMapInfo* CEMapManager::AddMap(const QString& name, const QString& picturePath, QString& newID)
{
    return EMapListAdd(m_maps, name, picturePath, newID);
}

bool CEMapManager::FindMap(const QString& id, CEMapInfo*& out) const
{
    return EMapListFind(m_maps, id, out);
}

bool CEMapManager::RenameMap(const QString& id, const QString& name)
{
    CEMapInfo* map = nullptr;
    if (!FindMap(id, map))
        return false;
    map->SetName(name);
    return true;
}

bool CEMapManager::DeleteMap(const QString& idRef)
{
    // Checked before anything changes, so a refusal leaves the tree whole. Past this point the
    // result is true even if no map has the ID.
    if (!m_reports || !m_reports->HasMainWindow())
        return false;
    const QString id = idRef; // the caller's text may live in a map that goes now
    // The loop goes on after a match because IDs may repeat. TearDown must come before the erase:
    // it reports the cameras and pictures of a map that still exists.
    for (auto it = m_maps.begin(); it != m_maps.end();) {
        if ((*it)->GetID() == id) {
            (*it)->TearDown(*m_reports);
            it = m_maps.erase(it);
        } else {
            ++it;
        }
    }
    // The top-level maps that remain may still hold the ID further down their trees.
    for (const auto& map : m_maps)
        map->DeleteChildMap(id, m_reports);
    return true;
}

bool CEMapManager::DeleteAllMaps()
{
    if (!m_reports || !m_reports->HasMainWindow())
        return false;
    while (!m_maps.empty()) {
        m_maps.front()->TearDown(*m_reports);
        m_maps.erase(m_maps.begin());
    }
    // Without this the next save would write the kept elements back after all maps were deleted.
    // Geographic maps and the kept section attributes stay.
    m_keptMaps.clear();
    // GetStoredActiveMapID now falls back to m_activeID, which is itself not reset here.
    m_unresolvedActiveID.clear();
    return true;
}

bool CEMapManager::HasTopLevelMap(const QString& id) const
{
    // Compares the top level only; the ID of a sub-map gives false.
    return std::any_of(
        m_maps.begin(), m_maps.end(), [&](const auto& map) { return map->GetID() == id; });
}

bool CEMapManager::GetDefaultMap(CEMapInfo*& out) const
{
    if (m_maps.empty())
        return false;
    // The store still owns the map, so the pointer is good only until that map is deleted.
    out = m_maps.front().get();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Geographic maps

bool CEMapManager::GetGoogleMapID(int index, QString& id) const
{
    if (index < 0 || index >= GetGoogleMapCount())
        return false;
    id = m_googleMaps[size_t(index)]->GetID();
    return true;
}

CGoogleMapInfo* CEMapManager::AddGoogleMap(
    const QString& name, int zoom, double longitude, double latitude, QString& newID)
{
    auto map = std::make_unique<CGoogleMapInfo>();
    map->SetName(name);
    map->SetZoom(zoom);
    map->SetLongitude(longitude);
    map->SetLatitude(latitude);
    // Read before the move, which leaves the local pointer null.
    newID = map->GetID();
    m_googleMaps.push_back(std::move(map));
    // The list holds pointers, so the returned address stays valid when later additions make the
    // vector grow.
    return m_googleMaps.back().get();
}

bool CEMapManager::FindGoogleMap(const QString& id, CGoogleMapInfo*& out) const
{
    for (const auto& map : m_googleMaps) {
        if (map->GetID() == id) {
            out = map.get();
            return true;
        }
    }
    return false;
}

bool CEMapManager::DeleteGoogleMap(const QString& id)
{
    std::erase_if(m_googleMaps, [&](const auto& map) { return map->GetID() == id; });
    return true;
}

bool CEMapManager::HasGoogleMap(const QString& id) const
{
    CGoogleMapInfo* map = nullptr;
    return FindGoogleMap(id, map);
}

// ---------------------------------------------------------------------------------------------
// Active map

bool CEMapManager::SetActiveMap(const QString& id)
{
    // The root is tested first because it names no map and the lookups below would not find it.
    if (id == kRootID) {
        m_activeID = kRootID;
        m_unresolvedActiveID.clear();
        return true;
    }
    // For a camera item "a1@b2" the "@" is at 2 and the key is "a1"; a plain map ID has none and
    // is used whole.
    const qsizetype at = id.indexOf(QLatin1Char('@'));
    const QString key = at >= 0 ? id.left(at) : id;
    CEMapInfo* map = nullptr;
    CGoogleMapInfo* google = nullptr;
    if (FindMap(key, map) || FindGoogleMap(key, google)) {
        m_activeID = key;
        // An ID kept from the file would otherwise go on hiding the new choice in
        // GetStoredActiveMapID.
        m_unresolvedActiveID.clear();
        return true;
    }
    return false;
}

int CEMapManager::GetActiveMapType() const
{
    if (m_activeID == kRootID)
        return 2;
    CEMapInfo* map = nullptr;
    if (FindMap(m_activeID, map))
        return 2;
    CGoogleMapInfo* google = nullptr;
    if (FindGoogleMap(m_activeID, google))
        return 1;
    return 0;
}

bool CEMapManager::GetActiveMap(CEMapInfo*& out) const
{
    // The root has type 2 but no map behind it, so callers must expect false here even when
    // GetActiveMapType says 2.
    if (m_activeID == kRootID)
        return false;
    return FindMap(m_activeID, out);
}

bool CEMapManager::GetActiveMapInfo(QString& name, QString& fileName) const
{
    // Cleared first, so that a caller who ignores the result sees empty texts and not old ones.
    name.clear();
    fileName.clear();
    CEMapInfo* map = nullptr;
    if (!GetActiveMap(map))
        return false;
    name = map->GetName();
    fileName = map->GetFileName();
    return true;
}

bool CEMapManager::GetActiveGoogleMap(CGoogleMapInfo*& out) const
{
    return FindGoogleMap(m_activeID, out);
}

bool CEMapManager::GetActiveGoogleMapName(QString& name) const
{
    name.clear();
    CGoogleMapInfo* map = nullptr;
    if (!GetActiveGoogleMap(map))
        return false;
    name = map->GetName();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cameras across all maps

bool CEMapManager::IsSiteOnEMap(const QString& siteID) const
{
    return std::any_of(
        m_maps.begin(), m_maps.end(), [&](const auto& map) { return map->TreeHasSite(siteID); });
}

bool CEMapManager::IsSiteInTree(const CEMapInfo* map, const QString& siteID) const
{
    // A null map holds no cameras, so it gives false.
    return map && map->TreeHasSite(siteID);
}

bool CEMapManager::IsSiteIPInTree(const CEMapInfo* map, const QString& siteIP) const
{
    return map && map->TreeHasSiteIP(siteIP);
}

bool CEMapManager::GetSitePlacement(const QString& siteID, int& flags) const
{
    flags = 0;
    // The two kinds add up: a camera on a floor plan and on a geographic map gives 2 + 1 = 3.
    if (IsSiteOnEMap(siteID))
        flags += 2;
    if (std::any_of(m_googleMaps.begin(), m_googleMaps.end(),
            [&](const auto& map) { return map->HasSite(siteID); }))
        flags += 1;
    return flags != 0;
}

bool CEMapManager::GetCameraPlacement(const QString& siteIP, int cameraIndex, int& flags) const
{
    flags = 0;
    // Matches by site IP and camera index instead of by site ID, with the same flag values as
    // GetSitePlacement.
    if (std::any_of(m_maps.begin(), m_maps.end(),
            [&](const auto& map) { return map->TreeHasCamera(siteIP, cameraIndex); }))
        flags += 2;
    if (std::any_of(m_googleMaps.begin(), m_googleMaps.end(),
            [&](const auto& map) { return map->HasCamera(siteIP, cameraIndex); }))
        flags += 1;
    return flags != 0;
}

bool CEMapManager::GetSitePosition(
    const QString& siteID, double& x, double& y, int& rotate, int& style) const
{
    int flags = 0;
    if (!GetSitePlacement(siteID, flags))
        return false;
    // A camera on both kinds answers with its geographic place: the page is the caller that
    // needs a position of a camera that may also stand on a floor plan.
    if (flags & 1) {
        for (const auto& map : m_googleMaps) {
            if (map->GetSitePosition(siteID, x, y, rotate))
                return true;
        }
    }
    for (const auto& map : m_maps) {
        // The first holder in list order, parents before their sub-maps, answers for a camera
        // placed on several maps.
        if (const CEMapInfo* holder = map->TreeFindSite(siteID))
            return holder->GetSitePosition(siteID, x, y, rotate, style);
    }
    return false;
}

bool CEMapManager::GetSiteCamera(
    const QString& siteID, QString& siteIP, QString& mac, int& cameraIndex) const
{
    int flags = 0;
    if (!GetSitePlacement(siteID, flags))
        return false;
    // The order is the reverse of GetSitePosition: with flags 3 the picture map's entry is the one
    // returned.
    if (flags & 2) {
        for (const auto& map : m_maps) {
            if (const CEMapInfo* holder = map->TreeFindSite(siteID))
                return holder->GetSiteCamera(siteID, siteIP, mac, cameraIndex);
        }
    }
    // Reached for a camera that is on geographic maps only.
    for (const auto& map : m_googleMaps) {
        if (map->GetSiteCamera(siteID, siteIP, mac, cameraIndex))
            return true;
    }
    return false;
}

bool CEMapManager::RemoveSiteFromActiveMap(const QString& siteID)
{
    switch (GetActiveMapType()) {
    case 1:
        for (const auto& map : m_googleMaps)
            map->RemoveSite(siteID);
        return true;
    case 2: {
        CEMapInfo* map = nullptr;
        // With the root active there is no map to remove from, so the result is false and nothing
        // changes.
        if (!GetActiveMap(map))
            return false;
        map->RemoveSite(siteID);
        return true;
    }
    // A stale active ID, for example after its map was deleted, ends here.
    default:
        return false;
    }
}

bool CEMapManager::RemoveSitesOfDevice(const QString& deviceID)
{
    // The device's own key and its channels' ("ID/site"), not every key that holds its ID: IDs
    // may be short numbers. A device without an ID has no sites.
    if (deviceID.isEmpty())
        return true;
    for (const auto& map : m_googleMaps)
        map->RemoveSitesOfDevice(deviceID);
    // Each call covers the map's sub-maps too, so walking the top level reaches the whole tree.
    for (const auto& map : m_maps)
        map->TreeRemoveSitesOfDevice(deviceID);
    return true;
}

} // namespace vyra
