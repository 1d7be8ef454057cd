/*
 * Sets up an event type that accepts "CCameraEvent" and carries the motion type GUID, and makes
 * new ones like it.
 */
#include "events/MotionEventType.h"

namespace vyra {

CMotionEventType::CMotionEventType()
{
    AddEventClass(QStringLiteral("CCameraEvent"));
    m_strTypeId = QString::fromLatin1(kMotionEventTypeGuid);
}

std::unique_ptr<CEventType> CMotionEventType::NewOfSameClass() const
{
    return std::make_unique<CMotionEventType>();
}

} // namespace vyra
