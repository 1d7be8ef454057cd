// The picture of a cell list: the layout editor's drawing area and the layout menu's icons.
#include "liveview/LayoutCells.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

void CLayoutCells::Draw(QPainter& painter, const QSize& area) const
{
    const QSize unit = UnitSize(area);
    if (unit.isEmpty())
        return;
    const QColor face = QApplication::palette().color(QPalette::Button);
    painter.save();
    painter.setBrush(Qt::black);
    for (const LAYOUT_CELL& c : cells) {
        const GridRect r = c.GetRect(unit.width(), unit.height());
        // The border is the outer pixel ring of the cell.
        painter.setPen(QPen(c.Selected ? QColor(255, 0, 0) : face, 1));
        painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    }
    painter.restore();
}
