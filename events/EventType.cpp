/*
 * Matches events to alarms by parts of class names and supplies the building blocks of the XML
 * form. The base class writes empty XML and refuses to read; the Typed helpers and ReadGuid do the
 * real work for derived classes. Clone runs in two virtual steps, creating the object and then
 * copying into it, so a derived class can override either one.
 */
#include "events/EventType.h"

#include "events/EventObject.h"
#include "runtime/SystemHelpers.h"
#include "xml/EnXMLDOMElement.h"

namespace vyra {

CEventType::CEventType()
    : m_strGuid(NewGuidString())
{
}

CEventType::~CEventType() = default;

bool CEventType::IsEventClassAccepted(const QString& className) const
{
    for (const QString& name : m_acceptedClasses) {
        // A case-sensitive substring test: the accepted name "Motion" matches a class
        // "CMotionEvent" but not "CmotionEvent". With no accepted names the loop is skipped and
        // every event is refused.
        if (className.contains(name))
            return true;
    }
    return false;
}

void CEventType::Execute(CEventObject* event)
{
    if (!event || !IsEventClassAccepted(event->ClassName()))
        return;
    for (const auto& [guid, alarm] : m_alarms) {
        if (alarm)
            alarm->Execute(event);
    }
}

void CEventType::RemoveAlarm(const QString& alarmGuid)
{
    // Compares the GUID held by the alarm, not the map key, so an entry filed under a different
    // key goes too. Null entries stay.
    std::erase_if(m_alarms,
        [&](const auto& entry) { return entry.second && entry.second->m_strGuid == alarmGuid; });
}

void CEventType::RebindAlarm(const std::shared_ptr<CAlarm>& alarm)
{
    if (!alarm)
        return;
    for (auto& [guid, bound] : m_alarms) {
        // Only the pointer changes; the key stays, and with it the entry's place in the run order.
        // An alarm that is not yet bound is not added.
        if (bound && bound->m_strGuid == alarm->m_strGuid)
            bound = alarm;
    }
}

std::unique_ptr<CEventType> CEventType::Clone() const
{
    std::unique_ptr<CEventType> clone = NewOfSameClass();
    // Overwrites the fresh GUID from the constructor, so the clone carries the same GUID as its
    // source.
    clone->CopyFrom(*this);
    return clone;
}

std::unique_ptr<CEventType> CEventType::NewOfSameClass() const
{
    return std::make_unique<CEventType>();
}

void CEventType::CopyFrom(const CEventType& other)
{
    m_strGuid = other.m_strGuid;
    m_strTypeId = other.m_strTypeId;
    m_alarms = other.m_alarms;
}

QString CEventType::ToXml() const
{
    return {};
}

QString CEventType::AlarmListToXml() const
{
    return {};
}

long CEventType::FromXml(const IEnXMLDOMElement&)
{
    return kEventXmlFail;
}

QString CEventType::TypedToXml() const
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the type id stays
    // plain text; chained calls would replace it.
    return QStringLiteral("<EventType Type=\"%1\" Guid=\"%2\"/>\r\n")
        .arg(EscapeXmlAttribute(m_strTypeId), EscapeXmlAttribute(m_strGuid));
}

QString CEventType::TypedAlarmListToXml() const
{
    QString xml = QStringLiteral("<EventAlarmlist Type=\"%1\" Guid=\"%2\">\r\n")
                      .arg(EscapeXmlAttribute(m_strTypeId), EscapeXmlAttribute(m_strGuid));
    for (const auto& [guid, alarm] : m_alarms) {
        if (!alarm)
            continue;
        xml += QStringLiteral("<Alarm Type=\"%1\" Guid=\"%2\"/>\r\n")
                   .arg(EscapeXmlAttribute(alarm->m_strTypeId),
                       EscapeXmlAttribute(alarm->m_strGuid));
    }
    xml += QStringLiteral("</EventAlarmlist>\r\n");
    return xml;
}

long CEventType::ReadGuid(const IEnXMLDOMElement& element)
{
    return ReadConfigGuid(element, m_strGuid);
}

QString EscapeXmlAttribute(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Each source character is handled once, so the "&" of an inserted entity is not escaped
    // again: a<b becomes a&lt;b.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool IsValidConfigGuid(const QString& text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Explicit ASCII ranges, because QChar::isLetter would also let through letters of other
        // scripts. A GUID in braces is refused at its first character.
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '-' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

long ReadConfigGuid(const IEnXMLDOMElement& element, QString& guid)
{
    QString text;
    if (!element.GetAttribute(QStringLiteral("Guid"), text) || !IsValidConfigGuid(text))
        return kEventXmlFail;
    guid = text;
    return kEventXmlOk;
}

} // namespace vyra
