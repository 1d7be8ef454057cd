/*
 * Writes the event configuration store as one XML text and reads such a text back into the store.
 * The reader refuses a text as a whole before it stores anything: length, parsing, root and
 * element count are tested first. From then on a bad entry is only skipped. Alarms are taken
 * first, then event types, profiles and dispatches, so that alarm lists inside a profile are
 * resolved against the store as it stands after the alarms. Nothing is emptied beforehand: what
 * the store holds already stays unless an entry replaces it.
 */
#include "events/EventConfigXml.h"

#include "events/EventConfig.h"
#include "xml/XmlDocument.h"

#include <pugixml.hpp>

namespace vyra {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Stops one past the limit, so a huge document is not walked to its end: with a limit of 10000 the
// result 10001 means "too many". Text and comment nodes are passed through but not counted; a null
// root gives 0.
int CountElements(const pugi::xml_node& root, int limit)
{
    int count = 0;
    pugi::xml_node node = root;
    // Iterative pre-order walk: deep documents must not exhaust the stack.
    while (node) {
        if (node.type() == pugi::node_element && ++count > limit)
            return count;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling, but not above the root. For a
        // root with two empty children the count goes 1, 2, 3, then the climb from the last child
        // reaches the root and the walk ends.
        while (node && !node.next_sibling() && node != root)
            node = node.parent();
        if (!node || node == root)
            break;
        node = node.next_sibling();
    }
    return count;
}

// Takes direct children only, in document order, with an exact, case-sensitive tag match. A null
// list gives an empty result, so the loops of the reader need no test for a list that is absent.
std::vector<IEnXMLDOMElement> ChildrenNamed(const IEnXMLDOMElement& list, const char* name)
{
    std::vector<IEnXMLDOMElement> out;
    if (list.IsNull())
        return out;
    for (const IEnXMLDOMElement& child : list.ChildElements()) {
        if (child.TagName() == QLatin1String(name))
            out.push_back(child);
    }
    return out;
}

QString TypeOf(const IEnXMLDOMElement& element)
{
    QString type;
    element.GetAttribute(QStringLiteral("Type"), type);
    return type;
}

} // namespace

QString EventConfigToXml()
{
    // Held until the text is complete, so the four lists show one state of the store. The maps are
    // sorted by key, so objects come out in GUID order.
    CsLock lock(g_eventConfigLock);
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>") + kCrLf;
    xml += QStringLiteral("<VYRA_SERVER appversion=\"1.0.0.0\">") + kCrLf;
    xml += QStringLiteral("<AlarmList>") + kCrLf;
    for (const auto& [guid, alarm] : g_eventAlarms)
        xml += alarm->ToXml();
    xml += QStringLiteral("</AlarmList>") + kCrLf;
    xml += QStringLiteral("<EventTypeList>") + kCrLf;
    for (const auto& [guid, type] : g_eventTypes)
        xml += type->ToXml();
    xml += QStringLiteral("</EventTypeList>") + kCrLf;
    xml += QStringLiteral("<ProfileList>") + kCrLf;
    for (const auto& [guid, profile] : g_eventProfiles)
        xml += profile->ToXml();
    xml += QStringLiteral("</ProfileList>") + kCrLf;
    xml += QStringLiteral("<DispatchList>") + kCrLf;
    for (const auto& [guid, dispatch] : g_eventDispatches)
        xml += dispatch->ToXml();
    xml += QStringLiteral("</DispatchList>") + kCrLf;
    xml += QStringLiteral("</VYRA_SERVER>") + kCrLf;
    return xml;
}

bool LoadEventConfigXml(const QString& text)
{
    if (text.isEmpty())
        return false;
    return ParseEventConfigXml(text) == kEventXmlOk;
}

