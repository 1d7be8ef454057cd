// CNVSInfo: the reports a connected NVR delivers on the engine's threads (events, camera
// connection states, loss of the connection, system and disk information, diagnosis).
#include "devices/NVSInfo.h"

#include "devices/DeviceMessages.h"
#include "devices/EngineCalls.h"
#include "devices/SiteInfo.h"
#include "devices/XmlAttributes.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/StringTable.h"

using namespace devices_xml;

namespace {

// String table numbers for the event names, used by DescribeEventType, which loads the texts each
// time it is called.
enum { IDS_CHANNEL = 184, IDS_MOTION_DETECTION = 190, IDS_DIGITAL_INPUT_EVENT = 650 };

// Hands a node to the Load methods in their parameter type; they turn it back into a pugixml node
// through Handle(). The handle points into the parsed document, so that document has to stay alive
// until the Load call returns, as it does in the Parse methods here.
vyra::IEnXMLDOMElement Wrap(pugi::xml_node node)
{
    return vyra::IEnXMLDOMElement(node.internal_object());
}

// An element that is missing or has no text gives an empty string, since pugixml returns "" and
// not null.
QString ElementText(pugi::xml_node e)
{
    return vyra::FromUtf8(e.text().get());
}

// The word and event name that describe an event type.
void DescribeEventType(int type, QString& word, QString& name)
{
    // A camera's digital inputs are not numbered in one run: type 16 is input 1, and 39 to 41 are
    // inputs 2 to 4 (39 - 37 = 2). The NVR's own inputs are 30 to 37, inputs 1 to 8. A type
    // outside the listed ones, such as 29, is described as motion on the NVR.
    const QString nvrWord = QStringLiteral("NVR");
    const QString motion = vyra::StringTable::Load(IDS_MOTION_DETECTION);
    auto input = [](int n) { return vyra::StringTable::Load(IDS_DIGITAL_INPUT_EVENT).arg(n); };
    if (type == 13) {
        word = vyra::StringTable::Load(IDS_CHANNEL);
        name = motion;
    } else if (type == 16) {
        word = vyra::StringTable::Load(IDS_CHANNEL);
        name = input(1);
    } else if (type >= 39 && type <= 41) {
        word = vyra::StringTable::Load(IDS_CHANNEL);
        name = input(type - 37);
    } else if (type >= 30 && type <= 37) {
        word = nvrWord;
        name = input(type - 29);
    } else {
        word = nvrWord;
        name = motion;
    }
}

// Parses UTF-16 XML text; false for text that is not well-formed.
bool ParseXml(const QString& xml, pugi::xml_document& doc)
{
    // The encoding is named outright because the bytes have just been converted to UTF-8.
    // load_buffer copies them, so the document does not depend on this local string after the
    // return.
    const std::string utf8 = vyra::ToUtf8(xml);
    return bool(
        doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8));
}

} // namespace

// --- Events ---------------------------------------------------------------------------------

void CNVSInfo::OnEvent(const char* utf8Xml)
{
    if (!utf8Xml || !*utf8Xml)
        return;
    NVR_EVENT_INFO event;
    ParseEventXml(vyra::FromUtf8(utf8Xml), &event);
    const ChannelSnapshot channels = Channels();
    // Types 30 to 37 come from the NVR's own inputs and belong to no single camera, so SITE_ID is
    // not looked at and every channel is marked. The return below keeps such an event out of the
    // search by site.
    if (event.EVT_TYPE >= 30 && event.EVT_TYPE <= 37) {
        SetLastEvent(event);
        SetOffline(true);
        SetNVREventFlag(true);
        SetNVREventMapMark(true);
        SetAlarm(true);
        for (const ChannelPtr& c : *channels) {
            c->SetLastEvent(event);
            c->SetEventMapMark(true);
            c->SetEventPending(true);
            c->SetEventMark(true);
            c->SetEventFlags(4, true);
        }
        return;
    }
    for (const ChannelPtr& c : *channels) {
        // LoadEventObject has already moved SITE_ID to a base of 0: a 3 in the XML is 2 here and
        // matches the channel with index 2.
        if (c->GetChannelIndex() != event.SITE_ID)
            continue;
        c->SetLastEvent(event);
        c->SetAlarm(true);
        c->SetEventMapMark(true);
        c->SetEventPending(true);
        // The time is taken only when the shown flag goes from off to on. Further events while the
        // flag is still set keep the earlier time.
        if (!c->GetEventShown()) {
            c->SetEventShown(true);
            c->SetEventTime();
        }
        // Type 29 stops here: the channel has its alarm, map mark and pending state, but no event
        // mark and no event flag.
        if (event.EVT_TYPE == 29)
            return;
        c->SetEventMark(true);
        // Flag 2 stands for type 16 and flag 1 for the other types that get this far; flag 4 is
        // the one the NVR's own inputs set above.
        c->SetEventFlags(event.EVT_TYPE == 16 ? 2 : 1, true);
    }
}

