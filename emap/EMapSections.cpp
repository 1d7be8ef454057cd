/*
 * Turns the map manager's contents into two configuration sections and back: geographic maps as a
 * flat list with their sites, picture maps as a nested tree with sites below each map. The writers
 * walk the manager by index; the readers add to it and do not empty its map lists first. Section
 * attributes unknown to the picture-map reader and top-level map elements the manager refuses are
 * kept there and written back on the next save. The popup limit and duration travel through
 * globals, the popup flags through the caller's struct.
 */
#include "emap/EMapSections.h"

#include "emap/EMapManager.h"
#include "platform/core/Text.h"
#include "platform/core/Uuid.h"
#include "xml/EnXMLDOMElement.h"
#include "xml/XmlDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>

namespace vyra {

// ReadEMapsSection replaces these two only when the section has a non-empty attribute for them;
// otherwise the default, or the value of an earlier read, stays.
int g_emapPopupLimit = 4;
int g_emapPopupDuration = 10;

namespace {

// Stored coordinates have a grain of 0.00001 degrees, about 1.1 metres of latitude; finer digits
// do not survive a save.
QString Fixed5(double value)
{
    return QString::fromStdString(FormatFixed(value, 5));
}

QString Attribute(const IEnXMLDOMElement& element, const char* name)
{
    QString value;
    element.GetAttribute(QString::fromLatin1(name), value);
    return value;
}

void SetText(CXmlDocument& doc, IEnXMLDOMElement& element, const char* name, const QString& value)
{
    element.SetAttribute(doc, QString::fromLatin1(name), value);
}

void SetInt(CXmlDocument& doc, IEnXMLDOMElement& element, const char* name, int value)
{
    element.SetAttributeInt(doc, QString::fromLatin1(name), value);
}

void WriteMapHeader(CXmlDocument& doc, IEnXMLDOMElement& element, const CEMapInfo& map)
{
    SetText(doc, element, "ID", map.GetID());
    SetText(doc, element, "Name", map.GetName());
    SetText(doc, element, "Filename", map.GetFileName());
}

// Writes nested maps depth first, then the kept elements, then the map's own sites. The caller has
// already written the header of this map, so each level only adds what lies below it.
void WriteEMapChildren(CXmlDocument& doc, IEnXMLDOMElement& element, const CEMapInfo& map)
{
    for (int i = 0; i < map.GetChildMapCount(); ++i) {
        const CEMapInfo* child = map.ChildAt(i);
        IEnXMLDOMElement e = element.AppendChildElement(doc, QStringLiteral("EMap"));
        WriteMapHeader(doc, e, *child);
        WriteEMapChildren(doc, e, *child);
    }
    for (const QString& kept : map.KeptChildElements())
        AppendElementXml(element, kept);
    for (int i = 0; i < map.GetSiteCount(); ++i) {
        QString id, siteIP, mac;
        double x = 0, y = 0;
        int rotate = 0, style = 0, index = 0;
        // Position and camera are looked up by the ID found at this index; a site for which one of
        // the three lookups fails is left out instead of being written half filled.
        if (!map.GetSiteID(i, id) || !map.GetSitePosition(id, x, y, rotate, style)
            || !map.GetSiteCamera(id, siteIP, mac, index))
            continue;
        IEnXMLDOMElement site = element.AppendChildElement(doc, QStringLiteral("Site"));
        SetText(doc, site, "ID", id);
        SetInt(doc, site, "X", TruncatePosition(x));
        SetInt(doc, site, "Y", TruncatePosition(y));
        SetInt(doc, site, "Rotate", rotate);
        SetText(doc, site, "SiteIP", siteIP);
        SetText(doc, site, "MAC", mac);
        SetInt(doc, site, "IPCamStyle", style);
        SetInt(doc, site, "CameraIndex", index);
    }
}

// "1" sets a flag, any other present text clears it, an absent or empty one leaves it.
void ReadFlag(const IEnXMLDOMElement& section, const char* name, bool& flag)
{
    const QString text = Attribute(section, name);
    if (!text.isEmpty())
        flag = AtoI(text) == 1;
}

void ReadNumber(const IEnXMLDOMElement& section, const char* name, int& value)
{
    const QString text = Attribute(section, name);
    if (!text.isEmpty())
        value = AtoI(text);
}

} // namespace

// A text that yields infinity or NaN becomes 0, so the readers pass only finite coordinates to the
// manager.
double ReadCoordinate(const QString& text)
{
    const double value = AtoF(text);
    return std::isfinite(value) ? value : 0.0;
}

// Casting a double outside int's range is undefined, so such values are clamped first: 3e9 gives
// 2147483647. In range the fraction is cut towards zero: 12.9 gives 12 and -12.9 gives -12.
int TruncatePosition(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(std::trunc(value));
}

// Raw format adds no indentation or line breaks, so text that is kept and written again does not
// grow with each save. The counterpart is AppendElementXml.
QString ElementXmlText(const IEnXMLDOMElement& element)
{
    if (!element)
        return {};
    std::ostringstream out;
    pugi::xml_node(element.Handle()).print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

// Parses the text in a scratch document and deep-copies its root element under the parent, so
// nothing refers to the scratch document once it is gone. False, with the parent unchanged, when
// the text does not parse or has no root element.
bool AppendElementXml(IEnXMLDOMElement& parent, const QString& xml)
{
    if (!parent)
        return false;
    pugi::xml_document fragment;
    const std::string utf8 = ToUtf8(xml);
    if (!fragment.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8))
        return false;
    const pugi::xml_node root = fragment.document_element();
    if (!root)
        return false;
    return bool(pugi::xml_node(parent.Handle()).append_copy(root));
}

void WriteGoogleMapsSection(CXmlDocument& doc, IEnXMLDOMElement& section, const CEMapManager& maps)
{
    // By position: two maps read with the same (or no) ID are both written.
    for (int i = 0; i < maps.GetGoogleMapCount(); ++i) {
        const CGoogleMapInfo* map = maps.GetGoogleMap(i);
        if (!map)
            continue;
        IEnXMLDOMElement e = section.AppendChildElement(doc, QStringLiteral("GoogleMap"));
        SetText(doc, e, "ID", map->GetID());
        SetText(doc, e, "Name", map->GetName());
        SetInt(doc, e, "Zoom", map->GetZoom());
        SetText(doc, e, "Longitude", Fixed5(map->GetLongitude()));
        SetText(doc, e, "Latitude", Fixed5(map->GetLatitude()));
        for (int s = 0; s < map->GetSiteCount(); ++s) {
            QString siteID, siteIP, mac;
            double lon = 0, lat = 0;
            int rotate = 0, index = 0;
            map->GetSiteID(s, siteID);
            // The rotation comes along with the position but has no attribute in this section.
            map->GetSitePosition(siteID, lon, lat, rotate);
            map->GetSiteCamera(siteID, siteIP, mac, index);
            IEnXMLDOMElement site = e.AppendChildElement(doc, QStringLiteral("Site"));
            SetText(doc, site, "ID", siteID);
            SetText(doc, site, "Longitude", Fixed5(lon));
            SetText(doc, site, "Latitude", Fixed5(lat));
            SetText(doc, site, "SiteName", map->GetName());
            SetText(doc, site, "SiteIP", siteIP);
            SetText(doc, site, "MAC", mac);
            SetInt(doc, site, "CameraIndex", index);
        }
    }
}

void ReadGoogleMapsSection(const IEnXMLDOMElement& section, CEMapManager& maps)
{
    for (const IEnXMLDOMElement& e : section.ChildElements()) {
        if (e.TagName() != QLatin1String("GoogleMap"))
            continue;
        // Maps are found by ID (the active map, the markers of the page): a repeated or empty
        // stored ID keeps the fresh one the map was made with; the first holder keeps its ID.
        const QString stored = Attribute(e, "ID");
        // Decided before the new map is added, so the lookup covers only earlier holders,
        // including maps the manager held before this read.
        const bool own = !stored.isEmpty() && !maps.HasGoogleMap(stored);
        QString newID;
        CGoogleMapInfo* map = maps.AddGoogleMap(Attribute(e, "Name"), AtoI(Attribute(e, "Zoom")),
            ReadCoordinate(Attribute(e, "Longitude")), ReadCoordinate(Attribute(e, "Latitude")),
            newID);
        if (own)
            map->SetID(stored);
        for (const IEnXMLDOMElement& site : e.ChildElements()) {
            const QString id = Attribute(site, "ID");
            // SetSiteCamera addresses the site by ID, so the site has to be added first.
            map->AddSite(id, ReadCoordinate(Attribute(site, "Longitude")),
                ReadCoordinate(Attribute(site, "Latitude")));
            map->SetSiteCamera(id, Attribute(site, "SiteIP"), Attribute(site, "MAC"),
                AtoI(Attribute(site, "CameraIndex")));
        }
    }
}

void WriteEMapsSection(CXmlDocument& doc, IEnXMLDOMElement& section, const CEMapManager& maps,
    const EMapPopupFlags& flags)
{
    SetInt(doc, section, "AutoPopEventWnd", flags.autoPopEventWnd ? 1 : 0);
    SetInt(doc, section, "AutoPopDIWnd", flags.autoPopDIWnd ? 1 : 0);
    SetInt(doc, section, "AutoPopNVRDIWnd", flags.autoPopNVRDIWnd ? 1 : 0);
    SetInt(doc, section, "AutoPopWndLimit", g_emapPopupLimit);
    SetInt(doc, section, "AutoPopWndDuration", g_emapPopupDuration);
    SetText(doc, section, "LastActiveMapID", maps.GetStoredActiveMapID());
    SetInt(doc, section, "AutoRelieveAlarm", flags.autoRelieveAlarm ? 1 : 0);
    // These names come from the reader, which leaves out the ones written above, so a kept value
    // does not replace a current one.
    for (const auto& [name, value] : maps.KeptSectionAttributes())
        section.SetAttribute(doc, name, value);
    for (int i = 0; i < maps.GetMapCount(); ++i) {
        const CEMapInfo* map = maps.MapAt(i);
        IEnXMLDOMElement e = section.AppendChildElement(doc, QStringLiteral("EMap"));
        WriteMapHeader(doc, e, *map);
        WriteEMapChildren(doc, e, *map);
    }
    // Kept elements follow all readable maps, so their place can change: a file with A, a refused
    // X and B is saved as A, B, X.
    for (const QString& kept : maps.KeptMapElements())
        AppendElementXml(section, kept);
}

namespace {

// Maps are found, deleted and their pictures removed by ID, across the whole tree: a stored ID
// that is empty or already held (a hand-made or merged file) would make one map's delete take
// the others with it. Such a map gets a fresh ID; the first holder, in file order, keeps its own.
void GiveFreshIds(CEMapInfo& map, std::set<QString>& seen)
{
    // The insert both tests and records the ID. An empty ID is caught before it, so it does not
    // enter the set.
    if (map.GetID().isEmpty() || !seen.insert(map.GetID()).second) {
        map.SetID(NewUuidText());
        seen.insert(map.GetID());
    }
    // Parent before children, and children before the next sibling, is the order of the elements
    // in the file. If map A has a child B and a later top-level map is also called B, the child
    // keeps B and the later map gets the fresh ID.
    for (int i = 0; i < map.GetChildMapCount(); ++i)
        GiveFreshIds(*map.ChildAt(i), seen);
}

void GiveRepeatedMapIdsFreshOnes(CEMapManager& maps)
{
    // Seeding the set with the root's ID makes a map stored under that ID count as a repeat, so it
    // is renamed as well.
    std::set<QString> seen { CEMapManager::kRootID };
    for (int i = 0; i < maps.GetMapCount(); ++i)
        GiveFreshIds(*maps.MapAt(i), seen);
}

} // namespace

void ReadEMapsSection(const IEnXMLDOMElement& section, CEMapManager& maps, EMapPopupFlags& flags)
{
    ReadFlag(section, "AutoPopEventWnd", flags.autoPopEventWnd);
    ReadFlag(section, "AutoPopDIWnd", flags.autoPopDIWnd);
    ReadFlag(section, "AutoPopNVRDIWnd", flags.autoPopNVRDIWnd);
    ReadNumber(section, "AutoPopWndLimit", g_emapPopupLimit);
    ReadNumber(section, "AutoPopWndDuration", g_emapPopupDuration);
    ReadFlag(section, "AutoRelieveAlarm", flags.autoRelieveAlarm);
    // An attribute newly written by WriteEMapsSection must be listed here too; otherwise its old
    // value is kept as unknown and written again after the new one.
    static const char* const known[] = { "AutoPopEventWnd", "AutoPopDIWnd", "AutoPopNVRDIWnd",
        "AutoPopWndLimit", "AutoPopWndDuration", "LastActiveMapID", "AutoRelieveAlarm" };
    // Cleared so that a second read does not add to the attributes of the first.
    maps.KeptSectionAttributes().clear();
    for (const pugi::xml_attribute& a : pugi::xml_node(section.Handle()).attributes()) {
        if (std::none_of(std::begin(known), std::end(known),
                [&](const char* k) { return std::strcmp(k, a.name()) == 0; }))
            maps.KeptSectionAttributes().emplace_back(
                QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    }
    for (const IEnXMLDOMElement& e : section.ChildElements()) {
        if (e.TagName() != QLatin1String("EMap"))
            continue;
        QString newID;
        CEMapInfo* map = maps.AddMap(Attribute(e, "Name"), Attribute(e, "Filename"), newID);
        if (!map) {
            // The whole element is kept as text, with its nested maps and sites, because no map
            // object exists to hold them.
            maps.KeepMapElement(ElementXmlText(e));
            continue;
        }
        // The stored ID is taken as it is, even empty or repeated; GiveRepeatedMapIdsFreshOnes
        // settles that once all maps are in.
        map->SetID(Attribute(e, "ID"));
        map->ReadXml(e);
    }
    // Needs the complete tree, since IDs must be unique across all levels, and comes before the
    // active map is looked up: with two maps stored as A, an active ID of A can then mean only the
    // first.
    GiveRepeatedMapIdsFreshOnes(maps);
    const QString active = Attribute(section, "LastActiveMapID");
    // An active ID that the manager cannot resolve is handed to it for keeping instead of being
    // dropped.
    if (!active.isEmpty() && !maps.SetActiveMap(active))
        maps.KeepUnresolvedActiveID(active);
}

} // namespace vyra
