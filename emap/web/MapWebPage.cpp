/*
 * Holds the map page in place by refusing what the engine asks on its behalf: other addresses, new
 * windows and script dialogs. Refused navigations and the script's console messages go to the
 * trace, while refused dialogs are counted.
 */
#include "emap/web/MapWebPage.h"

#include "platform/core/Trace.h"

namespace vyra {

CMapWebPage::CMapWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

bool CMapWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(type);
    // SetPageUrl must come before the load, since an unset URL equals no real address. The
    // fragment is dropped from the request alone, so set the page URL without one.
    const bool ours = url.adjusted(QUrl::RemoveFragment) == m_pageUrl;
    if (!ours)
        Trace(QStringLiteral("Map page: navigation refused: ") + url.toString());
    return ours && isMainFrame;
}

QWebEnginePage* CMapWebPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    return nullptr;
}

void CMapWebPage::javaScriptAlert(const QUrl& origin, const QString& msg)
{
    Q_UNUSED(origin);
    Q_UNUSED(msg);
    ++m_refusedDialogs;
}

bool CMapWebPage::javaScriptConfirm(const QUrl& origin, const QString& msg)
{
    // Goes through the alert handler to be counted; false tells the script that the user
    // cancelled.
    javaScriptAlert(origin, msg);
    return false;
}

bool CMapWebPage::javaScriptPrompt(
    const QUrl& origin, const QString& msg, const QString& defaultValue, QString* result)
{
    Q_UNUSED(defaultValue);
    Q_UNUSED(result);
    javaScriptAlert(origin, msg);
    return false;
}

void CMapWebPage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel level, const QString& message, int line, const QString& source)
{
    Q_UNUSED(level);
    Trace(QStringLiteral("Map page: %1:%2: %3").arg(source).arg(line).arg(message));
}

} // namespace vyra
