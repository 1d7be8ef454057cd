// A tour step waits while the streams of the layout it leaves stop. The operator's click in that
// wait ("Enable Sequence" off, another tab) ends the tour there: the step shows nothing more and
// the operator's own tiles stay.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewerManager.h"
#include "mainframe/layouts/SequenceController.h"
#include "platform/core/Waits.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <QPointer>

#include <algorithm>

using namespace vyra;

namespace {

class TourStepWaitTest : public test::ClientFrameFixture {
protected:
    TourStepWaitTest()
        : ClientFrameFixture(QStringLiteral("tour-step-wait"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocksAsAdministrator();
        m_wasHostile = HostileWaits();
        SetHostileWaits(true);
        m_hook = AddHostileWaitHook([this] { InStepWait(); });
    }
    void TearDown() override
    {
        RemoveHostileWaitHook(m_hook);
        SetHostileWaits(m_wasHostile);
        ClientFrameFixture::TearDown();
    }

    // The click comes once the step has put up its grid and its stop workers have run.
    void InStepWait()
    {
        if (!m_click || !m_frame || m_frame->CurrentView() == m_viewBefore)
            return;
        if (m_stops.Count() == 0)
            return;
        auto click = std::move(m_click);
        m_click = nullptr;
        click();
    }

    // The next step of the running tour, with `click` run in its wait.
    void StepWithClick(std::function<void()> click)
    {
        m_viewBefore = m_frame->CurrentView();
        m_stops.Clear();
        m_click = std::move(click);
        m_tourClock.Advance(6000);
        m_frame->Controllers().sequences->CheckSequenceTour(); // timer 0's pass
        EXPECT_FALSE(m_click) << "the click came in the step's wait";
        m_click = nullptr;
    }

    ManualClock m_tourClock { 1000000 };
    std::function<void()> m_click;
    QPointer<QWidget> m_viewBefore;
    vyrasim::SimCallWatch m_stops { { "Stop" } };
    int m_hook = 0;
    bool m_wasHostile = false;
};

} // namespace

TEST_F(TourStepWaitTest, StopInTheStepsWaitKeepsTheOperatorsTiles)
{
    StartDemo(QSize(1280, 800));
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    const std::string own = Keys();
    ASSERT_FALSE(own.empty());
    const int ownCells = m_frame->Links().LiveGrid().CurrentCellCount();
    MakeTwoCameraGroup();
    ASSERT_EQ(Keys(), own);
    const QString second = KeyOf(QStringLiteral("Server Room"));
    SequenceController& sequences = *m_frame->Controllers().sequences;
    sequences.Tour().SetClock(m_tourClock);

    // "Enable Sequence" unticked as the tour changes layout.
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(sequences.SequenceBusy());
    StepWithClick([&] { ribbon->Execute(cmd::kEnableSequence); });
    EXPECT_FALSE(sequences.IsSequenceChecked());
    EXPECT_FALSE(sequences.SequenceBusy());
    EXPECT_EQ(Keys(), own) << "the operator's tiles are back, no tour camera among them";
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), ownCells);

    // Another tab clicked as the tour changes layout: the step shows nothing there.
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(sequences.SequenceBusy());
    StepWithClick([&] { ribbon->SelectTab(kRibbonTabPlayback); });
    EXPECT_EQ(m_frame->CurrentTab(), kRibbonTabPlayback);
    EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(second));
}

// Showing a layout waits while the old streams stop; that wait is not part of the dwell of the
// layout it brings up, neither for the first layout nor for the timer's steps.
TEST_F(TourStepWaitTest, DwellCountsFromWhenTheLayoutIsUp)
{
    StartDemo(QSize(1280, 800));
    MakeTwoCameraGroup();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    SequenceController& sequences = *m_frame->Controllers().sequences;
    CSequenceTour& tour = sequences.Tour();
    tour.SetClock(m_tourClock);
    // Every wait of a step takes a second.
    bool slow = false;
    int waits = 0;
    const int hook = AddHostileWaitHook([&] {
        if (slow) {
            ++waits;
            m_tourClock.Advance(1000);
        }
    });
    slow = true;
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    slow = false;
    ASSERT_GT(waits, 0) << "the first layout waited";
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const QString shown = tour.ShownLayoutGUID();
        ASSERT_FALSE(shown.isEmpty());
        // Not before more than the dwell's whole seconds have passed since the layout was up.
        m_tourClock.Advance(uint64_t(tour.Dwell()) * 1000 + 999);
        sequences.CheckSequenceTour();
        EXPECT_EQ(tour.ShownLayoutGUID(), shown);
        waits = 0;
        slow = true;
        m_tourClock.Advance(1);
        sequences.CheckSequenceTour();
        slow = false;
        EXPECT_NE(tour.ShownLayoutGUID(), shown);
        EXPECT_GT(waits, 0) << "the step waited";
    }
    RemoveHostileWaitHook(hook);
}

// The tour's timer keeps running in the wait of the first layout's display ("Enable Sequence"
// just ticked): it takes no step then, so the first layout is shown once.
TEST_F(TourStepWaitTest, TimerInTheFirstLayoutsWaitTakesNoStep)
{
    StartDemo(QSize(1280, 800));
    MakeTwoCameraGroup();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    SequenceController& sequences = *m_frame->Controllers().sequences;
    CSequenceTour& tour = sequences.Tour();
    tour.SetClock(m_tourClock);
    int checks = 0, steps = 0;
    const int hook = AddHostileWaitHook([&] {
        if (!sequences.SequenceBusy() || tour.ShownLayoutGUID().isEmpty())
            return;
        ++checks;
        const QString next = tour.CurrentLayoutGUID();
        sequences.CheckSequenceTour(); // timer 0's pass
        if (tour.CurrentLayoutGUID() != next)
            ++steps;
    });
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    RemoveHostileWaitHook(hook);
    EXPECT_GT(checks, 0) << "the first display waited";
    EXPECT_EQ(steps, 0) << "the first layout was shown again from within its own display";
    ASSERT_FALSE(tour.ShownLayoutGUID().isEmpty());
    EXPECT_NE(tour.CurrentLayoutGUID(), tour.ShownLayoutGUID()) << "the second comes next";
}
