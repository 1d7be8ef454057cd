// The cell's context menu and its commands, the cell as a drag source and as a drop target.
#include "liveview/LiveviewView.h"

#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/CellRights.h"
#include "liveview/LiveviewHost.h"
#include "liveview/Snapshot.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/DragFormats.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/VyraSite.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <memory>

using namespace cellcmd;
namespace df = vyra::DragFormats;

bool g_bLiveviewEdited = false;

namespace {

// The camera a key names: a camera, or the channel of an NVR whose ID equals the key.
CSiteInfo* CameraOfKey(CDeviceManager* devices, const QString& key)
{
    CSiteInfo* camera = nullptr;
    if (devices && devices->FindChannel(key, camera))
        return camera;
    return nullptr;
}

// The cell at `index` in the view shown now: `cell` itself while it is shown, else the shown
// cell of that index in the window; null when there is none.
CLiveviewView* ShownCell(CLiveviewView* cell, QWidget* window, int index)
{
    if (cell && cell->isVisible())
        return cell;
    if (!window)
        return nullptr;
    for (CLiveviewView* c : window->findChildren<CLiveviewView*>())
        if (c->isVisible() && c->GetCellIndex() == index)
            return c;
    return nullptr;
}

} // namespace

CellMenuInput CLiveviewView::MenuInput() const
{
    CellMenuInput in;
    if (!m_host)
        return in;
    in.tab = m_host->CurrentTab();
    in.sequenceLayoutSelected = m_host->SequenceLayoutSelected();
    in.wallSequenceSelected = m_host->WallSequenceSelected();
    const CCellRights rights;
    in.rightRatio = rights.ImageRatio();
    in.rightDisable = rights.DisableLiveview();
    in.rightEffect = rights.ImageEffect();
    in.rightSnapshot = rights.Snapshot();
    in.rightStream = rights.StreamType();
    CViewerInfo* tile = Tile();
    if (!tile)
        return in;
    // A device the user may not use (on the Video Wall tab too, where its cell is kept hidden):
    // no picture of it is taken and its stream is not touched.
    if (!rights.MayUse(tile->GetDeviceID()))
        in.rightSnapshot = in.rightStream = false;
    in.hasTile = true;
    in.tileWaiting = tile->WasConnected() || tile->IsConnecting();
    in.rotation = tile->Display().Rotation;
    // On the Video Wall tab the camera is the selected wall device's, which this client may
    // not have.
    CSiteInfo* camera = in.tab == kTabVideoWall
        ? m_host->SelectedWallCamera(tile->GetDeviceID())
        : CameraOfKey(m_host->Devices(), tile->GetDeviceID());
    if (camera) {
        in.hasCamera = true;
        in.streamIndex = camera->GetStreamIndex();
        in.autoSwitch = camera->GetAutoSwitch();
        in.hasSecondStream = camera->HasSecondStream();
        in.fromRecord = camera->GetEnableFromRecord();
        in.connectionLost = camera->IsConnectionLost();
    }
    return in;
}

