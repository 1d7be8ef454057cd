/*
 * Gives alarms a base that carries two ids and does nothing; Clone relies on CopyFrom to replace
 * the fresh GUID made by the constructor.
 */
#include "events/Alarm.h"

#include "runtime/SystemHelpers.h"

namespace vyra {

CAlarm::CAlarm()
    : m_strGuid(NewGuidString())
{
}

CAlarm::~CAlarm() = default;

void CAlarm::Execute(CEventObject*)
{
}

std::shared_ptr<CAlarm> CAlarm::Clone() const
{
    auto clone = std::make_shared<CAlarm>();
    clone->CopyFrom(*this);
    return clone;
}

long CAlarm::FromXml(const IEnXMLDOMElement&)
{
    return kEventXmlFail;
}

void CAlarm::CopyFrom(const CAlarm& other)
{
    m_strGuid = other.m_strGuid;
    m_strTypeId = other.m_strTypeId;
}

} // namespace vyra
