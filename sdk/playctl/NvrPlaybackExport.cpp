// The playback control's export: the engine's export list for the checked cameras, each listed
// file fetched over HTTP from the NVR and saved under a number of ours.
#include "sdk/playctl/NvrPlaybackCtrl.h"

#include "platform/core/HttpClient.h"
#include "platform/core/HttpUrl.h"
#include "platform/core/Trace.h"
#include "playback/timesearch/RecordXml.h"
#include "sdk/vyrasite/vyrasite.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMetaObject>
#include <QSaveFile>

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
            QSaveFile file(QDir(folder).filePath(
                QStringLiteral("%1.%2").arg(n + 1).arg(ExtensionOf(paths[n]))));
            if (file.open(QIODevice::WriteOnly) && file.write(response.body) == response.body.size()
                && file.commit())
                ++written;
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