// Fills two places: REQUESTNO and EVENT_NODE go into the NVR's stored last event, the fields of
// MEVT_OBJ only into the caller's event. Each part is stored as soon as it is found, so a message
// with a REQUESTNO but no EVENT_NODE returns false and still leaves the new number stored.
bool CNVSInfo::ParseEventXml(const QString& xml, NVR_EVENT_INFO* event)
{
    pugi::xml_document doc;
    if (!ParseXml(xml, doc))
        return false;
    pugi::xml_node root = doc.document_element();
    pugi::xml_node requestNo = root.child("REQUESTNO");
    if (!requestNo)
        return false;
    // The stored event is read, changed in one field and written back, so that its other fields
    // survive.
    NVR_EVENT_INFO own = GetLastEvent();
    own.REQUESTNO = vyra::AtoI(ElementText(requestNo));
    SetLastEvent(own);
    pugi::xml_node node = root.child("EVENT_NODE");
    if (!node)
        return false;
    own = GetLastEvent();
    own.EVENT_NODE = ElementText(node);
    SetLastEvent(own);
    pugi::xml_node obj = root.child("MEVT_OBJ");
    // A null event is allowed: the two stored fields above are updated all the same, and the
    // result is false.
    if (!obj || !event)
        return false;
    return LoadEventObject(Wrap(obj), event);
}

bool CNVSInfo::LoadEventObject(vyra::IEnXMLDOMElement element, NVR_EVENT_INFO* event)
{
    pugi::xml_node obj(element.Handle());
    if (!obj || !event)
        return false;
    // The children are handled in document order, and that order matters: EVT_DESC is built from
    // the EVT_TYPE known at that moment, so the type has to come before the description.
    for (pugi::xml_node c : obj.children()) {
        if (c.type() != pugi::node_element)
            continue;
        const std::string_view name = c.name();
        if (name == "EVT_TYPE") {
            event->EVT_TYPE = vyra::AtoI(ElementText(c));
        } else if (name == "EVT_PRI") {
            event->EVT_PRI = vyra::AtoI(ElementText(c));
        } else if (name == "EVT_DESC") {
            QString word, eventName;
            DescribeEventType(event->EVT_TYPE, word, eventName);
            QString text = ElementText(c);
            // Only the first "%s" names the NVR; nothing else of the text is interpreted.
            const int at = text.indexOf(QLatin1String("%s"));
            if (at >= 0)
                text.replace(at, 2, GetName());
            // For an NVR named Lobby, type 31 and the text "%s: alarm" give "NVR Lobby: alarm"
            // followed by the name of input 2 (31 - 29).
            event->EVT_DESC = word + QLatin1Char(' ') + text + QLatin1Char(' ') + eventName;
        } else if (name == "TIME") {
            event->TIME = ElementText(c);
        } else if (name == "TIMEZONE") {
            event->Bias = Int(c, "Bias");
            event->TZID = Int(c, "TZID");
            event->StandardBias = Int(c, "StandardBias");
            event->DaylightBias = Int(c, "DaylightBias");
        } else if (name == "GRP_NO") {
            event->GRP_NO = vyra::AtoI(ElementText(c));
        } else if (name == "SITE_ID") {
            // The NVR counts sites from 1, channel indexes from 0.
            event->SITE_ID = vyra::AtoI(ElementText(c)) - 1;
        } else if (name == "CH_ID") {
            event->CH_ID = vyra::AtoI(ElementText(c));
        } else if (name == "FILE") {
            event->FILE = ElementText(c);
        } else if (name == "INDEX") {
            event->INDEX = vyra::AtoI(ElementText(c));
        }
    }
    // True means only that there was an object to read. A field without an element keeps the value
    // it had on entry, and unknown elements are skipped.
    return true;
}

