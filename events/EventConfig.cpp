/*
 * Keeps the event configuration in four global maps from GUID to object, changed under
 * g_eventConfigLock. Storing a profile or alarm under a GUID already in use re-points the stored
 * dispatches to the new object, and removing a profile, alarm or event type tells the dispatches
 * before the entry goes. CreateEventConfigObject makes the empty object for a type GUID. As the
 * maps are global, all CEventConfig objects work on the same configuration.
 */
#include "events/EventConfig.h"

#include "events/AlarmPopWnd.h"
#include "events/DIEventType.h"
#include "events/DeviceDispatch.h"
#include "events/EventQueue.h"
#include "events/ListDispatch.h"
#include "events/MotionEventType.h"

namespace vyra {

std::map<QString, std::shared_ptr<CProfile>> g_eventProfiles;
std::map<QString, std::shared_ptr<CAlarm>> g_eventAlarms;
std::map<QString, std::shared_ptr<CEventType>> g_eventTypes;
std::map<QString, std::shared_ptr<CDispatch>> g_eventDispatches;
CriticalSection g_eventConfigLock;
CEventConfig* g_eventConfig = nullptr;

EventConfigObject CreateEventConfigObject(const QString& typeGuid)
{
    // At most one member gets set; an unknown GUID leaves all of them empty. The comparison is
    // case-sensitive, so the text must be spelled like the constant.
    EventConfigObject made;
    if (typeGuid == QLatin1String(kProfileTypeGuid))
        made.profile = std::make_shared<CProfile>();
    else if (typeGuid == QLatin1String(kListDispatchTypeGuid))
        made.dispatch = std::make_shared<CListDispatch>();
    else if (typeGuid == QLatin1String(kDeviceDispatchTypeGuid))
        made.dispatch = std::make_shared<CDeviceDispatch>();
    else if (typeGuid == QLatin1String(kAlarmPopWndTypeGuid))
        made.alarm = std::make_shared<CAlarmPopWnd>();
    else if (typeGuid == QLatin1String(kMotionEventTypeGuid))
        made.eventType = std::make_unique<CMotionEventType>();
    else if (typeGuid == QLatin1String(kDIEventTypeGuid))
        made.eventType = std::make_unique<CDIEventType>();
    return made;
}

CEventConfig::~CEventConfig()
{
    // The maps outlive the object, so they are emptied here; this clears the configuration for
    // every other CEventConfig too.
    ClearEventConfig();
}

void CEventConfig::SetEventProfile(std::shared_ptr<CProfile> profile)
{
    if (!profile)
        return;
    CsLock lock(g_eventConfigLock);
    // operator[] adds an empty slot for a new GUID, so a filled slot below means that an object is
    // being replaced.
    auto& slot = g_eventProfiles[profile->m_strGuid];
    // Storing the same object again changes nothing, so the dispatches need no rebinding.
    if (slot == profile)
        return;
    // Dispatches hold their own pointers to the profile, so changing the map alone would leave
    // them running the old one.
    if (slot) {
        for (auto& [guid, dispatch] : g_eventDispatches)
            dispatch->RebindProfile(profile);
    }
    slot = std::move(profile);
}

void CEventConfig::SetEventAlarm(std::shared_ptr<CAlarm> alarm)
{
    if (!alarm)
        return;
    CsLock lock(g_eventConfigLock);
    auto& slot = g_eventAlarms[alarm->m_strGuid];
    if (slot == alarm)
        return;
    // As with profiles, dispatches reach the alarm through their own links and must be given the
    // replacement.
    if (slot) {
        for (auto& [guid, dispatch] : g_eventDispatches)
            dispatch->RebindAlarm(alarm);
    }
    slot = std::move(alarm);
}

void CEventConfig::SetEventType(std::shared_ptr<CEventType> type)
{
    if (!type)
        return;
    CsLock lock(g_eventConfigLock);
    // Only the map entry changes; the stored dispatches are not told of a replaced type. std::move
    // is just a cast here, so the GUID is still readable for the key.
    g_eventTypes[type->m_strGuid] = std::move(type);
}

void CEventConfig::SetEventDispatch(std::shared_ptr<CDispatch> dispatch)
{
    if (!dispatch)
        return;
    CsLock lock(g_eventConfigLock);
    g_eventDispatches[dispatch->m_strGuid] = std::move(dispatch);
}

void CEventConfig::RemoveEventProfile(const QString& guid)
{
    CsLock lock(g_eventConfigLock);
    // Each dispatch is told, whether it uses the profile or not, and compares the GUID itself. An
    // unknown GUID is harmless to the erase below.
    for (auto& [key, dispatch] : g_eventDispatches)
        dispatch->OnProfileRemoved(guid);
    g_eventProfiles.erase(guid);
}

void CEventConfig::RemoveEventAlarm(const QString& guid)
{
    CsLock lock(g_eventConfigLock);
    for (auto& [key, dispatch] : g_eventDispatches)
        dispatch->OnAlarmRemoved(guid);
    g_eventAlarms.erase(guid);
}

void CEventConfig::RemoveEventType(const QString& guid)
{
    CsLock lock(g_eventConfigLock);
    for (auto& [key, dispatch] : g_eventDispatches)
        dispatch->OnEventTypeRemoved(guid);
    g_eventTypes.erase(guid);
}

void CEventConfig::RemoveEventDispatch(const QString& guid)
{
    CsLock lock(g_eventConfigLock);
    // This drops the map's reference only; a dispatch still held elsewhere lives on.
    g_eventDispatches.erase(guid);
}

std::shared_ptr<CProfile> CEventConfig::FindEventProfile(const QString& guid) const
{
    // find is used because operator[] would add an empty entry for an unknown GUID.
    auto it = g_eventProfiles.find(guid);
    return it == g_eventProfiles.end() ? nullptr : it->second;
}

std::shared_ptr<CAlarm> CEventConfig::FindEventAlarm(const QString& guid) const
{
    auto it = g_eventAlarms.find(guid);
    return it == g_eventAlarms.end() ? nullptr : it->second;
}

void CEventConfig::ClearEventConfig()
{
    {
        CsLock lock(g_eventConfigLock);
        g_eventProfiles.clear();
        g_eventAlarms.clear();
        g_eventTypes.clear();
        g_eventDispatches.clear();
    }
    // The inner block has released g_eventConfigLock by now, so the queue is cleared without
    // holding it.
    ClearEventQueue();
}

} // namespace vyra
