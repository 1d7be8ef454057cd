/*
 * Passes calls on to the bridge through a guarded pointer, so that a call after the bridge's
 * deletion just returns false.
 */
#include "emap/web/WebEngineMapPage.h"

namespace vyra {

CWebEngineMapPage::CWebEngineMapPage(CMapPageBridge* bridge, QStringList functions)
    : m_bridge(bridge)
    , m_functions(std::move(functions))
{
}

bool CWebEngineMapPage::CallFunction(const QString& name, const QStringList& args, QVariant* result)
{
    return m_bridge && m_bridge->Call(name, args, result);
}

} // namespace vyra
