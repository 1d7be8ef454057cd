/*
 * Makes a digital-input event type that accepts camera events and can copy itself with its text.
 */
#include "events/DIEventType.h"

namespace vyra {

CDIEventType::CDIEventType()
{
    AddEventClass(QStringLiteral("CCameraEvent"));
    m_strTypeId = QString::fromLatin1(kDIEventTypeGuid);
}

std::unique_ptr<CEventType> CDIEventType::NewOfSameClass() const
{
    return std::make_unique<CDIEventType>();
}

void CDIEventType::CopyFrom(const CEventType& other)
{
    CEventType::CopyFrom(other);
    // The cast gives null for another event type class; then only the base part is copied and
    // m_strText stays.
    if (const auto* di = dynamic_cast<const CDIEventType*>(&other))
        m_strText = di->m_strText;
}

} // namespace vyra