// --- Camera connection states ---------------------------------------------------------------

void CNVSInfo::OnCameraConnectionChanged(const char* utf8Xml)
{
    if (!utf8Xml || !*utf8Xml)
        return;
    // The report is first written into the stored states, and the loop below works from that
    // store, not from the message. A report that cannot be parsed therefore does not end the
    // method by itself; only an empty store does.
    ParseConnectionStateXml(vyra::FromUtf8(utf8Xml));
    const auto states = GetCameraConnectionStates();
    if (states.empty())
        return;
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        // Channels are matched by ID, not by position. One without a stored state keeps its flags
        // as they are.
        auto it = states.find(c->GetID());
        if (it == states.end())
            continue;
        // Only the value 1 counts as connected; any other number marks the camera lost and
        // offline.
        const bool connected = it->second == 1;
        c->SetConnectionLost(!connected);
        c->SetOffline(!connected);
    }
    // Sent after the loop, so that whoever handles the command finds the new flags already set.
    SendDeviceCommand(ID_CAMERA_CONNECTION_CHANGED, GetKey());
    vyra::Trace(
        QStringLiteral("GetNVSCameraChanged--Receive the camera disconnected from RMS\r\n"));
}

bool CNVSInfo::ParseConnectionStateXml(const QString& xml)
{
    pugi::xml_document doc;
    if (!ParseXml(xml, doc))
        return false;
    pugi::xml_node nvs = doc.document_element().child("NVS");
    if (!nvs)
        return false;
    return LoadConnectionStates(Wrap(nvs));
}

bool CNVSInfo::LoadConnectionStates(vyra::IEnXMLDOMElement element)
{
    pugi::xml_node nvs(element.Handle());
    if (!nvs)
        return false;
    for (pugi::xml_node conn : nvs.children("CONN"))
        SetCameraConnectionState(Text(conn, "SiteID"), Int(conn, "Connect"));
    // An NVS element without a single CONN is also a success; it just changes no state.
    return true;
}

// --- Loss of the connection -----------------------------------------------------------------

void CNVSInfo::OnNVSDisconnected()
{
    // This switch decides whether a loss is taken up at all. MarkLostByNetworkCheck turns it on
    // around its own call and off afterwards, and EndNetworkLoss turns it on again, so in between
    // a report from the engine changes nothing and sends no second command.
    if (!GetReportDisconnect())
        return;
    SetConnectionLost(true);
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        c->SetConnectionLost(true);
        c->SetOffline(true);
    }
    SendDeviceCommand(ID_NVR_CONNECTION_LOST, GetKey());
    vyra::Trace(QStringLiteral("GetNVSChanged--Receive the disconnected from RMS\r\n"));
}