std::unique_ptr<CEventType> ReadEventAlarmList(const IEnXMLDOMElement& element)
{
    // A "Type" that names a profile, dispatch or alarm leaves eventType null and is refused below
    // like an unknown one.
    EventConfigObject made = CreateEventConfigObject(TypeOf(element));
    std::unique_ptr<CEventType> type = std::move(made.eventType);
    if (!type || type->FromXml(element) != kEventXmlOk)
        return nullptr;
    for (const IEnXMLDOMElement& alarmElement : ChildrenNamed(element, "Alarm")) {
        QString guid;
        // An alarm that has no "Guid" or is not in the store is passed over; the event type is
        // still returned, even with no alarm bound.
        if (!alarmElement.GetAttribute(QStringLiteral("Guid"), guid))
            continue;
        const std::shared_ptr<CAlarm> alarm = g_eventConfig->FindEventAlarm(guid);
        if (alarm)
            type->m_alarms.emplace(alarm->m_strGuid, alarm);
    }
    return type;
}

long ParseEventConfigXml(const QString& text)
{
    // Tested before parsing, so an oversized text costs nothing. The length counts UTF-16 units,
    // and exactly 1048576 of them still pass.
    if (!g_eventConfig || text.size() > kEventConfigXmlMaxChars)
        return kEventXmlFail;
    CXmlDocument doc;
    if (!doc.LoadXml(text))
        return kEventXmlFail;
    const IEnXMLDOMElement root = doc.DocumentElement();
    if (root.IsNull())
        return kEventXmlFail;
    const auto* native = static_cast<const pugi::xml_document*>(doc.NativeHandle());
    // Exactly 10000 elements pass; the walk returns 10001 for anything larger.
    if (CountElements(native->document_element(), kEventConfigXmlMaxElements)
        > kEventConfigXmlMaxElements)
        return kEventXmlFail;

    CEventConfig& store = *g_eventConfig;
    for (const IEnXMLDOMElement& e :
        ChildrenNamed(root.SelectSingleElement(QStringLiteral("AlarmList")), "Alarm")) {
        // A null member covers both an unknown type and an object of another kind, such as a
        // profile's type GUID inside "AlarmList".
        EventConfigObject made = CreateEventConfigObject(TypeOf(e));
        if (!made.alarm)
            continue;
        made.alarm->FromXml(e); // alarms read nothing and keep their fresh GUID
        store.SetEventAlarm(made.alarm);
    }
    for (const IEnXMLDOMElement& e :
        ChildrenNamed(root.SelectSingleElement(QStringLiteral("EventTypeList")), "EventType")) {
        EventConfigObject made = CreateEventConfigObject(TypeOf(e));
        if (!made.eventType || made.eventType->FromXml(e) != kEventXmlOk)
            continue;
        store.SetEventType(std::shared_ptr<CEventType>(std::move(made.eventType)));
    }
    for (const IEnXMLDOMElement& e :
        ChildrenNamed(root.SelectSingleElement(QStringLiteral("ProfileList")), "Profile")) {
        EventConfigObject made = CreateEventConfigObject(TypeOf(e));
        if (!made.profile || made.profile->FromXml(e) != kEventXmlOk)
            continue;
        for (const IEnXMLDOMElement& list : ChildrenNamed(e, "EventAlarmlist")) {
            // The event type is deleted at the end of this statement: AddEventType gets a pointer
            // that is valid only during the call.
            if (std::unique_ptr<CEventType> type = ReadEventAlarmList(list))
                made.profile->AddEventType(type.get());
        }
        // Stored only after its alarm lists are added, so dispatches that SetEventProfile rebinds
        // get the complete profile.
        store.SetEventProfile(made.profile);
    }
    for (const IEnXMLDOMElement& e :
        ChildrenNamed(root.SelectSingleElement(QStringLiteral("DispatchList")), "Dispatch")) {
        EventConfigObject made = CreateEventConfigObject(TypeOf(e));
        if (!made.dispatch || made.dispatch->FromXml(e) != kEventXmlOk)
            continue;
        store.SetEventDispatch(made.dispatch);
    }
    return kEventXmlOk;
}

} // namespace vyra
