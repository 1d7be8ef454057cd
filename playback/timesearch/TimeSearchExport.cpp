// The time search's export: the chosen period's recordings of the ticked cameras, and on
// request the NVR family's player and check tools, copied into <root>/<YYYYMMDD>/.
#include "playback/timesearch/TimeSearchDlg.h"

#include "accounts/UACManager.h"
#include "controls/ProgressBarDlg.h"
#include "devices/DeviceManager.h"
#include "devices/EngineCalls.h"
#include "devices/NVRPlayback.h"
#include "devices/NVSInfo.h"
#include "platform/core/Registry.h"
#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"
#include "playback/HttpDownloadDlg.h"
#include "playback/HttpFileDownload.h"
#include "playback/timesearch/ExportPaths.h"
#include "playback/timesearch/PreviewDlg.h"
#include "playback/timesearch/RecordStore.h"
#include "playback/timesearch/TimeSearchHost.h"
#include "runtime/Globals.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSet>

namespace {

std::function<QString(const QString&)>& FolderChooser()
{
    static std::function<QString(const QString&)> chooser;
    return chooser;
}

} // namespace

void CTimeSearchDlg::SetExportFolderChooser(std::function<QString(const QString& preset)> chooser)
{
    FolderChooser() = std::move(chooser);
}

bool CTimeSearchDlg::ExportAllowed() const
{
    CDevice* device = nullptr;
    if (m_strPlaybackDeviceID.isEmpty() || !m_host || !m_host->Devices()
        || !m_host->Devices()->FindDevice(m_strPlaybackDeviceID, device) || !device
        || device->GetNVRFamily() != 4)
        return false;
    CAccount account;
    return MayPlayBack() && g_UACManager.GetCurrentAccount(account) && !g_bLoggedOut
        && account.HasAuthority_Export();
}

void CTimeSearchDlg::UpdateExportButton()
{
    m_export->setEnabled(ExportAllowed());
}

