/*
 * Replaces the camera event configuration of the main window as one set. Build removes the objects
 * it stored before, makes an alarm, an event type, a profile joining the two and a dispatch
 * subscribed to the known NVRs and channels, and puts each in the store. The four GUIDs kept here
 * are the only link to the stored set, so they must match it for the next Build to remove it.
 */
#include "events/CameraEventSetup.h"

#include "events/AlarmEventList.h"
#include "events/EventConfig.h"
#include "events/EventListDispatch.h"
#include "events/MotionEventType.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

namespace vyra {

void CCameraEventSetup::RemovePrevious(CEventConfig& store)
{
    // The dispatch goes first, so no stored dispatch refers to the rest while it is removed.
    if (!m_dispatch.isEmpty())
        store.RemoveEventDispatch(m_dispatch);
    if (!m_profile.isEmpty())
        store.RemoveEventProfile(m_profile);
    if (!m_type.isEmpty())
        store.RemoveEventType(m_type);
    if (!m_alarm.isEmpty())
        store.RemoveEventAlarm(m_alarm);
    m_dispatch.clear();
    m_profile.clear();
    m_type.clear();
    m_alarm.clear();
}

bool CCameraEventSetup::Build(
    CEventConfig* store, const std::map<QString, std::shared_ptr<CDevice>>& copies)
{
    if (!store || copies.empty())
        return false;
    // Runs only after the checks above, so a refused call leaves the old set and its GUIDs
    // untouched.
    RemovePrevious(*store);

    auto alarm = std::make_shared<CAlarmEventList>();
    store->SetEventAlarm(alarm);

    auto type = std::make_shared<CMotionEventType>();
    // This text must stay equal to what CCameraEvent::ClassName returns, because events are
    // matched to types by class name.
    type->AddEventClass(QStringLiteral("CCameraEvent"));
    store->SetEventType(type);

    auto profile = std::make_shared<CProfile>();
    profile->AddEventType(type.get());
    // The alarm is filed under the type's GUID, which ties it to that event type within the
    // profile.
    profile->AddAlarm(type->m_strGuid, alarm);
    store->SetEventProfile(profile);

    auto dispatch = std::make_shared<CEventListDispatch>();
    dispatch->m_pProfile = profile;
    for (const auto& [id, device] : copies) {
        if (!device || device->GetType() != CDevice::TypeNVR)
            continue;
        const auto* nvr = dynamic_cast<const CNVSInfo*>(device.get());
        if (!nvr)
            continue;
        // An NVR "N1" whose channel with key "N1/S2" has index 3 gives two entries: "N1" to -1 and
        // "N1/S2" to 3.
        dispatch->m_subscriptions[nvr->GetID()] = -1;
        const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
        for (const auto& channel : *channels)
            dispatch->m_subscriptions[channel->GetFullID()] = channel->GetChannelIndex();
    }
    // Stored last, when its profile and subscriptions are complete. Without a single NVR among the
    // copies it is still stored, with no subscriptions, and Build returns true.
    store->SetEventDispatch(dispatch);

    m_alarm = alarm->m_strGuid;
    m_type = type->m_strGuid;
    m_profile = profile->m_strGuid;
    m_dispatch = dispatch->m_strGuid;
    return true;
}

} // namespace vyra
