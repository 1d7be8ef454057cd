/*
 * Checks the month picker: the static Move adds months and holds the result between 1584/1 and
 * 9999/12, and the list shows months around the one it was opened with. Scrolling shifts the
 * cells, the mouse picks the hot cell, and Finish reports its month through the callback. The
 * tests do not touch a list after Finish.
 */
#include "controls/SelYearMonthCtrl.h"

#include "controls/AFCYearSelectWnd.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QTest>

using YM = CSelYearMonthCtrl::YearMonth;

TEST(SelYearMonthCtrl, MonthArithmeticAndBounds)
{
    const struct {
        YM from;
        int n;
        YM to;
    } cases[] = {
        { { 2024, 2 }, -3, { 2023, 11 } },
        { { 2024, 2 }, 3, { 2024, 5 } },
        { { 2024, 12 }, 1, { 2025, 1 } },
        { { 2024, 1 }, -13, { 2022, 12 } },
        { { 1584, 1 }, -1, { 1584, 1 } },
        { { 9999, 12 }, 1, { 9999, 12 } },
        { { 2000, 6 }, -2147483647, { 1584, 1 } },
    };
    for (const auto& c : cases) {
        // From 2024/1, 13 months back is 2022/12. The huge negative step must end at the lower
        // bound without overflowing.
        const YM got = CSelYearMonthCtrl::Move(c.from, c.n);
        EXPECT_EQ(got.year, c.to.year) << c.from.year << "/" << c.from.month << " " << c.n;
        EXPECT_EQ(got.month, c.to.month) << c.from.year << "/" << c.from.month << " " << c.n;
    }
}

TEST(SelYearMonthCtrl, CellsScrollAndPick)
{
    int picks = 0;
    YM picked;
    auto* list = new CSelYearMonthCtrl(2024, 2, [&](int y, int m) { ++picks, picked = { y, m }; });
    // Cell 3 holds the opening month, so cell 0 is three months earlier.
    EXPECT_EQ(list->Cell(0), (YM { 2023, 11 }));
    EXPECT_EQ(list->Cell(3), (YM { 2024, 2 }));
    EXPECT_EQ(list->Cell(6), (YM { 2024, 5 }));
    list->show();
    list->grab().save(vyra::test::ShotsDir() + QStringLiteral("/year-month-picker.png"));
    // Five ticks above the list: five months back; between the edges nothing moves.
    for (int i = 0; i < 5; ++i)
        list->ScrollFor(-10);
    list->ScrollFor(50);
    EXPECT_EQ(list->Cell(0), (YM { 2023, 6 }));
    // After scrolling, cell 3 is three months past 2023/6, which gives the 2023/9 picked below.
    QTest::mouseMove(list, QPoint(20, 3 * CSelYearMonthCtrl::kCellHeight + 5));
    EXPECT_EQ(list->HotCell(), 3);
    list->Finish();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(picked, (YM { 2023, 9 }));
}

TEST(SelYearMonthCtrl, OwnMonthOrNoHotCellChangesNothing)
{
    int picks = 0;
    auto* list = new CSelYearMonthCtrl(2024, 2, [&](int, int) { ++picks; });
    list->Finish(); // nothing hot
    auto* own = new CSelYearMonthCtrl(2024, 2, [&](int, int) { ++picks; });
    own->show();
    // Unscrolled, cell 3 is the opening month itself, so Finish makes no callback.
    QTest::mouseMove(own, QPoint(20, 3 * CSelYearMonthCtrl::kCellHeight + 5));
    own->Finish();
    EXPECT_EQ(picks, 0);
}
