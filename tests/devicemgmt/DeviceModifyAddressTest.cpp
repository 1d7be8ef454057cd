// The modify dialog keeps one device per address and port, as adding a device does: the
// address and port of another device of the list are refused, the device's own are not.
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/ModifyNVRDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/RecordingDeviceTabHost.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

using namespace vyra;

namespace {

// Runs the modify dialog of one NVR against a device list that also holds a second one, using a
// real device page on a recording host. Each table row restores the edited device, builds a fresh
// page, selects the device, fills in the dialog and clicks OK. The message texts, the dialog's
// visibility and both devices' fields then show whether the change was taken. Accounts, message
// box and simulator are global state, so they are set before each test and reset after it.
class DeviceModifyAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        MessageBox::ClearShownTexts();
        MessageBox::SetAutoAnswer(IDOK); // a failed reconnect after an accepted modify is told
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        // The page goes first, while the accounts and the host it was built on still exist.
        m_page.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        MessageBox::SetAutoAnswer(0);
        vyrasim::SimControl::Reset();
    }

    CNVSInfo* AddNvr(const QString& name, const QString& address, const QString& port)
    {
        // The cast below is unchecked, so the type passed must be one that yields a CNVSInfo.
        QString id;
        auto* nvr = static_cast<CNVSInfo*>(
            m_host.devices.CreateDevice(2, QStringLiteral("KestNVRLV"), name, id));
        nvr->SetIP(address);
        nvr->SetPort(port, 0);
        return nvr;
    }

    // Declared before the page, which holds a pointer to it, so it is destroyed after the page.
    test::RecordingDeviceTabHost m_host;
    std::unique_ptr<CDeviceDlg> m_page;
};

TEST_F(DeviceModifyAddressTest, AnotherListedDevicesAddressAndPortAreRefusedWithTheAddMessage)
{
    CNVSInfo* east = AddNvr(QStringLiteral("S-NVR East"), QStringLiteral("127.0.0.1"),
        QStringLiteral("1"));
    CNVSInfo* west = AddNvr(QStringLiteral("S-NVR West"), QStringLiteral("nvr-west.local"),
        QStringLiteral("1095"));
    const QString refusal = StringTable::Load(9627);
    // Row two expects blanks and case to be ignored and "01095" to equal 1095.
    const struct {
        const char* what;
        const char* address;
        const char* port;
        bool refused;
    } cases[] = {
        { "the other device's address and port", "nvr-west.local", "1095", true },
        { "the same, other case and blanks", " NVR-West.local ", "01095", true },
        { "the other device's address, another port", "nvr-west.local", "1096", false },
        { "the device's own address and port", "127.0.0.1", "1", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted row changes this device: row three leaves it at nvr-west.local:1096, so
        // without the reset row four would not test its own address.
        east->SetIP(QStringLiteral("127.0.0.1"));
        east->SetPort(QStringLiteral("1"), 0);
        east->SetName(QStringLiteral("S-NVR East"));
        MessageBox::ClearShownTexts();
        m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
        CDeviceDlg& page = *m_page;
        page.BuildDeviceTree();
        page.Tree()->SelectItem(page.FindDeviceItem(east->GetID()));
        ASSERT_TRUE(page.ShowModifyDialog());
        CModifyNVRDlg* dialog = page.ModifyDialog();
        ASSERT_TRUE(dialog->isVisible());
        // In row four address and port stay the same, so only the new name proves that OK was
        // applied.
        dialog->Edit(CModifyNVRDlg::Name)->setText(QStringLiteral("Renamed"));
        dialog->Edit(CModifyNVRDlg::Address)->setText(QString::fromLatin1(c.address));
        dialog->Edit(CModifyNVRDlg::Port)->setText(QString::fromLatin1(c.port));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();

        // Looks for this one text, since an accepted change may show a reconnect failure instead.
        EXPECT_EQ(MessageBox::ShownTexts().contains(refusal), c.refused);
        // Refused: nothing is changed and the dialog stays for a correction or Cancel.
        EXPECT_EQ(dialog->isVisible(), c.refused);
        EXPECT_EQ(east->GetName() == QStringLiteral("Renamed"), !c.refused);
        // Only row three, accepted with another address, must make the left side false.
        EXPECT_EQ(east->GetIP() == QStringLiteral("127.0.0.1"),
            c.refused || QString::fromLatin1(c.address) == QStringLiteral("127.0.0.1"));
        EXPECT_EQ(west->GetIP(), QStringLiteral("nvr-west.local"));
        // Cancelling after a refusal must not leave the device's reconnecting paused.
        if (c.refused) {
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            EXPECT_FALSE(east->IsReconnectPaused());
        }
        EXPECT_TRUE(m_host.uiEnabled);
    }
}

} // namespace
