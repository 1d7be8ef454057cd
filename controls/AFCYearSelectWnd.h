#pragma once
// The year/month/day picker of the time search: one month with a blue title bar ("<", ">",
// month and year), a weekday header and the days, each with a bar telling how much was
// recorded that day (blue normal, red event, split in proportion). A click on a day selects
// it, a click on "<" or ">" steps the month (selecting day 1, clearing the counts and sending
// MonthChanged first); every click then sends DateChanged. UI thread only.

#include "controls/AFCYearObj.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>

class MonthRecordCounts;
struct MonthDayCount;

class AFCYearSelectWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMonthChangedMessage = 1057;
    static constexpr int kDateChangedCode = -19;

    // counts: the table the bars are drawn from (null: the shared one).
    explicit AFCYearSelectWnd(QWidget* parent = nullptr, MonthRecordCounts* counts = nullptr);
    ~AFCYearSelectWnd() override;

    // Shows the month of the date and selects the day; false when the day is not in the month
    // (no selection then if another month had to be shown).
    bool SetDate(int year, int month, int day);
    // False (and date untouched) when no day is selected.
    bool GetSelDate(QDate* date) const;
    const AFCYearObj& Model() const { return *m_model; }

    // Paints one record bar of a day cell (nothing for a day without records).
    static void DrawDayBar(QPainter& p, const QRect& cell, const MonthDayCount& counts);

signals:
    void MonthChanged();
    void DateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Step(int delta);

    MonthRecordCounts* m_counts;
    std::unique_ptr<AFCYearObj> m_model;
};
