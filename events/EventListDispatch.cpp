/*
 * Hands an event to a single profile when its class is accepted and its source is a subscribed
 * key.
 */
#include "events/EventListDispatch.h"

#include "events/EventObject.h"
#include "events/Profile.h"

namespace vyra {

void CEventListDispatch::Dispatch(CEventObject* event)
{
    if (!Accept(event))
        return;
    // The local shared_ptr keeps the profile alive until Execute returns; without a profile an
    // accepted event has no effect.
    if (const std::shared_ptr<CProfile> profile = m_pProfile)
        profile->Execute(event);
}

bool CEventListDispatch::Accept(CEventObject* event)
{
    return AcceptsClassOf(event) && m_subscriptions.count(event->GetSource()) > 0;
}

std::unique_ptr<CDispatch> CEventListDispatch::Clone() const
{
    auto clone = std::make_unique<CEventListDispatch>();
    CopyListTo(*clone);
    clone->m_pProfile = m_pProfile;
    clone->m_subscriptions = m_subscriptions;
    return clone;
}

} // namespace vyra
