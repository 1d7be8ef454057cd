#pragma once

// One cell of the live view. The cell shows the tile (CViewerInfo) bound to its cell index: the
// pump composes the tile's back buffer and the cell copies it to the screen; without a tile it
// paints its number. It selects its tile on a click, toggles the single-cell view on a double
// click, and zooms with the wheel (the camera's optical zoom for a PTZ camera, else an image
// zoom of up to 7 times that the left button pans).
//
// User-interface thread only.

#include "liveview/CellPane.h"

#include <QPoint>
#include <QString>

class CViewerInfo;
class ILiveviewHost;

class CLiveviewView : public CCellPane {
    Q_OBJECT
public:
    static constexpr int kMaxCells = 64;
    static constexpr int kMaxZoom = 7;

    CLiveviewView(ILiveviewHost* host, QWidget* parent = nullptr);

    // On the live view tab the page offset is added to index.
    void SetCellIndex(int index) override;
    // Binds a device to this cell without starting it.
    void RegisterViewer(const QString& deviceKey);
    // Shows the device in this cell (replace: also when another tile shows it already).
    void AssignDevice(const QString& deviceKey, bool replace) override;
    // Removes this cell's tile and repaints at once.
    void ReleaseViewer();
    void OnInitialUpdate() override;
    QString GetViewerID() const { return m_strViewerID; }

    // direction > 0 zooms in a step, < 0 out, 0 only moves the zoom centre (a pan).
    void StepZoom(int direction, int centreX, int centreY);
    void ToggleSingleView();

    // The wheel's accumulated delta: steps are taken at each 120 (one notch) in either
    // direction, so touchpads that send small deltas zoom once per notch's worth.
    static int TakeWheelSteps(int& accumulated, int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CViewerInfo* Tile() const;
    CViewerInfo* TileAtCell() const;
    void UpdateViewerWindow();
    void PaintEmpty(class QPainter& p);
    void WheelStep(int direction);

    ILiveviewHost* m_host;
    QString m_strViewerID;
    bool m_bMouseDown = false;
    bool m_bInitialUpdate = false;
    QPoint m_lastPoint;
    int m_wheelAccumulated = 0;
    int m_pressSerial = 0;
};
