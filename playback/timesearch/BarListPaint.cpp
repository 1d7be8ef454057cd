// Painting and mouse handling of the time-bar list.
#include "playback/timesearch/BarList.h"

#include "platform/ui/StringTable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

const QColor kGrid(225, 225, 225);
const QColor kText(50, 50, 50);

// Sized in pixels rather than points so that the header text fits the fixed kHeaderHeight whatever
// the screen's DPI.
QFont ArialPixels(int pixels, QFont::Weight weight)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

} // namespace

// Later steps cover earlier ones: background, header, grid, selection band, spans, labels. The
// band is opaque, so it has to come before the spans or it would hide them.
void CBarList::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect client = viewport()->rect();
    p.fillRect(client, BrushColour(11));

    // Header: "All" over the names, the hours 0..23 over their columns.
    p.fillRect(QRect(0, 0, client.width(), kHeaderHeight), QColor(240, 240, 240));
    p.setPen(kText);
    if (m_mode == NameView) {
        p.setFont(ArialPixels(15, QFont::Bold));
        p.drawText(QRect(4, 0, m_nameWidth - 4, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
            vyra::StringTable::Load(183));
    } else {
        p.setFont(ArialPixels(9, QFont::Normal));
        for (int c = 1; c <= m_hours; ++c)
            p.drawText(QRect(ColumnLeft(c) + 2, 0, m_hourWidth, kHeaderHeight),
                Qt::AlignVCenter | Qt::AlignLeft, QString::number(c - 1));
    }

    // Grid.
    const int rows = int(m_rows.size());
    // The bottom of the last row, or of the header when there are no rows. The vertical lines and
    // the selection band end here.
    const int lastBottom = RowTop(rows);
    p.setPen(QPen(kGrid, 1));
    p.drawLine(0, kHeaderHeight - 1, client.width(), kHeaderHeight - 1);
    for (int r = TopRow(); r < rows; ++r)
        p.drawLine(0, RowTop(r + 1) - 1, client.width(), RowTop(r + 1) - 1);
    if (m_mode == BarView) {
        for (int c = 0; c <= m_hours; ++c) {
            const int x = c == 0 ? ColumnLeft(1) : ColumnLeft(c);
            p.setPen(QPen(kGrid, 1));
            p.drawLine(x, 0, x, lastBottom);
            if (c >= 1) {
                p.setPen(QPen(kGrid, 1, Qt::DotLine));
                // A dotted line marks the half hour within each column.
                const int mid = ColumnLeft(c) + m_hourWidth / 2;
                p.drawLine(mid, kHeaderHeight, mid, lastBottom);
            }
        }
        p.drawLine(ColumnLeft(m_hours + 1), 0, ColumnLeft(m_hours + 1), lastBottom);
    }

    if (m_mode == BarView) {
        for (int row : m_highlighted)
            DrawSpan(p, row, m_highlightStart, m_highlightEnd, 2);
        // The selected period, over every row.
        if (m_dragEnd > m_dragStart && m_dragStart >= 1.0f) {
            // Inverse of HourAtPoint: the integer part picks the column, the rest is scaled in
            // 1/100000 steps. With 40-pixel hours and no scrolling, 3.5 gives column 3 at 80 plus
            // 40 * 50000 / 100000 = 20, so x = 100.
            const auto xOf = [this](float hour) {
                const int c = std::clamp(int(hour), 1, m_hours);
                const int f = int((hour - float(c)) * 100000.0f);
                return ColumnLeft(c) + m_hourWidth * f / 100000;
            };
            const int left = xOf(m_dragStart), right = xOf(m_dragEnd);
            p.fillRect(QRect(left, kHeaderHeight, std::max(1, right - left),
                           std::max(0, lastBottom - kHeaderHeight)),
                BrushColour(7));
        }
        for (const BAR_SEGMENT& s : m_spans) {
            const int row = RowOf(s);
            // Drops rows scrolled off the top, which would otherwise be painted over the header,
            // and also the -1 of a span without a row.
            if (row >= TopRow())
                DrawSpan(p, row, s.startHour, s.endHour, s.type);
        }
    }
    DrawRowLabels(p);
}

