/*
 * Computes month lengths and weekdays and lays a month's days out as a grid of rectangles.
 * BuildDays places day 1 in the column from GetFirstWeekday, which rests on JulianDay; until it
 * has run there are no cells and HitTest finds nothing.
 */
#include "controls/AFCYueObj.h"

#include "controls/MonthRecordCounts.h"

#include <algorithm>
#include <cmath>

AFCYueObj::AFCYueObj(int year, int month, const QRect& page)
    : m_year(year)
    , m_month(std::clamp(month, 1, 12))
    , m_page(page)
{
}

int AFCYueObj::DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

long long AFCYueObj::JulianDay(int month, int day, int year)
{
    long long y = year;
    long long m = month + 1;
    // January and February count as the last two months of the year before, so a leap day falls at
    // the year's end. For 1 January 2000, y is 1999 and m is 14; the sum is 2451558, and the
    // century correction of -13 gives 2451545.
    if (month <= 2) {
        y = year - 1;
        m = month + 13;
    }
    long long jd = (long long)std::floor(365.25 * double(y))
        + (long long)std::floor(30.6001 * double(m)) + day + 1720995;
    const bool gregorian
        = year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
    if (gregorian) {
        const long long a = (long long)(0.01 * double(y));
        jd += 2 - a + a / 4;
    }
    return jd;
}

int AFCYueObj::GetFirstWeekday(int year, int month)
{
    // Adding 1 makes Sunday 0: 2451545 gives 2451546 % 7 = 6, a Saturday.
    const long long w = (JulianDay(month, 1, year) + 1) % 7;
    return int(w < 0 ? w + 7 : w);
}

int AFCYueObj::NormalUnits(long long normal, long long event)
{
    if (normal <= 0)
        return 1;
    if (event <= 0)
        return 10;
    return int(std::min<long long>(10, (10 * normal) / (normal + event) + 1));
}

void AFCYueObj::BuildDays(MonthRecordCounts* counts)
{
    m_days.clear();
    // Seven bands: the weekday header and up to six weeks, as a 31-day month starting on Saturday
    // needs 37 cells.
    m_cellH = (m_page.height() - 8) / 7;
    m_cellW = (m_page.width() - 8) / 7;
    if (counts)
        counts->Clear();
    const int last = DaysInMonth(m_year, m_month);
    int day = 1;
    int parity = 1;
    for (int row = 0; row < 6 && day <= last; ++row, parity ^= 1) {
        const int firstColumn = row == 0 ? GetFirstWeekday(m_year, m_month) : 0;
        for (int column = firstColumn; column < 7 && day <= last; ++column, ++day) {
            AFCDayObj d;
            const int left = m_page.left() + 4 + column * m_cellW;
            const int top = m_page.top() + m_cellH + 4 + row * m_cellH;
            const int bottom = m_page.top() + 2 * m_cellH + row * m_cellH;
            d.rect = QRect(left, top, m_cellW, bottom - top);
            d.text = QStringLiteral("%1").arg(day, 2);
            d.month = m_month;
            d.day = day;
            d.year = m_year;
            d.column = column;
            d.rowParity = parity;
            m_days.push_back(d);
        }
    }
}

// The pointer aims into m_days and is void after the next BuildDays.
const AFCDayObj* AFCYueObj::HitTest(const QPoint& point) const
{
    for (const AFCDayObj& d : m_days)
        if (d.rect.contains(point))
            return &d;
    return nullptr;
}
