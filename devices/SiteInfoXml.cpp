// CSiteInfo: its entries of setting.xml, ConnectionInfo.xml, the layout and wall device lists
// and the site description of the maker's live NVR. The five dialects read and write through
// one table of attributes; each reader then applies what is not a single attribute.
#include "devices/SiteInfo.h"

#include "devices/XmlAttributes.h"

#include "xml/XmlDocument.h"

#include "platform/core/Text.h"

#include <cstdlib>

using namespace devices_xml;

namespace {

// The dialects, as bits of a table row.
enum Dialect : unsigned {
    // Each dialect is a bit of its own, so one row can serve several: kSetting | kChannel is 3 and
    // matches a request for either 1 or 2.
    kSetting = 1u << 0, // a camera entry of setting.xml (read and written)
    kChannel = 1u << 1, // a channel's "Site" under its NVR's entry in setting.xml (written)
    kConnection = 1u << 2, // a "Site" of ConnectionInfo.xml (read)
    kSiteList = 1u << 3, // a "SITE" of the layout and video-wall device lists (read)
    kEngine = 1u << 4, // a "SITE" of the maker's NVR site description (read)
};

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool IsOne(const QString& text)
{
    // Only the number 1 means on; "2" is off.
    return vyra::AtoI(text) == 1;
}

// The stream a setting.xml entry describes: the second when it is the chosen one.
int SettingStream(const CSiteInfo& c)
{
    // A setting.xml entry has room for one codec pair and one size, so this choice decides which
    // stream's fields those rows read and fill. Any index but 1 means the first stream.
    return c.GetLiveStreamIndex() == 1 ? 1 : 0;
}

} // namespace

// One attribute of the XML texts: the dialects it belongs to and how it passes between text and
// camera. A new attribute needs only a new row in XmlTable, since ReadAttributes and
// WriteAttributes walk the table.
struct CSiteInfo::XmlAttribute {
    unsigned dialects;
    const char* name;
    // Null: the attribute is never written.
    QString (*get)(const CSiteInfo&);
    // Null: never read. Called only when the attribute is present, unless always is set; an
    // absent one is then read as empty text.
    void (*set)(CSiteInfo&, const QString&);
    // Set for attributes whose absence must still change the camera. Without it, a missing
    // attribute leaves the camera's former value in place.
    bool always = false;
};

