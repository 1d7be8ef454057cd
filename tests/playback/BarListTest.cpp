/*
 * Drives CBarList through its calls and through simulated mouse input, and compares hours, rows,
 * pixels and signals with worked values. Recording times are offsets from kDay, the day the
 * fixture sets, so expected hours can be read off the records. The bar view is tested through the
 * fixture; the name view, which carries the tick boxes, is built in its own test.
 */
#include "playback/timesearch/BarList.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

namespace {

constexpr int64_t kDay = 19723 * 86400LL; // 2024-01-01 00:00:00 UTC

TIME_RECORD Span(int64_t start, int64_t end, int type, const char* name, const char* mac, int site)
{
    TIME_RECORD r;
    r.start = start;
    r.end = end;
    r.type = type;
    r.siteName = QString::fromLatin1(name);
    r.mac = QString::fromLatin1(mac);
    r.SetSiteNumber(site);
    return r;
}

struct BarFixture : ::testing::Test {
    void SetUp() override
    {
        bars.resize(24 * 20 + 40, 200);
        bars.show();
        bars.InitList();
        bars.SetDay(QDate(2024, 1, 1));
    }
    CBarList bars { 0, 24, 3, CBarList::BarView };
};

} // namespace

TEST(BarListTime, HoursAndTexts)
{
    // The scale starts at 1, so midnight is 1.0 and 9:30 is 9.5 + 1 = 10.5.
    EXPECT_FLOAT_EQ(CBarList::TimeToHour(kDay, 0), 1.0f);
    EXPECT_FLOAT_EQ(CBarList::TimeToHour(kDay + 9 * 3600 + 30 * 60, 0), 10.5f);
    // Mode 2, bias -480, daylight -60: 12:00 UTC is 21:00 on the NVR's wall clock.
    EXPECT_FLOAT_EQ(CBarList::TimeToHour(kDay + 12 * 3600, (-480 - 60) * 60), 22.0f);
    EXPECT_EQ(CBarList::HourToText(10.5f), QStringLiteral("9:30:0"));
    EXPECT_EQ(CBarList::HourToText(0.5f), QString());
    // Several types can share a category, such as 1 and 4, and -1 marks a type that has none.
    const std::pair<int, int> categories[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 4, 1 },
        { 5, 2 }, { 16, 3 }, { 6, 6 }, { 9, -1 }, { -3, -1 } };
    for (const auto& [type, category] : categories)
        EXPECT_EQ(CBarList::CategoryOfType(type), category) << type;
}

TEST_F(BarFixture, LoadingRowsAndMidnight)
{
    const std::vector<TIME_RECORD> records = {
        Span(kDay + 23 * 3600, kDay + 86400 + 3600, 0, "Gate", "m1", 2), // past midnight
        Span(kDay + 3600, kDay + 86400, 0, "Gate", "m1", 2), // ends at 00:00:00 of the next day
        Span(kDay + 3600, kDay + 3600, 0, "Gate", "m1", 2), // empty
        Span(kDay + 7200, kDay + 7300, 1, "Gate", "m1", 2),
        Span(kDay + 7200, kDay + 7300, 0, "Gate", "m2", 1), // same name, other MAC
    };
    bars.SetBarRecords(records, { 2, 1 });
    // The empty recording is dropped, so five records give four spans.
    ASSERT_EQ(bars.Spans().size(), 4u);
    EXPECT_FLOAT_EQ(bars.Spans()[0].startHour, 24.0f);
    // This recording runs to 1:00 the next day and is cut at the end of its first day, just under
    // 25, where the next midnight would lie.
    EXPECT_FLOAT_EQ(bars.Spans()[0].endHour, 24.999998f);
    // A recording that ends at midnight runs to the end of the day, not out of sight.
    EXPECT_FLOAT_EQ(bars.Spans()[1].endHour, 24.999998f);
    // Rows are split by MAC and not by name, so the two devices called Gate get one each. Their
    // order follows the site number although the sites were passed as 2, 1.
    ASSERT_EQ(bars.Rows().size(), 2u);
    EXPECT_EQ(bars.Rows()[0].mac, QStringLiteral("m2")); // sorted by site number
    EXPECT_EQ(bars.Rows()[1].mac, QStringLiteral("m1"));
}

