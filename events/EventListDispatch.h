#pragma once
// The dispatch of the alarmed-site lists: a profile plus the device keys it is subscribed to
// (every NVR ID with -1 and every channel key with its channel index). It accepts events of
// the list classes whose source is a subscribed key and runs its profile for them.
//
// Its clones keep the profile it was given (RebindProfile leaves it alone), so the dispatch
// thread runs the stored profile; shared ownership keeps that profile alive while any clone
// holds it.

#include "events/ListDispatch.h"

#include <map>

namespace vyra {

class CEventListDispatch : public CListDispatch {
public:
    CEventListDispatch() = default;

    // Runs the profile (not the own event types) for an accepted event.
    void Dispatch(CEventObject* event) override;
    // The class test and a subscribed source.
    bool Accept(CEventObject* event) override;
    std::unique_ptr<CDispatch> Clone() const override;

    std::shared_ptr<CProfile> m_pProfile;
    std::map<QString, int> m_subscriptions;
};

} // namespace vyra
