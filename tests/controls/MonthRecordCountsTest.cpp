#include "controls/MonthRecordCounts.h"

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

} // namespace
