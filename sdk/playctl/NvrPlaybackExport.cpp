// The playback control's export: the engine's export list for the checked cameras, each listed
// file fetched over HTTP from the NVR and saved under a number of ours, never over a file there.
#include "sdk/playctl/NvrPlaybackCtrl.h"

#include "platform/core/HttpClient.h"
#include "platform/core/HttpUrl.h"
#include "platform/core/Trace.h"
#include "playback/timesearch/RecordXml.h"
#include "sdk/vyrasite/vyrasite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMetaObject>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxFileBytes = qint64(2) << 30;

// The listed file's extension when it is 1..5 letters or digits, else "bin".
QString ExtensionOf(const QString& path)
{
    const QString ext = QFileInfo(path).suffix();
    if (ext.isEmpty() || ext.size() > 5)
        return QStringLiteral("bin");
    for (QChar c : ext)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return QStringLiteral("bin");
    return ext.toLower();
}

// "<stem>.<ext>", then "<stem> (2).<ext>", "<stem> (3).<ext>", ...
QString NumberedName(const QString& folder, int stem, int copy, const QString& ext)
{
    return QDir(folder).filePath(copy < 2
            ? QStringLiteral("%1.%2").arg(stem).arg(ext)
            : QStringLiteral("%1 (%2).%3").arg(stem).arg(copy).arg(ext));
}

constexpr int kMaxCopies = 10000;

bool WriteAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

// Stores data under the first of the stem's names that is free and gives that name; empty when
// nothing could be stored. A file already there (the operator's own, or an earlier export's) is
// never replaced: the name is taken only when it does not exist at that instant (linkat and
// O_EXCL both refuse an existing name, a dangling link included).
QString StoreUnderFreeName(
    const QString& folder, int stem, const QString& ext, const QByteArray& data)
{
    // An unnamed file that gets its name only once complete: nothing half-written ever carries a
    // name, not even after a crash.
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        if (!WriteAll(fd, data)) {
            ::close(fd);
            return {};
        }
        bool linkable = true;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int copy = 1; linkable && copy <= kMaxCopies; ++copy) {
            const QString name = NumberedName(folder, stem, copy, ext);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                    AT_SYMLINK_FOLLOW)
                == 0) {
                ::close(fd);
                return name;
            }
            linkable = errno == EEXIST;
        }
        ::close(fd);
        if (linkable)
            return {}; // every name taken
    }
    // A file system without unnamed files (or links): create the name exclusively and fill it;
    // a failed write takes away only the file it created.
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const QString name = NumberedName(folder, stem, copy, ext);
        const QByteArray native = QFile::encodeName(name);
        const int out = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const bool ok = WriteAll(out, data);
        ::close(out);
        if (ok)
            return name;
        ::unlink(native.constData());
        return {};
    }
    return {};
}

} // namespace

QString CNvrPlaybackCtrl::ExportRefusal() const
{
    if (m_connectionId < 0)
        return QStringLiteral("Log in to an NVR first.");
    if (m_siteType != VYRA_SITE_KEST_PLAYBACK)
        return QStringLiteral(
            "This NVR does not hand out its recording files, so they cannot be exported.");
    for (int i = 0; i < m_list->count() && i < int(m_cameras.size()); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked && !m_cameras[size_t(i)].spans.empty())
            return {};
    return QStringLiteral("Tick a camera that has recordings on this day first.");
}

bool CNvrPlaybackCtrl::Export(const QString& folder)
{
    if (m_exporting.load() || m_connectionId < 0 || m_siteType != VYRA_SITE_KEST_PLAYBACK
        || folder.isEmpty())
        return false;
    if (m_exporter.joinable())
        m_exporter.join();
    VyraSite_Client pb;
    pb.Object(m_connectionId);
    int slot = 0;
    for (int i = 0; i < m_list->count() && i < int(m_cameras.size()) && slot < 4; ++i) {
        const PlaybackCamera& camera = m_cameras[size_t(i)];
        if (m_list->item(i)->checkState() != Qt::Checked || camera.spans.empty())
            continue;
        pb.SetTimeStamp(QByteArray::number(slot++).constData(), camera.name.toUtf8().constData(),
            camera.mac.toUtf8().constData(), "0", camera.firstStart, camera.lastEnd, std::string(),
            0);
    }
    char* text = nullptr;
    int length = 0;
    RecordAnswer answer;
    if (slot == 0 || !pb.GetExportRecordFile(&text, &length, 0) || !text || length <= 0
        || !ParseRecordXml(QByteArray(text, length), &answer) || answer.paths.empty())
        return false;
    if (!QDir().mkpath(folder))
        return false;
    vyra::HttpUrl base;
    base.host = m_host;
    base.port = m_port;
    if (!vyra::IsValidHttpHost(base.host) || base.port < 1 || base.port > 65535)
        return false;
    std::vector<QString> paths = answer.paths;
    m_exporting = true;
    m_exporter = std::thread([this, base, paths, folder] {
        int written = 0;
        for (size_t n = 0; n < paths.size(); ++n) {
            // The server's path only names what to fetch; it never names the file.
            const std::optional<vyra::HttpUrl> url = vyra::ParseHttpUrl(
                QStringLiteral("http://%1:%2").arg(vyra::HttpHostForUrl(base.host)).arg(base.port)
                + (paths[n].startsWith(QLatin1Char('/')) ? paths[n] : QLatin1Char('/') + paths[n]));
            if (!url || url->host != base.host) {
                vyra::Trace(QStringLiteral("RemotePB Export: path skipped\n"));
                continue;
            }
            vyra::HttpRequest request;
            request.url = *url;
            request.connectTimeoutMs = request.sendTimeoutMs = request.receiveTimeoutMs = 10000;
            request.maxBodyBytes = kMaxFileBytes;
            const vyra::HttpResponse response = vyra::HttpClient::Perform(request);
            const qint64 announced = response.ContentLength();
            if (!response.Ok() || response.status != 200 || response.truncated
                || (announced >= 0 && announced != response.body.size())) {
                vyra::Trace(QStringLiteral("RemotePB Export: %1 failed (%2)\n")
                                .arg(n + 1)
                                .arg(response.status));
                continue;
            }
            if (!StoreUnderFreeName(folder, int(n + 1), ExtensionOf(paths[n]), response.body)
                     .isEmpty())
                ++written;
            else
                vyra::Trace(QStringLiteral("RemotePB Export: %1 not stored\n").arg(n + 1));
        }
        QMetaObject::invokeMethod(
            this,
            [this, written] {
                m_exporting = false;
                if (m_exporter.joinable())
                    m_exporter.join();
                emit ExportDone(written);
            },
            Qt::QueuedConnection);
    });
    return true;
}
