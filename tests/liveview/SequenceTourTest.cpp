/*
 * Drives a layout tour with a hand-moved clock and records the name of each layout it shows. A
 * Tour fixture builds one group from a list of dwell times; Start shows the first layout, and
 * RunTo then moves the clock and calls Check, which may show the next. Nothing moves between
 * passes, so the order is Start, advance, Check.
 */
#include "liveview/SequenceTour.h"

#include "liveview/SeqManager.h"

#include <gtest/gtest.h>

namespace {

struct Tour {
    vyra::ManualClock clock;
    CSeqManager groups;
    CSequenceTour tour { clock };
    QString group;
    QStringList shown;
    // Captures this, so a Tour must stay where it was built; a copy would still append to the
    // first one's list.
    CSequenceTour::Display display
        = [this](const QString&, CSeqLayoutInfo* l) { shown << l->GetName(); };

    // Takes at most three dwells, in seconds, because names has three entries.
    explicit Tour(const std::vector<int>& dwells)
    {
        CSeqGroupInfo* g = groups.AddGroup(group);
        const char* names[] = { "A", "B", "C" };
        for (size_t i = 0; i < dwells.size(); ++i)
            g->InsertLayout(names[i], names[i], dwells[i]);
    }
    // Runs the 20 ms passes of the pump's timer up to t seconds.
    void RunTo(double seconds)
    {
        // The argument is a point on the clock, not a duration: RunTo(6.0) after RunTo(5.98) makes
        // one 20 ms pass.
        while (clock.NowMs() < uint64_t(seconds * 1000)) {
            clock.Advance(20);
            tour.Check(groups, display);
        }
    }
};

} // namespace

TEST(SequenceTour, StepsAfterMoreThanTheDwell)
{
    Tour t({ 5, 5, 5 });
    ASSERT_TRUE(t.tour.Start(t.groups, t.group, t.display));
    EXPECT_EQ(t.shown, QStringList({ "A" }));
    t.RunTo(5.98);
    EXPECT_EQ(t.shown.size(), 1);
    t.RunTo(6.0);
    EXPECT_EQ(t.shown, QStringList({ "A", "B" }));
    // B came up at 6.0, so its own dwell of 5 holds it until 12.0.
    t.RunTo(11.98);
    EXPECT_EQ(t.shown.size(), 2);
    t.RunTo(18.0);
    EXPECT_EQ(t.shown, QStringList({ "A", "B", "C", "A" }));
}

TEST(SequenceTour, LongAndNegativeDwells)
{
    Tour longer({ 4000, 1 });
    longer.tour.Start(longer.groups, longer.group, longer.display);
    longer.RunTo(4000.98);
    EXPECT_EQ(longer.shown.size(), 1);
    longer.RunTo(4001.0);
    EXPECT_EQ(longer.shown, QStringList({ "A", "B" }));

    Tour negative({ -5, -5 });
    negative.tour.Start(negative.groups, negative.group, negative.display);
    // Start shows one layout and ten seconds add about ten more, hence 10 or 11.
    negative.RunTo(10.0);
    // About once a second, not on every pass.
    EXPECT_GE(negative.shown.size(), 10);
    EXPECT_LE(negative.shown.size(), 11);
}

TEST(SequenceTour, RemovedLayoutSkippedRemovedGroupEndsRestartFromFirst)
{
    Tour t({ 5, 5, 5 });
    t.tour.Start(t.groups, t.group, t.display);
    ASSERT_TRUE(t.groups.RemoveLayout(t.group, "B"));
    t.RunTo(6.0);
    EXPECT_EQ(t.shown, QStringList({ "A", "C" }));

    t.tour.Stop();
    t.shown.clear();
    t.tour.Start(t.groups, t.group, t.display);
    EXPECT_EQ(t.shown, QStringList({ "A" }));

    ASSERT_TRUE(t.groups.RemoveGroup(t.group));
    // Moves past the dwell without a pass, so the single Check below is the one that meets the
    // missing group.
    t.clock.Advance(6000);
    EXPECT_EQ(t.tour.Check(t.groups, t.display), CSequenceTour::StepResult::GroupGone);

    Tour empty({});
    // With no layout to show, Start returns false, yet the tour still counts as started.
    EXPECT_FALSE(empty.tour.Start(empty.groups, empty.group, empty.display));
    EXPECT_TRUE(empty.tour.IsStarted());
    EXPECT_TRUE(empty.shown.isEmpty());
}