void CTimeSearchDlg::OnExport()
{
    if (m_preview)
        m_preview->hide();
    // Asked now: the button was set for whoever opened the search.
    if (!ExportAllowed()) {
        UpdateExportButton();
        return;
    }
    const auto [start, end] = RequestTimes();
    if (PickerWallClock(false) >= PickerWallClock(true)) {
        vyra::MessageBox::ShowId(this, 185);
        return;
    }
    if (end - start < 3) {
        vyra::MessageBox::ShowId(this, 186);
        return;
    }
    const std::vector<Ticked> ticked = TickedRows();
    if (ticked.empty()) {
        vyra::MessageBox::Show(this, QStringLiteral("No cameras selected!"));
        return;
    }
    KillTimer(kPreviewTimer); // no more hover previews for the life of the dialog
    const QString type = TypeCode(m_type->currentIndex());
    CDevice* device = nullptr;
    if (!m_host || !m_host->Devices()
        || !m_host->Devices()->FindDevice(m_strPlaybackDeviceID, device))
        return;
    auto* pb = dynamic_cast<CNVSInfo*>(device);
    if (!pb)
        return;
    const bool second = pb->GetNVRFamily() == 4;
    CNVRPlayback adapter;
    adapter.SetNVR(second ? 1 : 0, pb);
    CRecordStore& store = CRecordStore::Shared();
    for (size_t p = 0; p < ticked.size(); ++p) {
        // The row's own site: two channels of one NVR may carry one name.
        const QString site = ticked[p].site > 0 ? QString::number(ticked[p].site)
                                                : store.SiteTextOf(ticked[p].siteName);
        if (site.isEmpty())
            vyra::Trace(QStringLiteral("====Can't Find Site ID frome m_SiteNameIDmap !! ===="));
        adapter.SetTimeStamp(
            QString::number(p), ticked[p].siteName, ticked[p].mac, type, start, end, site);
    }
    if (second) {
        // Only this export's folders count, never another NVR's leftovers.
        store.RecordPaths.clear();
        QByteArray answer;
        if (engine::GetExportRecordFile(pb->GetConnectionID(), answer))
            ReadAnswer(answer, nullptr);
    }
    // A file the list names twice (a normal and an event span over the same stretch) is
    // fetched once: a second download would ask to replace the file just stored.
    std::vector<QString> paths;
    QSet<QString> listed;
    for (const QString& path : store.RecordPaths)
        if (!listed.contains(path)) {
            listed.insert(path);
            paths.push_back(path);
        }
    if (paths.empty())
        return;
    const QString host = pb->GetIP();
    const int port = pb->GetPort(0).toInt();
    vyra::Trace(QStringLiteral("====OnCheck Export Tool===="));
    const QString key = FindExportToolKey(paths);
    vyra::Trace(QStringLiteral("====Export Tool : %1====").arg(key));
    // The questions and downloads below wait with events running: the dialog may go in them.
    const QPointer<CTimeSearchDlg> self(this);
    bool tools = true;
    if (!key.isEmpty()) {
        tools = vyra::MessageBox::Show(
                    this, ExportToolQuestion(key), vyra::MB_YESNO | vyra::MB_ICONINFORMATION)
            == vyra::IDYES;
        if (!self)
            return;
        vyra::Trace(tools ? QStringLiteral("====Download Tool====")
                          : QStringLiteral("====Do not Download Tool===="));
    }

    // The export root: the folder the operator chooses, preset from the last one.
    const QString preset
        = ExportPickerFolder(vyra::Registry::GetValue(vyra::Hive::CurrentUser,
                                 vyra::UserProductKey(), QStringLiteral("ExportFolder"))
                                 .value_or(QString()),
            m_host->DataFolder() + QStringLiteral("/Export"));
    const QString root = FolderChooser()
        ? FolderChooser()(preset)
        : QFileDialog::getExistingDirectory(this, QString(), preset);
    // The question and the folder's choice waited: the user of now is asked again below, before
    // each file.
    if (!self || root.isEmpty() || !ExportAllowed())
        return;
    vyra::Registry::SetValue(
        vyra::Hive::CurrentUser, vyra::UserProductKey(), QStringLiteral("ExportFolder"), root);

    const QDate today = QDate::currentDate();
    // Paths refused as unusable are counted, so that an export that fetched nothing is not
    // reported as done.
    int fetched = 0;
    int refused = 0;
    QString refusal;
    // The files of this export: each recording gets one of its own, even where the NVR gives
    // two (two cameras of one name) the same name; only a file there before is asked about.
    QSet<QString> taken;
    QStringList kept; // files there before that the operator chose to keep
    for (const QString& path : paths) {
        if (!tools && IsExportToolPath(path, key))
            continue;
        if (!ExportAllowed())
            return;
        QString why;
        const std::optional<ExportTarget> target
            = MakeExportTarget(root, today, path, host, port, &why);
        if (!target) {
            vyra::Trace(QStringLiteral("Export: record path skipped: ") + why);
            if (refused++ == 0)
                refusal = why;
            continue;
        }
        const QString localFile = DistinctExportFile(target->localFile, taken);
        taken.insert(localFile);
        vyra::Trace(QStringLiteral("====export folder : %1====").arg(localFile));
        if (!QDir().mkpath(target->folder) || !QFileInfo(target->folder).isDir()) {
            vyra::MessageBox::Show(
                this, CHttpFileDownload::ErrorText(CHttpFileDownload::kFileError, target->folder));
            return;
        }
        // The download dialog shows its own errors. It goes with this dialog when that goes
        // during the download, so it is not a local.
        const QPointer<CHttpDownloadDlg> download = new CHttpDownloadDlg(this);
        download->SetUrl(target->url.ToString());
        download->SetLocalPath(localFile);
        const int answer = download->DoModal();
        const bool keptOld = download && download->ReplaceDeclined();
        delete download.data();
        if (!self)
            return;
        if (answer != QDialog::Accepted && keptOld) {
            kept << QFileInfo(localFile).fileName(); // the rest is still fetched
            continue;
        }
        if (answer != QDialog::Accepted)
            return; // the export has failed
        ++fetched;
    }
    if (refused > 0 && fetched == 0 && kept.isEmpty()) {
        vyra::MessageBox::Show(this,
            QStringLiteral("Export failed: the NVR named no usable record path (%1).").arg(refusal),
            vyra::MB_OK | vyra::MB_ICONERROR);
        return;
    }
    const int total = fetched + refused + int(kept.size());
    // Nothing fetched is no export, though files kept were asked about.
    const bool exported = fetched > 0 || total == 0;
    QString done = exported ? QStringLiteral("File has been exported")
                            : QStringLiteral("No file has been exported.");
    if (refused > 0)
        done += QStringLiteral("\n%1 of %2 files were not exported: the NVR named no usable "
                               "record path for them.")
                    .arg(refused)
                    .arg(total);
    if (!kept.isEmpty())
        done += QStringLiteral("\n%1 of %2 files were already in the folder and were kept, not "
                               "replaced: %3")
                    .arg(kept.size())
                    .arg(total)
                    .arg(kept.join(QStringLiteral(", ")));
    vyra::MessageBox::Show(this, done);
    if (!self || !exported)
        return;
    hide();
    setResult(QDialog::Accepted);
}
