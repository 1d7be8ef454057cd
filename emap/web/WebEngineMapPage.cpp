#include "emap/web/WebEngineMapPage.h"

namespace vyra {

CWebEngineMapPage::CWebEngineMapPage(CMapPageBridge* bridge, QStringList functions)
    : m_bridge(bridge)
    , m_functions(std::move(functions))
{
}

bool CWebEngineMapPage::CallFunction(const QString& name, const QStringList& args)
{
    if (!m_bridge)
        return false;
    emit m_bridge->call(name, args);
    return true;
}

} // namespace vyra
