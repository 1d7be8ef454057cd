/*
 * Takes still pictures of single cameras or of the whole view and writes them as BMP, JPG and PNG
 * files. RunJob, on the user-interface thread, checks the rights, copies what is needed from the
 * tiles into Source records and starts a worker. For each source the worker runs
 * TakeCameraSnapshot, which copies the engine's current image under a lock, rotates and dewarps it
 * where asked, and saves it. Dewarping is called back onto the user-interface thread, so that
 * thread pumps messages until the worker sets a flag. The list of saved files is read only after
 * the worker has ended.
 */
#include "liveview/Snapshot.h"

#include "controls/ProgressBarDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellRights.h"
#include "liveview/FrameDecoder.h"
#include "liveview/ImageRotate.h"
#include "liveview/LiveviewHost.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Waits.h"
#include "sdk/vyrasite/VyraSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWidget>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

namespace {

std::function<QDateTime()>& NowHook()
{
    static std::function<QDateTime()> hook;
    return hook;
}

QString TimeText(const QDateTime& t)
{
    // Fixed width, so names sort by time: 04:05:06 ends in 040506. Two snapshots of the same cell
    // within one second get the same name, and the later one replaces the earlier.
    return t.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Largest picture the decoder writes: 2800 x 2200 at 3 bytes.
constexpr int kDecodeCapacity = 18480000;
// Bounds a picture to 5000 x 5000 x 3 = 75,000,000 bytes, which still fits an int.
constexpr int kMaxSide = 5000;

} // namespace

namespace {

// Replaced as a whole at the end of a job; a job that returns early leaves the previous list.
QStringList& LastSaved()
{
    static QStringList files;
    return files;
}

} // namespace

QStringList CSnapshot::LastSavedFiles()
{
    return LastSaved();
}

void CSnapshot::SetNowForTest(std::function<QDateTime()> now)
{
    // To be set while no job runs: the worker calls Now() without a lock.
    NowHook() = std::move(now);
}

QDateTime CSnapshot::Now()
{
    return NowHook() ? NowHook()() : QDateTime::currentDateTime();
}

QString CSnapshot::ResolveFolder(const QString& configured, const QString& dataFolder)
{
    // A relative setting is not resolved against the working directory; like an empty one it gives
    // way to the data folder.
    QString path = configured.trimmed();
    if (path.isEmpty() || QDir::isRelativePath(path))
        path = dataFolder + QStringLiteral("/Snapshot");
    path = QDir::cleanPath(path);
    if (!QDir().mkpath(path))
        return QString();
    // Asked after mkpath, because canonicalFilePath() is empty for a path that does not exist.
    // Symbolic links are resolved, so the caller gets the real folder, or an empty text when there
    // is none.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QFileInfo(canonical).isDir() ? canonical : QString();
}

QString CSnapshot::CameraBaseName(const QString& folder, int cellIndex, const QDateTime& t)
{
    // Without an extension: SavePicture adds one per format. The cell index keeps the files of one
    // job apart, as they share the time.
    return QStringLiteral("%1/Snapshot_Site0_Cam%2_%3").arg(folder).arg(cellIndex).arg(TimeText(t));
}

QString CSnapshot::MatrixBaseName(const QString& folder, const QDateTime& t)
{
    return QStringLiteral("%1/Snapshot_Matrix_%2").arg(folder, TimeText(t));
}

QImage CSnapshot::FromBottomUpBgr(const uint8_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return QImage();
    // Only borrows the caller's bytes. The stride is given because the rows are packed: 101 pixels
    // take 303 bytes, where QImage would otherwise expect rows padded to 304.
    const QImage rows(pixels, width, height, qsizetype(width) * 3, QImage::Format_BGR888);
    return rows.mirrored(false, true); // a deep copy, top row first
}

int CSnapshot::SavePicture(
    const QImage& image, const QString& base, const Formats& formats, QStringList* paths)
{
    if (image.isNull())
        return 0;
    int written = 0;
    const struct {
        bool on;
        const char* ext;
        const char* format;
    } kinds[] = { { formats.bmp, ".bmp", "BMP" }, { formats.jpg, ".jpg", "JPG" },
        { formats.png, ".png", "PNG" } };
    for (const auto& k : kinds) {
        if (!k.on)
            continue;
        const QString path = base + QLatin1String(k.ext);
        // QSaveFile follows a link and would write its target; with the link gone the picture
        // lands in this folder.
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        // QSaveFile writes a temporary file and puts it in place on commit, so a failed save
        // leaves an older file of that name untouched. Commit is tried only when the encoder
        // succeeded.
        if (image.save(&file, k.format) && file.commit()) {
            ++written;
            if (paths)
                paths->append(path);
        }
    }
    return written;
}

int CSnapshot::TakeCameraSnapshot(const Source& s, const QString& base, const Formats& f,
    const Dewarp& dewarp, QStringList* written)
{
    VyraSite engine;
    engine.Object(s.connectionId);
    // Points into the bytes of s, which must stay unchanged until the last engine call.
    const char* ch = s.channel.constData();
    // A direct connection is addressed by the number 0, others by their channel text; each engine
    // call below makes the same choice. The cookie received here has to go back with the unlock.
    auto lock = [&](int& cookie) {
        return s.direct ? engine.CurImageLock(0, cookie) : engine.CurImageLock(ch, cookie);
    };
    int cookie = 0;
    if (!lock(cookie))
        return -101;
    BITMAPINFO bmi;
    unsigned char* image = nullptr;
    RECT rect;
    if (s.direct)
        engine.CurImageGet(0, &bmi, &image, &rect);
    else
        engine.CurImageGet(ch, &bmi, &image, &rect);
    const bool mpeg = s.direct ? engine.IsMPEG(0) : engine.IsMPEG(ch);
    const bool h264 = mpeg && (s.direct ? engine.IsH264(0) : engine.IsH264(ch));
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    // A JPEG camera gives compressed bytes, which are decoded here. MPEG and H.264 streams, and
    // cameras marked decodedRows, give finished rows of 3 bytes a pixel.
    if (!mpeg && !s.decodedRows) {
        unsigned char* jpeg = nullptr;
        int size = 0;
        const bool got = s.direct ? engine.GetJPEGRowImage(0, &jpeg, &size, cookie)
                                  : engine.GetJPEGRowImage(ch, &jpeg, &size, cookie);
        if (got && jpeg && size > CFrameDecoder::kMinOpenSize
            && size < CFrameDecoder::kMaxOpenSize) {
            // The engine's bytes may be read only under the lock. With a copy the lock can be
            // given back before the decoding, so the stream is not held up by it.
            std::vector<uint8_t> data(jpeg, jpeg + size);
            s.direct ? engine.CurImageUnLock(0, cookie) : engine.CurImageUnLock(ch, cookie);
            // Marks the lock as given back, so that the common unlock further down does not do it
            // twice.
            cookie = -1;
            pixels.resize(kDecodeCapacity);
            CFrameDecoder decoder;
            if (!decoder.Open(size, 0)
                || decoder.DecodeBgr24BottomUp(
                       data.data(), size, pixels.data(), kDecodeCapacity, &width, &height)
                    != 0)
                width = height = 0;
        }
    } else {
        unsigned char* rows = nullptr;
        BITMAPINFO rowInfo;
        bool got = false;
        if (h264)
            got = s.direct ? engine.GetH264RowImage(0, &rows, &rowInfo, cookie)
                           : engine.GetH264RowImage(ch, &rows, &rowInfo, cookie);
        else
            got = s.direct ? engine.GetRowImage(0, &rows, &rowInfo, cookie)
                           : engine.GetRowImage(ch, &rows, &rowInfo, cookie);
        // The row call may leave its header empty; the image's own header has the size.
        width = rowInfo.bmiHeader.biWidth > 0 ? rowInfo.bmiHeader.biWidth : bmi.bmiHeader.biWidth;
        height
            = rowInfo.bmiHeader.biHeight > 0 ? rowInfo.bmiHeader.biHeight : bmi.bmiHeader.biHeight;
        // Both sides are bounded before they are multiplied, so the copy stays within 75,000,000
        // bytes. The rows are taken as packed, as FromBottomUpBgr expects them.
        if (got && rows && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide)
            pixels.assign(rows, rows + size_t(width) * size_t(height) * 3);
        else
            width = height = 0;
    }
    // The lock is still held here after the row branch, and after a JPEG that was missing or
    // outside the size limits.
    if (cookie != -1)
        s.direct ? engine.CurImageUnLock(0, cookie) : engine.CurImageUnLock(ch, cookie);
    // The failures above left 0 x 0 and end here; for a decoded JPEG this is also the first check
    // of its sides.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return -101;
    // Other angles leave the picture as it is. The same buffer is source and target, and the new
    // sides are taken over only when the rotation succeeded.
    if (s.rotation == 90 || s.rotation == 180 || s.rotation == 270) {
        NIQ_MEM2::CImageRotate rotator;
        int w = width, h = height;
        if (rotator.Rotate(pixels.data(), width, height, pixels.data(), &w, &h, 3, s.rotation)) {
            width = w;
            height = h;
        }
    }
    QImage picture = FromBottomUpBgr(pixels.data(), width, height);
    if (s.panorama && dewarp) {
        // Waits for the user-interface thread; the image lock was given back before. A null result
        // keeps the picture without dewarping.
        QImage dewarped = dewarp(s, picture);
        if (!dewarped.isNull())
            picture = std::move(dewarped);
    }
    SavePicture(picture, base, f, written);
    // Says that a picture was obtained; which files were really written shows in the list.
    return 1;
}

namespace {

bool SourceOfTile(CDeviceManager* devices, const CViewerInfo& tile, CSnapshot::Source& out)
{
    // Holding the shared pointer keeps the camera alive while its values are copied. The worker
    // then gets the Source and touches neither camera nor tile.
    const std::shared_ptr<CSiteInfo> camera
        = devices ? devices->FindChannelShared(tile.GetDeviceID()) : nullptr;
    if (!camera)
        return false;
    out.deviceKey = tile.GetDeviceID();
    out.viewerId = tile.GetViewerID();
    out.panorama = tile.Display().PanoEnabled;
    out.cellIndex = tile.GetCellIndex();
    out.rotation = tile.Display().Rotation;
    out.direct = camera->IsDirectMode();
    out.connectionId = camera->GetConnectionID();
    out.channel = camera->GetEngineChannel().toUtf8();
    CDevice* parent = camera->GetParent();
    // Both tests must hold; then even an image that is not MPEG is fetched as decoded rows.
    out.decodedRows = parent && parent->GetNVRFamily() == 4
        && parent->GetPluginName() == QLatin1String("KestNVRLV");
    return true;
}

// The client area that holds the cell: the widget right below the top-level window.
QWidget* ViewOfCell(QWidget* cell)
{
    // With a cell in a pane, the pane in a view and the view in the window, the climb stops at the
    // view. A null cell gives null.
    QWidget* w = cell;
    while (w && w->parentWidget() && !w->parentWidget()->isWindow())
        w = w->parentWidget();
    return w;
}

} // namespace

void CSnapshot::RunJob(Job job, ILiveviewHost* host, CLiveviewView* cell, const QString& viewerId)
{
    CViewerManager* viewers = host ? host->Viewers() : nullptr;
    // Asked now, whoever opened the menu: a user without the right takes no picture, and a
    // tile whose device the user may not use gives none.
    const CCellRights rights;
    if (!viewers || !rights.Snapshot())
        return;
    const QString folder = host->SnapshotFolder();
    if (folder.isEmpty())
        return;
    Formats formats;
    host->SnapshotFormats(formats.bmp, formats.jpg, formats.png);
    CDeviceManager* devices = host->Devices();

    std::vector<Source> sources;
    // The dewarped tiles as they are now: the wait below may give a tile another camera.
    std::map<QString, std::unique_ptr<CViewerInfo>> asAsked;
    // The map owns the copies and is keyed by viewer ID, which the worker hands back in its
    // Source.
    auto take = [&](const CViewerInfo& tile, const Source& s) {
        sources.push_back(s);
        if (s.panorama)
            asAsked[s.viewerId].reset(CViewerInfo::MakeStoredCopy(tile));
    };
    QImage view;
    if (job == OneTile) {
        CViewerInfo* tile = nullptr;
        Source s;
        // The tile is looked at only after FindByUUID has filled it. When a test fails, the job
        // runs on without a source.
        if (viewers->FindByUUID(viewerId, &tile) && tile && rights.MayUse(tile->GetDeviceID())
            && SourceOfTile(devices, *tile, s))
            take(*tile, s);
    } else if (job == AllTiles) {
        for (int i = 0; i < viewers->GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            Source s;
            if (!viewers->GetAt(i, &tile) || !tile || tile->GetDeviceID().isEmpty()
                || tile->IsConnecting() || tile->WasConnected()
                || !rights.MayUse(tile->GetDeviceID()))
                continue; // no image yet, or none for this user
            if (SourceOfTile(devices, *tile, s))
                take(*tile, s);
        }
    } else if (QWidget* w = ViewOfCell(cell)) {
        // Widgets can be drawn only on this thread. The worker gets a QImage, which, unlike a
        // QPixmap, may be used on another one.
        view = w->grab().toImage();
    }

    auto done = std::make_shared<std::atomic<bool>>(false);
    // The dewarping engines live on this thread; the worker hands the picture over and waits
    // (this thread pumps until the job is done, so it always takes the call). The copies of
    // the tiles stay on this thread and outlive the worker.
    const Dewarp dewarp = [host, &asAsked](const Source& s, const QImage& picture) {
        QImage out;
        // Only the worker may come here: a blocking queued call from the receiver's own thread
        // would deadlock. The blocking also keeps the captured references valid until the call is
        // done.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                const auto it = asAsked.find(s.viewerId);
                if (it != asAsked.end())
                    out = host->DewarpSnapshot(s.viewerId, *it->second, picture);
            },
            Qt::BlockingQueuedConnection);
        return out;
    };
    // Filled by the worker; read here only after it has ended.
    QStringList saved;
    // The sources and the view are copied in, but saved and, through dewarp, asAsked are
    // references, so RunJob must not return before the worker has ended.
    std::thread worker([sources, view, folder, formats, done, dewarp, &saved] {
        // Taken once, so all files of a job carry the same time.
        const QDateTime now = Now();
        for (const Source& s : sources)
            TakeCameraSnapshot(
                s, CameraBaseName(folder, s.cellIndex, now), formats, dewarp, &saved);
        if (!view.isNull())
            SavePicture(view, MatrixBaseName(folder, now), formats, &saved);
        // Has to be the last step: once it is set, the other thread stops pumping and would no
        // longer answer a dewarp call.
        done->store(true);
    });
    // Both branches pump while they wait; a plain join here would leave the worker's blocking call
    // unanswered and both threads stuck.
    if (job == AllTiles) {
        const CProgressBarDlg::Handle box = CProgressBarDlg::Start(cell ? cell->window() : nullptr);
        vyra::WaitPumping([&] { return done->load(); }, -1);
        box.SetDone();
    } else {
        vyra::PumpMessages(100);
        vyra::WaitPumping([&] { return done->load(); }, -1);
    }
    // The flag is set shortly before the thread ends, so the thread itself is waited for before
    // saved is read.
    vyra::WaitForThread(worker);
    LastSaved() = saved;
    host->OpenSnapshotFolder(folder);
}
