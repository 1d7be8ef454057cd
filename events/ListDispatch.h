#pragma once
// A dispatch with event types of its own (owned), accepting "CCameraEvent" and "CSystemEvent"
// by class. Only the configuration reader makes one.

#include "events/Dispatch.h"
#include "events/EventType.h"

#include <map>

namespace vyra {

class CListDispatch : public CDispatch {
public:
    CListDispatch();
    ~CListDispatch() override;

    void OnAlarmRemoved(const QString& guid) override;
    void OnEventTypeRemoved(const QString& guid) override;
    // Runs the own event types, in GUID order, for an accepted event.
    void Dispatch(CEventObject* event) override;
    bool Accept(CEventObject* event) override { return AcceptsClassOf(event); }
    void RebindAlarm(const std::shared_ptr<CAlarm>& alarm) override;
    std::unique_ptr<CDispatch> Clone() const override;
    // <Dispatch Type=".." Guid=".."> with the alarm list of each own event type, then
    // "</Dispatch>" without a line end.
    QString ToXml() const override;
    // Reads "Guid", then one event type per "EventAlarmlist" child.
    long FromXml(const IEnXMLDOMElement& element) override;
    void ClearEventTypes() override { m_eventTypes.clear(); }

    std::map<QString, std::unique_ptr<CEventType>> m_eventTypes;

protected:
    // The GUID and clones of the own event types into `clone`.
    void CopyListTo(CListDispatch& clone) const;
};

} // namespace vyra
