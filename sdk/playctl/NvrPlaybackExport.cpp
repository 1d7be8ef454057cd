// The playback control's export: the engine's export list for the checked cameras, each listed
// file fetched once over HTTP from the NVR and saved under the NVR's name for it, never over a
// file there; the NVR family's tools only when the operator asks for them.
#include "sdk/playctl/NvrPlaybackCtrl.h"

#include "platform/core/HttpClient.h"
#include "platform/core/HttpUrl.h"
#include "platform/core/Paths.h"
#include "platform/core/Trace.h"
#include "playback/timesearch/ExportPaths.h"
#include "playback/timesearch/RecordXml.h"
#include "sdk/vyrasite/vyrasite.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QSet>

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

// "<stem>.<ext>", then "<stem> (2).<ext>", "<stem> (3).<ext>", ... (no dot without an ext).
QString NumberedName(const QString& folder, const QString& stem, int copy, const QString& ext)
{
    QString name = copy < 2 ? stem : QStringLiteral("%1 (%2)").arg(stem).arg(copy);
    if (!ext.isEmpty())
        name += QLatin1Char('.') + ext;
    return QDir(folder).filePath(name);
}

struct LocalName {
    QString stem;
    QString ext;
};

// The NVR's own name for the file (it tells camera and time apart) when it is usable as a file
// name here; otherwise "recording_<n>" with the path's extension.
LocalName LocalNameOf(const QString& path, int n)
{
    const QString segment = UsableExportFileName(path);
    const QFileInfo info(segment);
    if (!segment.isEmpty() && !info.completeBaseName().isEmpty()
        && !segment.startsWith(QLatin1Char('.')))
        return { info.completeBaseName(), info.suffix() };
    return { QStringLiteral("recording_%1").arg(n), ExtensionOf(path) };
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
    const QString& folder, const QString& stem, const QString& ext, const QByteArray& data)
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
    if (!m_exportAllowed)
        return QStringLiteral("This account may not export recordings.");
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

void CNvrPlaybackCtrl::SetExportAllowed(bool allowed)
{
    m_exportAllowed = allowed;
    UpdateExportButton();
}

void CNvrPlaybackCtrl::UpdateExportButton()
{
    // Greyed for an account without the right and for an NVR that does not hand out its files,
    // whatever is ticked; before a login a press says to log in first.
    const bool enabled
        = m_exportAllowed && (m_connectionId < 0 || m_siteType == VYRA_SITE_KEST_PLAYBACK);
    m_exportButton->setEnabled(enabled);
    m_exportButton->setToolTip(enabled ? QString() : ExportRefusal());
}

std::vector<QString> CNvrPlaybackCtrl::ExportList()
{
    VyraSite_Client pb;
    pb.Object(m_connectionId);
    // Every ticked camera with recordings has a slot of its own: the export is not bound to the
    // four pictures that play at once.
    int slot = 0;
    for (int i = 0; i < m_list->count() && i < int(m_cameras.size()); ++i) {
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
        || !ParseRecordXml(QByteArray(text, length), &answer))
        return {};
    // A recording the list names twice (a normal and an event span over the same stretch) is
    // one file.
    std::vector<QString> paths;
    QSet<QString> listed;
    for (const QString& path : answer.paths)
        if (!listed.contains(path)) {
            listed.insert(path);
            paths.push_back(path);
        }
    return paths;
}

namespace {

std::vector<QString> WithoutTools(const std::vector<QString>& paths)
{
    const QString key = FindExportToolKey(paths);
    if (key.isEmpty())
        return paths;
    std::vector<QString> out;
    for (const QString& path : paths)
        if (!IsExportToolPath(path, key))
            out.push_back(path);
    return out;
}

} // namespace

bool CNvrPlaybackCtrl::Export(const QString& folder, bool withTools)
{
    if (!m_exportAllowed || m_exporting.load() || m_connectionId < 0
        || m_siteType != VYRA_SITE_KEST_PLAYBACK || folder.isEmpty())
        return false;
    const std::vector<QString> paths = ExportList();
    return StartExport(withTools ? paths : WithoutTools(paths), folder);
}

void CNvrPlaybackCtrl::OnExportClicked()
{
    if (IsBusy())
        return;
    // What cannot be exported is said before anything is asked.
    if (const QString refusal = ExportRefusal(); !refusal.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Export"), refusal);
        return;
    }
    const std::vector<QString> paths = ExportList();
    auto noFiles = [this] {
        QMessageBox::information(this, QStringLiteral("Export"),
            QStringLiteral("The NVR gave no recording files of the ticked cameras to export."));
    };
    if (paths.empty()) {
        noFiles();
        return;
    }
    // The question and the folder's choice wait with events running: the control may go, or
    // log in elsewhere, or start another export, meanwhile.
    const QPointer<CNvrPlaybackCtrl> self(this);
    const int connection = m_connectionId;
    auto stillSo = [&] {
        return self && m_connectionId == connection && m_exportAllowed && !m_exporting.load();
    };
    bool tools = false;
    if (const QString key = FindExportToolKey(paths); !key.isEmpty()) {
        tools = QMessageBox::question(this, QStringLiteral("Export"), ExportToolQuestion(key),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
        if (!stillSo())
            return;
    }
    // Never the program's own folder (the current folder): the operator's documents.
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Export"), vyra::Paths::DocumentsFolder());
    if (folder.isEmpty() || !stillSo())
        return;
    if (!StartExport(tools ? paths : WithoutTools(paths), folder))
        noFiles();
}

bool CNvrPlaybackCtrl::StartExport(const std::vector<QString>& paths, const QString& folder)
{
    if (paths.empty() || m_exporting.load())
        return false;
    if (m_exporter.joinable())
        m_exporter.join();
    if (!QDir().mkpath(folder))
        return false;
    vyra::HttpUrl base;
    base.host = m_host;
    base.port = m_port;
    if (!vyra::IsValidHttpHost(base.host) || base.port < 1 || base.port > 65535)
        return false;
    m_exporting = true;
    UpdateExportButton();
    m_exporter = std::thread([this, base, paths, folder] {
        int written = 0;
        int failed = 0;
        for (size_t n = 0; n < paths.size(); ++n) {
            // The server's path names what to fetch; its last segment names the file only when
            // it is usable as a file name, and never a folder.
            const std::optional<vyra::HttpUrl> url = vyra::ParseHttpUrl(
                QStringLiteral("http://%1:%2").arg(vyra::HttpHostForUrl(base.host)).arg(base.port)
                + (paths[n].startsWith(QLatin1Char('/')) ? paths[n] : QLatin1Char('/') + paths[n]));
            if (!url || url->host != base.host) {
                vyra::Trace(QStringLiteral("RemotePB Export: path skipped\n"));
                ++failed;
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
                ++failed;
                continue;
            }
            const LocalName name = LocalNameOf(paths[n], int(n + 1));
            if (!StoreUnderFreeName(folder, name.stem, name.ext, response.body).isEmpty()) {
                ++written;
            } else {
                vyra::Trace(QStringLiteral("RemotePB Export: %1 not stored\n").arg(n + 1));
                ++failed;
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, written, failed] {
                m_exporting = false;
                if (m_exporter.joinable())
                    m_exporter.join();
                m_exportFailed = failed;
                UpdateExportButton();
                emit ExportDone(written);
            },
            Qt::QueuedConnection);
    });
    return true;
}
