#pragma once

#include "emap/EMapInfo.h"
#include "emap/GoogleMapInfo.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace vyra {

class IEMapReports;

// The document's store of everything placed on maps: the tree of picture maps, the list of
// geographic maps and the active map (the one the map views show).
//
// Threads: UI thread only. The device tab's deletion and reconnect workers reach it by sending
// a command to the main frame, which runs the change on the UI thread.
class CEMapManager {
public:
    // The ID of the root of the map tree; it names no map.
    static const QString kRootID; // "EMAP_ROOT"

    CEMapManager();
    ~CEMapManager();
    CEMapManager(const CEMapManager&) = delete;
    CEMapManager& operator=(const CEMapManager&) = delete;

    // Whom deletions are reported to; null (the default) means there is no main window, and
    // the deleting operations refuse.
    void SetReports(IEMapReports* reports) { m_reports = reports; }
    IEMapReports* Reports() const { return m_reports; }

    // ---- picture maps
    int GetMapCount() const { return int(m_maps.size()); }
    bool GetMapID(int index, QString& id) const;
    CEMapInfo* MapAt(int index) const;
    CEMapInfo* AddMap(const QString& name, const QString& picturePath, QString& newID);
    // Top-level maps are compared first, then each one's tree in list order.
    bool FindMap(const QString& id, CEMapInfo*& out) const;
    bool RenameMap(const QString& id, const QString& name);
    bool DeleteMap(const QString& id);
    bool DeleteAllMaps();
    bool HasTopLevelMap(const QString& id) const;
    bool GetDefaultMap(CEMapInfo*& out) const;
    // Top-level "EMap" elements whose pictures were missing when read, as XML text; written
    // back as they were until "Delete All Maps".
    const std::vector<QString>& KeptMapElements() const { return m_keptMaps; }
    void KeepMapElement(const QString& xml) { m_keptMaps.push_back(xml); }
    // Attributes of the "EMaps" element that no reader knows, written back after the known ones.
    std::vector<std::pair<QString, QString>>& KeptSectionAttributes() { return m_keptAttributes; }
    const std::vector<std::pair<QString, QString>>& KeptSectionAttributes() const
    {
        return m_keptAttributes;
    }
    // A stored last active map that named no map here (its picture may be missing): saved back
    // as read until another map is made active.
    void KeepUnresolvedActiveID(const QString& id) { m_unresolvedActiveID = id; }
    // The active map ID as the file keeps it.
    QString GetStoredActiveMapID() const
    {
        return m_unresolvedActiveID.isEmpty() ? m_activeID : m_unresolvedActiveID;
    }

    // ---- geographic maps
    int GetGoogleMapCount() const { return int(m_googleMaps.size()); }
    bool GetGoogleMapID(int index, QString& id) const;
    // The map at the index, null past the end: IDs read from a file need not be unique.
    const CGoogleMapInfo* GetGoogleMap(int index) const
    {
        return index >= 0 && index < GetGoogleMapCount() ? m_googleMaps[size_t(index)].get()
                                                         : nullptr;
    }
    CGoogleMapInfo* AddGoogleMap(
        const QString& name, int zoom, double longitude, double latitude, QString& newID);
    bool FindGoogleMap(const QString& id, CGoogleMapInfo*& out) const;
    // Deletes every geographic map with the ID; reports nothing; always true.
    bool DeleteGoogleMap(const QString& id);
    bool HasGoogleMap(const QString& id) const;

    // ---- active map
    // "EMAP_ROOT", a picture map's or a geographic map's ID, or a camera item's text (map ID,
    // "@", site ID), which activates the camera's map. False leaves the active map as it was.
    bool SetActiveMap(const QString& id);
    void GetActiveMapID(QString& id) const { id = m_activeID; }
    const QString& GetActiveMapID() const { return m_activeID; }
    // 2: "EMAP_ROOT" or a picture map; 1: a geographic map; 0: a stale ID.
    int GetActiveMapType() const;
    bool GetActiveMap(CEMapInfo*& out) const;
    bool GetActiveMapInfo(QString& name, QString& fileName) const;
    bool GetActiveGoogleMap(CGoogleMapInfo*& out) const;
    bool GetActiveGoogleMapName(QString& name) const;

    // ---- cameras across all maps (site ID = the camera's device key)
    bool IsSiteOnEMap(const QString& siteID) const;
    bool IsSiteInTree(const CEMapInfo* map, const QString& siteID) const;
    bool IsSiteIPInTree(const CEMapInfo* map, const QString& siteIP) const;
    // Flags: 2 on a picture map, 1 on a geographic map, 3 both; true when not 0.
    bool GetSitePlacement(const QString& siteID, int& flags) const;
    bool GetCameraPlacement(const QString& siteIP, int cameraIndex, int& flags) const;
    // Geographic maps answer first (longitude, latitude, rotate 0; style not written).
    bool GetSitePosition(
        const QString& siteID, double& x, double& y, int& rotate, int& style) const;
    // Picture maps answer first.
    bool GetSiteCamera(
        const QString& siteID, QString& siteIP, QString& mac, int& cameraIndex) const;
    bool RemoveSiteFromActiveMap(const QString& siteID);
    // Erases every site whose ID contains the text from every map; reports nothing.
    bool RemoveSitesOfDevice(const QString& deviceID);

private:
    std::vector<std::unique_ptr<CEMapInfo>> m_maps;
    std::vector<std::unique_ptr<CGoogleMapInfo>> m_googleMaps;
    std::vector<QString> m_keptMaps;
    std::vector<std::pair<QString, QString>> m_keptAttributes;
    QString m_activeID;
    QString m_unresolvedActiveID;
    IEMapReports* m_reports = nullptr;
};

} // namespace vyra
