#pragma once

#include "emap/MapPageDocument.h"

#include <QStringList>

#include <functional>

namespace vyra::test {

// A loaded map page that records each call as "Name(arg1|arg2)".
class FakeMapPage : public IMapPageDocument {
public:
    bool html = true;
    bool alive = true;
    QStringList functions { QStringLiteral("SetMapPosition"), QStringLiteral("placeMarker1"),
        QStringLiteral("NewCameraInfo"), QStringLiteral("MoveTo"), QStringLiteral("QueryMapInfo") };
    QStringList calls;
    QVariant answer; // what every call returns
    bool throws = false; // every call raises an error in the page
    std::function<void(const QString&)> during; // runs inside each call, as the operator may

    bool IsHtmlDocument() const override { return html; }
    bool HasScript() const override { return alive; }
    bool DeclaresFunction(const QString& name) const override { return functions.contains(name); }
    bool CallFunction(const QString& name, const QStringList& args, QVariant* result) override
    {
        calls << name + QLatin1Char('(') + args.join(QLatin1Char('|')) + QLatin1Char(')');
        if (during)
            during(name);
        if (throws)
            return false;
        if (result)
            *result = answer;
        return true;
    }
};

} // namespace vyra::test
