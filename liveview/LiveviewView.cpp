/*
 * Draws one cell of the live-view grid and turns its mouse events into selection, drag, pan, zoom
 * and view switches. The pictures and zoom state belong to tiles in the viewer model; a cell keeps
 * only its index and m_strViewerID and looks its tile up anew for each event. OnInitialUpdate must
 * come first: until then an index change or a resize does not bind the cell to the model. A press
 * goes through OnPress, which decides whether later moves pan or drag, while wheel steps and pans
 * meet in StepZoom, which rewrites the source rectangle shown.
 */
#include "liveview/LiveviewView.h"

#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/NVRPlayback.h"
#include "devices/SiteInfo.h"
#include "liveview/CellRights.h"
#include "liveview/LiveviewHost.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Trace.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/Resources.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/VyraSite.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

CLiveviewView::CLiveviewView(ILiveviewHost* host, QWidget* parent)
    : CCellPane(parent)
    , m_host(host)
{
    // Without tracking Qt sends moves only while a button is held, and neither the cursor shape
    // nor the page buttons would follow a free pointer.
    setMouseTracking(true);
    setAcceptDrops(true);
}

// The page buttons are children of the parent widget, so deleting this cell would not take them
// along. The drag serial is non-zero only once there is a registration to undo.
CLiveviewView::~CLiveviewView()
{
    delete m_nextPage;
    delete m_prevPage;
    if (m_dragSerial)
        vyra::DragFormats::UnregisterCell(m_dragSerial);
}

// Finds the tile by the viewer ID this cell holds. It is null without a host, a model or an ID, so
// callers test it each time.
CViewerInfo* CLiveviewView::Tile() const
{
    CViewerManager* viewers = m_host ? m_host->Viewers() : nullptr;
    CViewerInfo* tile = nullptr;
    if (!viewers || m_strViewerID.isEmpty() || !viewers->FindByUUID(m_strViewerID, &tile))
        return nullptr;
    return tile;
}

// Finds the tile by cell index instead of viewer ID; cursor, pan and zoom use this lookup, while
// painting and clicks use Tile().
CViewerInfo* CLiveviewView::TileAtCell() const
{
    CViewerManager* viewers = m_host ? m_host->Viewers() : nullptr;
    CViewerInfo* tile = nullptr;
    if (!viewers || !viewers->FindByCellIndex(GetCellIndex(), &tile))
        return nullptr;
    return tile;
}

// Before the first update only the index is stored, and OnInitialUpdate does the binding;
// afterwards a new index binds the cell again at once.
void CLiveviewView::SetCellIndex(int index)
{
    CCellPane::SetCellIndex(index);
    if (m_bInitialUpdate)
        UpdateViewerWindow();
}

// Tells the model which window and size serve this cell index. The viewer ID goes by address, so
// the binding can change which tile Tile() finds.
void CLiveviewView::UpdateViewerWindow()
{
    CViewerManager* viewers = m_host ? m_host->Viewers() : nullptr;
    if (!viewers)
        return;
    viewers->BindWindow(GetCellIndex(), this, width(), height(), &m_strViewerID);
    update();
}

void CLiveviewView::OnInitialUpdate()
{
    if (m_bInitialUpdate)
        return;
    m_bInitialUpdate = true;
    // The single-cell view shows the cell of the current page.
    CViewPageInfo* pages = m_host ? m_host->Pages() : nullptr;
    // With one cell per page the page number serves as the cell index: page 4 shows cell 4. The
    // base method is called directly because the override would already bind, and the line below
    // binds anyway.
    if (pages && pages->GetCellsPerPage() == 1)
        CCellPane::SetCellIndex(pages->GetCurrentPage());
    UpdateViewerWindow();
}

void CLiveviewView::RegisterViewer(const QString& deviceKey)
{
    CViewerManager* viewers = m_host ? m_host->Viewers() : nullptr;
    if (!viewers)
        return;
    viewers->AddViewer(GetCellIndex(), this, deviceKey, width(), height(), &m_strViewerID, true, 0,
        QString(), true);
}

