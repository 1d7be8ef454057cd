#pragma once
// A self-drawn month calendar with Monday-first weeks: six rows of seven days (the shown
// month with the neighbouring months' days greyed), "previous" and "next" buttons, a title
// whose click calls a hook (the year/month pop-up), today framed, the selected day filled,
// and the record bars of the shown month's days. A chosen day is reported by DateChanged.
// UI thread only.

#include "controls/SelYearMonthCtrl.h"

#include <QDate>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>

class MonthRecordCounts;

class CCalendarEx : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDateChangedCode = 1025;
    static constexpr int kCells = 42;

    explicit CCalendarEx(QWidget* parent = nullptr, MonthRecordCounts* counts = nullptr);

    // The 42 dates shown for a month, from the Monday on or before the 1st (a Sunday 1st
    // shows six days before it).
    static std::array<QDate, kCells> CellDates(int year, int month);
    static QRect CellRect(int index);

    // Shows a month, keeping the selected day number when the month has it (else the cell),
    // notifies and redraws.
    void SetYearMonth(int year, int month);
    void GetYearMonth(int* year, int* month) const;
    // The selected date; invalid when nothing is selected.
    QDate GetSelectedDate() const;
    // Selects a day of the shown month (no notification).
    void SelectDay(int day);
    // For tests and the day change at midnight.
    void SetToday(const QDate& today);
    // The year/month list a title click opened, while it is open.
    CSelYearMonthCtrl* MonthList() const { return m_monthList.data(); }

    static constexpr QRect kTitle { 68, 15, 76, 20 };
    static constexpr QRect kNext { 166, 15, 20, 20 };
    static constexpr QRect kPrev { 10, 15, 20, 20 };
    static constexpr QRect kPopup { 50, -45, 110, 140 };

signals:
    void DateChanged(const QDate& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Notify();

    MonthRecordCounts* m_counts;
    QFont m_font;
    QDate m_today;
    int m_year = -1;
    int m_month = -1;
    int m_selected = -1;
    std::array<QDate, kCells> m_dates;
    QPointer<CSelYearMonthCtrl> m_monthList;
};
