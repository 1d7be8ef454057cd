/*
 * Holds one map of the e-map tree: the sites placed on it and the child maps it owns. The EMapList
 * functions do the list work for the child methods here and take any list of maps, and searches
 * and removals recurse from a map into its children. ReadXml builds a subtree from its element.
 * Deleting goes through TearDown, which reports each site and picture that goes before the objects
 * are destroyed, as the destructor itself reports nothing.
 */
#include "emap/EMapInfo.h"

#include "emap/EMapReports.h"
#include "emap/EMapSections.h"
#include "platform/core/Text.h"
#include "platform/core/Uuid.h"
#include "xml/EnXMLDOMElement.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vyra {

bool MapPictureExists(const QString& path)
{
    // Only existence is checked; whether the file can be read as a picture is not known here.
    return !path.isEmpty() && QFileInfo::exists(path);
}

CEMapInfo::CEMapInfo()
    : m_id(NewUuidText())
{
}

CEMapInfo::~CEMapInfo() = default;

// ---------------------------------------------------------------------------------------------
// Sites

void CEMapInfo::AddSite(const QString& id, double x, double y, int rotate, int style)
{
    m_sites.Place(id, x, y, rotate, style);
}

bool CEMapInfo::SetSitePosition(const QString& id, double x, double y, int rotate, int style)
{
    CEMapSiteInfo* site = m_sites.First(id);
    if (!site)
        return false;
    site->SetPlacement(id, x, y, rotate);
    site->SetIPCamStyle(style);
    return true;
}

bool CEMapInfo::GetSitePosition(
    const QString& id, double& x, double& y, int& rotate, int& style) const
{
    const CEMapSiteInfo* site = m_sites.First(id);
    // When the site is not on this map the output arguments keep the caller's values. Child maps
    // are not searched.
    if (!site)
        return false;
    site->GetPosition(x, y, rotate);
    style = site->GetIPCamStyle();
    return true;
}

bool CEMapInfo::SetSiteRotate(const QString& id, int rotate)
{
    CEMapSiteInfo* site = m_sites.First(id);
    if (!site)
        return false;
    site->SetRotate(rotate);
    return true;
}

bool CEMapInfo::SetSiteStyle(const QString& id, int style)
{
    CEMapSiteInfo* site = m_sites.First(id);
    if (!site)
        return false;
    site->SetIPCamStyle(style);
    return true;
}