// Puts a device into this cell. Without replace, a device that the model already has is left where
// it is and nothing changes. The tile is registered first because Tile() below depends on the
// viewer ID.
void CLiveviewView::AssignDevice(const QString& deviceKey, bool replace)
{
    CViewerManager* viewers = m_host ? m_host->Viewers() : nullptr;
    if (!viewers)
        return;
    if (!replace && viewers->HasDevice(deviceKey))
        return;
    RegisterViewer(deviceKey);
    // As a drop: a device the user may not use (for a playback channel, the camera it plays
    // back) is bound hidden and never played.
    const bool allowed = CCellRights().MayUse(deviceKey);
    if (CViewerInfo* tile = Tile())
        tile->SetLiveAllowed(allowed);
    viewers->SetConnectState(GetCellIndex(), deviceKey, false);
    // These values stand for any flag the host leaves untouched: name and recording state on, time
    // off.
    bool name = true, time = false, record = true;
    m_host->DefaultOsdFlags(name, time, record);
    viewers->SetOSDFlags(GetCellIndex(), deviceKey, name, time, record);
    // A refused device still gets its tile, connect state and text flags; only the play request is
    // left out.
    if (CDeviceManager* devices = m_host->Devices(); devices && allowed)
        devices->PlayDevice(deviceKey);
    update();
}

// Removes the tile by viewer ID, then paints at once rather than queueing an update, so the old
// picture does not linger.
void CLiveviewView::ReleaseViewer()
{
    if (CViewerManager* viewers = m_host ? m_host->Viewers() : nullptr)
        viewers->RemoveViewer(m_strViewerID);
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Painting

void CLiveviewView::PaintEmpty(QPainter& p)
{
    // Indexes from kMaxCells up get a plain grey area without a number.
    if (GetCellIndex() >= kMaxCells) {
        p.fillRect(rect(), QColor(224, 224, 224));
        return;
    }
    const QImage* picture = m_host ? m_host->CellBackground() : nullptr;
    // A null image counts as no picture, since the pixel read and the scaling below need real
    // dimensions.
    if (picture && picture->isNull())
        picture = nullptr;
    // The background picture keeps its aspect and fills the width or the height, centred; the
    // rest takes the colour of its pixel (1, 1).
    QRect placed;
    // The min keeps the sample inside tiny pictures: one that is a single pixel wide is read at x
    // = 0.
    const QColor fill = picture
        ? picture->pixelColor(std::min(1, picture->width() - 1), std::min(1, picture->height() - 1))
        : QColor(Qt::white);
    p.fillRect(rect(), fill);
    if (picture) {
        // A 400 x 300 picture in an 800 x 400 cell scales to 533 x 400 and starts at x = 133,
        // leaving bars of the fill colour on both sides.
        const QSize scaled = picture->size().scaled(size(), Qt::KeepAspectRatio);
        placed = QRect(
            QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawImage(placed, *picture);
    }
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setBold(true);
    f.setItalic(true);
    // The number takes the inverse of the fill, so a white cell gets a black number.
    p.setPen(QColor(255 - fill.red(), 255 - fill.green(), 255 - fill.blue()));
    if (picture) {
        // The number is a quarter of the placed picture's height, 100 pixels for 400. The floor of
        // 1 matters because Qt rejects a pixel size of zero.
        const int fontHeight = std::max(placed.height() / 4, 1);
        f.setPixelSize(fontHeight);
        p.setFont(f);
        p.drawText(QRect(5, 3, 195, fontHeight), Qt::AlignLeft | Qt::AlignTop,
            QString::number(GetCellIndex() + 1));
        return;
    }
    f.setPixelSize(std::max(height() - 8, 1));
    p.setFont(f);
    p.drawText(QRect(0, 3, width(), std::max(height() - 6, 1)), Qt::AlignHCenter | Qt::AlignTop,
        QString::number(GetCellIndex() + 1));
}

void CLiveviewView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CViewerInfo* tile = Tile();
    // The surface is drawn only when the tile is bound to this very window; a tile bound elsewhere
    // leaves this cell painted as empty.
    if (tile && tile->HasSurface() && tile->GetWindow() == this) {
        p.drawImage(0, 0, tile->Surface());
        // Logged out, every tile is refused and black: it says why.
        if (g_bLoggedOut && !tile->IsLiveAllowed())
            PaintLoggedOut(p);
        return;
    }
    PaintEmpty(p);
}

void CLiveviewView::PaintLoggedOut(QPainter& p)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setBold(true);
    // The text grows with the cell within limits: a height of 240 gives 20 pixels, 60 gives 10 and
    // 600 gives 28.
    f.setPixelSize(std::clamp(height() / 12, 10, 28));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(kLoggedOutText));
}

void CLiveviewView::resizeEvent(QResizeEvent* event)
{
    CCellPane::resizeEvent(event);
    if (m_bInitialUpdate)
        UpdateViewerWindow();
    PlacePageButtons();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CLiveviewView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // Cleared before OnPress, which has many early exits and arms the drag only at its end.
    m_bDragArmed = false;
    OnPress(event);
    if (event->button() == Qt::LeftButton) {
        if (m_bMouseDown)
            ApplyCursor(MouseMessage::ButtonDown);
        else
            PostCursor(MouseMessage::None);
    }
    // The right button opens the menu after the selection, also over an empty cell.
    if (event->button() == Qt::RightButton)
        ShowContextMenu(event->globalPosition().toPoint());
}

