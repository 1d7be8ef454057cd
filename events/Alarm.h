#pragma once
// The base of the alarm actions: what runs at the end of the matching chain for an accepted
// event. Alarms are shared: the store holds them, event types of profiles refer to them, and
// the dispatch thread runs its own clones.

#include <QString>

#include <memory>

namespace vyra {

class CEventObject;
class IEnXMLDOMElement;

// Results of the configuration objects' XML readers (the COM status values of the format).
inline constexpr long kEventXmlOk = 0;
inline constexpr long kEventXmlFail = static_cast<long>(0x80004005);

class CAlarm {
public:
    CAlarm(); // a fresh instance GUID, empty type id
    virtual ~CAlarm();

    // Runs the action for one event. Called on the event dispatch thread; the event lives
    // only for the call. The base does nothing.
    virtual void Execute(CEventObject* event);
    // A new alarm of the same class with the GUID, the type id and the class's fields copied.
    virtual std::shared_ptr<CAlarm> Clone() const;
    // Alarms have no XML form: an empty text and kEventXmlFail.
    virtual QString ToXml() const { return {}; }
    virtual long FromXml(const IEnXMLDOMElement& element);

    QString m_strGuid;
    QString m_strTypeId;

protected:
    void CopyFrom(const CAlarm& other);
};

} // namespace vyra
