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

#include <QDesktopServices>
#include <QUrl>

namespace vyra {

namespace {

std::function<void(const QString&)>& FolderOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

} // namespace

void CellsController::SetSnapshotFolderOpener(std::function<void(const QString&)> opener)
{
    FolderOpener() = std::move(opener);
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
    m_frame.ShowSnapshotStatus(CSnapshot::LastSavedFiles(), folder);
    if (FolderOpener()) {
        FolderOpener()(folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QImage CellsController::DewarpSnapshot(const QString& viewerId, const QImage& picture)
{
    CViewerManager* viewers = m_frame.Viewers();
    CViewerInfo* tile = nullptr;
    if (!viewers || picture.isNull() || !viewers->FindByUUID(viewerId, &tile) || !tile
        || !tile->Display().PanoEnabled)
        return {};
    // A tile the pump shows dewarped now: its own engine renders the picture, so the file shows
    // the view the operator has turned and zoomed to. Buffers of its own.
    ICameraControl& cameraControl = m_links.CameraControl();
    CPanoramaManager* engines = cameraControl.PanoramaManager();
    const CViewerDisplaySettings& d = tile->Display();
    // The picture comes turned as the tile shows it (the snapshot turns it), as the pump hands
    // its engine the turned frame.
    const QImage turned = picture.format() == QImage::Format_RGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    if (engines && d.Panorama && engines->Holds(d.Panorama) && d.Panorama->IsReady()
        && CTileDewarper::EngineFits(*d.Panorama, d)) {
        CTileDewarper dewarper(*engines);
        const QImage* out = dewarper.Process(*tile, turned);
        return out ? out->copy() : QImage();
    }
    // Otherwise an engine of this picture's own, set up from the tile and gone with the job:
    // the tile's engine stays the pump's to make.
    CPanoramaManager own;
    CTileDewarper dewarper(own);
    dewarper.SetCameraLookup([&cameraControl](const QString& id, CTileDewarper::CameraAccess& out) {
        return cameraControl.DewarpCameraAccess(id, out);
    });
    return dewarper.ProcessOnce(*tile, turned);
}

} // namespace vyra
