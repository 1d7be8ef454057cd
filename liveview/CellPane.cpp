/*
 * Keeps a cell's index and assigned device key, and repaints the widget whenever either is set.
 */
#include "liveview/CellPane.h"

#include <QPainter>

CCellPane::CCellPane(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent must cover the whole rectangle, because Qt no longer erases the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCellPane::SetCellIndex(int index)
{
    m_nCellIndex = index;
    update();
}

void CCellPane::AssignDevice(const QString& deviceKey, bool)
{
    m_strAssigned = deviceKey;
    update();
}

void CCellPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(40, 40, 40));
    p.setPen(QColor(200, 200, 200));
    QFont f = font();
    f.setPixelSize(std::max(10, std::min(width(), height()) / 5));
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, QString::number(m_nCellIndex + 1));
}
