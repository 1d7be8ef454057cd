#pragma once

#include "emap/MapPageDocument.h"
#include "emap/web/MapPageBridge.h"

#include <QPointer>

namespace vyra {

// A loaded map page behind the web channel: the functions it declared when ready; each call
// goes to it through the bridge and waits for the page's answer. Once the view is gone the
// page takes no calls.
class CWebEngineMapPage : public IMapPageDocument {
public:
    CWebEngineMapPage(CMapPageBridge* bridge, QStringList functions);

    bool IsHtmlDocument() const override { return true; }
    bool HasScript() const override { return !m_bridge.isNull(); }
    bool DeclaresFunction(const QString& name) const override { return m_functions.contains(name); }
    bool CallFunction(const QString& name, const QStringList& args, QVariant* result) override;

private:
    QPointer<CMapPageBridge> m_bridge;
    QStringList m_functions;
};

} // namespace vyra
