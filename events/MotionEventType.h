#pragma once

#include "events/EventType.h"

namespace vyra {

// The event type of every configuration the program builds; accepts "CCameraEvent".
class CMotionEventType : public CEventType {
public:
    CMotionEventType();
    QString ToXml() const override { return TypedToXml(); }
    QString AlarmListToXml() const override { return TypedAlarmListToXml(); }
    long FromXml(const IEnXMLDOMElement& element) override { return ReadGuid(element); }

protected:
    std::unique_ptr<CEventType> NewOfSameClass() const override;
};

} // namespace vyra
