#pragma once

// The two map sections of setting.xml: "GoogleMaps" (geographic maps and their cameras by
// longitude and latitude) and "EMaps" (the pop-up options, the last active map and the tree of
// picture maps with their cameras by picture position). Numbers are written and read in the C
// locale whatever the process locale is. UI thread only.

#include <QString>

namespace vyra {

class CEMapManager;
class CXmlDocument;
class IEnXMLDOMElement;

// Most camera pop-ups open at once, and the seconds each stays open. The frame's defaults are
// 4 and 10; the "EMaps" section and the ribbon's pop-up options change them.
extern int g_emapPopupLimit;
extern int g_emapPopupDuration;

// The main window's flags the "EMaps" element carries.
struct EMapPopupFlags {
    bool autoPopEventWnd = false;
    bool autoPopDIWnd = false;
    bool autoPopNVRDIWnd = false;
    bool autoRelieveAlarm = false;
};

// Fills the "GoogleMaps" element: one "GoogleMap" per geographic map, one "Site" per camera.
void WriteGoogleMapsSection(CXmlDocument& doc, IEnXMLDOMElement& section, const CEMapManager& maps);
// Adds the maps of a "GoogleMaps" element, each keeping its stored ID.
void ReadGoogleMapsSection(const IEnXMLDOMElement& section, CEMapManager& maps);

// Fills the "EMaps" element: its seven attributes, then the picture maps (child maps before
// sites at every level). Maps whose pictures were missing when read are written back as read.
void WriteEMapsSection(CXmlDocument& doc, IEnXMLDOMElement& section, const CEMapManager& maps,
    const EMapPopupFlags& flags);
// Reads the attributes (an absent or empty one changes nothing), the picture maps, then makes
// "LastActiveMapID" active when it names "EMAP_ROOT" or a map. Read "GoogleMaps" first.
void ReadEMapsSection(const IEnXMLDOMElement& section, CEMapManager& maps, EMapPopupFlags& flags);

// A decimal read leniently in the C locale; anything that is not a finite number gives 0.
double ReadCoordinate(const QString& text);
// A picture position as the file keeps it: truncated toward zero, held inside int.
int TruncatePosition(double value);

// An element and everything under it as XML text, and the reverse: the text's root element
// appended as the last child of `parent`. False when the text is not one well-formed element.
QString ElementXmlText(const IEnXMLDOMElement& element);
bool AppendElementXml(IEnXMLDOMElement& parent, const QString& xml);

} // namespace vyra
