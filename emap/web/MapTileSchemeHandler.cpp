#include "emap/web/MapTileSchemeHandler.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace vyra {

namespace {

struct TileFolderStore {
    QString memory;
    std::function<QString()> read;
    std::function<void(const QString&)> write;
};

TileFolderStore& Store()
{
    static TileFolderStore store;
    return store;
}

} // namespace

CMapTileSchemeHandler::CMapTileSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

QString CMapTileSchemeHandler::TileFolder()
{
    return Store().read ? Store().read() : Store().memory;
}

void CMapTileSchemeHandler::SetTileFolder(const QString& folder)
{
    if (Store().write)
        Store().write(folder);
    else
        Store().memory = folder;
}

void CMapTileSchemeHandler::SetTileFolderStore(
    std::function<QString()> read, std::function<void(const QString&)> write)
{
    Store().read = std::move(read);
    Store().write = std::move(write);
}

QString CMapTileSchemeHandler::TilePath(const QUrl& url, const QString& folder)
{
    if (folder.isEmpty() || url.scheme() != QLatin1String(kScheme))
        return {};
    static const QRegularExpression tile(
        QStringLiteral("^/*tiles/(\\d{1,2})/(\\d{1,9})/(\\d{1,9})\\.png$"));
    const QString rest
        = url.toString(QUrl::RemoveScheme | QUrl::RemoveQuery | QUrl::RemoveFragment);
    const QRegularExpressionMatch m = tile.match(rest);
    if (!m.hasMatch())
        return {};
    return folder + QLatin1Char('/') + m.captured(1) + QLatin1Char('/') + m.captured(2)
        + QLatin1Char('/') + m.captured(3) + QStringLiteral(".png");
}

void CMapTileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QString path = TilePath(job->requestUrl(), TileFolder());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Tiles are small; a cap keeps a stray huge file out of memory.
    const QByteArray data = file.read(4 * 1024 * 1024);
    auto* buffer = new QBuffer(job);
    buffer->setData(data);
    job->reply(QByteArrayLiteral("image/png"), buffer);
}

void CMapTileSchemeHandler::RegisterScheme()
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace vyra
