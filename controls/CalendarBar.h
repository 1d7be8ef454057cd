#pragma once
// A side bar hosting a standard month calendar (with the shown month's record bars) under a
// "My Calendars" caption and a "Calendar" row. UI thread only.

#include <QWidget>

class QCalendarWidget;
class MonthRecordCounts;

class CCalendarBar : public QWidget {
    Q_OBJECT
public:
    explicit CCalendarBar(QWidget* parent = nullptr, MonthRecordCounts* counts = nullptr);
    QCalendarWidget* Calendar() const { return m_calendar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCalendarWidget* m_calendar;
};
