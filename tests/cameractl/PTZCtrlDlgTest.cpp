// The PTZ panel against a simulated dome: the pad's repeat and stop timers are ticked by the
// test, so each tick's engine call is counted exactly.
#include "cameractl/PTZCtrlDlg.h"

#include "cameractl/fkPicture.h"
#include "controls/PTZButton.h"
#include "platform/core/Waits.h"
#include "tests/cameractl/PtzTestWorld.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QMouseEvent>

#include <condition_variable>
#include <mutex>

namespace {

class PTZCtrlDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(ptztest::World()));
    }
    void TearDown() override { vyrasim::SimControl::Reset(); }

    static void Mouse(QWidget* w, QEvent::Type type)
    {
        const QPointF at(10, 10);
        // The buttons argument is what is still held after the event, so a release reports none
        // while a press reports the left one.
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, without the event loop, so the widget has reacted when this
        // returns.
        QApplication::sendEvent(w, &e);
    }
    static void Press(QWidget* w) { Mouse(w, QEvent::MouseButtonPress); }
    static void Release(QWidget* w) { Mouse(w, QEvent::MouseButtonRelease); }
};

using Words = std::vector<std::string>;

TEST_F(PTZCtrlDlgTest, HeldDirectionRepeatsEveryTickAndOneStopFollowsRelease)
{
    auto camera = ptztest::Dome(2);
    ASSERT_TRUE(camera->IsConnected());
    CPTZCtrlDlg panel;
    panel.SetCamera(camera.get());
    CfkPicture* right = panel.Picture(1044);
    ASSERT_TRUE(right);
    vyrasim::SimControl::ClearPtzLog();

    Press(right);
    EXPECT_EQ(right->GetState(), CfkPicture::Pressed);
    EXPECT_TRUE(ptztest::Words().empty()) << "the first word waits for the first tick";
    for (int tick = 1; tick <= 3; ++tick) {
        // Timer 1 is the repeat and timer 2 the stop. The test calls OnTimer itself and does not
        // run the event loop here, so no real tick can slip in between: after the third call the
        // log holds exactly three RIGHT.
        ASSERT_TRUE(right->IsTimerSet(1));
        right->OnTimer(1);
        EXPECT_EQ(ptztest::Words(), Words(size_t(tick), "RIGHT"));
    }
    Release(right);
    // Letting go ends the repeat and arms the stop. STOP is sent by the tick of timer 2, not by
    // the release itself.
    EXPECT_FALSE(right->IsTimerSet(1));
    ASSERT_TRUE(right->IsTimerSet(2));
    right->OnTimer(2);
    EXPECT_EQ(ptztest::Words(), (Words { "RIGHT", "RIGHT", "RIGHT", "STOP" }));
    // The stop timer ends itself after one tick, or STOP would be sent over and over.
    EXPECT_FALSE(right->IsTimerSet(2));
    const auto log = vyrasim::SimControl::PtzLog();
    EXPECT_EQ(log.back().channel, 0u) << "a direct camera is channel 0";
    EXPECT_EQ(log.back().connectionId, camera->GetConnectionID());
}

TEST_F(PTZCtrlDlgTest, HomeOnceThenStopAndMerePassingOverStops)
{
    auto camera = ptztest::Dome(0);
    CPTZCtrlDlg panel;
    panel.SetCamera(camera.get());
    CfkPicture* home = panel.Picture(1041);
    vyrasim::SimControl::ClearPtzLog();
    Press(home);
    home->OnTimer(1);
    // Unlike a direction, which keeps timer 1 running for as long as it is held, this button ends
    // its repeat in the first tick.
    EXPECT_FALSE(home->IsTimerSet(1)) << "HOME is sent once per press";
    Release(home);
    home->OnTimer(2);
    EXPECT_EQ(ptztest::Words(), (Words { "HOME", "STOP" }));

    vyrasim::SimControl::ClearPtzLog();
    CfkPicture* up = panel.Picture(1042);
    // The pointer enters and leaves without a press. Leaving still arms the stop timer, so one
    // STOP goes out though no movement was started.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), up->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(up, &enter);
    EXPECT_EQ(up->GetState(), CfkPicture::Hover);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(up, &leave);
    EXPECT_EQ(up->GetState(), CfkPicture::Normal);
    ASSERT_TRUE(up->IsTimerSet(2));
    up->OnTimer(2);
    EXPECT_EQ(ptztest::Words(), Words { "STOP" });
}

