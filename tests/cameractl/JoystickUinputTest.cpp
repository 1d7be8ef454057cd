// The evdev backend against a real kernel device: a virtual stick made through uinput.
#include "cameractl/EvdevJoystick.h"
#include "cameractl/JoystickControl.h"
#include "tools/vyra-stick/UinputStick.h"

#include <gtest/gtest.h>

#include <QTest>

#include <unistd.h>

namespace {

// Enumerates again on each call, which lets a waiting loop notice a device node that appears
// later.
bool Attached(CJoystickControl& joystick)
{
    joystick.InitJoystickInput();
    for (const JoystickDeviceInfo& d : joystick.AttachedDevices())
        if (d.name == QLatin1String(CUinputStick::kName))
            return true;
    return false;
}

// Needs write access to /dev/uinput and skips without it, so a machine lacking the device reports
// no failure.
TEST(JoystickUinput, FoundByNameReadScaledReleasedAndReopened)
{
    const char* skipped = "no /dev/uinput: uinput joystick test skipped";
    if (::access("/dev/uinput", W_OK) != 0)
        GTEST_SKIP() << skipped;
    CUinputStick stick;
    if (!stick.Create())
        GTEST_SKIP() << skipped;
    CJoystickControl joystick;
    joystick.SetBackend(std::make_unique<CEvdevJoystickBackend>());
    joystick.SetDeviceName(QString::fromLatin1(CUinputStick::kName));
    if (!QTest::qWaitFor([&] { return Attached(joystick); }, 2000))
        GTEST_SKIP() << "no event node appeared in 2 s: uinput joystick test skipped";
    ASSERT_TRUE(joystick.OpenJoystickDevice());
    EXPECT_EQ(joystick.LiveRows().size(), size_t(CUinputStick::kButtons));

    // The last argument is a bit mask of pressed buttons: 0x5 is binary 101, so buttons 0 and 2
    // are down and button 1 is up.
    ASSERT_TRUE(stick.Send(50, -100, 0, 40, 0x5));
    JoystickState state;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Cleared before each try, so that nothing left from an earlier read can satisfy the wait.
        state = {};
        return joystick.ReadState(state) == 0 && state.x == 50;
    }));
    EXPECT_EQ(state.y, -100);
    EXPECT_EQ(state.z, 40) << "the twist drives the zoom";
    EXPECT_TRUE(state.buttons[0]);
    EXPECT_FALSE(state.buttons[1]);
    EXPECT_TRUE(state.buttons[2]);

    // Unplugged: reads fail; plugged again: found and opened by name.
    stick.Destroy();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        state = {};
        // A read returns 0 on success and 1 once the device is gone; the loss may take a moment to
        // show, hence the wait.
        return joystick.ReadState(state) == 1;
    }));
    joystick.ReleaseDevice();
    ASSERT_TRUE(stick.Create());
    // The new node is a fresh device, so it has to be enumerated before it can be opened by name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Attached(joystick); }, 2000));
    EXPECT_TRUE(joystick.OpenJoystickDevice());
}

} // namespace
