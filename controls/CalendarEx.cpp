/*
 * Keeps 42 consecutive dates for the shown month and the index of one selected cell; painting and
 * mouse hits share the same cell rectangles. The two buttons and the title's month list change the
 * month through SetYearMonth, while a click on a day changes the selection directly. Both routes
 * end in DateChanged and a repaint. The selection is an index into the dates, so code that
 * replaces the dates must also settle which cell the index means.
 */
#include "controls/CalendarEx.h"

#include "controls/AFCYearSelectWnd.h"
#include "controls/MonthRecordCounts.h"
#include "controls/SelYearMonthCtrl.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kBand(158, 190, 245);
const QColor kOtherMonth(100, 100, 100);
const QColor kToday(187, 85, 3);
const char* const kWeekLetters[7] = { "M", "T", "W", "T", "F", "S", "S" };
} // namespace

CCalendarEx::CCalendarEx(QWidget* parent, MonthRecordCounts* counts)
    : QWidget(parent)
    , m_counts(counts ? counts : &MonthRecordCounts::Shared())
    , m_font(QStringLiteral("Arial"))
    , m_today(QDate::currentDate())
{
    m_font.setPixelSize(12);
    setFixedSize(196, 160);
    // Qt does not erase the background for this widget, so paintEvent has to fill the whole
    // rectangle first or old pixels would stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_year = m_today.year();
    m_month = m_today.month();
    // The dates must be in place before the search for today's cell. This first selection emits no
    // signal.
    m_dates = CellDates(m_year, m_month);
    for (int i = 0; i < kCells; ++i)
        if (m_dates[size_t(i)] == m_today)
            m_selected = i;
}

std::array<QDate, CCalendarEx::kCells> CCalendarEx::CellDates(int year, int month)
{
    const QDate first(year, month, 1);
    // dayOfWeek: 1 Monday .. 7 Sunday; step back to the week's Monday (a Sunday 1st: six).
    const QDate start = first.addDays(-(first.dayOfWeek() - 1));
    std::array<QDate, kCells> dates;
    // Six rows hold any month: at worst six days before the 1st plus 31 days need 37 cells.
    for (int i = 0; i < kCells; ++i)
        dates[size_t(i)] = start.addDays(i);
    return dates;
}

QRect CCalendarEx::CellRect(int index)
{
    // Cell 8 is row 1, column 1, so its rectangle starts at x 53, y 75.
    const int row = index / 7, column = index % 7;
    return QRect(35 + 18 * column, 60 + 15 * row, 18, 15);
}

void CCalendarEx::SetYearMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return;
    // The day number is read before the dates are replaced; -1 means nothing is selected and skips
    // the search below.
    const int day = m_selected >= 0 ? m_dates[size_t(m_selected)].day() : -1;
    m_year = year;
    m_month = month;
    m_dates = CellDates(year, month);
    // With 31 January 2024 selected (cell 30), February has no 31st, so cell 30 stays selected and
    // now means 28 February, which Notify reports.
    if (day > 0 && day <= QDate(year, month, 1).daysInMonth())
        for (int i = 0; i < kCells; ++i)
            if (m_dates[size_t(i)] == QDate(year, month, day))
                m_selected = i;
    Notify();
    update();
}

void CCalendarEx::GetYearMonth(int* year, int* month) const
{
    if (year)
        *year = m_year;
    if (month)
        *month = m_month;
}

QDate CCalendarEx::GetSelectedDate() const
{
    return m_selected >= 0 ? m_dates[size_t(m_selected)] : QDate();
}

void CCalendarEx::SelectDay(int day)
{
    // The month test passes over greyed cells that carry the same day number. A day the month
    // lacks leaves the selection as it was.
    for (int i = 0; i < kCells; ++i)
        if (m_dates[size_t(i)].month() == m_month && m_dates[size_t(i)].day() == day)
            m_selected = i;
    update();
}

void CCalendarEx::SetToday(const QDate& today)
{
    m_today = today;
    update();
}

