// The task pane's PTZ pad steering a real ONVIF camera in the real main window: an arrow held
// with the mouse for three seconds gives the camera one move (two at most) and one stop on
// release, however often the pad repeats its word meanwhile; Home is not cut short. The camera is
// our ONVIF responder on 127.0.0.1, whose log lists every request (tests/data/onvif).
#include "mainframe/MainFrame.h"

#include "cameractl/JoystickBackend.h"
#include "cameractl/JoystickControl.h"
#include "cameractl/PTZCtrlDlg.h"
#include "cameractl/fkPicture.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devices/SiteInfo.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/hotkeys/HotKeysController.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TaskPanel.h"
#include "tests/mainframe/OnvifFrameFixture.h"
#include "tests/sdk/OnvifPeers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace vyra;
using onviftest::OnvifPeers;

namespace {

// Ends only a wait whose event never comes (a machine busy with a parallel run).
constexpr int kWaitMs = 60000;

class PtzPadOnvifTest : public test::OnvifFrameFixture {
protected:
    PtzPadOnvifTest()
        : OnvifFrameFixture(QStringLiteral("ptz-onvif"))
    {
    }

    int Count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : m_peers.Calls())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    // Added through Add Camera with the ONVIF brand, then clicked in a cell: the task pane's
    // pad turns to it, its "PTZ Control" group open.
    CPTZCtrlDlg* PadOnAddedCamera()
    {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        tab->OnPanelCommand(32782); // the tree's "Add Camera"
        CAddNVRDlg* add = tab->AddDialog();
        add->findChild<QComboBox*>(QStringLiteral("1050"))->setCurrentText(QStringLiteral("ONVIF"));
        const QString values[] = { QStringLiteral("Dome"), QStringLiteral("127.0.0.1"),
            QString::number(m_peers.OnvifPort()), QStringLiteral("admin"),
            QStringLiteral("secret") };
        for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
            add->Edit(i)->setText(values[i]);
        add->accept();
        CSiteInfo* camera = nullptr;
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            if (d->GetName() == QLatin1String("Dome"))
                camera = static_cast<CSiteInfo*>(d.get());
        EXPECT_TRUE(camera && camera->GetConnectionID() >= 0);
        if (!camera)
            return nullptr;
        CLiveviewView* cell = Cells().at(0);
        cell->AssignDevice(camera->GetID(), true);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(30, 30));
        auto* pad = m_frame->findChild<CPTZCtrlDlg*>();
        auto* tasks = m_frame->findChild<TaskPanel*>();
        EXPECT_TRUE(pad && tasks && tasks->GroupAt(0));
        if (!pad || !tasks || !tasks->GroupAt(0))
            return nullptr;
        EXPECT_EQ(pad->ConnectionID(), camera->GetConnectionID());
        tasks->GroupAt(0)->SetExpanded(true); // "PTZ Control"
        return pad;
    }

    // A game controller plugged in and chosen in the settings, at rest, steering the camera's
    // cell. A click selects no camera without an NVR: a cell moved onto that one selects it.
    // The ONVIF peer started again with `args`, the pad shown on the camera added to it and the
    // stick's first pass run: the stick, or null (with the failure told).
    CScriptedJoystickBackend* StickOnRestartedPeer(const QStringList& args)
    {
        QString why;
        if (!m_peers.RestartOnvif(args, &why)) {
            ADD_FAILURE() << why.toStdString();
            return nullptr;
        }
        CScriptedJoystickBackend* stick = PadOnAddedCamera() ? Stick() : nullptr;
        if (!stick) {
            ADD_FAILURE() << "no pad or stick on the added camera";
            return nullptr;
        }
        Passes(1);
        return stick;
    }
    CScriptedJoystickBackend* Stick()
    {
        m_frame->Links().Selection().SetSelectedDeviceKey(Cells().at(0)->GetViewerID());
        m_frame->Controllers().hotKeys->Joystick().SetDeviceName(QStringLiteral("Stick"));
        CScriptedJoystickBackend* stick = PlugScriptedStick(QStringLiteral("Stick"));
        EXPECT_TRUE(m_frame->Controllers().hotKeys->Joystick().IsDeviceOpen());
        return stick;
    }

    // The camera's moves and stops since the line given, without their profile.
    QStringList MovesSince(qsizetype line) const
    {
        QStringList out;
        for (const QString& l : m_peers.Calls().mid(line))
            if (l.startsWith(QLatin1String("CALL ContinuousMove"))
                || l.startsWith(QLatin1String("CALL Stop")))
                out << l.section(QLatin1Char(' '), 1);
        return out;
    }
};

} // namespace