// Marks the NVR and its channels lost without a report from the engine, and remembers which
// channels this changed so that EndNetworkLoss can undo exactly that.
void CNVSInfo::MarkLostByNetworkCheck()
{
    // Weak references, so that this list does not keep channels alive that a rebuild has replaced
    // in the meantime.
    std::vector<std::weak_ptr<CSiteInfo>> marked;
    const ChannelSnapshot channels = Channels();
    for (const ChannelPtr& c : *channels) {
        // Must run before OnNVSDisconnected, which sets both flags on every channel: afterwards
        // none would qualify. A camera already lost or offline is left out, so the return of the
        // network does not show it as connected.
        if (!c->IsConnectionLost() && !c->IsOffline())
            marked.push_back(c);
    }
    SetConnectionLost(true);
    SetReportDisconnect(true);
    OnNVSDisconnected();
    SetReportDisconnect(false);
    // The list and the mark are set under one lock, and EndNetworkLoss takes both under the same
    // lock, so it cannot see the mark without its list.
    std::lock_guard lock(m_dataLock);
    m_networkMarked = std::move(marked);
    m_bNetworkMark = true;
}

// The counterpart of MarkLostByNetworkCheck. The id appears only in the trace text.
void CNVSInfo::EndNetworkLoss(int id)
{
    std::vector<std::weak_ptr<CSiteInfo>> marked;
    {
        std::lock_guard lock(m_dataLock);
        // Tests and clears the mark in one step: a call with no network loss before it, or a
        // second call for the same loss, ends here.
        if (!m_bNetworkMark.exchange(false))
            return;
        // Moves the list out, leaving the member empty for the next loss, and lets the channels be
        // changed below without holding the lock.
        marked.swap(m_networkMarked);
    }
    // The NVR answers: the link held through the moment without a network.
    SetConnectionLost(false);
    // With four channels of which one was offline beforehand, three were remembered and three are
    // restored; the fourth stays offline. A channel that no longer exists is passed over.
    for (const auto& weak : marked) {
        if (const ChannelPtr c = weak.lock()) {
            c->SetConnectionLost(false);
            c->SetOffline(false);
        }
    }
    // Done whether or not there is a main window, or later losses would go unreported. Only the
    // command and the trace depend on the window.
    SetReportDisconnect(true);
    if (vyra::MainWindowExists()) {
        SendDeviceCommand(ID_NVR_RECONNECTED, GetKey());
        vyra::TraceKeepAlive(
            QString::asprintf("==== CheckKeppAlive : Reconnect NVR done[%d]!!====\r\n", id));
    }
}

// --- System and disk information ------------------------------------------------------------

namespace {

// Calls fn(line) for each line that ends in "\n", stopping at the first empty line.
template <class F> void ForEachReportLine(const QString& text, F fn)
{
    int start = 0;
    while (true) {
        // Text after the last "\n" is not passed on: "a\nb" yields just "a". Only the "\n" is cut
        // off; a "\r" before it would stay in the line.
        const int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            return;
        const QString line = text.mid(start, end - start);
        if (line.isEmpty())
            return;
        fn(line);
        start = end + 1;
    }
}

} // namespace

void CNVSInfo::ParseSystemInfo(const QString& text)
{
    // The "=" that ends each key keeps similar ones apart: "cpu=" is not found in a "cpu.loading="
    // line, nor "operating.system=" in an "operating.system.version=" line.
    static const char* const keys[] = {
        "nvr.system.product.model=",
        "nvr.system.product.firmware.version=",
        "nvr.system.product.hardware.version=",
        "nvr.system.product.operating.system=",
        "nvr.system.product.operating.system.version=",
        "nvr.system.product.cpu=",
        "nvr.system.product.cpu.loading=",
        "nvr.system.product.network.adapter=",
    };
    // Held for the whole report, so that GetSystemInfo cannot return a half-read one. A key the
    // report lacks keeps its earlier value.
    std::lock_guard lock(m_dataLock);
    NVR_SYSTEM_INFO& info = m_systemInfo;
    ForEachReportLine(text, [&](const QString& line) {
        for (int k = 0; k < int(std::size(keys)); ++k) {
            const QLatin1String key(keys[k]);
            if (!line.contains(key))
                continue;
            // Cuts by the key's length from the start of the line, so the key has to stand at the
            // very beginning for the value to come out right.
            const QString value = line.mid(key.size());
            // Same order as keys; a new key needs its field at the same position. The null at
            // position 6 is the CPU load, a number that is stored separately below.
            QString* fields[] = { &info.model, &info.firmwareVersion, &info.hardwareVersion,
                &info.operatingSystem, &info.operatingSystemVersion, &info.cpu, nullptr,
                &info.networkAdapter };
            if (k == 6)
                info.cpuLoading = float(vyra::AtoF(value));
            else
                *fields[k] = value;
            // Leaves only the handler of this line; the next line of the report is still read.
            return;
        }
    });
}