// Rows in the order the attributes are written.
const std::vector<CSiteInfo::XmlAttribute>& CSiteInfo::XmlTable()
{
    using C = CSiteInfo;
    using T = const QString&;
    // Built once, at the first call, and shared by all cameras. A name may stand in several rows
    // if their dialects differ: "ip" is plain text in a site list but a number in the engine's
    // description.
    static const std::vector<XmlAttribute> table = {
        { kChannel, "Index", [](const C& c) { return QString::number(c.GetChannelIndex()); },
            nullptr },
        { kSetting, "ID", [](const C& c) { return c.GetID(); }, [](C& c, T t) { c.SetID(t); } },
        { kSetting, "Name", [](const C& c) { return c.GetName(); },
            [](C& c, T t) { c.SetName(t); } },
        { kSetting, "MAC", [](const C& c) { return c.GetMAC(); }, [](C& c, T t) { c.SetMAC(t); } },
        { kSetting, "IP", [](const C& c) { return c.GetIP(); }, [](C& c, T t) { c.SetIP(t); } },
        { kSetting, "Port", [](const C& c) { return c.GetPort(0); },
            [](C& c, T t) { c.SetPort(t, 0); } },
        { kSetting, "Username", [](const C& c) { return c.GetUsername(); },
            [](C& c, T t) { c.SetUsername(t); } },
        { kSetting, "Password", [](const C& c) { return c.GetPassword(); },
            [](C& c, T t) { c.SetPassword(t); } },
        { kSetting, "streammode", [](const C& c) { return QString::number(c.m_nStreamIndex); },
            [](C& c, T t) { c.m_nStreamIndex = vyra::AtoI(t); } },
        { kSetting, "ModelName", [](const C& c) { return c.GetModelName(); },
            [](C& c, T t) { c.SetModelName(t); } },
        { kSetting, "PluginName", [](const C& c) { return c.GetPluginName(); },
            [](C& c, T t) { c.SetPluginName(t); } },
        { kSetting, "Type", [](const C& c) { return QString::number(c.GetType()); },
            [](C& c, T t) { ReadStoredType(c, vyra::AtoI(t)); } },
        { kSetting, "AudioCodec", [](const C& c) { return c.GetAudioCodec(SettingStream(c)); },
            [](C& c, T t) { c.SetAudioCodec(SettingStream(c), t); } },
        { kSetting, "VideoCodec", [](const C& c) { return c.GetVideoCodec(SettingStream(c)); },
            [](C& c, T t) { c.SetVideoCodec(SettingStream(c), t); } },
        { kSetting, "VideoWidth",
            [](const C& c) {
                // Must choose the stream in the same way as the setter beside it, or a saved size
                // would come back on the other stream.
                return QString::number(SettingStream(c) ? c.m_nWidth2 : c.m_nWidth1);
            },
            [](C& c, T t) { (SettingStream(c) ? c.m_nWidth2 : c.m_nWidth1) = vyra::AtoI(t); } },
        { kSetting, "VideoHeight",
            [](const C& c) {
                return QString::number(SettingStream(c) ? c.m_nHeight2 : c.m_nHeight1);
            },
            [](C& c, T t) { (SettingStream(c) ? c.m_nHeight2 : c.m_nHeight1) = vyra::AtoI(t); } },
        { kSetting | kChannel, "AutoSwitch", [](const C& c) { return Flag(c.m_bAutoSwitch); },
            [](C& c, T t) { c.m_bAutoSwitch = IsOne(t); } },
        { kChannel, "StreamType", [](const C& c) { return QString::number(c.m_nStreamIndex); },
            nullptr },
        { kSetting | kChannel, "EnableFromRecord",
            [](const C& c) { return Flag(c.m_bEnableFromRecord); },
            [](C& c, T t) { c.m_bEnableFromRecord = IsOne(t); } },
        { kSetting | kChannel, "AdvEventCheck", [](const C& c) { return Flag(c.m_bAdvEventCheck); },
            [](C& c, T t) { c.m_bAdvEventCheck = IsOne(t); } },
        { kChannel, "Volume", [](const C& c) { return QString::number(c.m_nVolume); }, nullptr },

        // Any value but "0", an absent one included, gives the channel its own connection. The
        // file is read on the user-interface thread: the connect is left to the device workers.
        { kConnection, "DFlag", nullptr,
            [](C& c, T t) {
                if (t != QLatin1String("0"))
                    c.DetachToDirectMode();
            },
            true },

        { kSiteList | kEngine, "id", nullptr, [](C& c, T t) { c.SetID(t); } },
        { kSiteList | kEngine, "dis", nullptr, [](C& c, T t) { c.SetName(t); } },
        { kSiteList | kEngine, "mac", nullptr, [](C& c, T t) { c.SetMAC(t); } },
        { kSiteList, "domainname", nullptr, [](C& c, T t) { c.SetDomainName(t); } },
        { kSiteList, "ip", nullptr, [](C& c, T t) { c.SetIP(t); } },
        // The address is an unsigned 32-bit number, highest byte first; absent reads as 0.
        { kEngine, "ip", nullptr,
            [](C& c, T t) {
                // Read as decimal digits up to the first other character; empty text gives 0. The
                // cast keeps the low 32 bits.
                c.SetIP(FormatIPv4(quint32(std::strtoull(vyra::ToUtf8(t).c_str(), nullptr, 10))));
            },
            true },
        { kSiteList | kEngine, "port", nullptr, [](C& c, T t) { c.SetPort(t, 0); } },
        { kSiteList, "ch", nullptr, [](C& c, T t) { c.m_nChannelIndex = vyra::AtoI(t); } },
        { kSiteList | kEngine, "model", nullptr, [](C& c, T t) { c.SetModelName(t); } },
        { kSiteList, "streammode", nullptr,
            [](C& c, T t) {
                // The list describes one stream only, and its codecs go to slot 0 whichever stream
                // it is. So the name of slot 0 tells which one is meant: mode 1 labels slot 0
                // "Stream2". The choice is stored for the wall; the live view's stays.
                const int s = vyra::AtoI(t);
                c.m_nWallStreamIndex = s;
                c.SetStreamName(0, s == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1"));
            } },
        { kSiteList | kEngine, "CameraName", nullptr, [](C& c, T t) { c.SetCameraName(t); } },
        { kEngine, "streamtype", nullptr, [](C& c, T t) { c.SetStreamName(0, t); } },
        { kSiteList | kEngine, "VideoCodec", nullptr, [](C& c, T t) { c.SetVideoCodec(0, t); } },
        { kSiteList | kEngine, "AudioCodec", nullptr, [](C& c, T t) { c.SetAudioCodec(0, t); } },
        { kEngine, "VideoWidth", nullptr, [](C& c, T t) { c.m_nWidth1 = vyra::AtoI(t); }, true },
        { kEngine, "VideoHeight", nullptr, [](C& c, T t) { c.m_nHeight1 = vyra::AtoI(t); }, true },
        { kEngine, "streamtype2", nullptr, [](C& c, T t) { c.SetStreamName(1, t); } },
        { kEngine, "VideoCodec2", nullptr, [](C& c, T t) { c.SetVideoCodec(1, t); } },
        { kEngine, "AudioCodec2", nullptr, [](C& c, T t) { c.SetAudioCodec(1, t); } },
        { kEngine, "VideoWidth2", nullptr, [](C& c, T t) { c.m_nWidth2 = vyra::AtoI(t); }, true },
        { kEngine, "VideoHeight2", nullptr, [](C& c, T t) { c.m_nHeight2 = vyra::AtoI(t); }, true },
        { kSiteList | kEngine, "ProductName", nullptr, [](C& c, T t) { c.SetProductName(t); } },
        { kSiteList | kEngine, "Account", nullptr, [](C& c, T t) { c.SetUsername(t); } },
        { kSiteList | kEngine, "Password", nullptr, [](C& c, T t) { c.SetPassword(t); } },
        { kSiteList | kEngine, "PluginName", nullptr, [](C& c, T t) { c.SetPluginName(t); } },
        { kSiteList, "directly_connect", nullptr,
            [](C& c, T t) {
                // Read even when absent, and absent text is not 1, so a site without this
                // attribute becomes an NVR channel.
                if (IsOne(t))
                    c.SetDirectMode();
                else
                    c.SetNVRMode();
            },
            true },
        { kEngine, "PTZEnable", nullptr, [](C& c, T t) { c.m_bPTZ = IsOne(t); }, true },
        { kEngine, "PTZCap", nullptr, [](C& c, T t) { c.m_nPTZCap = vyra::AtoI(t); }, true },
        { kEngine, "ConnectStatus", nullptr,
            [](C& c, T t) {
                // Only a zero acts; another status does not clear a connection already marked
                // lost.
                if (vyra::AtoI(t) == 0)
                    c.SetConnectionLost(true);
            },
            true },
        { kEngine, "PanoSDKType", nullptr, [](C& c, T t) { c.m_nPanoSDKType = vyra::AtoI(t); },
            true },
        { kEngine, "PanoLensType", nullptr, [](C& c, T t) { c.m_nPanoLensType = vyra::AtoI(t); },
            true },
        { kEngine, "PanoCamPos", nullptr,
            [](C& c, T t) { c.m_nPanoCameraPosition = vyra::AtoI(t); }, true },
        { kEngine, "PanoDispType", nullptr, [](C& c, T t) { c.m_nPanoDisplayType = vyra::AtoI(t); },
            true },
    };
    return table;
}

// Collects the values of one dialect's attributes first and then calls the setters in table order,
// whatever order the element has them in. A setter can thus rely on rows above its own having been
// applied.
void CSiteInfo::ReadAttributes(vyra::IEnXMLDOMElement element, unsigned dialect)
{
    // The rows the dialect reads, in table order (names are unique within a dialect), their
    // values gathered in one pass.
    std::vector<const XmlAttribute*> rows;
    // Runs parallel to rows: position k is the same attribute in rows, names and values, so the
    // two are always extended together.
    std::vector<const char*> names;
    for (const XmlAttribute& a : XmlTable()) {
        if ((a.dialects & dialect) && a.set) {
            rows.push_back(&a);
            names.push_back(a.name);
        }
    }
    // All pointers start as null, and one that is still null after the gathering means an absent
    // attribute. An attribute present with empty text is not null and does reach its setter, so it
    // can clear a field.
    std::vector<const char*> values(rows.size());
    GatherAttributes(pugi::xml_node(element.Handle()), names.data(), names.size(), values.data());
    for (size_t k = 0; k < rows.size(); ++k) {
        if (values[k] || rows[k]->always)
            rows[k]->set(*this, values[k] ? vyra::FromUtf8(values[k]) : QString());
    }
}

void CSiteInfo::WriteAttributes(vyra::IEnXMLDOMElement element, unsigned dialect) const
{
    // A pugi node is only a handle, so what is set through this local one lands in the caller's
    // document.
    pugi::xml_node e(element.Handle());
    for (const XmlAttribute& a : XmlTable()) {
        // Rows without a getter are skipped, so the dialects that are only read can share the
        // table without ever being written.
        if ((a.dialects & dialect) && a.get)
            Set(e, a.name, a.get(*this));
    }
}

void CSiteInfo::SaveSettingXml(vyra::CXmlDocument&, vyra::IEnXMLDOMElement element) const
{
    WriteAttributes(element, kSetting);
}

void CSiteInfo::LoadSettingXml(vyra::IEnXMLDOMElement element)
{
    ReadAttributes(element, kSetting);
    // Asked only after the attributes are in, so that the name follows the choice just loaded.
    // Just the chosen stream gets a name; the other keeps its own.
    const int s = SettingStream(*this);
    SetStreamName(s, s == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1"));
}

void CSiteInfo::SaveChannelXml(vyra::CXmlDocument&, vyra::IEnXMLDOMElement element) const
{
    // Writes the choices kept for each channel. Name, address and login are not among them, as
    // those rows belong to kSetting and not to kChannel.
    WriteAttributes(element, kChannel);
}

void CSiteInfo::LoadDirectFlag(vyra::IEnXMLDOMElement element)
{
    // This dialect has a single row, and it is applied even when the attribute is missing. Calling
    // this for an element without the flag therefore detaches the channel.
    ReadAttributes(element, kConnection);
}

bool CSiteInfo::LoadSitesXml(vyra::IEnXMLDOMElement nodeElement)
{
    pugi::xml_node node(nodeElement.Handle());
    // A missing node fails and changes nothing. A node without any SITE child also changes nothing
    // but returns true.
    if (!node)
        return false;
    // Every child is read into this same camera: a later SITE overwrites the attributes it has,
    // and the cell bindings left at the end are those of the last one.
    for (pugi::xml_node child : node.children("SITE"))
        LoadSiteXml(vyra::IEnXMLDOMElement(child.internal_object()));
    return true;
}

void CSiteInfo::LoadSiteXml(vyra::IEnXMLDOMElement element)
{
    ReadAttributes(element, kSiteList);
    SetNVRFamily(1);
    // LoadPositionsXml only appends, so without this a second reading of the list would bind the
    // camera twice to each cell.
    ClearCellBindings();
    LoadPositionsXml(element);
}

void CSiteInfo::LoadPositionsXml(vyra::IEnXMLDOMElement eElement)
{
    pugi::xml_node e(eElement.Handle());
    // The bindings are collected here and added in one call, under one lock, so another thread
    // sees either none or all of this element's new positions.
    std::vector<CMonitorCellInfo> bindings;
    for (pugi::xml_node p : e.children("Position")) {
        // The enumerators are positions in the list of names below, so both must keep the same
        // order; kCount gives the size of the set.
        enum { kMonitor, kCell, kIsSeq, kSeq, kCount };
        const AttributeSet<kCount> a(p, { "MonitorGUID", "CellID", "IsSeq", "SeqGUID" });
        CMonitorCellInfo b;
        b.MonitorGUID = a.Text(kMonitor);
        b.CellID = a.Int(kCell);
        // Only 1 marks a sequence. MarkCellBinding compares this flag together with the monitor's
        // GUID.
        b.IsSeq = a.Int(kIsSeq) == 1;
        b.SeqGUID = a.Text(kSeq);
        bindings.push_back(b);
    }
    AppendCellBindings(bindings);
}

QString CSiteInfo::FormatIPv4(quint32 v)
{
    // Each shift brings one byte to the bottom and the mask drops the rest: 0x01020304 gives the
    // parts 1, 2, 3 and 4 in that order.
    return QStringLiteral("%1.%2.%3.%4")
        .arg((v >> 24) & 0xff)
        .arg((v >> 16) & 0xff)
        .arg((v >> 8) & 0xff)
        .arg(v & 0xff);
}

void CSiteInfo::LoadEngineSiteXml(vyra::IEnXMLDOMElement element)
{
    ReadAttributes(element, kEngine);
    // No attribute of this dialect sets the live choice, so it is fixed here to the second stream.
    // If the description has none, TellStreamBeforePlay still sends 0.
    m_nStreamIndex = 1;
}
