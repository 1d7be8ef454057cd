/*
 * Supplies the defaults of a dispatch: a new GUID, a clone carrying that GUID, a failing XML read,
 * and the class-name test.
 */
#include "events/Dispatch.h"

#include "events/Alarm.h"
#include "events/EventObject.h"
#include "runtime/SystemHelpers.h"

namespace vyra {

CDispatch::CDispatch()
    : m_strGuid(NewGuidString())
{
}

CDispatch::~CDispatch() = default;

std::unique_ptr<CDispatch> CDispatch::Clone() const
{
    auto clone = std::make_unique<CDispatch>();
    clone->m_strGuid = m_strGuid;
    return clone;
}

long CDispatch::FromXml(const IEnXMLDOMElement&)
{
    return kEventXmlFail;
}

bool CDispatch::IsEventClassAccepted(const QString& className) const
{
    // A case-sensitive substring test: the accepted name "Camera" matches the class
    // "CCameraEvent". With no accepted names nothing matches.
    for (const QString& name : m_acceptedClasses) {
        if (className.contains(name))
            return true;
    }
    return false;
}

bool CDispatch::AcceptsClassOf(const CEventObject* event) const
{
    return event && IsEventClassAccepted(event->ClassName());
}

} // namespace vyra
