/*
 * Keeps event types as clones in a map keyed by GUID and passes events, alarm changes and XML
 * output on to them. Alarms are held by shared pointer, so alarms stay common to a profile and its
 * clones while the event types do not. An unknown event type GUID makes a removal or an alarm
 * binding do nothing.
 */
#include "events/Profile.h"

#include "runtime/SystemHelpers.h"
#include "xml/EnXMLDOMElement.h"

namespace vyra {

CProfile::CProfile()
    : m_strGuid(NewGuidString())
{
}

CProfile::~CProfile() = default;

void CProfile::AddEventType(const CEventType* type)
{
    // Tested before cloning: a second type with a held GUID is dropped, so the first clone keeps
    // the alarms bound to it.
    if (!type || m_eventTypes.count(type->m_strGuid))
        return;
    std::unique_ptr<CEventType> clone = type->Clone();
    const QString guid = clone->m_strGuid;
    m_eventTypes.emplace(guid, std::move(clone));
}

void CProfile::RemoveEventType(const QString& guid)
{
    m_eventTypes.erase(guid);
}

void CProfile::AddAlarm(const QString& typeGuid, const std::shared_ptr<CAlarm>& alarm)
{
    if (!alarm)
        return;
    auto it = m_eventTypes.find(typeGuid);
    if (it == m_eventTypes.end())
        return;
    it->second->m_alarms.emplace(alarm->m_strGuid, alarm);
}

void CProfile::RemoveAlarm(const QString& alarmGuid)
{
    for (auto& [guid, type] : m_eventTypes)
        type->RemoveAlarm(alarmGuid);
}

void CProfile::RebindAlarm(const std::shared_ptr<CAlarm>& alarm)
{
    for (auto& [guid, type] : m_eventTypes)
        type->RebindAlarm(alarm);
}

void CProfile::Execute(CEventObject* event)
{
    for (auto& [guid, type] : m_eventTypes)
        type->Execute(event);
}

std::shared_ptr<CProfile> CProfile::Clone() const
{
    auto clone = std::make_shared<CProfile>();
    // Replaces the fresh GUID from the constructor, so the clone keeps the identity of its source.
    clone->m_strGuid = m_strGuid;
    for (const auto& [guid, type] : m_eventTypes)
        clone->m_eventTypes.emplace(guid, type->Clone());
    return clone;
}

QString CProfile::ToXml() const
{
    QString xml = QStringLiteral("<Profile Type=\"%1\" Guid=\"%2\">\r\n")
                      .arg(QString::fromLatin1(kProfileTypeGuid), EscapeXmlAttribute(m_strGuid));
    for (const auto& [guid, type] : m_eventTypes)
        xml += type->AlarmListToXml();
    xml += QStringLiteral("</Profile>\r\n");
    return xml;
}

long CProfile::FromXml(const IEnXMLDOMElement& element)
{
    // Only the GUID is taken from the element; the event types already held stay as they are.
    return ReadConfigGuid(element, m_strGuid);
}

} // namespace vyra
