#pragma once
// A profile groups event types; it owns its event types (its own clones) and runs them all for
// an event. Profiles are shared: the store holds them, dispatches refer to them, and the
// dispatch thread runs its own clones (or, through an event-list dispatch, the stored profile
// itself). Built and changed on the user-interface thread before it is stored; the dispatch
// thread only calls Execute.

#include "events/EventType.h"

#include <QString>

#include <map>
#include <memory>

namespace vyra {

class CAlarm;
class CEventObject;
class IEnXMLDOMElement;

inline constexpr const char* kProfileTypeGuid = "BB064DBA-832F-40d4-84F3-03FDD82729DE";

class CProfile {
public:
    CProfile(); // a fresh instance GUID, no event types
    virtual ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // Keeps a clone of type under its GUID; nothing when that GUID is already held.
    void AddEventType(const CEventType* type);
    void RemoveEventType(const QString& guid);
    // Binds the alarm to the held event type of that GUID; nothing when there is none or the
    // alarm's GUID is bound there already.
    void AddAlarm(const QString& typeGuid, const std::shared_ptr<CAlarm>& alarm);
    void RemoveAlarm(const QString& alarmGuid);
    void RebindAlarm(const std::shared_ptr<CAlarm>& alarm);
    // Every event type in GUID order.
    void Execute(CEventObject* event);
    // The GUID and a clone of every event type (referring to the same alarms).
    std::shared_ptr<CProfile> Clone() const;

    // <Profile Type=".." Guid=".."> with the alarm list of each event type, </Profile>.
    QString ToXml() const;
    // Reads "Guid"; kEventXmlFail without it.
    long FromXml(const IEnXMLDOMElement& element);

    QString m_strGuid;
    std::map<QString, std::unique_ptr<CEventType>> m_eventTypes;
};

} // namespace vyra
