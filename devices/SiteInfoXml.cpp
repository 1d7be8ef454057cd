// CSiteInfo: its entries of setting.xml, ConnectionInfo.xml, the layout and wall device lists
// and the site description of the maker's live NVR.
#include "devices/SiteInfo.h"

#include "devices/XmlAttributes.h"

#include "xml/XmlDocument.h"

#include "platform/core/Text.h"

#include <cstring>

using namespace devices_xml;

namespace {

const char* Flag(bool on)
{
    return on ? "1" : "0";
}

void SetFlag(pugi::xml_node e, const char* name, bool on)
{
    Set(e, name, QString::fromLatin1(Flag(on)));
}

} // namespace

void CSiteInfo::SaveSettingXml(vyra::CXmlDocument&, vyra::IEnXMLDOMElement eElement) const
{
    pugi::xml_node e(eElement.Handle());
    const int live = m_nStreamIndex.load();
    const int s = live == 1 ? 1 : 0;
    int w = 0, h = 0;
    GetResolution(s, w, h);
    Set(e, "ID", GetID());
    Set(e, "Name", GetName());
    Set(e, "MAC", GetMAC());
    Set(e, "IP", GetIP());
    Set(e, "Port", GetPort(0));
    Set(e, "Username", GetUsername());
    Set(e, "Password", GetPassword());
    SetInt(e, "streammode", live);
    Set(e, "ModelName", GetModelName());
    Set(e, "PluginName", GetPluginName());
    SetInt(e, "Type", GetType());
    Set(e, "AudioCodec", GetAudioCodec(s));
    Set(e, "VideoCodec", GetVideoCodec(s));
    SetInt(e, "VideoWidth", w);
    SetInt(e, "VideoHeight", h);
    SetFlag(e, "AutoSwitch", m_bAutoSwitch.load());
    SetFlag(e, "EnableFromRecord", m_bEnableFromRecord.load());
    SetFlag(e, "AdvEventCheck", m_bAdvEventCheck.load());
}

