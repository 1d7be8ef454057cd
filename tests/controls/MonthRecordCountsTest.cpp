#include "controls/MonthRecordCounts.h"

#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"

#include <gtest/gtest.h>

namespace {

QByteArray Answer(int days, const QByteArray& extra = {})
{
    QByteArray xml = "<RecordInfo><REC ip=\"1.2.3.4\">";
    for (int d = 1; d <= days; ++d)
        xml += "<DaysOfMonth NormalCounts=\"" + QByteArray::number(d) + "\" EventCounts=\""
            + QByteArray::number(d % 3) + "\"/>";
    return xml + "</REC>" + extra + "</RecordInfo>";
}

TEST(MonthRecordCountsTest, NthElementIsDayN)
{
    std::vector<MonthDayCount> list;
    ASSERT_TRUE(MonthRecordCounts::ParseMonthAnswer(Answer(28), &list));
    MonthRecordCounts t;
    t.Set(30, 9, 9);
    t.Fill(list);
    EXPECT_EQ(t.At(1).normal, 1);
    EXPECT_EQ(t.At(28).normal, 28);
    EXPECT_EQ(t.At(28).event, 1);
    EXPECT_EQ(t.At(30).normal, 0) << "days past the answer stay empty";
    EXPECT_EQ(t.At(0).normal, 0);
    EXPECT_EQ(t.At(32).normal, 0);
}

TEST(MonthRecordCountsTest, BoundsNamesAndBadInput)
{
    std::vector<MonthDayCount> list;
    ASSERT_TRUE(MonthRecordCounts::ParseMonthAnswer(Answer(40), &list));
    EXPECT_EQ(list.size(), 31u) << "at most 31 days";

    // Names match as case-insensitive parts; nested day elements count in document order;
    // counts below zero read as zero; a number with trailing text reads as that number.
    ASSERT_TRUE(MonthRecordCounts::ParseMonthAnswer(
        "<A><REC/><x-RecInfo><daysofmonthX NormalCounts=\"-4\" EventCounts=\"7abc\">"
        "<DaysOfMonth NormalCounts=\"2\"/></daysofmonthX></x-RecInfo>"
        "<TIMEZONE><DaysOfMonth NormalCounts=\"99\"/></TIMEZONE></A>",
        &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].normal, 0);
    EXPECT_EQ(list[0].event, 7);
    EXPECT_EQ(list[1].normal, 2);

    list = { MonthDayCount { 5, 5 } };
    QString error;
    EXPECT_FALSE(MonthRecordCounts::ParseMonthAnswer("<REC><DaysOfMonth/></REC>", &list, &error))
        << "a root named REC without a REC child is ignored";
    EXPECT_FALSE(MonthRecordCounts::ParseMonthAnswer("<A><REC>", &list, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(list.size(), 1u) << "a refused answer leaves the list alone";
}

TEST(MonthRecordCountsTest, LoadsTheSimulatedRecordersMonth)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::UseManualClock(1768471200000LL); // 2026-01-15 10:00 UTC
    VyraMonitor m;
    m.Object(CreateSiteConnectionMode("/opt/vyra/", 0));
    int error = 0;
    const int id = m.Cr_Si("127.0.0.1", 1095, "admin", "admin", error, nullptr, VYRA_SITE_MOLL_LIVE,
        1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
    ASSERT_GE(id, 0);
    MonthRecordCounts t;
    ASSERT_TRUE(t.LoadFromEngine(id, 2026, 1));
    int recorded = 0;
    for (int d = 1; d <= 31; ++d)
        recorded += (t.At(d).normal + t.At(d).event) > 0;
    EXPECT_GT(recorded, 0);
    EXPECT_FALSE(t.LoadFromEngine(id, 2026, 13));
    EXPECT_EQ(t.At(15).normal + t.At(15).event, 0) << "a failed question leaves the table empty";
    m.Object(1);
    m.De_Si(id);
    vyrasim::SimControl::Reset();
}

} // namespace
