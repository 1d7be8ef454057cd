#pragma once

#include "emap/EMapSiteList.h"

#include <QString>

#include <memory>
#include <vector>

namespace vyra {

class IEMapReports;
class IEnXMLDOMElement;

// One picture map (a floor plan and the like): its picture, its sub-maps and the cameras placed
// on it at picture pixels. Owned by the list that holds it (the store's top-level list or the
// child list of its parent). Plain data, UI thread; see CEMapManager on other threads.
//
// "First" below means the first site in list order with the ID; out values are written only
// when the result is true.
class CEMapInfo {
public:
    // A new map gets a new UUID text as its ID.
    CEMapInfo();
    ~CEMapInfo();
    CEMapInfo(const CEMapInfo&) = delete;
    CEMapInfo& operator=(const CEMapInfo&) = delete;

    void GetID(QString& id) const { id = m_id; }
    const QString& GetID() const { return m_id; }
    void SetID(const QString& id) { m_id = id; }
    void GetName(QString& name) const { name = m_name; }
    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    void GetFileName(QString& path) const { path = m_fileName; }
    const QString& GetFileName() const { return m_fileName; }
    void SetFileName(const QString& path) { m_fileName = path; }

    // ---- sites
    // Every site with the ID takes the values (its camera identity stays); a new ID is appended.
    void AddSite(const QString& id, double x, double y, int rotate, int style);
    // Erases the first site with the ID.
    void RemoveSite(const QString& id) { m_sites.RemoveFirst(id); }
    // Erases every site whose ID contains the text (case-sensitive), consecutive ones too.
    void RemoveSitesOfDevice(const QString& deviceId) { m_sites.RemoveOfDevice(deviceId); }
    int GetSiteCount() const { return m_sites.Count(); }
    bool GetSiteID(int index, QString& id) const { return m_sites.IdAt(index, id); }
    bool HasSite(const QString& id) const { return m_sites.Has(id); }
    bool HasSiteIP(const QString& siteIP) const { return m_sites.HasSiteIP(siteIP); }
    bool HasCamera(const QString& siteIP, int cameraIndex) const
    {
        return m_sites.HasCamera(siteIP, cameraIndex);
    }
    bool SetSiteCamera(
        const QString& id, const QString& siteIP, const QString& mac, int cameraIndex)
    {
        return m_sites.SetCamera(id, siteIP, mac, cameraIndex);
    }
    bool GetSiteCamera(const QString& id, QString& siteIP, QString& mac, int& cameraIndex) const
    {
        return m_sites.GetCamera(id, siteIP, mac, cameraIndex);
    }
    // Every site with the old ID takes the new ID and identity; positions stay.
    void UpdateSiteIdentity(const QString& oldID, const QString& newID, const QString& siteIP,
        const QString& mac, int cameraIndex)
    {
        m_sites.UpdateIdentity(oldID, newID, siteIP, mac, cameraIndex);
    }
    const CEMapSiteList& Sites() const { return m_sites; }
    bool SetSitePosition(const QString& id, double x, double y, int rotate, int style);
    bool GetSitePosition(const QString& id, double& x, double& y, int& rotate, int& style) const;
    bool SetSiteRotate(const QString& id, int rotate);
    bool SetSiteStyle(const QString& id, int style);
    bool GetSiteMAC(const QString& id, QString& mac) const;

    // ---- child maps
    int GetChildMapCount() const { return int(m_children.size()); }
    bool GetChildMapID(int index, QString& id) const;
    CEMapInfo* ChildAt(int index) const;
    // Null (no ID copied out) when nothing exists at the path; else a new last child.
    CEMapInfo* AddChildMap(const QString& name, const QString& picturePath, QString& newID);
    // The first descendant with the ID: each level's direct children are compared before any
    // of them is searched. The map itself is not compared.
    bool FindMap(const QString& id, CEMapInfo*& out) const;
    // Deletes every descendant with the ID and its sub-maps, reporting each camera and picture
    // (sub-maps before their parents). False, nothing changed, without a main window.
    bool DeleteChildMap(const QString& id, IEMapReports* reports);
    // Reports and destroys every child map, then reports this map's cameras and picture. The
    // map itself stays, without children, for its owner to destroy.
    void TearDown(IEMapReports& reports);
    // Reads the element's "EMap" children as sub-maps (recursively) and its "Site" children as
    // sites. A sub-map whose picture is missing stays out of the model; its element is kept as
    // it was so that the next save writes it back.
    void ReadXml(const IEnXMLDOMElement& element);

    // Elements of sub-maps whose pictures were missing, as XML text, in reading order.
    const std::vector<QString>& KeptChildElements() const { return m_keptChildren; }
    void KeepChildElement(const QString& xml) { m_keptChildren.push_back(xml); }

    // ---- pre-order tree tests: this map's own sites first, then each child's tree
    bool TreeHasSite(const QString& id) const;
    bool TreeHasSiteIP(const QString& siteIP) const;
    bool TreeHasCamera(const QString& siteIP, int cameraIndex) const;
    // The first map of this tree (pre-order) that holds the site; null when none.
    const CEMapInfo* TreeFindSite(const QString& id) const;
    void TreeRemoveSitesOfDevice(const QString& deviceId);

private:
    void ReportSites(IEMapReports& reports) const;

    QString m_id;
    QString m_name;
    QString m_fileName;
    std::vector<std::unique_ptr<CEMapInfo>> m_children;
    CEMapSiteList m_sites;
    std::vector<QString> m_keptChildren;
};

// True when a file or folder exists at the path (an empty path names nothing).
bool MapPictureExists(const QString& path);

// A list of maps owned by the store (the top level) or by a map (its children).
using EMapList = std::vector<std::unique_ptr<CEMapInfo>>;
bool EMapListID(const EMapList& maps, int index, QString& id);
CEMapInfo* EMapListAt(const EMapList& maps, int index);
// A new map with a fresh ID; nullptr (nothing added) when its picture does not exist.
CEMapInfo* EMapListAdd(
    EMapList& maps, const QString& name, const QString& picturePath, QString& newID);
// The list's own maps first, then each one's descendants.
bool EMapListFind(const EMapList& maps, const QString& id, CEMapInfo*& out);

} // namespace vyra
