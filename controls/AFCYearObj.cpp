/*
 * Keeps one shown month, its page of day cells and the selected date in step. A new month goes
 * through ShowMonth, which drops the selection and calls Build; Build lays the page out and clears
 * the counts table it was given. Resizing goes through SetArea, which leaves the counts alone.
 * Clicks are resolved by the page and kept here as a date.
 */
#include "controls/AFCYearObj.h"

#include <algorithm>

AFCYearObj::AFCYearObj(int year, int month, const QRect& area, MonthRecordCounts* counts)
    : m_year(year)
    , m_month(std::clamp(month, 1, 12))
    , m_area(area)
    , m_counts(counts)
{
    Build();
}

void AFCYearObj::ShowMonth(int year, int month)
{
    m_year = year;
    m_month = std::clamp(month, 1, 12);
    m_selected = QDate();
    Build();
}

// Only the sign of delta counts, and zero steps forward. December 2023 plus one gives month 13,
// which becomes January 2024.
void AFCYearObj::StepMonth(int delta)
{
    int year = m_year;
    int month = m_month + (delta < 0 ? -1 : 1);
    if (month < 1) {
        month = 12;
        year = std::max(kFirstYear, year - 1);
    } else if (month > 12) {
        month = 1;
        ++year;
    }
    ShowMonth(year, month);
}

void AFCYearObj::SetArea(const QRect& area)
{
    if (area == m_area)
        return;
    m_area = area;
    const QDate keep = m_selected;
    // The counts belong to the shown month; only the cells move.
    const QRect page = m_area.adjusted(1, 1 + kTitleHeight, -1, -1);
    m_page = std::make_unique<AFCYueObj>(m_year, m_month, page);
    m_page->BuildDays(nullptr);
    m_selected = keep;
}

QRect AFCYearObj::TitleBar() const
{
    return QRect(m_area.left(), m_area.top(), m_area.width(), kTitleHeight);
}

QRect AFCYearObj::PrevButton() const
{
    const QRect t = TitleBar();
    return QRect(t.left() + 4, t.top() + 4, 18, t.height() - 8);
}

QRect AFCYearObj::NextButton() const
{
    const QRect t = TitleBar();
    return QRect(t.left() + t.width() - 22, t.top() + 4, 18, t.height() - 8);
}

bool AFCYearObj::HitTest(const QPoint& point)
{
    // The cell belongs to the page and dies with the next rebuild, so its date is copied out.
    const AFCDayObj* d = m_page->HitTest(point);
    if (!d)
        return false;
    m_selected = QDate(d->year, d->month, d->day);
    return true;
}

bool AFCYearObj::SelectDay(int day)
{
    if (day < 1 || day > AFCYueObj::DaysInMonth(m_year, m_month))
        return false;
    m_selected = QDate(m_year, m_month, day);
    return true;
}

void AFCYearObj::Build()
{
    const QRect page = m_area.adjusted(1, 1 + kTitleHeight, -1, -1);
    m_page = std::make_unique<AFCYueObj>(m_year, m_month, page);
    m_page->BuildDays(m_counts);
}
