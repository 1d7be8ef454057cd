#pragma once
// The picker's model: the shown month with its page, the title bar and its two step buttons,
// and the selected day kept as a date (a month step rebuilds the page, so nothing points into
// it). No window.

#include "controls/AFCYueObj.h"

#include <QDate>
#include <QRect>

#include <memory>

class MonthRecordCounts;

class AFCYearObj {
public:
    static constexpr int kTitleHeight = 25;
    static constexpr int kFirstYear = 1584;

    AFCYearObj(int year, int month, const QRect& area, MonthRecordCounts* counts);

    // Shows a month: rebuilds its page (clearing the counts table) and drops the selection.
    void ShowMonth(int year, int month);
    // Steps one month back (never before January of the first year) or forward.
    void StepMonth(int delta);
    // Moves the area; the page is laid out again for it.
    void SetArea(const QRect& area);

    // Selects the day of the shown page that holds the point; false when none does.
    bool HitTest(const QPoint& point);
    // Selects a day of the shown month; false when the month has no such day.
    bool SelectDay(int day);
    void ClearSelection() { m_selected = QDate(); }

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    QDate Selected() const { return m_selected; }
    const QRect& Area() const { return m_area; }
    QRect TitleBar() const;
    QRect PrevButton() const;
    QRect NextButton() const;
    const AFCYueObj& Page() const { return *m_page; }
    MonthRecordCounts* Counts() const { return m_counts; }

private:
    void Build();

    int m_year;
    int m_month;
    QRect m_area;
    QDate m_selected;
    MonthRecordCounts* m_counts;
    std::unique_ptr<AFCYueObj> m_page;
};
