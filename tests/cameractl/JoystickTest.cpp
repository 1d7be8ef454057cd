/*
 * Checks the joystick control by feeding it made-up stick readings and looking at what comes out:
 * words in the simulator's PTZ log, commands handed to a runner, or button rows kept and saved.
 * The fixture loads a simulated world, and its helper gives the control a scripted backend while
 * the test keeps a raw pointer to it. A test then writes the stick's state and calls DriveCamera,
 * which takes one poll, so each call stands for one step in time. The evdev test stands apart: it
 * passes plain numbers and flags to static functions and needs no device.
 */
#include "cameractl/EvdevJoystick.h"
#include "cameractl/JoystickControl.h"
#include "cameractl/JoystickSetting.h"
#include "controls/BicListCtrl.h"
#include "devices/NVSInfo.h"
#include "tests/cameractl/PtzTestWorld.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <linux/input-event-codes.h>

#include <set>
#include <tuple>
#include <vector>

namespace {

// One poll's reading; fail makes the poll fail.
struct Reading {
    // The order matters, since the cases below are written as { x, y, z, rz, fail } and anything
    // left out stays at rest: { 0, 0, 30 } moves z alone, { 0, 0, 0, 40 } moves rz alone.
    int x = 0, y = 0, z = 0, rz = 0;
    bool fail = false;
};

std::vector<std::string> PtzText()
{
    std::vector<std::string> out;
    for (const auto& c : vyrasim::SimControl::PtzLog()) {
        std::string t = c.command;
        // Only commands that begin with CON_ get their three values appended, as in "CON_PAN 50 50
        // 0". The others are compared by name alone.
        if (c.command.rfind("CON_", 0) == 0)
            t += " " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z);
        out.push_back(t);
    }
    return out;
}

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator is reached through static calls, so its state outlives a test; it is
        // cleared before the world is loaded and again in TearDown.
        vyrasim::SimControl::Reset();
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(ptztest::World()));
    }
    void TearDown() override { vyrasim::SimControl::Reset(); }

    // A control with a scripted stick named "Stick" opened.
    static CScriptedJoystickBackend* OpenStick(CJoystickControl& joystick, int buttons = 4)
    {
        auto backend = std::make_unique<CScriptedJoystickBackend>();
        // The pointer is taken before the move because the control owns the backend afterwards. It
        // may be used only while the control still holds this backend, and a second OpenStick call
        // on the same control replaces it.
        CScriptedJoystickBackend* raw = backend.get();
        raw->devices = { { QStringLiteral("Stick"), QStringLiteral("/dev/input/event7") } };
        raw->buttonCount = buttons;
        joystick.SetBackend(std::move(backend));
        // The order counts: opening looks for this name among the devices that InitJoystickInput
        // enumerated from the backend.
        joystick.SetDeviceName(QStringLiteral("Stick"));
        joystick.InitJoystickInput();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(joystick.OpenJoystickDevice());
        return raw;
    }
};