void CSiteInfo::LoadSettingXml(vyra::IEnXMLDOMElement eElement)
{
    pugi::xml_node e(eElement.Handle());
    ReadDeviceIdentity(e, *this);
    if (Has(e, "streammode"))
        m_nStreamIndex = Int(e, "streammode");
    QString text;
    const int s = m_nStreamIndex.load() == 1 ? 1 : 0;
    if (Read(e, "AudioCodec", text))
        SetAudioCodec(s, text);
    if (Read(e, "VideoCodec", text))
        SetVideoCodec(s, text);
    int w = 0, h = 0;
    GetResolution(s, w, h);
    if (Has(e, "VideoWidth"))
        w = Int(e, "VideoWidth");
    if (Has(e, "VideoHeight"))
        h = Int(e, "VideoHeight");
    SetResolution(s, w, h);
    SetStreamName(s, s == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1"));
    if (Has(e, "AutoSwitch"))
        m_bAutoSwitch = Int(e, "AutoSwitch") == 1;
    if (Has(e, "EnableFromRecord"))
        m_bEnableFromRecord = Int(e, "EnableFromRecord") == 1;
    if (Has(e, "AdvEventCheck"))
        m_bAdvEventCheck = Int(e, "AdvEventCheck") == 1;
}

void CSiteInfo::SaveChannelXml(vyra::CXmlDocument&, vyra::IEnXMLDOMElement eElement) const
{
    pugi::xml_node e(eElement.Handle());
    SetInt(e, "Index", m_nChannelIndex.load());
    SetFlag(e, "AutoSwitch", m_bAutoSwitch.load());
    SetInt(e, "StreamType", m_nStreamIndex.load());
    SetFlag(e, "EnableFromRecord", m_bEnableFromRecord.load());
    SetFlag(e, "AdvEventCheck", m_bAdvEventCheck.load());
    SetInt(e, "Volume", m_nVolume.load());
}

void CSiteInfo::LoadDirectFlag(vyra::IEnXMLDOMElement eElement)
{
    pugi::xml_node e(eElement.Handle());
    QString flag;
    if (Read(e, "DFlag", flag) && flag != QLatin1String("0"))
        SwitchToDirectMode();
}

bool CSiteInfo::LoadSitesXml(vyra::IEnXMLDOMElement nodeElement)
{
    pugi::xml_node node(nodeElement.Handle());
    if (!node)
        return false;
    for (pugi::xml_node child : node.children("SITE"))
        LoadSiteXml(vyra::IEnXMLDOMElement(child.internal_object()));
    return true;
}

void CSiteInfo::LoadSiteXml(vyra::IEnXMLDOMElement eElement)
{
    pugi::xml_node e(eElement.Handle());
    QString text;
    if (Read(e, "dis", text))
        SetName(text);
    if (Read(e, "mac", text))
        SetMAC(text);
    if (Read(e, "id", text))
        SetID(text);
    if (Read(e, "domainname", text))
        SetDomainName(text);
    if (Read(e, "ip", text))
        SetIP(text);
    if (Read(e, "port", text))
        SetPort(text, 0);
    if (Has(e, "ch"))
        m_nChannelIndex = Int(e, "ch");
    if (Read(e, "model", text))
        SetModelName(text);
    if (Has(e, "streammode")) {
        const int s = Int(e, "streammode");
        m_nWallStreamIndex = s;
        SetStreamName(0, s == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1"));
    }
    if (Read(e, "CameraName", text))
        SetCameraName(text);
    if (Read(e, "VideoCodec", text))
        SetVideoCodec(0, text);
    if (Read(e, "AudioCodec", text))
        SetAudioCodec(0, text);
    if (Read(e, "ProductName", text))
        SetProductName(text);
    if (Read(e, "Account", text))
        SetUsername(text);
    if (Read(e, "Password", text))
        SetPassword(text);
    if (Read(e, "PluginName", text))
        SetPluginName(text);
    if (Int(e, "directly_connect") == 1)
        SetDirectMode();
    else
        SetNVRMode();
    SetNVRFamily(1);
    ClearCellBindings();
    LoadPositionsXml(eElement);
}

void CSiteInfo::LoadPositionsXml(vyra::IEnXMLDOMElement eElement)
{
    pugi::xml_node e(eElement.Handle());
    std::vector<CMonitorCellInfo> bindings;
    for (pugi::xml_node p : e.children("Position")) {
        CMonitorCellInfo b;
        b.MonitorGUID = Text(p, "MonitorGUID");
        b.CellID = Int(p, "CellID");
        b.IsSeq = Int(p, "IsSeq") == 1;
        b.SeqGUID = Text(p, "SeqGUID");
        bindings.push_back(b);
    }
    AppendCellBindings(bindings);
}

QString CSiteInfo::FormatIPv4(quint32 v)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((v >> 24) & 0xff)
        .arg((v >> 16) & 0xff)
        .arg((v >> 8) & 0xff)
        .arg(v & 0xff);
}

void CSiteInfo::LoadEngineSiteXml(vyra::IEnXMLDOMElement eElement)
{
    pugi::xml_node e(eElement.Handle());
    QString text;
    if (Read(e, "id", text))
        SetID(text);
    if (Read(e, "dis", text))
        SetName(text);
    if (Read(e, "CameraName", text))
        SetCameraName(text);
    // The address is an unsigned 32-bit number, highest byte first; absent reads as 0.
    SetIP(FormatIPv4(quint32(std::strtoull(e.attribute("ip").value(), nullptr, 10))));
    if (Read(e, "port", text))
        SetPort(text, 0);
    if (Read(e, "mac", text))
        SetMAC(text);
    if (Read(e, "Account", text))
        SetUsername(text);
    if (Read(e, "Password", text))
        SetPassword(text);
    if (Read(e, "PluginName", text))
        SetPluginName(text);
    if (Read(e, "model", text))
        SetModelName(text);
    if (Read(e, "streamtype", text))
        SetStreamName(0, text);
    if (Read(e, "VideoCodec", text))
        SetVideoCodec(0, text);
    SetResolution(0, Int(e, "VideoWidth"), Int(e, "VideoHeight"));
    if (Read(e, "AudioCodec", text))
        SetAudioCodec(0, text);
    if (Read(e, "streamtype2", text))
        SetStreamName(1, text);
    if (Read(e, "VideoCodec2", text))
        SetVideoCodec(1, text);
    SetResolution(1, Int(e, "VideoWidth2"), Int(e, "VideoHeight2"));
    if (Read(e, "AudioCodec2", text))
        SetAudioCodec(1, text);
    if (Read(e, "ProductName", text))
        SetProductName(text);
    m_bPTZ = Int(e, "PTZEnable") == 1;
    m_nPTZCap = Int(e, "PTZCap");
    if (Int(e, "ConnectStatus") == 0)
        SetConnectionLost(true);
    m_nPanoSDKType = Int(e, "PanoSDKType");
    m_nPanoLensType = Int(e, "PanoLensType");
    m_nPanoCameraPosition = Int(e, "PanoCamPos");
    m_nPanoDisplayType = Int(e, "PanoDispType");
    m_nStreamIndex = 1;
}
