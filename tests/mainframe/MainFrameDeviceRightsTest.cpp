// The device commands of the main frame at the moment of use: "Add Camera" (61501) is the
// frame's own command; like "Add NVR" and "Search device" it shows its dialog only for a
// logged-in user with the right, whatever reached it (the ribbon, the device menu, a key).
#include "mainframe/MainFrame.h"

#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "tests/common/UserSwitch.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

class MainFrameDeviceRightsTest : public test::ClientFrameFixture {
public:
    MainFrameDeviceRightsTest()
        : ClientFrameFixture(QStringLiteral("device-rights"))
    {
    }
};

} // namespace

TEST_F(MainFrameDeviceRightsTest, AddCommandsShowTheirDialogOnlyForAUserWhoMayAdd)
{
    LoadFrame();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    enum class Who { Allowed, WithoutAdd, LoggedOut };
    const struct {
        int command;
        int mode; // of the add dialog
    } commands[] = { { cmd::kAddCamera, 1 }, { cmd::kAddNvr, 0 } };
    for (const auto& c : commands) {
        for (Who who : { Who::WithoutAdd, Who::LoggedOut, Who::Allowed }) {
            SCOPED_TRACE(::testing::Message() << c.command << " / user " << int(who));
            ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
            tab->AddDialog()->hide();
            if (who == Who::LoggedOut) {
                ASSERT_TRUE(test::TryLogOut(*m_frame));
            } else {
                test::PutPowerUser(QStringLiteral("op"), { who == Who::WithoutAdd ? 1 : 42 });
                ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
            }
            EXPECT_TRUE(m_frame->OnCommand(c.command, {})) << "the frame handles it";
            EXPECT_EQ(tab->AddDialog()->isVisible(), who == Who::Allowed);
            if (who == Who::Allowed) {
                EXPECT_EQ(tab->AddDialog()->Mode(), c.mode);
            }
        }
    }
    tab->AddDialog()->hide();
}