// Works like ParseSystemInfo, with numbers for values. Position 1, the status, is an integer and
// so has a null among the float fields.
void CNVSInfo::ParseDiskInfo(const QString& text)
{
    static const char* const keys[] = {
        "nvr.disk.file.system.used.ratio=",
        "nvr.disk.file.system.status=",
        "nvr.disk.file.system.total.capability=",
        "nvr.disk.file.system.total.used.capability=",
        "nvr.disk.file.system.total.used.ratio=",
        "nvr.disk.file.system.total.free.capability=",
    };
    std::lock_guard lock(m_dataLock);
    NVR_DISK_INFO& info = m_diskInfo;
    ForEachReportLine(text, [&](const QString& line) {
        for (int k = 0; k < int(std::size(keys)); ++k) {
            const QLatin1String key(keys[k]);
            if (!line.contains(key))
                continue;
            const QString value = line.mid(key.size());
            float* fields[] = { &info.usedRatio, nullptr, &info.totalCapability,
                &info.totalUsedCapability, &info.totalUsedRatio, &info.totalFreeCapability };
            if (k == 1)
                info.status = vyra::AtoI(value);
            else
                *fields[k] = float(vyra::AtoF(value));
            return;
        }
    });
}

// --- Diagnosis ------------------------------------------------------------------------------

bool CNVSInfo::ParseDiagnoseXml(const QString& xml)
{
    pugi::xml_document doc;
    if (!ParseXml(xml, doc))
        return false;
    pugi::xml_node nvs = doc.document_element().child("NVS");
    if (!nvs)
        return false;
    return LoadDiagnoseNode(Wrap(nvs));
}

bool CNVSInfo::LoadDiagnoseNode(vyra::IEnXMLDOMElement element)
{
    pugi::xml_node nvs(element.Handle());
    if (!nvs)
        return false;
    std::lock_guard lock(m_dataLock);
    // Sites are entered one by one into the information kept so far: a site this report does not
    // name keeps its last figures, and for a site named twice the later element counts.
    for (pugi::xml_node c : nvs.children()) {
        const std::string_view name = c.name();
        if (name == "DIAGNOSE") {
            SITE_DIAGNOSE d;
            d.frameRate = Int(c, "FrameRate");
            d.bitRate = float(vyra::AtoF(std::string_view(c.attribute("BitRate").value())));
            m_diagnoseInfo.sites[Text(c, "SiteID")] = d;
        } else if (name == "DIAGNOSETOTAL") {
            m_diagnoseInfo.totalBitRate
                = float(vyra::AtoF(std::string_view(c.attribute("TotalBitRate").value())));
        }
    }
    return true;
}

void CNVSInfo::SetEnableDiagnose(bool enable, unsigned long value)
{
    // A negative ID means there is no engine connection to pass the request to. The request is
    // then dropped, not kept for a later connect.
    const int id = GetConnectionID();
    if (id >= 0)
        engine::SetEnableDiagnose(id, enable, value);
}

// Returns a copy made under the lock, as the two getters below do, so the caller can read it while
// the next report is being stored.
NVR_SYSTEM_INFO CNVSInfo::GetSystemInfo() const
{
    std::lock_guard lock(m_dataLock);
    return m_systemInfo;
}

NVR_DISK_INFO CNVSInfo::GetDiskInfo() const
{
    std::lock_guard lock(m_dataLock);
    return m_diskInfo;
}

NVR_DIAGNOSE_INFO CNVSInfo::GetDiagnoseInfo() const
{
    std::lock_guard lock(m_dataLock);
    return m_diagnoseInfo;
}
