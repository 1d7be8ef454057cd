#pragma once
// A one-pane container holding one picture-map canvas that fills it, the way the live grids
// hold their cells. The frame puts the canvas into its client area directly, so nothing in the
// program makes this container. UI thread only.

#include <QWidget>

namespace vyra {

class CEMapView;
class IEMapUiHost;

class CEMapSplitterView : public QWidget {
    Q_OBJECT
public:
    explicit CEMapSplitterView(IEMapUiHost* host, QWidget* parent = nullptr);
    CEMapView* Canvas() const { return m_canvas; }
    // The first call runs the canvas's initial load; later calls do nothing.
    void OnInitialUpdate();
    bool SizeColumns() const { return m_bSizeColumns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_bInitialUpdateDone = false;
    bool m_bSizeColumns = true;
    CEMapView* m_canvas;
};

} // namespace vyra
