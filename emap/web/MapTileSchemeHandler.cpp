/*
 * Answers tile requests in two steps: first from the tile folder, read at once, then through the
 * address template, fetched on a pool thread whose result is queued back to the application's
 * thread. The folder and the template are two separate settings in function-local statics; each
 * goes through its installed read and write functions, or plain memory without them.
 */
#include "emap/web/MapTileSchemeHandler.h"

#include "emap/MapTileSource.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace vyra {

namespace {

// One setting. The reader and the writer are tested separately, so install both together: with
// only one of them, a value would be written to one place and read from another.
struct TileFolderStore {
    QString memory;
    std::function<QString()> read;
    std::function<void(const QString&)> write;
};

// A function-local static is built at first use, so the stores can be set from a static
// initialiser before main, whatever order the files are initialised in.
TileFolderStore& Store()
{
    static TileFolderStore store;
    return store;
}

TileFolderStore& TemplateStore()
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

QString CMapTileSchemeHandler::TileUrlTemplate()
{
    return TemplateStore().read ? TemplateStore().read() : TemplateStore().memory;
}

void CMapTileSchemeHandler::SetTileUrlTemplate(const QString& urlTemplate)
{
    if (TemplateStore().write)
        TemplateStore().write(urlTemplate);
    else
        TemplateStore().memory = urlTemplate;
}

void CMapTileSchemeHandler::SetTileUrlTemplateStore(
    std::function<QString()> read, std::function<void(const QString&)> write)
{
    TemplateStore().read = std::move(read);
    TemplateStore().write = std::move(write);
}

// Sets z, x and y only when the whole address matches; on false they keep the caller's values.
bool CMapTileSchemeHandler::TileOf(const QUrl& url, int& z, int& x, int& y)
{
    if (url.scheme() != QLatin1String(kScheme))
        return false;
    // Nine digits at most keep toInt within range: 999999999 is below 2147483647.
    // "vyratile:tiles/3/4/2.png" gives z 3, x 4, y 2.
    static const QRegularExpression tile(
        QStringLiteral("^/*tiles/(\\d{1,2})/(\\d{1,9})/(\\d{1,9})\\.png$"));
    // Without the query and the fragment, "tiles/3/4/2.png?v=1" still meets the pattern's end
    // anchor.
    const QString rest
        = url.toString(QUrl::RemoveScheme | QUrl::RemoveQuery | QUrl::RemoveFragment);
    const QRegularExpressionMatch m = tile.match(rest);
    if (!m.hasMatch())
        return false;
    z = m.captured(1).toInt();
    x = m.captured(2).toInt();
    y = m.captured(3).toInt();
    return true;
}

QString CMapTileSchemeHandler::TilePath(const QUrl& url, const QString& folder)
{
    int z = 0, x = 0, y = 0;
    if (folder.isEmpty() || !TileOf(url, z, x, y))
        return {};
    // Built from the parsed numbers, not the request's text: folder "/maps" with
    // "tiles/03/4/2.png" gives "/maps/3/4/2.png".
    return folder + QStringLiteral("/%1/%2/%3.png").arg(z).arg(x).arg(y);
}

void CMapTileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    // The folder is read anew for each request, so a changed setting takes effect with the next
    // tile.
    const QString path = TilePath(job->requestUrl(), TileFolder());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        const QString urlTemplate = TileUrlTemplate();
        int z = 0, x = 0, y = 0;
        if (urlTemplate.isEmpty() || !TileOf(job->requestUrl(), z, x, y)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The fetch blocks: a pool thread does it, the answer comes back on this thread while
        // the job still exists.
        QPointer<QWebEngineUrlRequestJob> guard(job);
        // The pool thread works on copies and only carries the guard along; the job is touched
        // back on the application's thread, after the guard is checked.
        QThreadPool::globalInstance()->start([guard, urlTemplate, z, x, y] {
            const QByteArray data = FetchLocalTile(urlTemplate, z, x, y);
            QCoreApplication* app = QCoreApplication::instance();
            // A fetch may end after the application object has gone; then there is no thread to
            // answer on.
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app,
                [guard, data] {
                    if (!guard)
                        return;
                    if (data.isEmpty()) {
                        guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
                        return;
                    }
                    // The buffer must outlive the engine's reading of it, so the job owns it and
                    // deletes it with itself.
                    auto* buffer = new QBuffer(guard);
                    buffer->setData(data);
                    guard->reply(QByteArrayLiteral("image/png"), buffer);
                },
                Qt::QueuedConnection);
        });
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
    // Path syntax means an address has no host or port, just a path after the colon. LocalScheme
    // puts tiles under the engine's rules for file URLs.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace vyra
