/*
 * Shows a short run of months that is rebuilt from its first month: Fill derives each cell with
 * Move, and scrolling calls Fill again one month earlier or later. Input takes two routes. Mouse
 * moves set the hot cell, while a timer polls the global cursor position, so scrolling needs no
 * mouse event. A button release runs Finish, which stops the timer, reports the pick and closes
 * the widget.
 */
#include "controls/SelYearMonthCtrl.h"

#include <QCursor>
#include <QDate>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CSelYearMonthCtrl::CSelYearMonthCtrl(
    int year, int month, std::function<void(int, int)> pick, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_owner { year, month }
    , m_pick(std::move(pick))
{
    // close() in Finish therefore ends the object's life, so a pointer kept by the owner goes
    // stale after it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kCellWidth, kCellHeight * kCells);
    setMouseTracking(true);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    Fill(Move(m_owner, -3));
    SetTimer(kScrollTimer, 200);
}

CSelYearMonthCtrl::YearMonth CSelYearMonthCtrl::Move(YearMonth from, int n)
{
    // Counts months from January of year 1 as 0. December 2023 plus 2 gives 24276 + 12 + 2 - 13 =
    // 24277, which turns back into year index 2023 and remainder 1, so February 2024.
    const long long a = (long long)from.year * 12 + from.month + n - 13;
    const long long lo = (long long)kMinYear * 12 + 1 - 13;
    const long long hi = (long long)kMaxYear * 12 + 12 - 13;
    const long long c = std::clamp(a, lo, hi);
    // Floor division, so months before year 1 would not wrap the wrong way.
    const long long year = c >= 0 ? c / 12 : (c - 11) / 12;
    return { int(year + 1), int(c - year * 12 + 1) };
}

// Moving to the last cell and back lets Move's clamp shift the whole window: September 9999 clamps
// to December 9999, then returns to June 9999.
void CSelYearMonthCtrl::Fill(YearMonth first)
{
    // The last cell stays within December 9999, the first within January 1584.
    first = Move(Move(first, kCells - 1), -(kCells - 1));
    for (int i = 0; i < kCells; ++i)
        m_cells[size_t(i)] = Move(first, i);
    update();
}

void CSelYearMonthCtrl::ScrollFor(int y)
{
    if (y < 0)
        Fill(Move(m_cells[0], -1));
    else if (y >= height())
        Fill(Move(m_cells[0], 1));
}

void CSelYearMonthCtrl::OnTimer(int id)
{
    if (id == kScrollTimer)
        ScrollFor(mapFromGlobal(QCursor::pos()).y());
}

void CSelYearMonthCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QLocale locale;
    for (int i = 0; i < kCells; ++i) {
        const QRect cell(0, i * kCellHeight, kCellWidth, kCellHeight);
        const bool hot = i == m_hot;
        p.fillRect(cell, hot ? Qt::black : Qt::white);
        p.setPen(hot ? QColor(202, 202, 202) : Qt::black);
        const YearMonth& ym = m_cells[size_t(i)];
        p.drawText(cell.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
            locale.toString(QDate(ym.year, ym.month, 1), QStringLiteral("MMMM yyyy")));
    }
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CSelYearMonthCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // rect() ends at y 139, so a contained point gives 0 to 6, a valid index into m_cells.
    const int hot = rect().contains(pos) ? pos.y() / kCellHeight : -1;
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
}

void CSelYearMonthCtrl::mouseReleaseEvent(QMouseEvent*)
{
    Finish();
}

void CSelYearMonthCtrl::Finish()
{
    if (m_finished)
        return;
    // Set before the callback, so a second Finish from inside m_pick returns at once.
    m_finished = true;
    KillTimer(kScrollTimer);
    if (m_hot >= 0 && !(m_cells[size_t(m_hot)] == m_owner) && m_pick)
        m_pick(m_cells[size_t(m_hot)].year, m_cells[size_t(m_hot)].month);
    close();
}
