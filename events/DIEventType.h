#pragma once

#include "events/EventType.h"

namespace vyra {

// A digital-input event type; accepts "CCameraEvent". Only the configuration reader makes one.
class CDIEventType : public CEventType {
public:
    CDIEventType();
    QString ToXml() const override { return TypedToXml(); }
    QString AlarmListToXml() const override { return TypedAlarmListToXml(); }
    long FromXml(const IEnXMLDOMElement& element) override { return ReadGuid(element); }

    QString m_strText;

protected:
    std::unique_ptr<CEventType> NewOfSameClass() const override;
    void CopyFrom(const CEventType& other) override;
};

} // namespace vyra
