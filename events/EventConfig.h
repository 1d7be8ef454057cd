#pragma once
// The event configuration store: four maps keyed by each object's instance GUID, guarded by
// g_eventConfigLock. Set-ups on the user-interface thread build a configuration in code and
// store it here; the dispatch thread then takes clones of it (CEventDispatchThread::
// ReloadConfig) and never reads these maps while it dispatches.
//
// Objects are held by shared_ptr: a store entry removed or replaced while a dispatch-thread
// clone still refers to it (an event-list dispatch runs the stored profile and its alarms)
// lives on until the last holder lets go.
//
// Every store operation except the Find operations holds g_eventConfigLock for its whole
// length; the lock is never taken while another lock of the engine is held. The store is
// changed on the user-interface thread only.

#include "events/Alarm.h"
#include "events/Dispatch.h"
#include "events/EventType.h"
#include "events/Profile.h"
#include "platform/core/CriticalSection.h"

#include <QString>

#include <map>
#include <memory>

namespace vyra {

extern std::map<QString, std::shared_ptr<CProfile>> g_eventProfiles;
extern std::map<QString, std::shared_ptr<CAlarm>> g_eventAlarms;
extern std::map<QString, std::shared_ptr<CEventType>> g_eventTypes;
extern std::map<QString, std::shared_ptr<CDispatch>> g_eventDispatches;
extern CriticalSection g_eventConfigLock;

class CEventConfig;
// The store's handle while the main window exists; null otherwise.
extern CEventConfig* g_eventConfig;

// One object made by its type GUID: exactly one member is set.
struct EventConfigObject {
    std::shared_ptr<CProfile> profile;
    std::shared_ptr<CDispatch> dispatch;
    std::shared_ptr<CAlarm> alarm;
    std::unique_ptr<CEventType> eventType;
    bool IsNull() const { return !profile && !dispatch && !alarm && !eventType; }
};

// Makes a profile, list dispatch, device dispatch, map pop-up alarm, motion event type or DI
// event type from its type GUID (exact, case-sensitive); nothing for any other text.
EventConfigObject CreateEventConfigObject(const QString& typeGuid);

class CEventConfig {
public:
    CEventConfig() = default;
    // ClearEventConfig.
    ~CEventConfig();
    CEventConfig(const CEventConfig&) = delete;
    CEventConfig& operator=(const CEventConfig&) = delete;

    // Stores under the object's GUID. A different object stored there is replaced: for a
    // profile or an alarm every dispatch is first rebound to the new one. Storing the object
    // already stored changes nothing. Null objects are ignored.
    void SetEventProfile(std::shared_ptr<CProfile> profile);
    void SetEventAlarm(std::shared_ptr<CAlarm> alarm);
    void SetEventType(std::shared_ptr<CEventType> type);
    void SetEventDispatch(std::shared_ptr<CDispatch> dispatch);

    // Every dispatch is told first (profiles, alarms, event types), then the entry goes.
    void RemoveEventProfile(const QString& guid);
    void RemoveEventAlarm(const QString& guid);
    void RemoveEventType(const QString& guid);
    void RemoveEventDispatch(const QString& guid);

    // The stored object or null. No lock: the only writer is the calling (user-interface)
    // thread.
    std::shared_ptr<CProfile> FindEventProfile(const QString& guid) const;
    std::shared_ptr<CAlarm> FindEventAlarm(const QString& guid) const;

    // Empties the four maps, then the event queue.
    static void ClearEventConfig();
};

} // namespace vyra
