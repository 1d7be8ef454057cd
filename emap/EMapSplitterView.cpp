/*
 * Hosts one canvas, created with zero size, and stretches it over the container at each resize.
 */
#include "emap/EMapSplitterView.h"

#include "emap/EMapView.h"

#include <QResizeEvent>

namespace vyra {

CEMapSplitterView::CEMapSplitterView(IEMapUiHost* host, QWidget* parent)
    : QWidget(parent)
    , m_canvas(new CEMapView(host, this))
{
    m_canvas->setGeometry(0, 0, 0, 0);
}

void CEMapSplitterView::OnInitialUpdate()
{
    if (m_bInitialUpdateDone)
        return;
    m_bInitialUpdateDone = true;
    m_canvas->LoadActiveMap();
}

void CEMapSplitterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // With column sizing off, the canvas keeps its own width and only its height follows the
    // container.
    m_canvas->setGeometry(0, 0, m_bSizeColumns ? std::max(size.width(), 0) : m_canvas->width(),
        std::max(size.height(), 0));
}

} // namespace vyra