TEST_F(BarFixture, SpansAreDrawnInTheirColours)
{
    bars.SetBarRecords({ Span(kDay + 3600, kDay + 3 * 3600, 0, "A", "m", 1),
                           Span(kDay + 5 * 3600, kDay + 5 * 3600 + 1, 0, "A", "m", 1),
                           Span(kDay + 10 * 3600, kDay + 12 * 3600, 9, "B", "n", 2) },
        { 1, 2 });
    const QImage shot = bars.viewport()->grab().toImage();
    // Lanes are found in fifths of the row height; four bands down falls inside the lane of type
    // 0.
    const int band = bars.GetRowHeight() / 5;
    const int rowTop = CBarList::kHeaderHeight;
    // Midnight lies at the left edge here, so x is plain hours times the hour width, without the 1
    // that TimeToHour adds.
    const int hourX = bars.GetHourWidth();
    // Type 0 lies in the lower lane of its row, green.
    EXPECT_EQ(shot.pixelColor(int(1.3 * hourX), rowTop + 4 * band), QColor(34, 139, 34));
    // A one-second span is still one pixel wide.
    EXPECT_EQ(shot.pixelColor(5 * hourX, rowTop + 4 * band), QColor(34, 139, 34));
    // A type beyond the legend is drawn over the whole cell in the light grey brush.
    const int rowB = rowTop + bars.GetRowHeight();
    EXPECT_EQ(shot.pixelColor(11 * hourX, rowB + bars.GetRowHeight() / 2), QColor(215, 215, 215));
    // Hiding the category of type 0 removes it.
    bars.SetTypeVisible(0, false);
    EXPECT_EQ(bars.viewport()->grab().toImage().pixelColor(int(1.3 * hourX), rowTop + 4 * band),
        QColor(255, 255, 255));
}

TEST_F(BarFixture, DragRightToLeftReportsAnOrderedRange)
{
    bars.SetBarRecords({ Span(kDay, kDay + 3600, 0, "A", "m", 1) }, { 1 });
    qint64 start = 0, end = 0;
    QObject::connect(&bars, &CBarList::RangeSelected,
        [&](float, float, int, qint64 s, qint64 e) { start = s, end = e; });
    const int y = CBarList::kHeaderHeight + 5;
    const int hour = bars.GetHourWidth();
    QTest::mousePress(bars.viewport(), Qt::LeftButton, {}, QPoint(10 * hour, y));
    QTest::mouseMove(bars.viewport(), QPoint(6 * hour, y));
    QTest::mouseRelease(bars.viewport(), Qt::LeftButton, {}, QPoint(4 * hour, y));
    // The release point at hour 4 sets the edge, not the last move at hour 6, and the ends are
    // swapped so that the earlier time comes first.
    EXPECT_EQ(start, kDay + 4 * 3600);
    EXPECT_EQ(end, kDay + 10 * 3600);
}

TEST_F(BarFixture, DoubleClickZoomsOnce)
{
    bars.SetBarRecords({ Span(kDay, kDay + 3600, 0, "A", "m", 1) }, { 1 });
    int zooms = 0;
    QObject::connect(&bars, &CBarList::Zoomed, [&] { ++zooms; });
    const QPoint p(3 * bars.GetHourWidth(), CBarList::kHeaderHeight + 5);
    QTest::mouseDClick(bars.viewport(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(bars.IsAtMaxZoom());
    // One hour now takes as much width as 24 hours do at the fitted size.
    EXPECT_EQ(bars.GetHourWidth(), bars.GetFitHourWidth() * 24);
    // Kept to show that the second double click leaves the view in place: at maximum zoom it
    // neither signals nor scrolls.
    const int scrolled = bars.horizontalScrollBar()->value();
    QTest::mouseDClick(bars.viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(bars.horizontalScrollBar()->value(), scrolled);
}

TEST(BarListNames, AllHeaderTicksOrClears)
{
    CBarList names(0, 24, 3, CBarList::NameView);
    names.resize(CBarList::kNameWidth, 200);
    names.show();
    names.InitList();
    names.SetNameRecords(
        { Span(kDay, kDay + 60, 0, "A", "m", 1), Span(kDay, kDay + 60, 0, "B", "n", 2) }, { 1, 2 });
    const QPoint header(20, 5);
    const QPoint firstRow(20, CBarList::kHeaderHeight + 5);
    // Ticks one of the two rows, so the header click that follows starts from a mixed state.
    QTest::mouseClick(names.viewport(), Qt::LeftButton, {}, firstRow);
    EXPECT_TRUE(names.Rows()[0].flag);
    QTest::mouseClick(names.viewport(), Qt::LeftButton, {}, header); // not all ticked: tick all
    EXPECT_TRUE(names.Rows()[0].flag && names.Rows()[1].flag);
    QTest::mouseClick(names.viewport(), Qt::LeftButton, {}, header); // all ticked: clear all
    EXPECT_FALSE(names.Rows()[0].flag || names.Rows()[1].flag);
}
