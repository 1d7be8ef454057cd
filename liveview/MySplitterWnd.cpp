/*
 * Lays out a grid of child widgets, paints the bars between them and lets the user drag those
 * bars. Pane positions are not stored: Spans derives them from the ideal sizes and the client size
 * each time, so layout, painting and hit testing agree at every window size. A press on a bar
 * records the bar and the size of the pane before it, moves rewrite that ideal size and lay out
 * again, and a release ends the drag.
 */
#include "liveview/MySplitterWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CMySplitterWnd::CMySplitterWnd(int rows, int columns, QWidget* parent)
    : QWidget(parent)
    , m_rowIdeal(static_cast<size_t>(std::max(rows, 1)), 0)
    , m_rowMin(m_rowIdeal.size(), 0)
    , m_colIdeal(static_cast<size_t>(std::max(columns, 1)), 0)
    , m_colMin(m_colIdeal.size(), 0)
    , m_panes(m_rowIdeal.size() * m_colIdeal.size(), nullptr)
{
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent could
    // neither show the bar cursors nor forward plain moves.
    setMouseTracking(true);
}

// The pane gets its geometry at the next RecalcLayout, not here. Row and column must lie inside
// the grid; a null pane empties the slot.
void CMySplitterWnd::SetPane(int row, int column, QWidget* pane)
{
    m_panes[static_cast<size_t>(row * GetColumnCount() + column)] = pane;
    if (pane) {
        pane->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        pane->show();
    }
}

QWidget* CMySplitterWnd::GetPane(int row, int column) const
{
    if (row < 0 || column < 0 || row >= GetRowCount() || column >= GetColumnCount())
        return nullptr;
    return m_panes[static_cast<size_t>(row * GetColumnCount() + column)];
}

// The panes move only at the next RecalcLayout. The minimum limits dragging alone: Spans does not
// look at it, so a small window can still squeeze the row below it.
void CMySplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    m_rowIdeal[row] = ideal;
    m_rowMin[row] = minimum;
}

void CMySplitterWnd::SetColumnInfo(int column, int ideal, int minimum)
{
    m_colIdeal[column] = ideal;
    m_colMin[column] = minimum;
}

// Ideal sizes 100 and 50 in a total of 300 give (0, 100) and (104, 196); the last ideal size is
// ignored. In a total of 60 they give (0, 60) and (60, 0).
std::vector<std::pair<int, int>> CMySplitterWnd::Spans(const std::vector<int>& ideal, int total)
{
    // Each pane gets its ideal size and a bar after it; the last one gets what is left. No pane
    // is ever given a negative size.
    std::vector<std::pair<int, int>> spans;
    int pos = 0;
    for (size_t i = 0; i < ideal.size(); ++i) {
        const bool last = i + 1 == ideal.size();
        int size = last ? total - pos : std::max(0, ideal[i]);
        size = std::clamp(size, 0, std::max(0, total - pos));
        spans.emplace_back(pos, size);
        pos = std::min(total, pos + size + kGap);
    }
    return spans;
}

QRect CMySplitterWnd::PaneRect(int row, int column) const
{
    const auto rows = Spans(m_rowIdeal, height());
    const auto cols = Spans(m_colIdeal, width());
    return QRect(cols[column].first, rows[row].first, cols[column].second, rows[row].second);
}

void CMySplitterWnd::RecalcLayout()
{
    const auto rows = Spans(m_rowIdeal, height());
    const auto cols = Spans(m_colIdeal, width());
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (QWidget* pane = GetPane(r, c))
                pane->setGeometry(cols[c].first, rows[r].first, cols[c].second, rows[r].second);
    update();
}

void CMySplitterWnd::resizeEvent(QResizeEvent*)
{
    RecalcLayout();
}

void CMySplitterWnd::paintEvent(QPaintEvent*)
{
    // The bars show through between the panes: button face with a light and a dark edge.
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.button());
    const auto rows = Spans(m_rowIdeal, height());
    const auto cols = Spans(m_colIdeal, width());
    p.setPen(pal.dark().color());
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const int y = rows[i].first + rows[i].second;
        // The line lies on the bar's last pixel: after a row at 0 with height 100 the bar covers
        // 100 to 103 and the line is at 103.
        p.drawLine(0, y + kGap - 1, width(), y + kGap - 1);
    }
    for (size_t i = 0; i + 1 < cols.size(); ++i) {
        const int x = cols[i].first + cols[i].second;
        p.drawLine(x + kGap - 1, 0, x + kGap - 1, height());
    }
}

// Where two bars cross, both indices are set, and the callers let the row bar win.
std::pair<int, int> CMySplitterWnd::HitBar(const QPoint& pt) const
{
    const auto rows = Spans(m_rowIdeal, height());
    const auto cols = Spans(m_colIdeal, width());
    int row = -1, col = -1;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const int y = rows[i].first + rows[i].second;
        if (pt.y() >= y && pt.y() < y + kGap)
            row = static_cast<int>(i);
    }
    for (size_t i = 0; i + 1 < cols.size(); ++i) {
        const int x = cols[i].first + cols[i].second;
        if (pt.x() >= x && pt.x() < x + kGap)
            col = static_cast<int>(i);
    }
    return { row, col };
}

void CMySplitterWnd::mousePressEvent(QMouseEvent* event)
{
    // Bars move only with the left button and no other button or key.
    if (event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    const auto [row, col] = HitBar(event->position().toPoint());
    m_dragRow = row;
    m_dragColumn = row < 0 ? col : -1;
    m_dragStart = event->position().toPoint();
    // The drag starts from the size on screen, since the ideal size may exceed the window: a row
    // with ideal 500 shown at 300 drags from 300.
    if (m_dragRow >= 0)
        m_dragStartSize = PaneRect(m_dragRow, 0).height();
    else if (m_dragColumn >= 0)
        m_dragStartSize = PaneRect(0, m_dragColumn).width();
}

void CMySplitterWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton) {
        if (QWidget* parent = parentWidget()) {
            const QPointF at = parent->mapFromGlobal(event->globalPosition());
            QMouseEvent forwarded(QEvent::MouseMove, at, event->globalPosition(), Qt::NoButton,
                Qt::NoButton, event->modifiers());
            QApplication::sendEvent(parent, &forwarded);
        }
        const auto [row, col] = HitBar(event->position().toPoint());
        setCursor(row >= 0 ? Qt::SplitVCursor : col >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    if (event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    const QPoint d = event->position().toPoint() - m_dragStart;
    if (m_dragRow >= 0) {
        // The size is counted from the press, not from the previous move, so the bar stays with
        // the pointer after hitting the minimum. From 200 with minimum 80, an offset of -150 gives
        // 80 and going back to -100 gives 100.
        m_rowIdeal[m_dragRow] = std::max(m_rowMin[m_dragRow], m_dragStartSize + d.y());
        RecalcLayout();
    } else if (m_dragColumn >= 0) {
        m_colIdeal[m_dragColumn] = std::max(m_colMin[m_dragColumn], m_dragStartSize + d.x());
        RecalcLayout();
    }
}

void CMySplitterWnd::mouseReleaseEvent(QMouseEvent*)
{
    m_dragRow = m_dragColumn = -1;
}
