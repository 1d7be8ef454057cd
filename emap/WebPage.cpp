/*
 * Keeps the map page that loaded last and runs its script functions by name. SetDocument has to
 * succeed first; InvokeScript then takes the page through GetScript on each call.
 */
#include "emap/WebPage.h"

namespace vyra {

bool CWebPage::SetDocument(std::shared_ptr<IMapPageDocument> document)
{
    if (!document) {
        SetError(QStringLiteral("NULL pointer"));
        return false;
    }
    // The old page goes before the new one is checked, so a refused document leaves none held.
    m_document.reset();
    if (!document->IsHtmlDocument()) {
        SetError(QStringLiteral("Failed to get HTML document COM object"));
        return false;
    }
    m_document = std::move(document);
    return true;
}

bool CWebPage::GetScript(std::shared_ptr<IMapPageDocument>& script)
{
    if (!m_document) {
        SetError(QStringLiteral("NULL pointer"));
        return false;
    }
    if (!m_document->HasScript())
        return false;
    script = m_document;
    return true;
}

bool CWebPage::InvokeScript(const QString& function, const QStringList& args, QVariant* result)
{
    // This reference keeps the page object alive through the call, even if SetDocument replaces
    // the held one meanwhile.
    std::shared_ptr<IMapPageDocument> script;
    if (!GetScript(script)) {
        SetError(QStringLiteral("Cannot GetScript"));
        return false;
    }
    if (!script->DeclaresFunction(function))
        return false;
    QVariant value;
    if (!script->CallFunction(function, args, &value))
        return false;
    if (result)
        *result = std::move(value);
    return true;
}

void CWebPage::SetError(const QString& reason)
{
    m_lastError = QStringLiteral("JSCall Error:\n") + reason;
}

} // namespace vyra
