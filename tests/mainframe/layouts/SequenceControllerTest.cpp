// The sequences' controller on the test window: a running tour parks while Liveview is left
// and runs again when it comes back, a user switch ends a parked tour and gives the sequence
// controls back by the new user's right, the interval edit is cut at 600, and the layout
// database has its shutdown step. No main frame.
#include "mainframe/layouts/SequenceController.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/RecordingFrameServices.h"

#include <gtest/gtest.h>

using namespace vyra;

TEST(SequenceControllerTest, ParkedTourComesBackUnlessTheUserChanges)
{
    const int controls[]
        = { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval };
    for (const bool seqRight : { true, false }) {
        test::RecordingFrameServices frame;
        ControllerLinks links;
        SequenceController sequences(frame, links);
        ASSERT_EQ(&links.Sequences(), static_cast<ISequences*>(&sequences));
        ASSERT_EQ(frame.ShutdownSteps().size(), 1u);
        EXPECT_EQ(frame.ShutdownSteps()[0].order, IFrameServices::kShutdownLayoutDatabase);
        EXPECT_EQ(frame.ShutdownSteps()[0].name, QStringLiteral("layout database"));

        // Nothing runs: parking and unparking leave it so.
        sequences.ParkSequenceTour();
        EXPECT_FALSE(sequences.IsSequenceParked());
        EXPECT_FALSE(sequences.UnparkSequenceTour());

        // Liveview left and entered again with the tour running.
        sequences.m_bSequenceRunning = true;
        sequences.ParkSequenceTour();
        EXPECT_TRUE(sequences.IsSequenceParked());
        EXPECT_FALSE(sequences.SequenceBusy());
        EXPECT_TRUE(sequences.UnparkSequenceTour());
        EXPECT_FALSE(sequences.IsSequenceParked());
        EXPECT_TRUE(sequences.SequenceBusy());

        // Parked on the Playback tab when another user logs in.
        RibbonBar& ribbon = *frame.Ribbon();
        ribbon.SetChecked(cmd::kEnableSequence, true);
        for (int id : controls)
            ribbon.SetEnabled(id, !seqRight);
        sequences.ParkSequenceTour();
        frame.currentTab = kRibbonTabPlayback;
        frame.rights.seqSetting = seqRight;
        sequences.StopTourForUserSwitch();
        EXPECT_FALSE(sequences.IsSequenceParked());
        EXPECT_FALSE(sequences.SequenceBusy());
        EXPECT_FALSE(ribbon.State(cmd::kEnableSequence).checked);
        for (int id : controls)
            EXPECT_EQ(ribbon.State(id).enabled, seqRight) << id;
        EXPECT_FALSE(sequences.UnparkSequenceTour()) << "Liveview comes back without the tour";

        // No tour: a user switch leaves the controls as they are.
        ribbon.SetChecked(cmd::kEnableSequence, true);
        for (int id : controls)
            ribbon.SetEnabled(id, !seqRight);
        sequences.StopTourForUserSwitch();
        EXPECT_TRUE(ribbon.State(cmd::kEnableSequence).checked);
        for (int id : controls)
            EXPECT_EQ(ribbon.State(id).enabled, !seqRight) << id;
    }
}

TEST(SequenceControllerTest, IntervalEditIsCutAtTheLongestDwell)
{
    test::RecordingFrameServices frame;
    ControllerLinks links;
    SequenceController sequences(frame, links);
    sequences.RegisterCommands();
    frame.currentTab = kRibbonTabLiveview;
    RibbonBar& ribbon = *frame.Ribbon();
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case c : { Case { "700", "600" }, Case { "42", "typed" }, Case { "3", "typed" } }) {
        ribbon.SetText(cmd::kSequenceInterval, QStringLiteral("typed"));
        ASSERT_TRUE(frame.ExecuteCommand(cmd::kSequenceInterval, QString::fromLatin1(c.typed)));
        EXPECT_EQ(ribbon.State(cmd::kSequenceInterval).text, QString::fromLatin1(c.shown))
            << c.typed;
    }
    EXPECT_EQ(frame.Count(QStringLiteral("SaveSettings")), 0)
        << "no document: no layout to keep it";
}