TEST_F(PTZCtrlDlgTest, CapabilityBitsEnableTheirButtonsAndDisablingKeepsTheTarget)
{
    // One panel serves all three cameras, so buttons switched off at the end of one round must
    // come on again for the next camera that can use them.
    CPTZCtrlDlg panel;
    const int pad[] = { 1041, 1042, 1043, 1044, 1045, 1051, 1052, 1053, 1054 };
    struct Case {
        int dome;
        bool pad;
        bool zoom;
    } cases[] = { { 1, false, true }, { 0, true, false }, { 2, true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dome);
        auto camera = ptztest::Dome(c.dome);
        panel.SetCamera(camera.get());
        for (int id : pad) {
            EXPECT_EQ(panel.Picture(id)->isEnabled(), c.pad) << id;
            EXPECT_EQ(panel.Picture(id)->GetState(), c.pad ? 0 : 2) << id;
        }
        EXPECT_EQ(panel.ZoomButton(1046)->isEnabled(), c.zoom);
        EXPECT_EQ(panel.ZoomButton(1047)->isEnabled(), c.zoom);

        // An NVR picked next: all eleven off, the target stays.
        const int id = panel.ConnectionID();
        panel.EnableControls(false);
        for (int b : pad)
            EXPECT_FALSE(panel.Picture(b)->isEnabled());
        EXPECT_FALSE(panel.ZoomButton(1046)->isEnabled());
        EXPECT_FALSE(panel.ZoomButton(1047)->isEnabled());
        EXPECT_EQ(panel.ConnectionID(), id);
        EXPECT_EQ(panel.Picture(1044)->ConnectionID(), id);
    }
    // The panel is never shown, so isVisible would be false for every child; isHidden tells which
    // ones were hidden on purpose.
    EXPECT_TRUE(panel.ZoomButton(1048)->isHidden());
    EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("1050"))->isHidden())
        << "the presets are offered under the pad";
}

TEST_F(PTZCtrlDlgTest, WithoutATargetThePadSendsNothing)
{
    auto camera = ptztest::Dome(2);
    CPTZCtrlDlg panel; // no camera yet: id -1
    // The dome is connected, but the panel was never pointed at it. Press, tick, release and stop
    // tick are all played through, and neither the PTZ log nor the engine's call log may show a
    // command.
    vyrasim::SimControl::ClearPtzLog();
    CfkPicture* left = panel.Picture(1043);
    Press(left);
    left->OnTimer(1);
    Release(left);
    left->OnTimer(2);
    EXPECT_TRUE(ptztest::Words().empty());
    for (const auto& call : vyrasim::SimControl::CallLog())
        EXPECT_NE(call.name, "DOME_CONTROL") << call.Text();
}

TEST_F(PTZCtrlDlgTest, PresetListReadsNamesCutToTheirLimitAndRecallsTheChosenOne)
{
    auto camera = ptztest::Dome(2);
    CPTZCtrlDlg panel;
    // Pointing the panel at a PTZ camera fills the list from the camera when its answer comes.
    panel.SetCamera(camera.get());
    auto* list = panel.findChild<QComboBox*>(QStringLiteral("1050"));
    // The names arrive after SetCamera has returned, and the wait runs the event loop so that they
    // can reach the list.
    ASSERT_TRUE(vyra::WaitPumping([&] { return list->count() > 0; }, 10000));
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->itemText(0), QStringLiteral("Gate"));
    EXPECT_EQ(list->itemText(1).size(), 511);
    vyrasim::SimControl::ClearPtzLog();
    // Qt emits activated only for a choice by the user, not when code changes the index, so the
    // test emits it to act as the operator.
    emit list->activated(0);
    EXPECT_EQ(ptztest::Words(), Words { "GO_PRESET:Gate" });
}

TEST_F(PTZCtrlDlgTest, PickingAnotherCameraNeverWaitsForTheFirstOnesPresets)
{
    // The first dome's preset answer is held (an ONVIF camera may take seconds); the other
    // one answers at once.
    auto held = ptztest::Dome(2);
    auto other = ptztest::Dome(0);
    ASSERT_NE(held->GetConnectionID(), other->GetConnectionID());
    // These are declared before the panel and so outlive it, as the reader refers to them for as
    // long as it runs.
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    const int heldId = held->GetConnectionID();
    CPTZCtrlDlg panel;
    // The reader must run outside the calling thread: for the held camera it blocks until release
    // is set, and on this thread SetCamera would never return.
    panel.SetPresetReader([&, heldId](int id, unsigned) {
        if (id != heldId)
            return QStringList { QStringLiteral("Yard") };
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return release; });
        return QStringList { QStringLiteral("Gate"), QStringLiteral("Door") };
    });
    auto* list = panel.findChild<QComboBox*>(QStringLiteral("1050"));

    // Both picks return while the first answer is still held.
    panel.SetCamera(held.get());
    // The list is emptied and disabled while an answer is pending, so no preset of another camera
    // can be picked meanwhile.
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->isEnabled());
    panel.SetCamera(other.get());
    // The first answer counted has to be the second camera's, since the held one is still blocked.
    ASSERT_TRUE(vyra::WaitPumping([&] { return panel.PresetAnswers() == 1; }, 10000));
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Yard"));

    // The late answer of the first camera leaves the second camera's list alone.
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock that the waiting reader uses for its test, so the wake-up cannot be
        // missed.
        release = true;
    }
    changed.notify_all();
    // Waits until the late answer has been counted; checking the list sooner would pass without
    // proving anything.
    ASSERT_TRUE(vyra::WaitPumping([&] { return panel.PresetAnswers() == 2; }, 10000));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Yard"));
    EXPECT_EQ(panel.DeviceKey(), other->GetFullID());
}

TEST_F(PTZCtrlDlgTest, Screenshot)
{
    auto camera = ptztest::Dome(2);
    CPTZCtrlDlg panel;
    panel.resize(152, 224);
    panel.SetCamera(camera.get());
    // Set by hand, as there is no pointer, so that the saved picture shows one button in its hover
    // look. The test compares nothing; the picture is its result.
    panel.Picture(1044)->SetState(CfkPicture::Hover);
    panel.grab().save(vyra::test::ShotsDir() + QStringLiteral("/ptz-panel.png"));
}

} // namespace