TEST_F(JoystickTest, DriveCameraSendsWhatEachModelTakes)
{
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        std::vector<std::string> words; // a model without "VS"
        std::vector<std::string> continuous; // a model with "VS"
    };
    // Stick y grows downwards while the sent tilt grows upwards, so y -50 goes out as 50. Without
    // "VS" a word needs a larger push: x 10 and z 30 send none, rz 40 sends ZOOM_IN. A diagonal
    // needs more than a straight push: (0, -30) is UP, but (30, -30) falls in the gap and sends
    // nothing. A held position is sent once; from x 50, a change of 8 sends again and a change of
    // 4 does not. A return to the centre sends zeros on both kinds of model, provided something
    // was sent before.
    const Case cases[] = {
        { "9 and -9 are the dead zone; 10 counts", { { 9, -9 }, { 10, 0 } }, {},
            { "CON_PAN 10 0 0" } },
        { "Rz 40 drives the zoom, back to rest", { { 0, 0, 0, 40 }, { 0, 0, 0, 0 } },
            { "ZOOM_IN", "CON_ZOOMMOVE 0 0 0" }, { "CON_ZOOMMOVE 0 0 40", "CON_ZOOMMOVE 0 0 0" } },
        { "forward right, held, back to the centre",
            { { 50, -50 }, { 50, -50 }, { 50, -50 }, { 0, 0 } }, { "UP&RIGHT", "CON_PAN 0 0 0" },
            { "CON_PAN 50 50 0", "CON_PAN 0 0 0" } },
        { "up, down and the gap", { { 0, -30 }, { 0, 0 }, { 0, 30 }, { 0, 0 }, { 30, -30 } },
            { "UP", "CON_PAN 0 0 0", "DOWN", "CON_PAN 0 0 0" },
            { "CON_PAN 0 30 0", "CON_PAN 0 0 0", "CON_PAN 0 -30 0", "CON_PAN 0 0 0",
                "CON_PAN 30 30 0" } },
        { "50 to 58 resends the last large change", { { 50, 0 }, { 58, 0 } }, { "RIGHT", "RIGHT" },
            { "CON_PAN 50 0 0", "CON_PAN 58 0 0" } },
        { "50 to 54 sends nothing", { { 50, 0 }, { 54, 0 } }, { "RIGHT" }, { "CON_PAN 50 0 0" } },
        { "zoom 30 is below the words", { { 0, 0, 30 } }, {}, { "CON_ZOOMMOVE 0 0 30" } },
        { "a failed poll off centre is a return to it", { { 50, -50 }, { 0, 0, 0, 0, true } },
            { "UP&RIGHT", "CON_PAN 0 0 0" }, { "CON_PAN 50 50 0", "CON_PAN 0 0 0" } },
    };
    for (const Case& c : cases) {
        // Only the model name differs between the two passes, so any difference in the log comes
        // from the "VS" in it.
        for (bool vs : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (vs ? " (VS)" : ""));
            auto camera = ptztest::Dome(2);
            camera->SetModelName(vs ? QStringLiteral("VS-2000") : QStringLiteral("MV-2100"));
            // Each case gets a new control, since the control compares a reading with what it sent
            // before and would otherwise carry that into the next case.
            CJoystickControl joystick;
            CScriptedJoystickBackend* stick = OpenStick(joystick);
            vyrasim::SimControl::ClearPtzLog();
            for (const Reading& r : c.readings) {
                stick->state = {};
                stick->state.x = r.x;
                stick->state.y = r.y;
                stick->state.z = r.z;
                stick->state.rz = r.rz;
                stick->failPoll = r.fail;
                // The result is 0 for the failed poll as well: the control treats it as a centred
                // stick and does not report an error.
                EXPECT_EQ(joystick.DriveCamera(camera.get()), 0);
            }
            EXPECT_EQ(PtzText(), vs ? c.continuous : c.words);
        }
    }
}

// An NVR's channel 3 whose camera is reached on a connection of its own: the camera is channel
// 0 of that connection, so the stick's words go there (as the PTZ panel's do).
TEST_F(JoystickTest, AChannelOnItsOwnConnectionIsSteeredOnChannelZero)
{
    // Declared before the channel so that it is destroyed after it; the channel is given just a
    // raw pointer to its parent.
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    auto channel = std::make_shared<CSiteInfo>(nvr.get());
    channel->SetName(QStringLiteral("Dock"));
    // A number other than 0, so that a word sent with the channel's own index would show up in the
    // check below.
    channel->SetChannelIndex(3);
    channel->SetIP(QStringLiteral("127.0.0.1"));
    channel->SetPort(QStringLiteral("18093"), 0);
    channel->SetUsername(QStringLiteral("admin"));
    channel->SetPassword(QStringLiteral("admin"));
    channel->SetPluginName(QStringLiteral("Mollavex"));
    channel->SetDirectMode();
    ASSERT_TRUE(channel->ConnectDirect());
    CJoystickControl joystick;
    CScriptedJoystickBackend* stick = OpenStick(joystick);
    vyrasim::SimControl::ClearPtzLog();
    stick->state.x = 50;
    stick->state.y = -50;
    // With z at 40 as well, one poll must produce two commands, the pan word first and then the
    // zoom word.
    stick->state.z = 40;
    joystick.DriveCamera(channel.get());
    const auto sent = vyrasim::SimControl::PtzLog();
    // Comparing the whole list first also guarantees that the loop below has entries to look at.
    ASSERT_EQ(PtzText(), (std::vector<std::string> { "UP&RIGHT", "ZOOM_IN" }));
    for (const auto& c : sent)
        EXPECT_EQ(c.channel, 0u) << c.command;
}

