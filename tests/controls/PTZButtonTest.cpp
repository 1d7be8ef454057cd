/*
 * Presses a CPTZButton with simulated mouse events and reads the commands that reached the
 * simulated site from its PTZ log. The fixture connects a site before each test and then empties
 * the log, so what the tests see comes from the button. Stop commands arrive late, so the tests
 * pump messages until the log has the expected length, or for a fixed time where nothing more may
 * come.
 */
#include "controls/PTZButton.h"

#include "platform/core/Waits.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace {

class PTZButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        VyraMonitor m;
        m.Object(CreateSiteConnectionMode("/opt/vyra/", 0));
        int error = 0;
        m_id = m.Cr_Si("127.0.0.1", 1095, "admin", "admin", error, nullptr, VYRA_SITE_MOLL_LIVE, 1,
            nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
        ASSERT_GE(m_id, 0);
        // Cleared after connecting, so the word counts in the tests start from zero.
        vyrasim::SimControl::ClearPtzLog();
    }
    void TearDown() override { vyrasim::SimControl::Reset(); }

    // Copies the command names in log order. Each call reads the log afresh, which lets the
    // waiting lambdas see it grow.
    static std::vector<std::string> Words()
    {
        std::vector<std::string> words;
        for (const auto& c : vyrasim::SimControl::PtzLog())
            words.push_back(c.command);
        return words;
    }

    int m_id = -1;
};

TEST_F(PTZButtonTest, HomeSendsOneCall)
{
    CPTZButton button;
    button.resize(60, 30);
    button.SetCommand("HOME");
    button.SetSite(0, m_id);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // The pause is longer than the 50 ms a zoom stop is held back, so a stray stop command would
    // show up in the log.
    vyra::PumpMessages(120);
    EXPECT_EQ(Words(), std::vector<std::string> { "HOME" });
    // The command does not go through QPushButton's clicked signal, so a slot connected to that
    // signal would not run.
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(PTZButtonTest, ZoomStopsAtLeastFiftyMillisecondsLaterEvenOutsideAndAfterClosing)
{
    // Created on the heap because the test deletes it while the stop is still due; the stop must
    // not depend on the button being alive.
    auto* button = new CPTZButton;
    button->resize(60, 30);
    button->SetCommand("ZOOM_IN");
    button->SetSite(0, m_id);
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button->isDown());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(500, 500)); // released outside
    delete button; // the panel closes meanwhile
    EXPECT_EQ(Words(), std::vector<std::string> { "ZOOM_IN" });
    ASSERT_TRUE(vyra::WaitPumping([] { return Words().size() == 2; }, 5000));
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_EQ(Words(), (std::vector<std::string> { "ZOOM_IN", "ZOOM_STOP" }));

    CPTZButton left;
    left.SetCommand("LEFT");
    left.SetSite(0, m_id);
    QTest::mouseClick(&left, Qt::LeftButton, {}, QPoint(1, 1));
    // The log still holds the two zoom words, so LEFT and its stop bring it to four.
    ASSERT_TRUE(vyra::WaitPumping([] { return Words().size() == 4; }, 5000));
    EXPECT_EQ(Words().back(), "STOP");
}

// The panel is disabled while the zoom is held: the release will not come, so the button stops
// the zoom itself; disabled, it sends nothing more.
TEST_F(PTZButtonTest, DisabledWhileHeldStopsOnceAndThenSendsNothing)
{
    QWidget panel;
    auto* button = new CPTZButton(&panel);
    button->resize(60, 30);
    button->SetCommand("ZOOM_IN");
    button->SetSite(0, m_id);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    // Disabling the parent disables the button too, and Qt then gives it no mouse events.
    panel.setEnabled(false);
    ASSERT_TRUE(vyra::WaitPumping([] { return Words().size() == 2; }, 5000));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    vyra::PumpMessages(120);
    EXPECT_EQ(Words(), (std::vector<std::string> { "ZOOM_IN", "ZOOM_STOP" }));
    EXPECT_FALSE(button->isDown());
}

// A box comes up while the zoom is held (a lost link, say): it takes the release, so the button
// stops the zoom as the box comes up, once, and the release after the box sends nothing more.
TEST_F(PTZButtonTest, ABoxOpenedWhileHeldStopsOnce)
{
    QWidget panel;
    auto* button = new CPTZButton(&panel);
    button->resize(60, 30);
    button->SetCommand("ZOOM_IN");
    button->SetSite(0, m_id);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    std::vector<std::string> whileOpen;
    QDialog box(&panel);
    // The zero timer fires inside the box's own event loop, so the wait and the copy of the log
    // happen while the box is open. A stop sent only on closing would be missing from whileOpen.
    QTimer::singleShot(0, &box, [&] {
        vyra::WaitPumping([] { return Words().size() >= 2; }, 5000);
        whileOpen = Words();
        box.reject();
    });
    box.exec();
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
    vyra::PumpMessages(120);
    const std::vector<std::string> once { "ZOOM_IN", "ZOOM_STOP" };
    EXPECT_EQ(whileOpen, once);
    EXPECT_EQ(Words(), once);
    EXPECT_FALSE(button->isDown());
}

TEST_F(PTZButtonTest, UnconnectedSiteIsTolerated)
{
    // SetSite is not called, so the calls go out with id -1.
    CPTZButton button;
    button.SetCommand("ZOOM_OUT");
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    vyra::PumpMessages(100);
    EXPECT_TRUE(Words().empty());
    int calls = 0;
    for (const auto& c : vyrasim::SimControl::CallLog())
        calls += c.name == "DOME_CONTROL" && c.id == -1;
    // Start and stop are both still issued, though neither reaches the PTZ log.
    EXPECT_EQ(calls, 2);
}

} // namespace