void CLiveviewView::ShowContextMenu(const QPoint& globalPos)
{
    if (!m_host || (m_host->CurrentTab() == kTabLiveview && m_host->SequenceBusy()))
        return;
    // The menu belongs to the window: a tour step may delete this cell while the menu is open.
    QMenu* menu = CCellMenu::Build(CCellMenu::Shape(MenuInput()), window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CLiveviewView> self(this);
    // The command runs once the menu has finished reporting the choice: a command that waits
    // must not run inside the menu's own code (the closed menu may go in that wait).
    connect(menu, &QMenu::triggered, this, [self](QAction* action) {
        const int id = action->data().toInt();
        QMetaObject::invokeMethod(
            self,
            [self, id] {
                if (self)
                    self->OnCellCommand(id);
            },
            Qt::QueuedConnection);
    });
    m_lastMenu = menu;
    menu->popup(globalPos);
}

bool CLiveviewView::OnCellCommand(int id)
{
    CViewerManager* viewers = m_host ? m_host->Viewers() : nullptr;
    if (!viewers)
        return false;
    CViewerInfo* tile = Tile();
    // The rights of the user of this moment: the menu may have been opened for another, and the
    // hot keys run these commands too. What a command may not do, it leaves alone.
    const CCellRights rights;
    // The "All" commands leave another account's tiles (devices this user may not use) alone.
    auto everyTile = [&](auto&& f) {
        for (int i = 0; i < viewers->GetCount(); ++i) {
            CViewerInfo* v = nullptr;
            if (viewers->GetAt(i, &v) && v && rights.MayUse(v->GetDeviceID()))
                f(*v);
        }
    };
    switch (id) {
    case kOriginal:
    case kFit:
        if (tile && rights.ImageRatio() && rights.MayUse(tile->GetDeviceID()))
            tile->Display().Ratio = id == kOriginal;
        return true;
    case kOriginalAll:
    case kFitAll:
        if (rights.ImageRatio())
            everyTile([&](CViewerInfo& v) { v.Display().Ratio = id == kOriginalAll; });
        return true;
    case kRotate0:
    case kRotate90:
    case kRotate180:
    case kRotate270:
        if (tile && rights.ImageEffect() && rights.MayUse(tile->GetDeviceID()))
            tile->Display().Rotation = id == kRotate0 ? 0
                : id == kRotate90                     ? 90
                : id == kRotate180                    ? 180
                                                      : 270;
        return true;
    case kRotateAll: {
        CViewerInfo* source = nullptr;
        if (!rights.ImageEffect() || !viewers->FindByUUIDText(m_strViewerID, &source) || !source)
            return true;
        const int rotation = source->Display().Rotation;
        everyTile([&](CViewerInfo& v) { v.Display().Rotation = rotation; });
        return true;
    }
    case kDisableThis:
        // Not while the frame's workers stop the shown streams: this stop would meet theirs.
        // A tile the user may not use stays, as it does under a drop (another account's).
        if (rights.DisableLiveview() && !m_host->StreamsStopping()
            && (!tile || rights.MayUse(tile->GetDeviceID())))
            RemoveCamera();
        return true;
    case kPanomorph:
        // The settings show the tile's camera: not one the user may not use.
        if (rights.ImageEffect() && (!tile || rights.MayUse(tile->GetDeviceID())))
            m_host->OpenPanoramaSettings(GetCellIndex());
        return true;
    case kSnapshotSingle:
        if (tile)
            CSnapshot::RunJob(CSnapshot::OneTile, m_host, this, m_strViewerID);
        return true;
    case kSnapshotMatrix: {
        if (!rights.Snapshot())
            return true;
        // The menu leaves the screen first. A layout key, a tour step or the wall may make the
        // view anew meanwhile: the picture is of the view shown after the pause, taken through
        // its cell at this cell's place.
        ILiveviewHost* host = m_host;
        QPointer<CLiveviewView> self(this);
        QPointer<QWidget> frame(window());
        const int index = GetCellIndex();
        vyra::PumpMessages(1000);
        if (CLiveviewView* cell = ShownCell(self, frame, index))
            CSnapshot::RunJob(CSnapshot::View, host, cell, cell->m_strViewerID);
        return true;
    }
    case kSnapshotAll:
        CSnapshot::RunJob(CSnapshot::AllTiles, m_host, this, m_strViewerID);
        return true;
    case kDisableAll:
    case kStream1:
    case kStream2:
    case kOptimization:
    case kAllStream1:
    case kAllStream2:
    case kFromRecord:
        // The frame asks the rights again when it runs the command.
        if (id == kDisableAll ? !rights.DisableLiveview() : !rights.StreamType())
            return true;
        m_host->SetCurrentViewerID(m_strViewerID);
        m_host->PostCellCommand(id);
        return true;
    default:
        return false;
    }
}

namespace {

// Whether a tile other than `viewerId` shows the camera `key` on screen.
bool ShownElsewhere(const CViewerManager& viewers, const QString& key, const QString& viewerId)
{
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* other = nullptr;
        if (viewers.GetAt(i, &other) && other && other->GetViewerID() != viewerId
            && other->GetDeviceID() == key && other->HasWindow())
            return true;
    }
    return false;
}

} // namespace