TEST_F(JoystickTest, ButtonsRunTheirLayoutOnceperPressAndExtraButtonsNothing)
{
    auto camera = ptztest::Dome(0);
    CJoystickControl joystick;
    // Rows are stored as button index, action, parameter, and are in place before the stick opens
    // so that opening can pick them up.
    joystick.AddStoredButtonRow(0, 1, 2); // button 1: 2x2
    joystick.AddStoredButtonRow(1, 1, 10); // button 2: user-defined
    CScriptedJoystickBackend* stick = OpenStick(joystick, 3);
    std::vector<int> run;
    // The runner takes the commands in place of the program, so the test sees their numbers in the
    // order they were run.
    joystick.SetCommandRunner([&run](int command) { run.push_back(command); });
    auto press = [&](int b0, int b1, int b2) {
        stick->state.buttons[0] = b0;
        stick->state.buttons[1] = b1;
        stick->state.buttons[2] = b2;
        joystick.DriveCamera(camera.get());
    };
    // Button 0 goes down and runs 131, and the two held polls add nothing. The fourth poll
    // releases it and presses button 1, which runs 163; the fifth presses button 0 anew and runs
    // 131 again. Button 2 is down in the first three polls and runs nothing.
    press(1, 0, 1);
    press(1, 0, 1); // held
    press(1, 0, 1);
    press(0, 1, 0);
    press(1, 0, 0); // pressed again
    EXPECT_EQ(run, (std::vector<int> { 131, 163, 131 }));
    // Two rows were stored but the stick has three buttons: opening fills up the live rows to one
    // per button, and the added row has action -1, meaning none.
    ASSERT_EQ(joystick.LiveRows().size(), 3u);
    EXPECT_EQ(joystick.LiveRows()[2].Action, -1);
}

TEST_F(JoystickTest, OpensByNameAndKeepsPageChoicesAcrossAReplug)
{
    CJoystickControl joystick;
    joystick.AddStoredButtonRow(0, 1, 3);
    CScriptedJoystickBackend* stick = OpenStick(joystick, 2);
    EXPECT_EQ(joystick.LiveRows()[0].Parameter, 3);
    // No row was stored for button 1, so the parameter 4 exists only through these calls. Finding
    // it after the release and the second opening shows that live rows are carried over.
    joystick.SetButtonAction(1, 1);
    joystick.SetButtonParameter(1, 4);
    joystick.ReleaseDevice();
    EXPECT_FALSE(joystick.IsDeviceOpen());
    // Re-plugged: the same rows, not the ones read at start-up.
    joystick.InitJoystickInput();
    ASSERT_TRUE(joystick.OpenJoystickDevice());
    EXPECT_EQ(joystick.LiveRows()[1].Parameter, 4);
    // Another name: nothing opens and the pump gets no rows.
    joystick.SetDeviceName(QStringLiteral("Pad"));
    // The earlier stick is open at this point, so a failed opening must also leave that one closed
    // and its rows gone, or its buttons would go on running commands.
    EXPECT_FALSE(joystick.OpenJoystickDevice());
    EXPECT_FALSE(joystick.IsDeviceOpen());
    EXPECT_TRUE(joystick.LiveRows().empty());
    stick->devices.push_back({ QStringLiteral("Pad"), QStringLiteral("/dev/input/event9") });
    joystick.InitJoystickInput(); // enumerated again on arrival
    EXPECT_TRUE(joystick.OpenJoystickDevice());
}

