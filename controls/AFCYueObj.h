#pragma once
// One month page of the year/month/day picker: month arithmetic and the layout of its day
// cells. No window.

#include <QRect>
#include <QString>

#include <vector>

class MonthRecordCounts;

// One day cell of a page.
struct AFCDayObj {
    static constexpr int kTypeRecordBar = 99;

    QRect rect; // client coordinates
    int type = kTypeRecordBar; // 99 record-count bar; 100..106 plain fills
    QString text; // "%2d" of the day
    int month = 0; // 1..12
    int day = 0; // 1..31
    int year = 0;
    int column = 0; // 0..6, Sunday first
    int rowParity = 1; // 1 on the first week row, alternating
};

class AFCYueObj {
public:
    AFCYueObj(int year, int month, const QRect& page);

    static int DaysInMonth(int year, int month);
    // Julian day number (Gregorian from 15 October 1582 on).
    static long long JulianDay(int month, int day, int year);
    // Weekday of the 1st of the month, 0 = Sunday.
    static int GetFirstWeekday(int year, int month);
    // The blue share of a record bar in tenths of its width (1..10) for normal and event
    // counts that are both above zero.
    static int NormalUnits(long long normal, long long event);

    // Lays the days out in the page and clears the counts table (the month's counts follow).
    void BuildDays(MonthRecordCounts* counts);

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    const QRect& Page() const { return m_page; }
    int CellWidth() const { return m_cellW; }
    int CellHeight() const { return m_cellH; }
    const std::vector<AFCDayObj>& Days() const { return m_days; }
    // The day cell holding the point; null when none.
    const AFCDayObj* HitTest(const QPoint& point) const;

private:
    int m_year;
    int m_month;
    QRect m_page;
    int m_cellW = 0;
    int m_cellH = 0;
    std::vector<AFCDayObj> m_days;
};
