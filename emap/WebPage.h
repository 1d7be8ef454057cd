#pragma once

#include "emap/MapPageDocument.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace vyra {

// The document's host of the loaded map page: it holds the page that loaded last and calls the
// page's script functions by name with text arguments. Callers format numbers themselves.
// The last error text is kept for diagnosis only. UI thread only.
class CWebPage {
public:
    CWebPage() = default;
    virtual ~CWebPage() = default;

    // Null: error "NULL pointer", false, the held page stays. A document that is no map page:
    // error "Failed to get HTML document COM object", false, nothing held. Else held; true.
    bool SetDocument(std::shared_ptr<IMapPageDocument> document);
    bool HasDocument() const { return m_document != nullptr; }
    // The held page when it can take calls; error "NULL pointer" when none is held.
    bool GetScript(std::shared_ptr<IMapPageDocument>& script);
    // Calls the page function with the texts as its arguments (the first text is the first
    // argument) and, when result is given, hands back what the function returned. False when
    // no page can take calls (error "Cannot GetScript"), when the page declares no such
    // function, or the call fails or raises an error in the page (error unchanged); result is
    // then left as it was.
    bool InvokeScript(const QString& function, const QStringList& args, QVariant* result = nullptr);
    bool CallJScript(const QString& function) { return InvokeScript(function, {}); }
    bool CallJScript(const QString& function, const QString& a1)
    {
        return InvokeScript(function, { a1 });
    }
    bool CallJScript(const QString& function, const QString& a1, const QString& a2)
    {
        return InvokeScript(function, { a1, a2 });
    }
    bool CallJScript(
        const QString& function, const QString& a1, const QString& a2, const QString& a3)
    {
        return InvokeScript(function, { a1, a2, a3 });
    }

    // "JSCall Error:", a line break, then the reason.
    void SetError(const QString& reason);
    const QString& GetLastError() const { return m_lastError; }

private:
    std::shared_ptr<IMapPageDocument> m_document;
    QString m_lastError;
};

} // namespace vyra