void CLiveviewView::RemoveCamera()
{
    // The wall calls wait and the saves may show a modal box: a tour step meanwhile may free
    // this cell.
    QPointer<CLiveviewView> self(this);
    g_bLiveviewEdited = true;
    const int tab = m_host->CurrentTab();
    if (tab == kTabVideoWall) {
        m_host->SetCurrentViewerID(m_strViewerID);
        if (m_host->WallSequenceSelected())
            m_host->PushCellToWall(true);
        else
            m_host->PushLayoutToWall(true);
    } else if (m_host->SequenceLayoutSelected()) {
        m_host->SetCurrentViewerID(m_strViewerID);
        m_host->DropCameraOnViewer(GetCellIndex(), 2, nullptr);
    }
    g_bLiveviewEdited = false;
    if (!self)
        return;
    m_host->ClearOsdButtons();
    CViewerInfo* tile = Tile();
    if (!tile)
        return;
    const QString key = tile->GetDeviceID();
    CDeviceManager* devices = m_host->Devices();
    const uint64_t start = vyra::SystemClock().NowMs();
    // The camera stops unless another cell (or a pop-up) on screen still shows it: that one
    // goes on playing (on the wall tab nothing would play it again).
    if (devices && !ShownElsewhere(*m_host->Viewers(), key, m_strViewerID))
        devices->StopDevice(key);
    vyra::Trace(
        QStringLiteral("CLiveviewView::OnCommand()--disable this liveview. spend: %1 millisecond\n")
            .arg(vyra::SystemClock().NowMs() - start));
    // The tile's dewarping engine belongs to the frame's engine list: the frame lets it go.
    if (CPanorama* engine = tile->Display().Panorama) {
        tile->Display().Panorama = nullptr;
        m_host->ReleasePanorama(engine);
    }
    m_host->Viewers()->RemoveViewer(m_strViewerID);
    if (tab == kTabLiveview) {
        if (m_host->SequenceLayoutSelected())
            m_host->SaveSettings();
        else
            m_host->SaveLiveProfile();
    }
    if (!self)
        return;
    CDevice* device = nullptr;
    if (CDeviceManager* now = m_host->Devices(); now && now->FindDevice(key, device) && device)
        m_host->UpdateDeviceTreeState(device, false);
    m_strViewerID.clear();
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Drag source

void CLiveviewView::StartDrag()
{
    CViewerInfo* tile = Tile();
    if (!tile)
        return;
    if (!m_dragSerial)
        m_dragSerial = df::RegisterCell(this);
    df::CellDragData data;
    data.cellIndex = GetCellIndex();
    data.sourceSerial = m_dragSerial;
    data.deviceKey = tile->GetDeviceID();
    data.viewerId = m_strViewerID;
    // Inside the drag's loop the tour's step or a layout key may delete this cell.
    QPointer<CLiveviewView> self(this);
    df::ExecDrag(this, df::MakeCellMime(data), Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (self) {
        self->m_bMouseDown = false;
        self->m_bDragArmed = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Drop target

bool CLiveviewView::AcceptsDrag(const QDropEvent* event) const
{
    if (!df::IsFromThisProcess(event)
        || (m_host && (m_host->TabChanging() || m_host->StreamsStopping())))
        return false;
    const QMimeData* mime = event->mimeData();
    return df::HasCell(mime) || df::HasDeviceKey(mime);
}

void CLiveviewView::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptsDrag(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CLiveviewView::dragMoveEvent(QDragMoveEvent* event)
{
    if (AcceptsDrag(event) && GetCellIndex() < kMaxCells) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CLiveviewView::dropEvent(QDropEvent* event)
{
    if (!AcceptsDrag(event) || GetCellIndex() >= kMaxCells) {
        event->ignore();
        return;
    }
    const QMimeData* mime = event->mimeData();
    bool taken = false;
    if (df::HasCell(mime))
        taken = DropCell(mime->data(QString::fromLatin1(df::kCellMime)));
    else
        taken = DropDeviceKey(mime->data(QString::fromLatin1(df::kDeviceKeyMime)));
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool CLiveviewView::DropCell(const QByteArray& block)
{
    // While the tab changes the tiles are stored for the tab's return (or dropped) and their
    // streams stopped: a tile added or moved then would stream on, or the profile written
    // would differ from the tiles that come back. The same while the frame's workers stop the
    // shown streams (a smaller grid): a tile moved into a cell that stays would lose its stream.
    CViewerManager* viewers = m_host && !m_host->TabChanging() && !m_host->StreamsStopping()
        ? m_host->Viewers()
        : nullptr;
    if (!viewers)
        return false;
    const int tab = m_host->CurrentTab();
    if (!(tab == kTabLiveview && m_host->SequenceBusy())) {
        const auto data = df::DecodeCell(block);
        // A block whose source cell is not one of ours (or is gone) is ignored.
        QWidget* sourceCell = data ? df::FindCell(data->sourceSerial) : nullptr;
        auto* source = qobject_cast<CLiveviewView*>(sourceCell);
        if (!data || !source || source->m_strViewerID != data->viewerId)
            return false;
        // A tile the account may not use stays where it is: not moved by its drag (begun
        // before a change of user), nor pushed out of its cell by a tile dropped on it.
        const CCellRights rights;
        const CViewerInfo* dragged = source->Tile();
        const CViewerInfo* mine = Tile();
        if ((dragged && !rights.MayUse(dragged->GetDeviceID()))
            || (mine && !rights.MayUse(mine->GetDeviceID())))
            return false;
        // The wall calls wait and the save may show a modal box: a tour step meanwhile may free
        // this cell.
        QPointer<CLiveviewView> self(this);
        QString rememberedKey;
        if (!m_strViewerID.isEmpty()) {
            if (CViewerInfo* mine = Tile())
                rememberedKey = mine->GetDeviceID();
            if (data->viewerId != m_strViewerID) {
                // Each tile keeps its cell and viewer ID; what they show changes places.
                viewers->SwapViewers(data->viewerId, m_strViewerID);
                source->update();
                update();
            }
        } else {
            CViewerInfo* tile = nullptr;
            if (viewers->FindByUUID(data->viewerId, &tile) && tile) {
                viewers->MoveViewer(data->viewerId, GetCellIndex(), this, width(), height());
                m_strViewerID = data->viewerId;
                source->m_strViewerID.clear();
                source->repaint();
                update();
            }
        }
        if (tab == kTabLiveview && !m_host->SequenceLayoutSelected())
            m_host->RefreshLiveviewLayouts();
        if (tab == kTabVideoWall) {
            // A swap moves both cameras' bindings: the one this cell showed goes to the source
            // cell. One camera shown in both cells keeps its bindings as they are.
            if (m_strViewerID != data->viewerId && rememberedKey != data->deviceKey) {
                m_host->MoveWallCell(data->deviceKey, GetCellIndex(), data->cellIndex);
                if (self && !rememberedKey.isEmpty())
                    m_host->MoveWallCell(rememberedKey, data->cellIndex, GetCellIndex());
            }
        } else if (tab == kTabLiveview && m_host->SequenceLayoutSelected()) {
            m_host->MoveSequenceCell(
                data->deviceKey, rememberedKey, data->cellIndex, GetCellIndex());
        } else {
            m_host->SaveLiveProfile();
        }
        if (!self)
            return true;
    }
    m_bMouseDown = false;
    m_host->SetSelectedDeviceKey(m_strViewerID);
    return true;
}

bool CLiveviewView::DropDeviceKey(const QByteArray& block)
{
    // Refused while the tab changes or the shown streams stop, as a moved tile is (DropCell):
    // its play would meet the stops' workers on the engine.
    CViewerManager* viewers = m_host && !m_host->TabChanging() && !m_host->StreamsStopping()
        ? m_host->Viewers()
        : nullptr;
    if (!viewers)
        return false;
    g_bLiveviewEdited = true;
    const auto key = df::DecodeDeviceKey(block);
    if (!key || key->isEmpty()) {
        g_bLiveviewEdited = false;
        return false;
    }
    // A playback channel is asked about as the camera whose recording it plays.
    const CCellRights rights;
    const bool allowed = rights.MayUse(*key);
    // A tile the account may not use is not pushed out of its cell (as by a tile, DropCell).
    if (const CViewerInfo* mine = TileAtCell(); mine && !rights.MayUse(mine->GetDeviceID())) {
        g_bLiveviewEdited = false;
        return false;
    }
    bool name = true, time = false, record = true;
    m_host->DefaultOsdFlags(name, time, record);
    const int tab = m_host->CurrentTab();
    const bool wall = tab == kTabVideoWall;
    const bool seq = !wall && m_host->SequenceLayoutSelected();
    CDeviceManager* devices = m_host->Devices();

    QString replacedKey; // the camera this cell showed
    if (CViewerInfo* old = TileAtCell()) {
        const QString oldViewer = old->GetViewerID();
        const QString oldKey = old->GetDeviceID();
        replacedKey = oldKey;
        m_host->SetCurrentViewerID(oldViewer);
        if (wall && m_host->WallSequenceSelected())
            m_host->PushCellToWall(true);
        else if (wall)
            m_host->PushLayoutToWall(true);
        else if (seq)
            m_host->DropCameraOnViewer(GetCellIndex(), 2, nullptr);
        viewers->RemoveViewer(oldViewer);
        CDevice* oldDevice = nullptr;
        if (devices && devices->FindDevice(oldKey, oldDevice) && oldDevice)
            m_host->UpdateDeviceTreeState(oldDevice, false);
        if (seq)
            g_bLiveviewEdited = false;
    }
    viewers->AddViewer(
        GetCellIndex(), this, *key, width(), height(), &m_strViewerID, true, 0, QString(), true);
    if (CViewerInfo* added = Tile())
        added->SetLiveAllowed(allowed);
    viewers->SetConnectState(GetCellIndex(), *key, false);
    viewers->SetOSDFlags(GetCellIndex(), *key, name, time, record);
    // A device the user may not see is bound (the cell shows it hidden) but never played.
    if (allowed && devices)
        devices->PlayDevice(*key);
    // The camera pushed out of the cell stops, as a closed cell's does, unless another cell
    // still shows it: no tile would ever stop it.
    if (!replacedKey.isEmpty() && replacedKey != *key && devices
        && !viewers->HasDevice(replacedKey))
        devices->StopDevice(replacedKey);
    m_host->SetCurrentViewerID(m_strViewerID);
    // The saves below may show a modal box (a file that cannot be written) and the wall calls
    // wait: a tour step or a layout key meanwhile may free this cell and the devices.
    QPointer<CLiveviewView> self(this);
    if (wall) {
        if (m_host->WallSequenceSelected())
            m_host->AssignCameraToWallCell(GetCellIndex());
        else
            m_host->SendCameraToWallCell(GetCellIndex());
    } else if (seq) {
        m_host->DropCameraOnViewer(GetCellIndex(), 1, nullptr);
        m_host->SaveSettings();
    } else {
        if (CSiteInfo* camera = CameraOfKey(devices, *key))
            StartPanoramaWait(camera);
        m_host->SaveLiveProfile();
    }
    if (!self)
        return true;
    CDevice* device = nullptr;
    if (CDeviceManager* now = m_host->Devices(); now && now->FindDevice(*key, device) && device)
        m_host->UpdateDeviceTreeState(device, false);
    update();
    return true;
}

// The panorama settings of a dropped camera are taken once its first image came, or after 36
// tries 100 ms apart; a timer asks so the window keeps running meanwhile.
void CLiveviewView::StartPanoramaWait(CSiteInfo* camera)
{
    const QString key = camera->GetFullID();
    const int cell = GetCellIndex();
    auto tries = std::make_shared<int>(0);
    auto* timer = new QTimer(this);
    timer->setInterval(100);
    QPointer<CLiveviewView> self(this);
    auto step = [self, timer, tries, key, cell] {
        if (!self || !self->m_host) {
            timer->deleteLater();
            return;
        }
        CSiteInfo* cam = CameraOfKey(self->m_host->Devices(), key);
        if (!cam) {
            timer->deleteLater();
            return;
        }
        const QByteArray ch = cam->GetEngineChannel().toUtf8();
        VyraSite engine;
        engine.Object(cam->GetConnectionID());
        int cookie = 0;
        int got = 0;
        if (engine.CurImageLock(ch.constData(), cookie)) {
            BITMAPINFO bmi;
            unsigned char* pixels = nullptr;
            RECT rect;
            got = engine.CurImageGet(ch.constData(), &bmi, &pixels, &rect);
            engine.CurImageUnLock(ch.constData(), cookie);
        }
        if (got == 0 && ++*tries < 36)
            return;
        timer->stop();
        timer->deleteLater();
        bool present = false;
        int sdk = 0, pos = 0, display = 0, lens = 0;
        cam->GetPanoramaInfo(present, sdk, pos, display, lens);
        const QString texts[3] = { cam->GetIP(), cam->GetMAC(), key };
        // The cell may show another camera by now (a drop, a swap, a new grid during the wait):
        // the settings belong to the tile of this camera only.
        CViewerManager* viewers = self->m_host->Viewers();
        CViewerInfo* tile = nullptr;
        if (viewers && viewers->FindByCellIndex(cell, &tile) && tile && tile->GetDeviceID() == key)
            viewers->SetPanoramaSettings(cell, present, sdk, pos, display, lens, {}, texts);
    };
    connect(timer, &QTimer::timeout, this, step);
    timer->start();
    step();
}
