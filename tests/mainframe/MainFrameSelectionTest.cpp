/*
 * Checks how the ribbon's device buttons follow the selection, and tests two static helpers: the
 * clamp on the sequence interval and the filter on device-change events. The fixture builds a
 * frame for an administrator; its test drives it through Links() and reads ribbon state or
 * recorded calls. The helper tests run tables of cases and need no frame. Account list, current
 * user and playback check are process-wide, so they are set before the frame is created and reset
 * after it is destroyed.
 */
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/PlaybackProgram.h"
#include "mainframe/hotkeys/HotKeysController.h"
#include "mainframe/layouts/SequenceController.h"
#include "mainframe/placement/SelectionController.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "tests/common/RecordingCameraControl.h"
#include "tests/common/ScopedLink.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

class MainFrameSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_AccountList.clear();
        DockingPaneManager::SetLayoutFolder(test::MakeTempDir(QStringLiteral("dock")));
        SetPlaybackProgramCheck([] { return false; });
        auto admin = std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0);
        g_AccountList.push_back(std::move(admin));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
    }
    void TearDown() override
    {
        m_frame.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        SetPlaybackProgramCheck({});
    }
    // Add, Delete, Modify, Search enabled as a four-letter mask ("1001").
    std::string Buttons() const
    {
        std::string s;
        // The order of this list gives the order of the letters: "1011" means that only Delete is
        // off.
        for (int id : { cmd::kAddNvr, cmd::kDeleteDevice, cmd::kModifyDevice, cmd::kSearchDevice })
            s += m_frame->GetRibbonBar()->State(id).enabled ? '1' : '0';
        return s;
    }
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameSelectionTest, DeviceButtonsFollowSelectionAndRights)
{
    // No device selected in the device tree: Delete stays off, also for an NVR's feedback.
    m_frame->Links().Selection().ShowDeviceInfo(nullptr);
    EXPECT_EQ(Buttons(), "1011");
    m_frame->Links().Selection().ShowNoDeviceInfo();
    EXPECT_EQ(Buttons(), "1001");
    // Brings Modify back on, so that the "1001" below must come from ShowCameraInfo() and is not
    // left over from the check before.
    m_frame->Links().Selection().ShowDeviceInfo(nullptr);
    m_frame->Links().Selection().ShowCameraInfo(static_cast<CSiteInfo*>(nullptr));
    EXPECT_EQ(Buttons(), "1001");

    // The task panel hears of each selection once.
    test::RecordingCameraControl control(&m_frame->Links().CameraControl());
    // Declared after control, so it is destroyed first, while the object it links to still exists.
    test::ScopedLink<ICameraControl> useControl(
        m_frame->Links(), &ControllerLinks::CameraControl, control);
    m_frame->Links().Selection().ShowNoDeviceInfo();
    EXPECT_EQ(control.Count("ClearTaskPaneInfo"), 1);
    EXPECT_EQ(control.Count("ShowTaskPaneCameraInfo"), 0); // no camera, nothing shown

    EXPECT_EQ(m_frame->Links().LiveGrid().GetTabState(102), 0);
    m_frame->Links().DeviceTab().SetFindStartKey(
        QStringLiteral("1")); // no device pane: nothing happens
    EXPECT_EQ(m_frame->Controllers().selection->GetDeviceTreeMode(), 0);
}

TEST(MainFrameIntervalTest, SequenceIntervalIsClampedAndWrittenBack)
{
    // Limits are 5 and 600: "999" becomes 600 and "4" becomes 5, as does text that holds no
    // number. The flag is set when the value differs from the text.
    struct Case {
        const char* text;
        int value;
        bool rewritten;
    } cases[] = { { "999", 600, true }, { "", 5, true }, { "0", 5, true }, { "x", 5, true },
        { "4", 5, true }, { "5", 5, false }, { "30", 30, false }, { "600", 600, false } };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a call that leaves it unwritten fails.
        bool rewritten = !c.rewritten;
        EXPECT_EQ(
            SequenceController::ClampSequenceInterval(QString::fromLatin1(c.text), &rewritten),
            c.value)
            << c.text;
        EXPECT_EQ(rewritten, c.rewritten) << c.text;
    }
}

TEST(MainFrameDeviceChangeTest, OnlyHidInterfacesArriveOrLeave)
{
    struct Case {
        int event, type;
        const char* name;
        int change;
    } cases[] = {
        { 0x8000, 5, "\\\\?\\hid#vid_046d&pid_c215", 1 }, { 0x8004, 5, "\\\\?\\HID#VID_046D", -1 },
        { 0x8000, 5, "\\\\?\\usb#vid_046d", 0 },
        { 0x8000, 2, "\\\\?\\hid#x", 0 }, // not a device interface
        { 0x8001, 5, "\\\\?\\hid#x", 0 }, // neither arrival nor removal
        { 0x8000, 5, "HID", 0 }, // only inside the skipped prefix
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            HotKeysController::HidChangeOf(c.event, c.type, QString::fromLatin1(c.name)), c.change)
            << c.name;
}

} // namespace