TEST_F(PtzPadOnvifTest, AnArrowHeldThreeSecondsMovesOnceAndStopsOnce)
{
    CPTZCtrlDlg* pad = PadOnAddedCamera();
    ASSERT_TRUE(pad);
    CfkPicture* right = pad->Picture(1044);
    ASSERT_TRUE(right && right->isEnabled());

    const int moves = Count(QStringLiteral("CALL ContinuousMove"));
    const int stops = Count(QStringLiteral("CALL Stop"));
    // Pressed, held for three seconds while the window runs (the pad's repeat timer with it),
    // released.
    const QPoint middle = right->rect().center();
    QTest::mousePress(right, Qt::LeftButton, {}, middle);
    QEventLoop hold;
    QTimer::singleShot(3000, &hold, &QEventLoop::quit);
    hold.exec();
    QTest::mouseRelease(right, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Count(QStringLiteral("CALL Stop")) > stops; }, kWaitMs))
        << "the release stops the camera";
    // Anything still on its way arrives before the stop: the log is whole now.
    const int moved = Count(QStringLiteral("CALL ContinuousMove")) - moves;
    EXPECT_GE(moved, 1);
    EXPECT_LE(moved, 2);
    EXPECT_EQ(Count(QStringLiteral("CALL Stop")) - stops, 1);
    EXPECT_TRUE(m_peers.WaitForCall(QStringLiteral("CALL ContinuousMove pan=1.000"), kWaitMs));
}

// Home sends the camera home; the stop the pad sends after every press, Home's too, does not
// cut that move short. A move after it stops as always.
TEST_F(PtzPadOnvifTest, HomeIsNotCutShortByTheStopAfterThePress)
{
    CPTZCtrlDlg* pad = PadOnAddedCamera();
    ASSERT_TRUE(pad);
    CfkPicture* home = pad->Picture(1041);
    CfkPicture* right = pad->Picture(1044);
    ASSERT_TRUE(home && home->isEnabled() && right && right->isEnabled());

    const qsizetype before = m_peers.Calls().size();
    // Clicked, the pad's 10 ms timers run as they fire.
    const auto click = [](CfkPicture* button) {
        const QPoint middle = button->rect().center();
        QTest::mousePress(button, Qt::LeftButton, {}, middle);
        button->OnTimer(1);
        QTest::mouseRelease(button, Qt::LeftButton, {}, middle);
        button->OnTimer(2);
    };
    click(home);
    click(right);
    const auto ptz = [&] {
        QStringList out;
        for (const QString& line : m_peers.Calls().mid(before))
            if (line.contains(QLatin1String("Move")) || line.contains(QLatin1String("Stop"))
                || line.contains(QLatin1String("Home")))
                out << line.section(QLatin1Char(' '), 0, 1);
        return out;
    };
    // The camera's requests run in order: once the arrow's stop is there, so is all before it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ptz().contains(QStringLiteral("CALL Stop")); }, kWaitMs));
    EXPECT_EQ(ptz(),
        (QStringList { QStringLiteral("CALL GotoHomePosition"),
            QStringLiteral("CALL ContinuousMove"), QStringLiteral("CALL Stop") }))
        << ptz().join(QLatin1Char('\n')).toStdString();
}

