#pragma once

// One cell of the live view. The cell shows the tile (CViewerInfo) bound to its cell index: the
// pump composes the tile's back buffer and the cell copies it to the screen; without a tile it
// paints its number. It selects its tile on a click, toggles the single-cell view on a double
// click, and zooms with the wheel (the camera's optical zoom for a PTZ camera, else an image
// zoom of up to 7 times that the left button pans).
//
// User-interface thread only.

#include "liveview/CellPane.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>

class CSiteInfo;
class CViewerInfo;
class ILiveviewHost;
struct CellMenuInput;

// Set while a drop or a removal changes the live view: the device pane does not reload the
// live-view profile meanwhile.
extern bool g_bLiveviewEdited;

class CLiveviewView : public CCellPane {
    Q_OBJECT
    // Marks the views of the frame's client area, as the map views mark themselves with a
    // property of that name; a class property costs a cell nothing to make.
    Q_PROPERTY(bool vyraDocumentView READ IsDocumentView CONSTANT)
public:
    static constexpr int kMaxCells = 64;
    static constexpr int kMaxZoom = 7;
    // Cursor resources: over a zoomed picture, and while the left button is held.
    static constexpr int kCursorZoomed = 432;
    static constexpr int kCursorHeld = 433;
    // What a tile says while nobody is logged in.
    static constexpr const char* kLoggedOutText = "Logged out";

    CLiveviewView(ILiveviewHost* host, QWidget* parent = nullptr);
    ~CLiveviewView() override;

    // index is the tile's own (on the live view tab the grid has added the page offset).
    void SetCellIndex(int index) override;
    // Binds a device to this cell without starting it.
    void RegisterViewer(const QString& deviceKey);
    // Shows the device in this cell (replace: also when another tile shows it already).
    void AssignDevice(const QString& deviceKey, bool replace) override;
    // Removes this cell's tile and repaints at once.
    void ReleaseViewer();
    void OnInitialUpdate() override;
    QString GetViewerID() const { return m_strViewerID; }
    bool IsDocumentView() const { return true; }

    // direction > 0 zooms in a step, < 0 out, 0 only moves the zoom centre (a pan).
    void StepZoom(int direction, int centreX, int centreY);
    void ToggleSingleView();

    // The wheel's accumulated delta: steps are taken at each 120 (one notch) in either
    // direction, so touchpads that send small deltas zoom once per notch's worth.
    static int TakeWheelSteps(int& accumulated, int delta);

    // ---- context menu and commands (LiveviewCommands.cpp)
    // What the menu is shaped from: tab, rights, tile and camera.
    CellMenuInput MenuInput() const;
    // Opens the menu there (not during a live-view tour).
    void ShowContextMenu(const QPoint& globalPos);
    // The menu's commands; false for ids the cell does not own.
    bool OnCellCommand(int id);
    // The menu last opened, while it is open.
    QMenu* LastMenu() const { return m_lastMenu; }
    // ---- drops: the blocks as the cell takes them (also what dropEvent calls)
    bool DropCell(const QByteArray& block);
    bool DropDeviceKey(const QByteArray& block);
    // ---- page buttons of the single-cell view (LiveviewPageButtons.cpp)
    static constexpr int kNextPageId = 404;
    static constexpr int kPreviousPageId = 405;
    // The pointer over the cell at pos: in the single-cell view (not on the video wall, with
    // the device pane shown) the next-page button slides in near the right edge and the
    // previous-page button near the left edge; elsewhere they slide out.
    void UpdatePageButtons(const QPoint& pos);
    // The buttons (children of the cell's parent, owned by the cell); null until first shown.
    QAbstractButton* NextPageButton() const { return m_nextPage; }
    QAbstractButton* PreviousPageButton() const { return m_prevPage; }
    bool IsPageButtonShown(int id) const { return id == kNextPageId ? m_nextShown : m_prevShown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CViewerInfo* Tile() const;
    CViewerInfo* TileAtCell() const;
    void UpdateViewerWindow();
    void PaintEmpty(class QPainter& p);
    void PaintLoggedOut(class QPainter& p);
    void WheelStep(int direction);
    void OnPress(QMouseEvent* event);
    // On the Playback tab: the playback driver of the cell's NVR plays this channel's sound.
    void SelectPlaybackAudio(CSiteInfo& camera);
    void RemoveCamera();
    void StartDrag();
    // The cursor as the mouse message `m` leaves it: the zoom cursor over a zoomed picture
    // (and after a zoom step), the held cursor while the left button is down, else the arrow;
    // without a tile at the cell the cursor is left as it is.
    enum class MouseMessage { None, Wheel, ButtonDown, Move, ButtonUp };
    void ApplyCursor(MouseMessage m);
    void PostCursor(MouseMessage m);
    bool AcceptsDrag(const QDropEvent* event) const;
    void StartPanoramaWait(CSiteInfo* camera);
    void MakePageButtons();
    void PlacePageButtons();
    void SlidePageButton(QAbstractButton* button, bool& shown, bool show, bool fromRight);

    ILiveviewHost* m_host;
    QString m_strViewerID;
    bool m_bMouseDown = false;
    bool m_bDragArmed = false; // the press may start a drag (not on the Video Wall tab)
    bool m_bInitialUpdate = false;
    QPoint m_lastPoint;
    int m_wheelAccumulated = 0;
    int m_pressSerial = 0;
    uint32_t m_dragSerial = 0; // in the drag registry, once the cell was dragged
    QPointer<QMenu> m_lastMenu;
    QPointer<QAbstractButton> m_nextPage;
    QPointer<QAbstractButton> m_prevPage;
    bool m_nextShown = false;
    bool m_prevShown = false;
};
