/*
 * Decides for each request of the map page whether it may load, comparing the canonical path of a
 * local file with the canonical page folder as a text prefix.
 */
#include "emap/web/MapRequestInterceptor.h"

#include "emap/web/MapTileSchemeHandler.h"
#include "platform/core/Trace.h"

#include <QFileInfo>

namespace vyra {

CMapRequestInterceptor::CMapRequestInterceptor(const QString& pageFolder, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_pageFolder(QFileInfo(pageFolder).canonicalFilePath())
{
}

bool CMapRequestInterceptor::Allows(const QUrl& url, const QString& canonicalPageFolder)
{
    if (url.scheme() == QLatin1String(CMapTileSchemeHandler::kScheme))
        return true;
    if (!url.isLocalFile() || canonicalPageFolder.isEmpty())
        return false;
    // The canonical path has links and ".." resolved and is empty for a missing file, which is
    // thus refused. The added slash keeps "/app/map2/a.js" from matching the folder "/app/map".
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !path.isEmpty() && path.startsWith(canonicalPageFolder + QLatin1Char('/'));
}

void CMapRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allows(info.requestUrl(), m_pageFolder)) {
        Trace(QStringLiteral("Map page: request blocked: ") + info.requestUrl().toString());
        info.block(true);
    }
}

} // namespace vyra