// The stick on the camera's selected tile turns it while its twist zooms it, and the stick back
// at rest stops each: the camera takes the words of a model without "VS" and the centre's
// continuous stops.
TEST_F(PtzPadOnvifTest, TheStickTurnsAndZoomsTheCameraAndItsRestStopsIt)
{
    ASSERT_TRUE(PadOnAddedCamera());
    CScriptedJoystickBackend* stick = Stick();
    ASSERT_TRUE(stick);
    Passes(1);
    const qsizetype before = m_peers.Calls().size();
    const auto after = [&](auto change) {
        change(stick->state);
        Passes(2);
    };
    after([](JoystickState& s) { s.x = 50, s.y = -50; }); // forward right: "UP&RIGHT"
    after([](JoystickState& s) { s.z = 40; }); // "ZOOM_IN"
    after([](JoystickState& s) { s.z = 0; });
    after([](JoystickState& s) { s.x = 0, s.y = 0; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MovesSince(before).filter(QLatin1String("Stop")).size() >= 1; }, kWaitMs))
        << "the stick at rest stops the camera";
    EXPECT_EQ(MovesSince(before),
        (QStringList { QStringLiteral("ContinuousMove pan=1.000 tilt=1.000 zoom=0.000"),
            QStringLiteral("ContinuousMove pan=1.000 tilt=1.000 zoom=1.000"),
            QStringLiteral("ContinuousMove pan=1.000 tilt=1.000 zoom=0.000"),
            QStringLiteral("Stop ProfileToken=main") }))
        << MovesSince(before).join(QLatin1Char('\n')).toStdString();
}

// A model with "VS" in its name is steered by the stick's own speeds, and stops when let go.
TEST_F(PtzPadOnvifTest, AVsModelTakesTheSticksSpeeds)
{
    CScriptedJoystickBackend* stick
        = StickOnRestartedPeer({ QStringLiteral("--model"), QStringLiteral("VS-200") });
    ASSERT_TRUE(stick);
    const qsizetype before = m_peers.Calls().size();
    stick->state.x = 50;
    stick->state.y = -50;
    Passes(2);
    stick->state.z = -40;
    Passes(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MovesSince(before).size() >= 2; }, kWaitMs))
        << MovesSince(before).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(MovesSince(before),
        (QStringList { QStringLiteral("ContinuousMove pan=0.500 tilt=0.500 zoom=0.000"),
            QStringLiteral("ContinuousMove pan=0.500 tilt=0.500 zoom=-0.400") }));
    // Let go: the camera stops (it would turn on to its end stop).
    stick->state = {};
    Passes(2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MovesSince(before).filter(QLatin1String("Stop")).size() >= 1; }, kWaitMs))
        << MovesSince(before).join(QLatin1Char('\n')).toStdString();
}

// The program closed while the stick turns a camera that is slow to answer its move: the exit's
// stop waits behind that move when the camera's connection goes, and the camera is told to stop
// all the same (it would turn on to its end stop after the program has gone).
TEST_F(PtzPadOnvifTest, TheExitStopsACameraStillTurningOnASlowMove)
{
    CScriptedJoystickBackend* stick
        = StickOnRestartedPeer({ QStringLiteral("--delay-seconds"), QStringLiteral("120"),
            QStringLiteral("--delay-only"), QStringLiteral("ContinuousMove,Stop") });
    ASSERT_TRUE(stick);
    const qsizetype before = m_peers.Calls().size();
    stick->state.x = 50;
    Passes(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !MovesSince(before).isEmpty(); }, kWaitMs));

    MessageBox::SetAutoAnswer(IDYES);
    ASSERT_TRUE(m_frame->close());
    Stop();
    const QStringList moves = MovesSince(before);
    ASSERT_EQ(moves.size(), 2) << moves.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(moves[0].startsWith(QLatin1String("ContinuousMove pan=1.000")));
    EXPECT_EQ(moves[1], QStringLiteral("Stop ProfileToken=main"));
}
