/*
 * Paints the text progress bar and reads its pixels, then runs the busy box that holds such a bar
 * in marquee mode. The box lives on the UI thread; a worker ends it by calling SetDone on a
 * handle, and the box closes at its next timer tick. The tests therefore have to keep pumping
 * messages for the box to move, close and be deleted. Boxes made by Start or RunWithBusyBox delete
 * themselves, so they are watched through a QPointer that turns null.
 */
#include "controls/ProgressBarDlg.h"
#include "controls/TextProgressCtrl.h"

#include "accounts/UACManager.h"
#include "mainframe/MainFrame.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Without antialiasing each glyph pixel has exactly the text colour, so the test can compare
// colours for equality; blended edge pixels would match neither colour.
QFont Sharp()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(12);
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// The text is drawn in the bar's text colour over the bar and in the other colour beyond it,
// split exactly at the bar's edge.
TEST(TextProgressCtrlTest, TextColourSplitsAtTheBarEdge)
{
    const QColor bar(0, 0, 160), bk(255, 255, 255), text(255, 0, 0), barText(255, 255, 0);
    CTextProgressCtrl ctrl;
    ctrl.setFont(Sharp());
    // A one-pixel border leaves 200 pixels inside, two for each position of the default range of
    // 100.
    ctrl.resize(202, 24);
    ctrl.SetBarColor(bar);
    ctrl.SetBkColor(bk);
    ctrl.SetTextColor(text);
    ctrl.SetBarTextColor(barText);
    ctrl.SetPos(50); // edge at x = 1 + 100
    const QImage shot = ctrl.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int edge = 101;
    int barTextLeft = 0, textLeft = 0, barTextRight = 0, textRight = 0;
    for (int y = 1; y < 23; ++y) {
        for (int x = 1; x < 201; ++x) {
            // The inner choice picks the counter by side and colour, and the last line adds one
            // only if the pixel has one of the two text colours. A bar or background pixel left of
            // the edge thus selects textLeft but adds zero.
            const QColor c = shot.pixelColor(x, y);
            (x < edge ? (c == barText ? barTextLeft : textLeft)
                      : (c == barText ? barTextRight : textRight))
                += (c == barText || c == text) ? 1 : 0;
        }
    }
    EXPECT_GT(barTextLeft, 0);
    EXPECT_GT(textRight, 0);
    EXPECT_EQ(textLeft, 0) << "no background-coloured text over the bar";
    EXPECT_EQ(barTextRight, 0) << "no bar-coloured text beyond the edge";
    // Two neighbouring pixels pin the edge: x = 100 is still bar and x = 101 is already
    // background.
    EXPECT_EQ(shot.pixelColor(edge - 1, 2), bar);
    EXPECT_EQ(shot.pixelColor(edge, 2), bk);
}

TEST(TextProgressCtrlTest, WideRangeSurvivesARepaintAndEmptyRangePaintsNothing)
{
    CTextProgressCtrl ctrl;
    ctrl.resize(100, 20);
    ctrl.SetRange32(0, 100000);
    ctrl.SetPos(70000);
    // Grabbing forces a paint, after which the range and position must be unchanged. The upper
    // bound does not fit in 16 bits.
    ctrl.grab();
    int lower = -1, upper = -1;
    EXPECT_EQ(ctrl.GetRange(false, &lower, &upper), 100000);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(ctrl.GetPos(), 70000);

    ctrl.SetBarColor(QColor(0, 0, 160));
    // With both bounds at 5 there is no fraction to compute, so no bar may be painted even in the
    // middle.
    ctrl.SetRange32(5, 5);
    const QImage shot = ctrl.grab().toImage();
    EXPECT_NE(shot.pixelColor(50, 10), QColor(0, 0, 160));
}

TEST(TextProgressCtrlTest, TwoMarqueesRunIndependently)
{
    CTextProgressCtrl a, b;
    // The long interval keeps the timers from adding steps of their own; the test steps by hand.
    a.SetMarquee(true, 1000);
    b.SetMarquee(true, 1000);
    // 120 is the far end: the range of 100 plus a block of 20. The step from there goes back to
    // 119, while the other bar goes on from 10 to 11.
    a.SetPos(120);
    a.MarqueeStep(); // a turns at its end
    b.SetPos(10);
    b.MarqueeStep();
    EXPECT_EQ(a.GetPos(), 119);
    EXPECT_EQ(b.GetPos(), 11);
}

TEST(ProgressBarDlgTest, EscapeDoesNothingAndSetDoneClosesAtTheNextTick)
{
    // Start hands back only a handle, so the box itself is looked up among the visible top-level
    // windows.
    CProgressBarDlg::Handle handle = CProgressBarDlg::Start();
    QPointer<CProgressBarDlg> box;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<CProgressBarDlg*>(w); b && b->isVisible())
            box = b;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->Bar()->GetWindowText(), QStringLiteral("Processing ..."));
    QTest::keyClick(box, Qt::Key_Escape);
    // Closing the window is refused just like Escape; only SetDone ends this box.
    box->close();
    vyra::PumpMessages(40);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    const int before = box->Bar()->GetPos();
    EXPECT_TRUE(vyra::WaitPumping([&] { return box->Bar()->GetPos() != before; }, 5000))
        << "the marquee moves";

    // The handle is captured by value, so the worker holds its own copy and does not touch the
    // widget.
    std::thread worker([handle] { handle.SetDone(); });
    vyra::WaitForThread(worker);
    EXPECT_TRUE(vyra::WaitPumping([&] { return box.isNull(); }, 5000)) << "closed and deleted";
    handle.SetDone(); // harmless after the box has gone
}