// Rows stored for a four-button pad, a two-button stick opened: the save keeps the rows of the
// buttons the stick lacks as read, and so does a re-plug, so the pad finds them again.
TEST_F(JoystickTest, RowsOfButtonsTheOpenStickLacksAreKept)
{
    CJoystickControl joystick;
    {
        vyra::CXmlDocument doc;
        ASSERT_TRUE(
            doc.LoadXmlBytes("<JoystickSettings><CurrentSet ID=\"Stick\"/>"
                             "<JoyBtnSet JoyBtnIndex=\"0\" JoyAction=\"1\" JoyParameter=\"1\"/>"
                             "<JoyBtnSet JoyBtnIndex=\"1\" JoyAction=\"1\" JoyParameter=\"2\"/>"
                             "<JoyBtnSet JoyBtnIndex=\"2\" JoyAction=\"1\" JoyParameter=\"7\"/>"
                             "<JoyBtnSet JoyBtnIndex=\"3\" JoyAction=\"1\" JoyParameter=\"9\"/>"
                             "</JoystickSettings>"));
        joystick.ReadXml(doc.DocumentElement());
    }
    // Each call writes the control's present state to a new document and reads the rows back as
    // index, action and parameter.
    const auto saved = [&] {
        vyra::CXmlDocument doc;
        auto root = doc.AppendRootElement(QStringLiteral("JoystickSettings"));
        joystick.WriteXml(doc, root);
        std::vector<std::tuple<int, int, int>> rows;
        for (const auto& e : root.ChildElements()) {
            QString index, action, parameter;
            // Children without a button index are not rows, as CurrentSet in the text above.
            if (!e.GetAttribute(QStringLiteral("JoyBtnIndex"), index))
                continue;
            e.GetAttribute(QStringLiteral("JoyAction"), action);
            e.GetAttribute(QStringLiteral("JoyParameter"), parameter);
            rows.emplace_back(index.toInt(), action.toInt(), parameter.toInt());
        }
        return rows;
    };
    using Rows = std::vector<std::tuple<int, int, int>>;
    OpenStick(joystick, 2);
    joystick.SetButtonParameter(1, 4); // the operator's choice for a button the stick has
    // Rows 0 and 1 belong to the open stick, so row 1 shows the new 4 in place of 2; rows 2 and 3
    // come back exactly as read.
    EXPECT_EQ(saved(), (Rows { { 0, 1, 1 }, { 1, 1, 4 }, { 2, 1, 7 }, { 3, 1, 9 } }));

    joystick.ReleaseDevice();
    ASSERT_TRUE(joystick.OpenJoystickDevice()); // re-plugged
    EXPECT_EQ(saved(), (Rows { { 0, 1, 1 }, { 1, 1, 4 }, { 2, 1, 7 }, { 3, 1, 9 } }));
    // A new four-button backend replaces the two-button one. Row 1 must bring the choice made on
    // the smaller stick, row 3 the value that was only stored.
    OpenStick(joystick, 4); // the pad the rows were made for
    ASSERT_EQ(joystick.LiveRows().size(), 4u);
    EXPECT_EQ(joystick.LiveRows()[1].Parameter, 4);
    EXPECT_EQ(joystick.LiveRows()[3].Parameter, 9);
}

