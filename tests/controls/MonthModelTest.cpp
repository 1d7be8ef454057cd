/*
 * Checks the date arithmetic behind the calendars: month lengths, first weekdays, the bar share of
 * normal recordings, the picker's steps and selection, and the cells of a six-week page. Two
 * conventions meet here: AFCYueObj counts weekdays from Sunday as 0, while the cells of
 * CCalendarEx start on Monday.
 */
#include "controls/AFCYearObj.h"
#include "controls/AFCYueObj.h"
#include "controls/CalendarEx.h"
#include "controls/MonthRecordCounts.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>

namespace {

TEST(MonthModelTest, MonthLengthsAndFirstWeekdays)
{
    EXPECT_EQ(AFCYueObj::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(AFCYueObj::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(AFCYueObj::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(AFCYueObj::DaysInMonth(2026, 4), 30);
    EXPECT_EQ(AFCYueObj::GetFirstWeekday(2000, 1), 6) << "1 January 2000 was a Saturday";
    EXPECT_EQ(AFCYueObj::GetFirstWeekday(2026, 2), 0) << "1 February 2026 is a Sunday";
    // QDate numbers Monday to Sunday as 1 to 7; % 7 turns Sunday into 0 and leaves the others
    // alone.
    for (int y : { 1584, 1900, 2026, 2100 })
        for (int m = 1; m <= 12; ++m)
            EXPECT_EQ(AFCYueObj::GetFirstWeekday(y, m), QDate(y, m, 1).dayOfWeek() % 7) << y << m;

    MonthRecordCounts counts;
    counts.Set(5, 2, 2);
    AFCYueObj page(2026, 2, QRect(1, 26, 268, 133));
    page.BuildDays(&counts);
    ASSERT_EQ(page.Days().size(), 28u);
    EXPECT_EQ(page.Days().front().column, 0) << "a month starting on Sunday starts in column 0";
    EXPECT_EQ(page.Days().front().text, QStringLiteral(" 1"));
    EXPECT_EQ(counts.At(5).normal, 0) << "laying a month out clears the counts";
}

TEST(MonthModelTest, RecordBarShare)
{
    // The expected values fit normal * 10 / (normal + event) in whole numbers, plus 1: 3 and 1
    // give 30 / 4 = 7, so 8. With the largest int, both sum and product need more than 32 bits.
    EXPECT_EQ(AFCYueObj::NormalUnits(3, 1), 8);
    EXPECT_EQ(AFCYueObj::NormalUnits(1, 19), 1);
    EXPECT_EQ(AFCYueObj::NormalUnits(9, 1), 10);
    EXPECT_EQ(AFCYueObj::NormalUnits(1, 1), 6);
    EXPECT_EQ(AFCYueObj::NormalUnits(2147483647, 2147483647), 6) << "no overflow";
}

TEST(MonthModelTest, PickerStepsAndKeepsItsSelectionAsADate)
{
    MonthRecordCounts counts;
    AFCYearObj year(1584, 1, QRect(0, 0, 268, 157), &counts);
    // The year does not go below 1584, so stepping back from January wraps to December of the same
    // year.
    year.StepMonth(-1);
    EXPECT_EQ(year.Year(), 1584);
    EXPECT_EQ(year.Month(), 12);
    year.StepMonth(-1);
    EXPECT_EQ(year.Month(), 11);

    year.ShowMonth(2026, 3);
    ASSERT_TRUE(year.SelectDay(31));
    // days and d refer to the current page, so they are used only before StepMonth rebuilds it.
    const auto& days = year.Page().Days();
    const auto d
        = std::find_if(days.begin(), days.end(), [](const AFCDayObj& x) { return x.day == 10; });
    ASSERT_NE(d, days.end());
    EXPECT_TRUE(year.HitTest(d->rect.center()));
    EXPECT_EQ(year.Selected(), QDate(2026, 3, 10));
    EXPECT_FALSE(year.HitTest(QPoint(2, 2))) << "the title bar holds no day";
    EXPECT_EQ(year.Selected(), QDate(2026, 3, 10));
    year.StepMonth(1);
    EXPECT_FALSE(year.Selected().isValid()) << "a rebuilt page has no selection of its own";
    EXPECT_FALSE(year.SelectDay(31)) << "April has 30 days";
}

// Every day of the shown month appears once, also across the daylight-saving changes.
TEST(MonthModelTest, CalendarCellsShowEachDayOnce)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Berlin changes its clocks in March and October; tzset() makes the C library read the new TZ.
    tzset();
    for (int month : { 3, 10 }) {
        const auto dates = CCalendarEx::CellDates(2026, month);
        std::map<QDate, int> seen;
        for (const QDate& d : dates)
            ++seen[d];
        // Six rows of seven cells need 42 different dates. The size is checked first because
        // seen[...] adds a date that is missing.
        EXPECT_EQ(seen.size(), 42u) << month;
        for (int day = 1; day <= QDate(2026, month, 1).daysInMonth(); ++day)
            EXPECT_EQ(seen[QDate(2026, month, day)], 1) << month << "/" << day;
        EXPECT_EQ(dates.front().dayOfWeek(), 1) << "weeks start on Monday";
    }
    EXPECT_EQ(CCalendarEx::CellDates(2026, 6).front(), QDate(2026, 6, 1))
        << "a month starting on Monday starts in the first cell";
    EXPECT_EQ(CCalendarEx::CellDates(2026, 2).front(), QDate(2026, 1, 26))
        << "a month starting on Sunday shows six days before";
    // A null value means TZ was not set, which differs from set but empty, so it is removed again
    // instead of written back.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

} // namespace