// Fills one span, placed across by the same column and fraction split as the selection band and
// down by its type. Hidden categories and unset (negative) hours draw nothing.
void CBarList::DrawSpan(QPainter& p, int row, float start, float end, int type) const
{
    if (!IsCategoryVisible(CategoryOfType(type)) || start < 0 || end < 0)
        return;
    const int c0 = std::clamp(int(start), 1, m_hours);
    const int c1 = std::clamp(int(end), 1, m_hours);
    const int f0 = int((start - float(c0)) * 100000.0f);
    const int f1 = int((end - float(c1)) * 100000.0f);
    const int left = ColumnLeft(c0) + m_hourWidth * f0 / 100000;
    int right = ColumnLeft(c1) + m_hourWidth * f1 / 100000;
    // Only a span within one column can collapse like this; across a column border the right edge
    // is at least one pixel further on.
    if (c0 == c1 && left == right)
        right = left + 1; // a span shorter than a pixel still shows
    const int top = RowTop(row);
    // A lane is a fifth of the row. In a 35-pixel row the band is 7: type 0 is centred 28 below
    // the row's top and covers 25 to 31, type 1 is centred at 14 and covers 11 to 17.
    const int band = m_rowHeight / 5;
    const QColor brush = BrushColour(BrushOfType(type));
    int centre = 0;
    switch (type) {
    case 0:
    case 1:
        centre = top + (4 - 2 * type) * band;
        break;
    case 2:
    case 16:
        centre = top + 2 * band;
        break;
    case 3:
    case 4:
    case 5:
        centre = top + 3 * band; // between the normal and event lanes
        break;
    // Other types have no lane and fill the whole row height as a rounded block, covering spans
    // drawn before them.
    default: {
        QPainterPath path;
        path.addRoundedRect(QRectF(left, top, std::max(1, right - left), m_rowHeight - 1), 5, 5);
        p.fillPath(path, brush);
        return;
    }
    }
    p.fillRect(QRect(left, centre - band / 2, std::max(1, right - left), band), brush);
}

void CBarList::DrawRowLabels(QPainter& p) const
{
    if (m_mode != NameView)
        return;
    p.setFont(ArialPixels(15, QFont::DemiBold));
    for (int r = TopRow(); r < int(m_rows.size()); ++r) {
        const QRect item(0, RowTop(r), m_nameWidth, m_rowHeight);
        // Leaves 10 pixels above and below the box, but never makes it smaller than 6: a 35-pixel
        // row gets a 15-pixel box.
        const int side = std::max(6, item.height() - 20);
        const QRect box(item.left() + 2, item.top() + (item.height() - side) / 2, side, side);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // drawRect paints its outline one pixel beyond the given size, hence the shrink by one.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        if (m_rows[size_t(r)].flag) {
            p.setPen(QPen(QColor(51, 153, 51), 2));
            p.drawLine(box.left() + 2, box.center().y(), box.center().x(), box.bottom() - 2);
            p.drawLine(box.center().x(), box.bottom() - 2, box.right() - 2, box.top() + 2);
        }
        p.setPen(kText);
        const QRect text(
            box.right() + 4, item.top(), item.width() - box.width() - 6, item.height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            p.fontMetrics().elidedText(m_rows[size_t(r)].siteName, Qt::ElideRight, text.width()));
    }
}

// ---- mouse

void CBarList::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    // In the name view a press acts at once and starts no drag. Tick and highlight flip before
    // SpanHover goes out, so a receiver reading Rows() sees the new state; 1 means the row was
    // added to the highlights, 2 that it was removed.
    if (m_mode == NameView) {
        if (pos.y() < kHeaderHeight) {
            ToggleAllRows();
            return;
        }
        const int row = RowAtPoint(pos.y());
        if (row < 0 || pos.x() >= m_nameWidth)
            return;
        const auto it = std::find(m_highlighted.begin(), m_highlighted.end(), row);
        const int state = it == m_highlighted.end() ? 1 : 2;
        if (it == m_highlighted.end())
            m_highlighted.push_back(row);
        else
            m_highlighted.erase(it);
        m_rows[size_t(row)].flag = !m_rows[size_t(row)].flag;
        viewport()->update();
        emit SpanHover(state, row);
        return;
    }
    m_dragging = true;
    // Can be -1, as a drag may start on the header or below the last row; RangeSelected passes
    // that on.
    m_pressedRow = RowAtPoint(pos.y());
    // Both ends start equal, which paintEvent treats as no band until the mouse moves right.
    m_dragStart = m_dragEnd = HourAtPoint(pos.x(), pos.y());
    m_dragStartTime = WallTimeAt(m_dragStart);
}

void CBarList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_mode == BarView && m_dragging) {
        const float hour = HourAtPoint(pos.x(), pos.y());
        // The band follows only to the right of the press. A drag to the left is sorted out in
        // Release, which swaps the ends.
        if (hour > m_dragStart)
            m_dragEnd = hour;
        viewport()->update();
    }
    Hover(pos);
    if (m_mode == BarView) {
        const QString tip = m_hoverHour >= 1.0f ? HourToText(m_hoverHour) : QString();
        if (!tip.isEmpty() && m_hotRow >= 0)
            QToolTip::showText(event->globalPosition().toPoint(), tip, viewport());
    } else if (m_hotRow >= 0) {
        QToolTip::showText(
            event->globalPosition().toPoint(), m_rows[size_t(m_hotRow)].siteName, viewport());
    }
}