TEST(ProgressBarDlgTest, DoneBeforeTheFirstShowClosesAtTheFirstTick)
{
    CProgressBarDlg box;
    // The request made before the box is shown must survive ShowBox. The position is still 0 at
    // the end, so the box closed before the marquee took a step.
    box.SetDone();
    box.ShowBox();
    EXPECT_TRUE(vyra::WaitPumping([&] { return !box.isVisible(); }, 5000));
    EXPECT_EQ(box.Bar()->GetPos(), 0);
    // Shown again (the device tab's box), it runs until told again.
    CProgressBarDlg::Handle again = box.ShowBox();
    // The earlier request was used up by the first closing; if it lingered, the box would be gone
    // after this pause.
    vyra::PumpMessages(100);
    EXPECT_TRUE(box.isVisible());
    again.SetDone();
    EXPECT_TRUE(vyra::WaitPumping([&] { return !box.isVisible(); }, 5000));
}

// A box with a cancel: its Cancel button (or Escape) runs the cancel, which ends the work;
// the call tells it was cancelled. Work that ends first is not cancelled.
TEST(ProgressBarDlgTest, CancelEndsTheWorkAndIsReported)
{
    for (const bool byEscape : { false, true }) {
        // Atomic because the work reads it on another thread while the cancel sets it on the UI
        // thread.
        std::atomic<bool> stop { false };
        int cancels = 0;
        QPointer<CProgressBarDlg> seen;
        QTimer press;
        // RunWithBusyBox does not return until the work ends, so the cancel has to come from a
        // timer that fires during the call. It looks again at each tick until the box is visible,
        // and seen keeps it from pressing twice.
        QObject::connect(&press, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CProgressBarDlg*>(w);
                auto* cancel
                    = box ? box->findChild<QPushButton*>(QStringLiteral("cancel")) : nullptr;
                if (!box || !box->isVisible() || !cancel || seen)
                    continue;
                seen = box;
                if (byEscape)
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    cancel->click();
            }
        });
        press.start(20);
        const bool finished = CProgressBarDlg::RunWithBusyBox(
            nullptr,
            [&stop] {
                while (!stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            },
            [&] {
                ++cancels;
                stop = true;
            });
        press.stop();
        EXPECT_FALSE(finished) << byEscape;
        // One run of the cancel is required, but more are allowed, so a cancel callback should
        // bear being repeated.
        EXPECT_GE(cancels, 1) << byEscape;
        // The box may outlive the call and be deleted during later message pumping.
        EXPECT_TRUE(vyra::WaitPumping([&] { return seen.isNull(); }, 5000)) << "the box went";
    }
    int cancels = 0;
    // The empty work ends by itself, so the call returns true and the cancel does not run.
    EXPECT_TRUE(CProgressBarDlg::RunWithBusyBox(
        nullptr, [] {}, [&] { ++cancels; }));
    EXPECT_EQ(cancels, 0);
}

// Over the real main frame: the UI thread waits for a worker held in a slow connect; the
// frame's timer and the box's marquee keep running, and the worker ends the box.
TEST(ProgressBarDlgTest, KeepsMovingOverTheFrameWhileTheUiThreadWaits)
{
    vyra::DockingPaneManager::SetLayoutFolder(vyra::test::MakeTempDir(QStringLiteral("dock")));
    vyrasim::SimControl::Reset();
    // A connect held for 700 against a frame timer of 50 leaves room for about 14 ticks; asking
    // for more than 3 tolerates a slow machine.
    vyrasim::SimControl::SetConnectDelay("127.0.0.1:18081", 700);
    vyra::CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.show();
    std::atomic<int> ticks { 0 };
    frame.SetTimerWork(20, 50, [&ticks] { ++ticks; });

    // The frame's panes keep boxes of their own (hidden): this one is the box shown now.
    const QList<CProgressBarDlg*> before = frame.findChildren<CProgressBarDlg*>();
    CProgressBarDlg::Handle handle = CProgressBarDlg::Start(&frame);
    QPointer<CProgressBarDlg> box;
    for (CProgressBarDlg* b : frame.findChildren<CProgressBarDlg*>())
        if (!before.contains(b) || b->isVisible())
            box = b;
    ASSERT_TRUE(box);
    vyra::PumpMessages(100);
    const int ticksBefore = ticks;
    const int posBefore = box->Bar()->GetPos();
    int steps = 0;
    QTimer probe;
    // Counts the probes that find the marquee away from its starting position. The box may be
    // deleted while the probe still runs, hence the check of the pointer first.
    QObject::connect(
        &probe, &QTimer::timeout, [&] { steps += box && box->Bar()->GetPos() != posBefore; });
    probe.start(20);

    std::thread worker([handle] {
        VyraMonitor m;
        m.Object(CreateSiteConnectionMode("/opt/vyra/", 0));
        int error = 0;
        const int id
            = m.Cr_Si("127.0.0.1", 18081, "admin", "admin", error, nullptr, VYRA_PLUGIN_MOLLAVEX, 1,
                nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
        // A failed connect gives a negative id and nothing to disconnect. SetDone follows in
        // either case, or the box would stay open.
        if (id >= 0)
            m.De_Si(id);
        handle.SetDone();
    });
    vyra::WaitForThread(worker);
    EXPECT_GT(ticks - ticksBefore, 3) << "the frame's timer ran during the wait";
    EXPECT_GT(steps, 3) << "the marquee advanced during the wait";
    EXPECT_TRUE(vyra::WaitPumping([&] { return box.isNull(); }, 5000));
    // The timer's work refers to the local ticks, which is destroyed before the frame, so the
    // timer is stopped first.
    frame.KillTimer(20);
    frame.CloseDocumentAndFrame();
    vyrasim::SimControl::Reset();
}

} // namespace
