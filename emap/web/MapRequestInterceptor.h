#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

namespace vyra {

// Lets the map page load only its own files (inside the page folder) and tiles from the tile
// scheme; every other request, local or remote, is blocked. Called on the engine's IO thread:
// it reads only what it was given at construction.
class CMapRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    CMapRequestInterceptor(const QString& pageFolder, QObject* parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    // The rule alone, for tests.
    static bool Allows(const QUrl& url, const QString& canonicalPageFolder);

private:
    const QString m_pageFolder; // canonical
};

} // namespace vyra
