// The snapshots the cells ask of the frame: the folder, the formats of the Basic Setting page,
// the folder opened after a snapshot, and a dewarped tile's picture through its dewarping.
#include "mainframe/live/CellsController.h"

#include "app/VyraClientDoc.h"
#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "cameractl/TileDewarper.h"
#include "liveview/Snapshot.h"
#include "liveview/ViewerManager.h"
#include "mainframe/BasicSettingControl.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "mainframe/settingsheet/ISettingsSheet.h"
#include "platform/core/Trace.h"

#include <QDir>
#include <QMainWindow>
#include <QProcess>
#include <QStatusBar>

namespace vyra {

namespace {

std::function<void(const QString&)>& FolderOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

QString& FolderProgram()
{
    static QString program;
    return program;
}

// How long the line about a folder that could not be opened stays in the status bar.
constexpr int kFolderStatusMs = 15000;

void TellFolderNotOpened(QWidget* window, const QString& folder, const QString& why)
{
    auto* frame = qobject_cast<QMainWindow*>(window);
    if (!frame)
        return;
    const QString text
        = QStringLiteral("The snapshot folder %1 could not be opened: %2. The pictures are there.")
              .arg(QDir::toNativeSeparators(folder), why);
    Trace(text);
    frame->statusBar()->showMessage(text, kFolderStatusMs);
}

} // namespace

void CellsController::SetSnapshotFolderOpener(std::function<void(const QString&)> opener)
{
    FolderOpener() = std::move(opener);
}

void CellsController::SetSnapshotFolderProgram(const QString& program)
{
    FolderProgram() = program;
}

QString CellsController::SnapshotFolder() const
{
    QString configured;
    m_links.SettingsSheet().BasicSettings().GetSnapshotPath(configured);
    const QString folder = CSnapshot::ResolveFolder(configured, CVyraClientDoc::DataFolderPath());
    if (folder.isEmpty())
        m_frame.ShowSnapshotStatus({}, {});
    return folder;
}

void CellsController::SnapshotFormats(bool& bmp, bool& jpg, bool& png) const
{
    int b = 0, j = 0, p = 0;
    m_links.SettingsSheet().BasicSettings().GetBmpFormat(b);
    m_links.SettingsSheet().BasicSettings().GetJpgFormat(j);
    m_links.SettingsSheet().BasicSettings().GetPngFormat(p);
    bmp = b != 0;
    jpg = j != 0;
    png = p != 0;
}

void CellsController::OpenSnapshotFolder(const QString& folder)
{
    const QStringList saved = CSnapshot::LastSavedFiles();
    m_frame.ShowSnapshotStatus(saved, folder);
    // Nothing saved (a tile this user may not use, no format chosen): the status bar says so and
    // no folder opens, as the folder holds the pictures of every account.
    if (saved.isEmpty())
        return;
    if (FolderOpener()) {
        FolderOpener()(folder);
        return;
    }
    // The desktop's opener runs on its own. When it cannot be started, or reports a failure (no
    // file manager for folders, for one), the status bar says so: the folder never just stays
    // shut.
    QWidget* window = m_frame.Window();
    if (!window)
        return;
    const QString program
        = FolderProgram().isEmpty() ? QStringLiteral("xdg-open") : FolderProgram();
    // No parent: a file manager that the opener keeps running is not ended with the program.
    auto* opener = new QProcess;
    opener->setProgram(program);
    opener->setArguments({ folder });
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, window,
        [window, opener, folder, program](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            TellFolderNotOpened(window, folder, QStringLiteral("%1 cannot be started").arg(program));
            opener->deleteLater();
        });
    QObject::connect(opener, &QProcess::finished, window,
        [window, opener, folder, program](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                TellFolderNotOpened(window, folder,
                    status == QProcess::NormalExit
                        ? QStringLiteral("%1 ended with code %2").arg(program).arg(code)
                        : QStringLiteral("%1 stopped").arg(program));
            opener->deleteLater();
        });
    opener->start();
}

QImage CellsController::DewarpSnapshot(
    const QString& viewerId, const CViewerInfo& asAsked, const QImage& picture)
{
    if (picture.isNull())
        return {};
    // The picture comes turned as the tile shows it (the snapshot turns it), as the pump hands
    // its engine the turned frame.
    const QImage turned = picture.format() == QImage::Format_RGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    ICameraControl& cameraControl = m_links.CameraControl();
    // The snapshot waited for the picture: a drop, a swap or a new grid meanwhile may have given
    // the tile another camera (a swap hands it that camera's settings too). Only a tile that
    // still shows the camera dewarps it; otherwise the settings it had when the snapshot was
    // asked do.
    CViewerManager* viewers = m_frame.Viewers();
    CViewerInfo* tile = nullptr;
    if (viewers && viewers->FindByUUID(viewerId, &tile) && tile
        && tile->GetDeviceID() == asAsked.GetDeviceID()) {
        if (!tile->Display().PanoEnabled)
            return {};
        // A tile the pump shows dewarped now: its own engine renders the picture, so the file
        // shows the view the operator has turned and zoomed to. Buffers of its own.
        CPanoramaManager* engines = cameraControl.PanoramaManager();
        const CViewerDisplaySettings& d = tile->Display();
        if (engines && d.Panorama && engines->Holds(d.Panorama) && d.Panorama->IsReady()
            && CTileDewarper::EngineFits(*d.Panorama, d)) {
            CTileDewarper dewarper(*engines);
            const QImage* out = dewarper.Process(*tile, turned);
            return out ? out->copy() : QImage();
        }
    } else {
        tile = nullptr;
    }
    const CViewerInfo& settings = tile ? *tile : asAsked;
    if (!settings.Display().PanoEnabled)
        return {};
    // Otherwise an engine of this picture's own, set up from the tile and gone with the job:
    // the tile's engine stays the pump's to make.
    CPanoramaManager own;
    CTileDewarper dewarper(own);
    dewarper.SetCameraLookup([&cameraControl](const QString& id, CTileDewarper::CameraAccess& out) {
        return cameraControl.DewarpCameraAccess(id, out);
    });
    return dewarper.ProcessOnce(settings, turned);
}

} // namespace vyra
