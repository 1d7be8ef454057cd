#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QVBoxLayout;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace vyra {

class CMapPageBridge;
class CMapWebPage;

// A locked-down web view for local pages: an off-the-record profile, no script access to local
// files or remote addresses, only the page's own files and map tiles load, no navigation away,
// no new windows, no context menu. The page's "host" object is a CMapPageBridge on a web
// channel. Where the engine may not start (root with the browser sandbox on) it shows a plain
// notice instead and never loads anything. UI thread.
class CFixHtmlView : public QWidget {
    Q_OBJECT
public:
    // `pageFolder`: the folder whose files the page may load.
    CFixHtmlView(const QString& pageFolder, QWidget* parent = nullptr);
    ~CFixHtmlView() override;

    // Loads the URL (a file inside the page folder). Every caller passes flags 0.
    void NavigateUrl(const QUrl& url, int flags = 0);
    // Reloads the page (new tiles, a new document).
    void Reload();

    // Null when the engine did not start.
    QWebEngineView* WebView() const { return m_view; }
    CMapWebPage* Page() const { return m_page; }
    CMapPageBridge* Bridge() const { return m_bridge; }
    // Why the engine did not start; empty when it runs.
    QString Notice() const { return m_notice; }
    // Whether the engine may start in this process (see the class comment).
    static bool EngineAllowed(QString* why = nullptr);

protected:
    QVBoxLayout* Layout() const { return m_layout; }

private:
    QVBoxLayout* m_layout = nullptr;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    CMapWebPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    CMapPageBridge* m_bridge = nullptr;
    QString m_notice;
};

} // namespace vyra