// Refreshes the hover state for a point. Off the rows only the row, hour, lane and span flag
// change; time, site and record keep their last values, so check IsHoverOnSpan before relying on
// them.
void CBarList::Hover(const QPoint& pos)
{
    m_hotRow = RowAtPoint(pos.y());
    m_hoverHour = HourAtPoint(pos.x(), pos.y());
    m_onSpan = false;
    m_hoverLane = -1;
    if (m_mode != BarView || m_hotRow < 0 || pos.x() < ColumnLeft(1))
        return;
    // Adding the offset turns wall clock back into UTC, the reverse of TimeToHour. The drag times,
    // in contrast, stay wall clock.
    m_hoverTime = WallTimeAt(m_hoverHour) + m_offset;
    const int top = RowTop(m_hotRow);
    const int band = m_rowHeight / 5;
    for (int t = 0; t <= 2; ++t) {
        // For lanes 0 and 1 these are the centres DrawSpan uses, so the two formulas must change
        // together.
        const int centre = top + 2 * (2 - t) * band;
        if (pos.y() >= centre - band / 2 && pos.y() <= centre + band / 2) {
            m_hoverLane = t;
            break;
        }
    }
    m_hoverRecord = m_rows[size_t(m_hotRow)];
    m_hoverSite = m_hoverRecord.site;
    if (m_hoverLane < 0)
        return;
    // The first match in load order wins. Type 16 matches from whichever lane was hit, and then
    // replaces the lane number with 16. All hover fields are set before the signal, so its
    // receiver can read them through the getters.
    for (const BAR_SEGMENT& s : m_spans) {
        if (s.site == m_hoverRecord.site && (s.type == m_hoverLane || s.type == 16)
            && s.startHour <= m_hoverHour && m_hoverHour <= s.endHour) {
            m_onSpan = true;
            if (s.type == 16)
                m_hoverLane = 16;
            emit SpanHover(0, m_hotRow);
            return;
        }
    }
}

void CBarList::mouseReleaseEvent(QMouseEvent* event)
{
    Release(event->position().toPoint());
}

// Ends a drag, for mouseReleaseEvent and leaveEvent alike. A release at the start hour counts as a
// click and emits nothing.
void CBarList::Release(const QPoint& pos)
{
    if (m_mode != BarView)
        return;
    // A point left of the first hour is held at 00:00, while HourAtPoint caps the right side at
    // the end of the day.
    const float hour = HourAtPoint(std::max(pos.x(), ColumnLeft(1)), pos.y());
    if (!m_dragging || hour == m_dragStart) {
        m_dragging = false;
        return;
    }
    // Keeps start before end: pressed at 11.0 (10:00) and released at 9.5 (08:30), the band
    // becomes 9.5 to 11.0 and the start time is computed anew.
    if (hour < m_dragStart) {
        m_dragEnd = m_dragStart;
        m_dragStart = hour;
        m_dragStartTime = WallTimeAt(m_dragStart);
    } else {
        m_dragEnd = hour;
    }
    // Cleared before the signal, so a leave event arriving while a receiver runs does not end the
    // same drag twice.
    m_dragging = false;
    m_dragEndTime = WallTimeAt(m_dragEnd);
    viewport()->update();
    emit RangeSelected(m_dragStart, m_dragEnd, m_pressedRow, m_dragStartTime, m_dragEndTime);
}

void CBarList::leaveEvent(QEvent* event)
{
    // Leaving while dragging ends the drag where the cursor last was.
    if (m_dragging)
        Release(viewport()->mapFromGlobal(QCursor::pos()));
    m_hotRow = -1;
    m_onSpan = false;
    QAbstractScrollArea::leaveEvent(event);
}

// Below full zoom, a double-click in the bar view zooms in around the cursor. At full zoom, or in
// the name view, it looks up the span under the cursor instead. The header also accepts it; the
// space below the last row does not.
void CBarList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (RowAtPoint(pos.y()) < 0 && pos.y() >= kHeaderHeight)
        return;
    if (m_mode == BarView && !m_atMaxZoom) {
        m_dragging = false;
        const float h0 = HourAtPoint(pos.x(), pos.y());
        SetHourWidth(m_fitWidth * kMaxZoom);
        const float h1 = HourAtPoint(pos.x(), pos.y());
        // Scrolls so that the hour under the cursor stays there. With a fit width of 40 and x =
        // 400, h0 is 11; at 960 pixels per hour h1 is about 1.417, and the shift of 9200 puts
        // column 11 back at 400. SetHourWidth must come first, as it widens the scroll range.
        ScrollHorizontally(int(float(m_hourWidth) * (h0 - h1)));
        emit Zoomed();
        return;
    }
    Hover(pos);
    if (m_onSpan)
        emit SpanDoubleClicked();
}

void CBarList::wheelEvent(QWheelEvent* event)
{
    // The list does not scroll itself: it reports one row per wheel event, whatever the angle, and
    // the owner moves both lists through SetTopRow.
    emit ScrollRows(0, event->angleDelta().y() < 0 ? 1 : -1);
    event->accept();
}

void CBarList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Keep the zoom factor while the fit width follows the window.
    if (m_mode == BarView) {
        // A whole-number factor, taken before the fit width changes. At 40 and 960 it is 24, so a
        // new fit width of 50 gives 1200. Widths between multiples snap down.
        const int zoom = std::max(1, m_hourWidth / std::max(1, m_fitWidth));
        m_fitWidth = std::max(1, (viewport()->width() - m_nameWidth) / 24);
        m_hourWidth = m_fitWidth * zoom;
        m_atMaxZoom = zoom == kMaxZoom;
    }
    UpdateScrollBars();
}

bool CBarList::viewportEvent(QEvent* event)
{
    return QAbstractScrollArea::viewportEvent(event);
}
