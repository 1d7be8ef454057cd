/*
 * Keeps a map of event types keyed by GUID and passes alarm removals, alarm rebinding and accepted
 * events on to each entry. FromXml fills the map from "EventAlarmlist" children and ToXml writes
 * the same layout back. Clone goes through CopyListTo, which clones each entry, so a change to one
 * dispatch's list does not reach the other's.
 */
#include "events/ListDispatch.h"

#include "events/EventConfigXml.h"
#include "xml/EnXMLDOMElement.h"

namespace vyra {

CListDispatch::CListDispatch()
{
    AddEventClass(QStringLiteral("CCameraEvent"));
    AddEventClass(QStringLiteral("CSystemEvent"));
}

CListDispatch::~CListDispatch() = default;

void CListDispatch::OnAlarmRemoved(const QString& guid)
{
    for (auto& [typeGuid, type] : m_eventTypes)
        type->RemoveAlarm(guid);
}

void CListDispatch::OnEventTypeRemoved(const QString& guid)
{
    m_eventTypes.erase(guid);
}

void CListDispatch::Dispatch(CEventObject* event)
{
    if (!Accept(event))
        return;
    for (auto& [guid, type] : m_eventTypes)
        type->Execute(event);
}

void CListDispatch::RebindAlarm(const std::shared_ptr<CAlarm>& alarm)
{
    for (auto& [guid, type] : m_eventTypes)
        type->RebindAlarm(alarm);
}

std::unique_ptr<CDispatch> CListDispatch::Clone() const
{
    auto clone = std::make_unique<CListDispatch>();
    CopyListTo(*clone);
    return clone;
}

void CListDispatch::CopyListTo(CListDispatch& clone) const
{
    clone.m_strGuid = m_strGuid;
    // A target that already holds types is emptied first, because emplace leaves an existing key
    // alone and the old entry would win over the clone.
    clone.m_eventTypes.clear();
    for (const auto& [guid, type] : m_eventTypes)
        clone.m_eventTypes.emplace(guid, type->Clone());
}

QString CListDispatch::ToXml() const
{
    QString xml
        = QStringLiteral("<Dispatch Type=\"%1\" Guid=\"%2\">\r\n")
              .arg(QString::fromLatin1(kListDispatchTypeGuid), EscapeXmlAttribute(m_strGuid));
    for (const auto& [guid, type] : m_eventTypes)
        xml += type->AlarmListToXml();
    xml += QStringLiteral("</Dispatch>");
    return xml;
}

long CListDispatch::FromXml(const IEnXMLDOMElement& element)
{
    const long result = ReadConfigGuid(element, m_strGuid);
    // A failed GUID read ends here, before any child is looked at, so the map keeps what it held.
    if (result != kEventXmlOk)
        return result;
    for (const IEnXMLDOMElement& child : element.ChildElements()) {
        if (child.TagName() != QLatin1String("EventAlarmlist"))
            continue;
        std::unique_ptr<CEventType> type = ReadEventAlarmList(child);
        if (!type)
            continue;
        const QString guid = type->m_strGuid;
        // Assigning through the index replaces an entry with the same GUID, so of two lists with
        // one GUID the later wins. Other entries stay, as nothing is cleared before reading.
        m_eventTypes[guid] = std::move(type);
    }
    return kEventXmlOk;
}

} // namespace vyra
