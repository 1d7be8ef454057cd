#pragma once
// The events the engine carries from producers to the dispatch thread. Every event names one
// source to be looked at now. Event types and dispatches match an event by its class name
// (ClassName), which contains the name of its class and of nothing else.
//
// An event is owned by one holder at a time: the queue, then the dispatch thread. It is read
// by one thread at a time and never shared.

#include <QString>

#include <memory>

namespace vyra {

class CEventObject {
public:
    CEventObject() = default;
    virtual ~CEventObject();

    // The device key of the source; empty in the base class.
    virtual QString GetSource() const { return {}; }
    // 1 in the base class.
    virtual int GetKind() const { return 1; }
    // A new event of the same class with the same field values.
    virtual std::unique_ptr<CEventObject> Clone() const;
    // The name of the event's class ("CEventObject", "CCameraEvent", "CSystemEvent").
    virtual QString ClassName() const { return QStringLiteral("CEventObject"); }

    // Free text; empty in every event the program makes.
    QString m_strText;

protected:
    CEventObject(const CEventObject&) = default;
    CEventObject& operator=(const CEventObject&) = default;
};

} // namespace vyra