TEST(EvdevJoystick, ScalesClassifiesAndOrdersButtons)
{
    struct Scale {
        int value, min, max, want;
        bool valid;
    };
    // The range maps to -100..100 around its middle. For 0..1023 the middle is 511.5, so 768 lies
    // 256.5 above it, about half of the half range, which gives 50. Values past the end are held
    // at it, as 5000 gives 100. A range that is empty or reversed gives 0 and is reported as not
    // valid.
    const Scale scales[] = {
        { 127, 0, 255, 0, true },
        { 128, 0, 255, 0, true },
        { 0, 0, 255, -100, true },
        { 255, 0, 255, 100, true },
        { 0, -32768, 32767, 0, true },
        { -32768, -32768, 32767, -100, true },
        { 32767, -32768, 32767, 100, true },
        { 511, 0, 1023, 0, true },
        { 1023, 0, 1023, 100, true },
        { 768, 0, 1023, 50, true },
        { 5000, 0, 1023, 100, true },
        { 7, 7, 7, 0, false },
        { 3, 9, 2, 0, false },
    };
    for (const Scale& s : scales) {
        // Starts as the opposite of the wanted answer, so the check fails if ScaleAxis leaves the
        // flag unwritten.
        bool valid = !s.valid;
        EXPECT_EQ(CEvdevJoystickBackend::ScaleAxis(s.value, s.min, s.max, &valid), s.want)
            << s.value << " in " << s.min << ".." << s.max;
        EXPECT_EQ(valid, s.valid);
    }

    using Caps = CEvdevJoystickBackend::Caps;
    struct Kind {
        const char* name;
        Caps caps;
        bool controller;
    };
    // The one accepted combination has the first three flags set and the last two clear. "touchpad
    // with buttons" and "tablet" each differ from it by a single flag, which shows that either of
    // the last two is enough to refuse a device.
    const Kind kinds[] = {
        { "stick", { true, true, true, false, false }, true },
        { "gamepad", { true, true, true, false, false }, true },
        { "touchpad", { true, true, false, true, false }, false },
        { "touchpad with buttons", { true, true, true, true, false }, false },
        { "keyboard", { false, false, false, false, false }, false },
        { "tablet", { true, true, true, false, true }, false },
        { "buttons only", { false, false, true, false, false }, false },
    };
    for (const Kind& k : kinds)
        EXPECT_EQ(CEvdevJoystickBackend::IsController(k.caps), k.controller) << k.name;

    // The joystick interface's order: joystick and gamepad buttons first, then BTN_MISC's.
    const std::set<unsigned> has { BTN_0, BTN_3, BTN_TRIGGER, BTN_THUMB, BTN_SOUTH, BTN_START,
        BTN_TRIGGER_HAPPY1 };
    // BTN_0 and BTN_3 have the lowest codes and yet come last, so a plain ascending scan would
    // give the buttons wrong indexes.
    EXPECT_EQ(CEvdevJoystickBackend::ButtonOrder([&](unsigned c) { return has.count(c) != 0; }),
        (std::vector<unsigned> {
            BTN_TRIGGER, BTN_THUMB, BTN_SOUTH, BTN_START, BTN_TRIGGER_HAPPY1, BTN_0, BTN_3 }));
    // This device claims every code from BTN_MISC up; the list must stop at the limit.
    const auto all = CEvdevJoystickBackend::ButtonOrder([](unsigned c) { return c >= BTN_MISC; });
    EXPECT_EQ(all.size(), size_t(JoystickState::kMaxButtons));
}

TEST_F(JoystickTest, SettingsPageWritesRowsAndCancelRestoresThem)
{
    CJoystickControl joystick;
    joystick.AddStoredButtonRow(0, 1, 9);
    OpenStick(joystick, 3);
    int reopened = 0;
    {
        CJoysticksetting page(joystick, [&reopened] { ++reopened; });
        CBicListCtrl* list = page.List();
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Display Mode"));
        EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("9X9"));
        EXPECT_EQ(page.DeviceCombo()->currentText(), QStringLiteral("Stick"));
        // Button 2: Display Mode, 2X2 from the in-place lists; button 1's action cleared.
        list->OnCellDoubleClicked(1, 1);
        // The choice carries no row: it applies to the cell double-clicked last, so the click has
        // to come first.
        list->OnActionChosen(1);
        // The layout list counts from 0 while the stored parameter counts from 1: entry 1 is 2X2
        // and is stored as 2.
        list->OnLayoutChosen(1);
        list->OnCellDoubleClicked(0, 1);
        // Entry 0 of the action list is the empty one, stored as -1.
        list->OnActionChosen(0);
        page.apply();
    }
    EXPECT_EQ(joystick.LiveRows()[1].Action, 1);
    EXPECT_EQ(joystick.LiveRows()[1].Parameter, 2);
    EXPECT_EQ(joystick.LiveRows()[0].Action, -1) << "a cleared action no longer runs";
    EXPECT_EQ(reopened, 0) << "the same stick stays open";
    {
        CJoysticksetting page(joystick, [&reopened] { ++reopened; });
        page.List()->OnCellDoubleClicked(1, 2);
        // Entry 5 would be stored as another parameter than 2, so the check below fails if cancel
        // lets the edit through.
        page.List()->OnLayoutChosen(5);
        page.cancel();
    }
    EXPECT_EQ(joystick.LiveRows()[1].Parameter, 2);
}

} // namespace