// Selects the clicked tile and prepares a pan or a drag. Each early return leaves the button state
// unset, so a refused, unconnected or unknown device can be neither panned nor dragged.
void CLiveviewView::OnPress(QMouseEvent* event)
{
    CViewerInfo* tile = Tile();
    if (!tile)
        return;
    const QString key = tile->GetDeviceID();
    if (!CCellRights().MayUse(key) || !tile->IsStreamConnected())
        return;
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    CDevice* device = nullptr;
    if (!devices || !devices->FindDevice(key, device) || !device)
        return;
    if (device->GetType() == CDevice::TypeNVR) {
        m_host->ShowDeviceInfo(device);
    } else if (device->GetType() == CDevice::TypeCamera) {
        m_host->ShowCameraInfo(device);
        m_host->SelectDeviceTreeItem(key);
        // A camera with a lost connection still shows its information and tree item, but is not
        // made the current viewer.
        if (device->IsConnectionLost())
            return;
        auto* camera = static_cast<CSiteInfo*>(device);
        m_host->SetCurrentViewerID(m_strViewerID);
        const int tab = m_host->CurrentTab();
        if (tab == kTabLiveview)
            m_host->UpdateOsdChecks(
                tile->IsOSDNameEnabled(), tile->IsOSDTimeEnabled(), tile->IsRecordStateEnabled());
        // The channel is selected for the tab; a camera without its NVR selects nothing.
        CDevice* parent = camera->GetParent();
        const int family = parent ? parent->GetNVRFamily() : 2;
        const QString full = camera->GetFullID();
        // Outside family 4, a full ID of three characters or fewer ends the press here, before the
        // selection and the drag.
        if ((family != 4 && full.size() <= 3) || !parent)
            return;
        if (tab != kTabPlayback && tab != kTabLiveview && tab != kTabVideoWall)
            return;
        vyra::Trace(
            QStringLiteral("===Get %1DeviceID : %2 ====\r\n")
                .arg(tab == kTabPlayback ? QStringLiteral("PB") : QStringLiteral("LV"), full));
        if (tab == kTabPlayback && family == 2)
            SelectPlaybackAudio(*camera);
    }
    m_host->SetSelectedDeviceKey(m_strViewerID);
    update();
    if (event->button() != Qt::LeftButton)
        return;
    // Only the left button gets this far; the point is the reference for both the drag distance
    // and the first pan step.
    m_bMouseDown = true;
    m_lastPoint = event->position().toPoint();
    if (tile->Display().ZoomFactor > 1)
        return; // the press starts a pan
    // A held button that moves starts a drag of the tile (mouseMoveEvent); the cells of the
    // Video Wall tab are not dragged.
    m_bDragArmed = m_host->CurrentTab() != kTabVideoWall;
    ++m_pressSerial;
}

// Uses m_host unchecked: OnPress calls it only after the host has supplied a device manager.
void CLiveviewView::SelectPlaybackAudio(CSiteInfo& camera)
{
    // The playback driver plays the sound of the selected cell's channel only; it finds that
    // channel through the selected cell, so the cell is selected first.
    m_host->SetSelectedDeviceKey(m_strViewerID);
    CNVRPlayback adapter;
    adapter.SetNVR(0, camera.GetParent());
    adapter.SelectAudioChannel(camera.GetChannelIndex(), camera.GetFullID(), 0);
}

void CLiveviewView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ApplyCursor(MouseMessage::ButtonUp);
    m_bMouseDown = false;
    m_bDragArmed = false;
    // The serial advances on release as well as on an armed press, so a number noted during a
    // press no longer matches afterwards.
    ++m_pressSerial;
    PostCursor(MouseMessage::None);
}

// Picks the cursor from the event and the zoom factor. A held button wins over zoom on a move; at
// factor 2 a free move shows the zoomed cursor, at factor 1 the arrow. MouseMessage::None gives
// the arrow, and a cell without a tile keeps its cursor.
void CLiveviewView::ApplyCursor(MouseMessage m)
{
    CViewerInfo* tile = TileAtCell();
    if (!tile)
        return;
    const int z = tile->Display().ZoomFactor;
    int id = 0;
    if (m == MouseMessage::Wheel && z > 1)
        id = kCursorZoomed;
    else if (m == MouseMessage::ButtonDown || (m == MouseMessage::Move && m_bMouseDown))
        id = kCursorHeld;
    else if ((m == MouseMessage::Move || m == MouseMessage::ButtonUp) && z >= 2)
        id = kCursorZoomed;
    if (id == 0) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    // Made once; the hot spots are the lens's centre and the arrows' crossing.
    static const QCursor zoomed = vyra::Resources::Cursor(kCursorZoomed, 12, 12);
    static const QCursor held = vyra::Resources::Cursor(kCursorHeld, 16, 16);
    setCursor(id == kCursorZoomed ? zoomed : held);
}