void CCalendarEx::Notify()
{
    emit DateChanged(GetSelectedDate());
}

void CCalendarEx::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (kTitle.contains(pos)) {
        // The month list opens over the title; one left open goes first.
        delete m_monthList.data();
        auto* list = new CSelYearMonthCtrl(
            m_year, m_month, [this](int year, int month) { SetYearMonth(year, month); }, this);
        // The pop-up's top is -45, so the list opens 45 pixels above the calendar's top edge.
        list->move(mapToGlobal(kPopup.topLeft()));
        list->show();
        m_monthList = list;
        return;
    }
    if (kNext.contains(pos)) {
        // December rolls over into January of the next year: 2024/12 becomes 2025/1.
        SetYearMonth(m_month == 12 ? m_year + 1 : m_year, m_month == 12 ? 1 : m_month + 1);
        return;
    }
    if (kPrev.contains(pos)) {
        SetYearMonth(m_month == 1 ? m_year - 1 : m_year, m_month == 1 ? 12 : m_month - 1);
        return;
    }
    for (int i = 0; i < kCells; ++i) {
        // A click on the selected cell changes nothing and sends no repeated notification.
        if (!CellRect(i).contains(pos) || i == m_selected)
            continue;
        const QDate date = m_dates[size_t(i)];
        if (date.month() == m_month) {
            m_selected = i;
            Notify();
            update();
        } else {
            // SetYearMonth would carry over the old day number and notify before the clicked day
            // is selected. Done here step by step, DateChanged goes out once, with the clicked
            // date.
            m_selected = -1;
            m_year = date.year();
            m_month = date.month();
            m_dates = CellDates(m_year, m_month);
            SelectDay(date.day());
            Notify();
        }
        return;
    }
}

void CCalendarEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(m_font);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(10, 15, 176, 20), kBand);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon(
        { QPoint(kPrev.left() + 5, kPrev.center().y()), QPoint(kPrev.right() - 5, kPrev.top() + 5),
            QPoint(kPrev.right() - 5, kPrev.bottom() - 5) }));
    p.drawPolygon(QPolygon({ QPoint(kNext.right() - 5, kNext.center().y()),
        QPoint(kNext.left() + 5, kNext.top() + 5), QPoint(kNext.left() + 5, kNext.bottom() - 5) }));
    for (int i = 0; i < 7; ++i) {
        p.setPen(i == 6 ? QColor(255, 0, 0) : QColor(Qt::black));
        p.drawText(QRect(39 + 18 * i, 35, 18, 18), Qt::AlignLeft | Qt::AlignTop,
            QString::fromLatin1(kWeekLetters[i]));
    }
    p.setPen(QPen(QColor(100, 100, 100), 2));
    p.drawLine(30, 55, 166, 55);
    p.setPen(Qt::black);
    p.drawText(QRect(68, 15, 100, 20), Qt::AlignLeft | Qt::AlignVCenter,
        QLocale().toString(QDate(m_year, m_month, 1), QStringLiteral("MMMM yyyy")));
    for (int i = 0; i < kCells; ++i) {
        const QRect cell = CellRect(i);
        const QDate date = m_dates[size_t(i)];
        const bool shown = date.month() == m_month;
        // The selection fill takes the place of the record bar. Counts are looked up by day number
        // alone, so greyed days must not ask for one.
        if (i == m_selected)
            p.fillRect(cell, kBand);
        else if (shown)
            AFCYearSelectWnd::DrawDayBar(
                p, cell.adjusted(0, cell.height() - 3, 0, 0), m_counts->At(date.day()));
        if (date == m_today) {
            p.setPen(QPen(kToday, 2));
            // The black brush left from the arrows would otherwise fill today's cell.
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
        p.setPen(shown ? QColor(Qt::black) : kOtherMonth);
        const QString text
            = date.day() < 10 ? QStringLiteral(" %1").arg(date.day()) : QString::number(date.day());
        p.drawText(cell, Qt::AlignLeft | Qt::AlignTop, text);
    }
}
