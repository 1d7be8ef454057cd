/*
 * Stores counts for days inside and outside a month and reads them back: days 1 to 31 are kept,
 * counts below zero become zero, and Clear empties the days.
 */
#include "controls/MonthRecordCounts.h"

#include <gtest/gtest.h>

namespace {

TEST(MonthRecordCountsTest, DaysOneToThirtyOneAndNoNegativeCounts)
{
    MonthRecordCounts t;
    t.Set(1, 3, 1);
    t.Set(31, -4, 7);
    t.Set(0, 9, 9);
    t.Set(32, 9, 9);
    EXPECT_EQ(t.At(1).normal, 3);
    EXPECT_EQ(t.At(1).event, 1);
    EXPECT_EQ(t.At(31).normal, 0) << "a count below zero is stored as zero";
    EXPECT_EQ(t.At(31).event, 7);
    EXPECT_EQ(t.At(0).normal + t.At(32).normal, 0) << "days outside 1..31 are not stored";
    t.Clear();
    EXPECT_EQ(t.At(1).normal + t.At(31).event, 0);
}

} // namespace