// Runs after the current event has been handled. With the cell as context object, Qt drops the
// call if the cell is destroyed first.
void CLiveviewView::PostCursor(MouseMessage m)
{
    QMetaObject::invokeMethod(
        this, [this, m] { ApplyCursor(m); }, Qt::QueuedConnection);
}

void CLiveviewView::mouseMoveEvent(QMouseEvent* event)
{
    ApplyCursor(MouseMessage::Move);
    if (!m_host || m_host->CurrentTab() == kTabEmap)
        return;
    // The single-cell view also pans a zoomed picture.
    if (vyra::g_strCurrentLayout == QLatin1String("1"))
        UpdatePageButtons(event->position().toPoint());
    CViewerInfo* tile = TileAtCell();
    if (!tile)
        return;
    const CViewerDisplaySettings& d = tile->Display();
    // Dragging and panning exclude each other through the zoom factor. The distance is the sum of
    // both axes, so 6 pixels across and 4 down count as 10.
    if (m_bMouseDown && m_bDragArmed && d.ZoomFactor <= 1 && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_lastPoint).manhattanLength()
            >= QApplication::startDragDistance()) {
        StartDrag();
        return;
    }
    if (m_bMouseDown && d.ZoomFactor > 1) {
        const QPoint pt = event->position().toPoint();
        // Converts pointer pixels to source pixels. With 960 source pixels drawn over 480, the
        // scale is 2, and moving 10 pixels right shifts the centre 20 source pixels left, so the
        // picture follows the hand.
        const double drawn = tile->Geometry().Extra > 0 ? tile->Geometry().Extra : width();
        const double s = d.ZoomWidth / drawn;
        const int cx = d.ZoomLeft + d.ZoomWidth / 2 + int((m_lastPoint.x() - pt.x()) * s);
        const int cy = d.ZoomTop + d.ZoomHeight / 2 + int((m_lastPoint.y() - pt.y()) * s);
        StepZoom(0, cx, cy);
        // Moving the reference on makes the next event add only its own distance.
        m_lastPoint = pt;
    }
}

void CLiveviewView::mouseDoubleClickEvent(QMouseEvent*)
{
    CViewerInfo* tile = Tile();
    // A tile whose stream is not connected ignores the double click, but an empty cell passes this
    // test and can still switch the view.
    if (tile && !tile->IsStreamConnected())
        return;
    // Not while a tab change or the stop of the shown streams waits: the grid shown is the one
    // being left or stopped, and the view switch would act on it.
    if (!m_host || m_host->SequenceBusy() || m_host->SequenceLayoutSelected()
        || m_host->CurrentTab() == kTabEmap || m_host->TabChanging() || m_host->StreamsStopping())
        return;
    ToggleSingleView();
}

// Switches between the grid and a single cell. From a 3 x 3 grid, cell 4 stores 3 as the tab
// state, selects layout 1 and sets page 4; the next double click reads the 3 back and restores the
// grid. Tabs other than playback use the live-view layout.
void CLiveviewView::ToggleSingleView()
{
    if (!m_host || m_host->CurrentTab() == kTabVideoWall)
        return;
    const int current = m_host->CurrentTab();
    const int T = current == kTabPlayback ? kTabPlayback : kTabLiveview;
    const int L = m_host->GetTabLayout(T);
    if (L == 1) {
        if (current == kTabPlayback) {
            m_host->SelectLayout(kTabPlayback, m_host->GetTabState(current));
        } else {
            const int stored = m_host->GetTabState(kTabLiveview);
            m_host->SelectLayout(kTabLiveview, stored != 0 ? stored : 0);
        }
        m_host->SetSingleCellIndex(-1);
    } else {
        m_host->SetTabState(current, L);
        m_host->SelectLayout(T, 1);
        if (CViewPageInfo* pages = m_host->Pages())
            pages->SetPage(GetCellIndex());
        m_host->SetSingleCellIndex(GetCellIndex());
    }
    // Comes last because the rebuilt view reads the layout and page set above, and this cell may
    // go with the old view.
    m_host->OnChooseView(current == kTabPlayback ? 4 : 1);
}

