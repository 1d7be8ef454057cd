#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace vyra {

// The engine page of the map: it stays on its own file (no navigation away, no new windows)
// and shows no script dialogs. UI thread.
class CMapWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    CMapWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // The one URL the page may show.
    void SetPageUrl(const QUrl& url) { m_pageUrl = url; }
    // Script dialogs (alert, confirm, prompt) the page tried to open; none is shown.
    int RefusedDialogs() const { return m_refusedDialogs; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& origin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
        QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
        int line, const QString& source) override;

private:
    QUrl m_pageUrl;
    int m_refusedDialogs = 0;
};

} // namespace vyra
