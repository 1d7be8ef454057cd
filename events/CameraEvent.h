#pragma once
// The status poll of one NVR (kind 2, source its ID) or one NVR channel (kind 1, source the
// NVR ID, "/" and the site ID). The only event the producers make.

#include "events/EventObject.h"

namespace vyra {

class CCameraEvent : public CEventObject {
public:
    CCameraEvent() = default;
    CCameraEvent(QString source, int kind)
        : m_strSource(std::move(source))
        , m_nKind(kind)
    {
    }

    QString GetSource() const override { return m_strSource; }
    int GetKind() const override { return m_nKind; }
    std::unique_ptr<CEventObject> Clone() const override
    {
        return std::unique_ptr<CEventObject>(new CCameraEvent(*this));
    }
    QString ClassName() const override { return QStringLiteral("CCameraEvent"); }

    QString m_strSource;
    int m_nKind = 0;

protected:
    CCameraEvent(const CCameraEvent&) = default;
};

} // namespace vyra
