// The joystick in the real main window at the exit: a camera it moves is stopped.
#include "cameractl/JoystickBackend.h"
#include "cameractl/JoystickControl.h"
#include "liveview/LiveviewView.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/hotkeys/HotKeysController.h"
#include "platform/ui/MessageBox.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace vyra;

namespace {

class JoystickExitTest : public test::ClientFrameFixture {
protected:
    JoystickExitTest()
        : ClientFrameFixture(QStringLiteral("joystick-exit"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
    }
};

} // namespace

// A continuous move ends only when the camera hears so: the operator who closes the program
// with the stick off centre must not leave the camera turning.
TEST_F(JoystickExitTest, TheExitStopsTheCameraTheStickMoves)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    CJoystickControl& joystick = m_frame->Controllers().hotKeys->Joystick();
    joystick.SetDeviceName(QStringLiteral("Stick"));
    CScriptedJoystickBackend* stick = PlugScriptedStick(QStringLiteral("Stick"));
    ASSERT_TRUE(joystick.IsDeviceOpen());
    CLiveviewView* ptz = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(ptz);
    QTest::mouseClick(ptz, Qt::LeftButton, {}, QPoint(30, 30)); // the stick's camera

    vyrasim::SimControl::ClearPtzLog();
    stick->state.x = 60;
    stick->state.z = 40;
    Passes(2);
    const auto moving = vyrasim::SimControl::PtzLog();
    ASSERT_FALSE(moving.empty()) << "the stick moves the camera";
    const std::string camera = moving.front().device;

    vyrasim::SimControl::ClearPtzLog();
    MessageBox::SetAutoAnswer(IDYES);
    EXPECT_TRUE(m_frame->close());
    std::vector<std::string> stops;
    for (const auto& c : vyrasim::SimControl::PtzLog()) {
        EXPECT_EQ(c.device, camera) << c.command;
        if (c.x == 0 && c.y == 0 && c.z == 0)
            stops.push_back(c.command);
    }
    EXPECT_EQ(stops, (std::vector<std::string> { "CON_PAN", "CON_ZOOMMOVE" }));
}