bool CEMapInfo::GetSiteMAC(const QString& id, QString& mac) const
{
    const CEMapSiteInfo* site = m_sites.First(id);
    if (!site)
        return false;
    mac = site->GetMAC();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Child maps

bool CEMapInfo::GetChildMapID(int index, QString& id) const
{
    return EMapListID(m_children, index, id);
}

CEMapInfo* CEMapInfo::ChildAt(int index) const
{
    return EMapListAt(m_children, index);
}

CEMapInfo* CEMapInfo::AddChildMap(const QString& name, const QString& picturePath, QString& newID)
{
    return EMapListAdd(m_children, name, picturePath, newID);
}

bool CEMapInfo::FindMap(const QString& id, CEMapInfo*& out) const
{
    return EMapListFind(m_children, id, out);
}

bool EMapListID(const EMapList& maps, int index, QString& id)
{
    if (index < 0 || size_t(index) >= maps.size())
        return false;
    id = maps[size_t(index)]->GetID();
    return true;
}

CEMapInfo* EMapListAt(const EMapList& maps, int index)
{
    if (index < 0 || size_t(index) >= maps.size())
        return nullptr;
    return maps[size_t(index)].get();
}

CEMapInfo* EMapListAdd(
    EMapList& maps, const QString& name, const QString& picturePath, QString& newID)
{
    // A map is created only when its picture exists at this moment; otherwise the list and newID
    // stay unchanged.
    if (!MapPictureExists(picturePath))
        return nullptr;
    auto map = std::make_unique<CEMapInfo>();
    map->SetName(name);
    map->SetFileName(picturePath);
    // This is the ID generated by the constructor; a caller that restores a stored map replaces it
    // with SetID.
    newID = map->GetID();
    maps.push_back(std::move(map));
    // The list holds owning pointers, so the address returned stays valid when the vector grows,
    // until the map is erased.
    return maps.back().get();
}

bool EMapListFind(const EMapList& maps, const QString& id, CEMapInfo*& out)
{
    // This whole level is compared before any descent, so a map here wins over a deeper one with
    // the same ID. When nothing matches, out is left untouched.
    for (const auto& map : maps) {
        if (map->GetID() == id) {
            out = map.get();
            return true;
        }
    }
    for (const auto& map : maps) {
        if (map->FindMap(id, out))
            return true;
    }
    return false;
}

void CEMapInfo::ReportSites(IEMapReports& reports) const
{
    for (const CEMapSiteInfo& site : m_sites) {
        reports.RemoveEmapCamera(site.GetID());
        reports.SetDeviceOnMapState(site.GetID(), false);
    }
}

void CEMapInfo::TearDown(IEMapReports& reports)
{
    // Children go first, so the deepest maps report before their parents. Each child is erased
    // only after its own TearDown, while its sites and file name can still be reported.
    while (!m_children.empty()) {
        m_children.front()->TearDown(reports);
        m_children.erase(m_children.begin());
    }
    m_keptChildren.clear();
    // Reporting does not remove the sites from m_sites; they go when the owner destroys this map.
    ReportSites(reports);
    reports.DeleteEmapPicture(m_fileName);
}

bool CEMapInfo::DeleteChildMap(const QString& idRef, IEMapReports* reports)
{
    // Without a receiver or a main window nothing is deleted, so no map can vanish unreported.
    if (!reports || !reports->HasMainWindow())
        return false;
    const QString id = idRef; // the caller's text may live in a map that goes now
    for (auto it = m_children.begin(); it != m_children.end();) {
        if ((*it)->GetID() == id) {
            (*it)->TearDown(*reports);
            // The loop goes on after a match, so every child with this ID is removed; erase
            // returns the next position.
            it = m_children.erase(it);
        } else {
            ++it;
        }
    }
    // The remaining children are searched too, at every depth. The maps erased above have already
    // torn down their own subtrees.
    for (const auto& child : m_children)
        child->DeleteChildMap(id, reports);
    // True means the deletion ran, not that a map with this ID was found.
    return true;
}

void CEMapInfo::ReadXml(const IEnXMLDOMElement& element)
{
    for (const IEnXMLDOMElement& child : element.ChildElements()) {
        const QString name = child.TagName();
        if (name == QLatin1String("EMap")) {
            QString id, mapName, fileName;
            child.GetAttribute(QStringLiteral("ID"), id);
            child.GetAttribute(QStringLiteral("Name"), mapName);
            child.GetAttribute(QStringLiteral("Filename"), fileName);
            QString newID;
            CEMapInfo* map = AddChildMap(mapName, fileName, newID);
            // AddChildMap fails when the picture file is absent. The element is then kept as XML
            // text, and the maps and sites nested in it are not loaded.
            if (!map) {
                KeepChildElement(ElementXmlText(child));
                continue;
            }
            // The stored ID replaces the generated one, so newID is not used further.
            map->SetID(id);
            map->ReadXml(child);
        } else if (name == QLatin1String("Site")) {
            QString id, x, y, rotate, style, siteIP, mac, index;
            child.GetAttribute(QStringLiteral("ID"), id);
            child.GetAttribute(QStringLiteral("X"), x);
            child.GetAttribute(QStringLiteral("Y"), y);
            child.GetAttribute(QStringLiteral("Rotate"), rotate);
            child.GetAttribute(QStringLiteral("IPCamStyle"), style);
            child.GetAttribute(QStringLiteral("SiteIP"), siteIP);
            child.GetAttribute(QStringLiteral("MAC"), mac);
            child.GetAttribute(QStringLiteral("CameraIndex"), index);
            // The site is added first because SetSiteCamera addresses it by ID.
            AddSite(id, ReadCoordinate(x), ReadCoordinate(y), AtoI(rotate), AtoI(style));
            SetSiteCamera(id, siteIP, mac, AtoI(index));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Tree tests

bool CEMapInfo::TreeHasSite(const QString& id) const
{
    return TreeFindSite(id) != nullptr;
}

const CEMapInfo* CEMapInfo::TreeFindSite(const QString& id) const
{
    // This map is tested before its children, and each child's whole subtree before the next
    // child. With a site on several maps, the first in that order is returned; the tree keeps
    // ownership of it.
    if (HasSite(id))
        return this;
    for (const auto& child : m_children) {
        if (const CEMapInfo* found = child->TreeFindSite(id))
            return found;
    }
    return nullptr;
}

bool CEMapInfo::TreeHasSiteIP(const QString& siteIP) const
{
    if (HasSiteIP(siteIP))
        return true;
    // Stops at the first child whose subtree matches; a map without children gives false.
    return std::any_of(m_children.begin(), m_children.end(),
        [&](const auto& child) { return child->TreeHasSiteIP(siteIP); });
}

bool CEMapInfo::TreeHasCamera(const QString& siteIP, int cameraIndex) const
{
    if (HasCamera(siteIP, cameraIndex))
        return true;
    return std::any_of(m_children.begin(), m_children.end(),
        [&](const auto& child) { return child->TreeHasCamera(siteIP, cameraIndex); });
}

void CEMapInfo::TreeRemoveSitesOfDevice(const QString& deviceId)
{
    // Unlike the searches, this visits the whole tree, since a device's sites may lie on several
    // maps. It takes no IEMapReports, so telling the receiver is left to the caller.
    RemoveSitesOfDevice(deviceId);
    for (const auto& child : m_children)
        child->TreeRemoveSitesOfDevice(deviceId);
}

} // namespace vyra
