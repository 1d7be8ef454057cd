#pragma once
// An event without a source. The list dispatches accept its class; nothing produces one.

#include "events/EventObject.h"

namespace vyra {

class CSystemEvent : public CEventObject {
public:
    CSystemEvent() = default;

    std::unique_ptr<CEventObject> Clone() const override
    {
        return std::unique_ptr<CEventObject>(new CSystemEvent(*this));
    }
    QString ClassName() const override { return QStringLiteral("CSystemEvent"); }

protected:
    CSystemEvent(const CSystemEvent&) = default;
};

} // namespace vyra
