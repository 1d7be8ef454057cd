#pragma once
// An event type accepts events by their class name and runs its alarms for them. It refers to
// its alarms without owning them (they are shared with the store or the dispatch thread's
// copies). A profile or a list dispatch owns its event types.
//
// An event type is built and changed on the user-interface thread; once a configuration is
// handed to the dispatch thread, that thread only reads it (Execute).

#include "events/Alarm.h"

#include <QString>

#include <map>
#include <memory>
#include <set>

namespace vyra {

class CEventObject;
class IEnXMLDOMElement;

inline constexpr const char* kMotionEventTypeGuid = "2743A963-0D6E-4d5b-AF31-8F7D477FB9C5";
inline constexpr const char* kDIEventTypeGuid = "026C8D61-805A-4977-9160-FD6B7E0F2F6B";

class CEventType {
public:
    CEventType(); // a fresh instance GUID, no type id, nothing accepted
    virtual ~CEventType();
    CEventType(const CEventType&) = delete;
    CEventType& operator=(const CEventType&) = delete;

    void AddEventClass(const QString& name) { m_acceptedClasses.insert(name); }
    void RemoveEventClass(const QString& name) { m_acceptedClasses.erase(name); }
    // True when one accepted name occurs in className (an empty name accepts every class).
    bool IsEventClassAccepted(const QString& className) const;

    // Runs every alarm, in alarm-GUID order, when the event's class is accepted.
    void Execute(CEventObject* event);
    // Drops every entry of that alarm GUID (the alarm itself lives on with its other holders).
    void RemoveAlarm(const QString& alarmGuid);
    // Every entry under alarm's GUID now refers to alarm.
    void RebindAlarm(const std::shared_ptr<CAlarm>& alarm);

    // Same class (with the classes its constructor accepts), the GUID, the type id and the
    // alarm map (the same alarms) copied; the accepted classes of this object are not.
    virtual std::unique_ptr<CEventType> Clone() const;
    // <EventType Type=".." Guid=".."/>; empty in the base class.
    virtual QString ToXml() const;
    // <EventAlarmlist ...><Alarm .../>...</EventAlarmlist>; empty in the base class.
    virtual QString AlarmListToXml() const;
    // Reads "Guid"; kEventXmlFail in the base class or without the attribute.
    virtual long FromXml(const IEnXMLDOMElement& element);

    QString m_strGuid;
    QString m_strTypeId;
    std::map<QString, std::shared_ptr<CAlarm>> m_alarms;
    std::set<QString> m_acceptedClasses;

protected:
    virtual std::unique_ptr<CEventType> NewOfSameClass() const;
    virtual void CopyFrom(const CEventType& other);
    // The shared parts of the derived classes' XML forms.
    QString TypedToXml() const;
    QString TypedAlarmListToXml() const;
    long ReadGuid(const IEnXMLDOMElement& element);
};

// Attribute text with the XML special characters escaped (&, <, >, ", ').
QString EscapeXmlAttribute(const QString& text);
// What the configuration reader takes as an instance GUID: 1 to 64 ASCII letters, digits,
// "-" or "_".
bool IsValidConfigGuid(const QString& text);
// Reads the element's "Guid" into guid when it is present and valid; kEventXmlFail otherwise
// (guid unchanged).
long ReadConfigGuid(const IEnXMLDOMElement& element, QString& guid);

} // namespace vyra
