/*
 * Drives the two calendar widgets with simulated mouse clicks and checks the date they end on and
 * the notifications they send. The year picker works with a MonthRecordCounts that the test owns,
 * declared first so that it outlives the picker. CCalendarEx opens a separate month list, which is
 * steered by a hand-made mouse move and closed through Finish().
 */
#include "controls/AFCYearSelectWnd.h"
#include "controls/CalendarEx.h"
#include "controls/SelYearMonthCtrl.h"
#include "controls/MonthRecordCounts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

namespace {

TEST(AFCYearSelectWndTest, SetDateAndGetSelDate)
{
    MonthRecordCounts counts;
    AFCYearSelectWnd picker(nullptr, &counts);
    picker.resize(270, 159);
    // A date unlike the one set next, so the check after GetSelDate proves that it was written.
    QDate date(1999, 9, 9);
    EXPECT_TRUE(picker.SetDate(2026, 3, 14));
    EXPECT_TRUE(picker.GetSelDate(&date));
    EXPECT_EQ(date, QDate(2026, 3, 14));
    // The refused date still moves the picker to April and drops the selection, which is why
    // GetSelDate then fails and leaves its output alone.
    EXPECT_FALSE(picker.SetDate(2026, 4, 31)) << "31 April";
    EXPECT_FALSE(picker.GetSelDate(&date)) << "the new month has no selection";
    EXPECT_EQ(date, QDate(2026, 3, 14)) << "left unchanged";
    EXPECT_FALSE(picker.SetDate(2026, 13, 1));
}

TEST(AFCYearSelectWndTest, MonthStepSelectsDayOneNotifiesInOrderAndClearsCounts)
{
    MonthRecordCounts counts;
    AFCYearSelectWnd picker(nullptr, &counts);
    picker.resize(270, 159);
    picker.SetDate(2026, 1, 20);
    // Day 5 gets a count beforehand so that the zero read after the step proves the clearing.
    counts.Set(5, 3, 1);
    std::vector<int> order;
    QObject::connect(&picker, &AFCYearSelectWnd::MonthChanged,
        [&] { order.push_back(AFCYearSelectWnd::kMonthChangedMessage); });
    QObject::connect(&picker, &AFCYearSelectWnd::DateChanged,
        [&] { order.push_back(AFCYearSelectWnd::kDateChangedCode); });
    picker.show();
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.Model().NextButton().center());
    // The month message must come before the date code, and each comes once for a single step.
    EXPECT_EQ(order, (std::vector<int> { 1057, -19 }));
    QDate date;
    ASSERT_TRUE(picker.GetSelDate(&date));
    EXPECT_EQ(date, QDate(2026, 2, 1));
    EXPECT_EQ(counts.At(5).normal, 0);

    // A click outside every day still notifies; the selection stays. (A press on the title
    // opens the month list instead.)
    order.clear();
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(130, AFCYearObj::kTitleHeight + 3));
    EXPECT_EQ(order, std::vector<int> { -19 });
    ASSERT_TRUE(picker.GetSelDate(&date));
    EXPECT_EQ(date, QDate(2026, 2, 1));
}

// One step back from 31 January 2026 must change the year as well, giving 31 December 2025 with a
// single notification.
TEST(CalendarExTest, StepsAcrossTheYearAndKeepsTheDay)
{
    CCalendarEx cal;
    cal.SetYearMonth(2026, 1);
    cal.SelectDay(31);
    std::vector<QDate> notes;
    QObject::connect(&cal, &CCalendarEx::DateChanged, [&](const QDate& d) { notes.push_back(d); });
    cal.show();
    QTest::mouseClick(&cal, Qt::LeftButton, {}, CCalendarEx::kPrev.center());
    int year = 0, month = 0;
    cal.GetYearMonth(&year, &month);
    EXPECT_EQ(year, 2025);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(cal.GetSelectedDate(), QDate(2025, 12, 31));
    ASSERT_EQ(notes.size(), 1u);
    // The title opens the month list over it; a month picked there is shown.
    QTest::mouseClick(&cal, Qt::LeftButton, {}, CCalendarEx::kTitle.center());
    CSelYearMonthCtrl* list = cal.MonthList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->pos(), cal.mapToGlobal(CCalendarEx::kPopup.topLeft()));
    // (Watched, not compared by address: the new list may be made where the old one was.)
    const QPointer<CSelYearMonthCtrl> first = list;
    QTest::mouseClick(&cal, Qt::LeftButton, {}, CCalendarEx::kTitle.center());
    EXPECT_TRUE(first.isNull()) << "the list left open goes first";
    list = cal.MonthList();
    ASSERT_TRUE(list);
    const int later = 4; // the shown month is the middle one
    const CSelYearMonthCtrl::YearMonth target = list->Cell(later);
    // Half a cell across and 5 pixels into the fifth row, so the point lies inside cell 4 rather
    // than on its edge.
    const QPointF over(CSelYearMonthCtrl::kCellWidth / 2, later * CSelYearMonthCtrl::kCellHeight + 5);
    QMouseEvent move(QEvent::MouseMove, over, list->mapToGlobal(over), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the hot cell can be checked at once;
    // Finish() then takes that cell as the choice.
    QApplication::sendEvent(list, &move);
    ASSERT_EQ(list->HotCell(), later);
    list->Finish();
    cal.GetYearMonth(&year, &month);
    EXPECT_EQ(year, target.year);
    EXPECT_EQ(month, target.month);
}

} // namespace