// Collects wheel movement into whole steps of 120, the usual mouse notch, and keeps the rest for
// the next event. Three deltas of 50 add up to 150: one step, with 30 left over. Negative movement
// works the same way.
int CLiveviewView::TakeWheelSteps(int& accumulated, int delta)
{
    accumulated += delta;
    int steps = 0;
    while (accumulated >= 120) {
        accumulated -= 120;
        ++steps;
    }
    while (accumulated <= -120) {
        accumulated += 120;
        --steps;
    }
    return steps;
}

void CLiveviewView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    int steps = TakeWheelSteps(m_wheelAccumulated, event->angleDelta().y());
    for (; steps > 0; --steps)
        WheelStep(+1);
    for (; steps < 0; ++steps)
        WheelStep(-1);
}

void CLiveviewView::WheelStep(int direction)
{
    CViewerInfo* tile = Tile();
    if (!tile || tile->IsConnecting() || tile->WasConnected())
        return;
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    CDevice* device = nullptr;
    if (!devices || !devices->FindDevice(tile->GetDeviceID(), device) || !device
        || device->GetType() != CDevice::TypeCamera)
        return;
    auto* camera = static_cast<CSiteInfo*>(device);
    // In direct mode the camera is addressed as channel 0, otherwise by its channel index.
    const unsigned channel = camera->IsDirectMode() ? 0u : unsigned(camera->GetChannelIndex());
    if (camera->IsType(3)) {
        // The lens moves: the PTZ right and the camera are asked now.
        CAccount account;
        g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
        if (!account.HasAuthority_TaskPanel_PTZ() || !CCellRights().MayUse(tile->GetDeviceID()))
            return;
        VyraSite engine;
        engine.Object(camera->GetConnectionID());
        engine.DOME_CONTROL(direction < 0 ? "ZOOM_OUT" : "ZOOM_IN", channel, 100, 50, 0, 0, 0);
        // The stop follows 50 ms later without holding up the window. It belongs to the
        // application, not to this cell: a cell let go within the 50 ms (a double click, a layout
        // or tab switch, a tour step) must not leave the lens zooming to its end stop.
        const int id = camera->GetConnectionID();
        // Only the connection ID and channel are captured, by value, so the stop needs neither the
        // cell nor the camera object.
        QTimer::singleShot(50, qApp, [id, channel] {
            VyraSite e;
            e.Object(id);
            e.DOME_CONTROL("ZOOM_STOP", channel, 100, 50, 0, 0, 0);
        });
        return;
    }
    // Other cameras zoom in the picture only, around the centre of the part now shown.
    const CViewerDisplaySettings& d = tile->Display();
    StepZoom(direction, d.ZoomLeft + d.ZoomWidth / 2, d.ZoomTop + d.ZoomHeight / 2);
    PostCursor(MouseMessage::Wheel);
}

// Changes the zoom factor by one step, or with direction 0 only moves the view, and recomputes the
// source rectangle around the given centre. For a 1920 x 1080 source going from 1 to 2 at centre
// (960, 540), the rectangle becomes 960 x 540 at (480, 270).
void CLiveviewView::StepZoom(int direction, int centreX, int centreY)
{
    CViewerInfo* tile = TileAtCell();
    // Another account's tile (a device this user may not use) is left as it is.
    if (!tile || !CCellRights().MayUse(tile->GetDeviceID()))
        return;
    CViewerDisplaySettings& d = tile->Display();
    int z = d.ZoomFactor;
    // A step in at kMaxZoom returns without touching the view, and a step out at 1 stays at 1. The
    // factor must never reach 0, because it divides the source size below.
    if (direction < 0 && z > 1)
        z -= 1;
    else if (direction > 0 && z < kMaxZoom)
        z += 1;
    else if (direction > 0 && z == kMaxZoom)
        return;
    else if ((direction > 0 && z > kMaxZoom) || (direction < 0 && z <= 1))
        z = 1;
    d.ZoomFactor = z;
    const int w = d.SourceWidth;
    const int h = d.SourceHeight;
    d.ZoomWidth = w / z;
    d.ZoomHeight = h / z;
    // Clamping keeps the rectangle inside the source: at width 960 of 1920, a centre of 1800 would
    // start at 1320 and is held at 960, while a centre of 100 starts at 0.
    d.ZoomLeft = std::min(std::max(centreX - d.ZoomWidth / 2, 0), w - d.ZoomWidth);
    d.ZoomTop = std::min(std::max(centreY - d.ZoomHeight / 2, 0), h - d.ZoomHeight);
}
