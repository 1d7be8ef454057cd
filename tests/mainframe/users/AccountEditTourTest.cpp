// The account dialog's edits in the real main window while the operator's tour runs: an edit
// of another account leaves the tour and the view as they are.
#include "mainframe/MainFrame.h"

#include "accounts/UACPanelTree.h"
#include "accounts/UACSettingDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "liveview/SequenceTour.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/layouts/SequenceController.h"
#include "mainframe/users/UsersController.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/DemoOperatorFixture.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vyra;

namespace {

// Starts a tour of two layouts, then adds an account through the account dialog's own fields and
// checks that the tour still holds the interface. SetUp has to start the window before it can
// fetch the sequence controller. StartTour acts through the device tree's selection, and TourRuns
// serves both as its closing check and as the test's result.
class AccountEditTourTest : public test::DemoOperatorFixture {
protected:
    AccountEditTourTest()
        : DemoOperatorFixture(QStringLiteral("account-edit-tour"))
    {
    }
    void SetUp() override
    {
        DemoOperatorFixture::SetUp();
        MessageBox::ClearShownTexts();
        StartOperating(QSize(1400, 900));
        // Borrowed from the frame's controllers, which keep ownership.
        m_tours = m_frame->Controllers().sequences.get();
    }

    // A favourite group of two layouts, toured by the signed-in user.
    void StartTour()
    {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        ASSERT_TRUE(tab && tab->FindGroupRootItem());
        tab->Tree()->SelectItem(tab->FindGroupRootItem());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        // The new group is taken as the root's last child: with three groups present, index 2.
        QTreeWidgetItem* group
            = tab->FindGroupRootItem()->child(tab->FindGroupRootItem()->childCount() - 1);
        for (int i = 0; i < 2; ++i) {
            // Selected again before each add, so both layouts go into this group wherever the
            // first add left the selection.
            tab->Tree()->SelectItem(group);
            ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
        }
        tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
        ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
        ASSERT_TRUE(TourRuns());
        Passes(3);
    }

    // Needs both the checked state and a busy sequence; either alone does not count as running.
    bool TourRuns() const { return m_tours->IsSequenceChecked() && m_tours->SequenceBusy(); }

    CUACSettingDlg* OpenAccounts()
    {
        // EXPECT is used here since ASSERT cannot leave a function that returns a value; the
        // caller checks the pointer instead.
        EXPECT_TRUE(m_ribbon->Execute(cmd::kAccountManage));
        CUACSettingDlg* dlg = m_frame->Controllers().users->AccountDialog();
        EXPECT_TRUE(dlg && dlg->isVisible());
        // Set before any edit, so the accounts are written in the test's own folder.
        if (dlg)
            dlg->SetAccountFilePath(m_root + QStringLiteral("/AccountData.xml"));
        return dlg;
    }

    template <class T> static T* Control(CUACSettingDlg& dlg, int id)
    {
        // The controls carry their numeric id as object name; the result is null when no child has
        // both that name and type T.
        return dlg.findChild<T*>(QString::number(id));
    }

    SequenceController* m_tours = nullptr;
};

} // namespace

TEST_F(AccountEditTourTest, AddingOrEditingAnotherAccountLeavesTheTourRunning)
{
    StartTour();
    // A failed ASSERT leaves only StartTour, so the test has to stop itself.
    if (HasFatalFailure())
        return;
    CUACSettingDlg* dlg = OpenAccounts();
    ASSERT_TRUE(dlg);
    Control<QLineEdit>(*dlg, CUACSettingDlg::IDC_ACCOUNT)->setText(QStringLiteral("night"));
    Control<QLineEdit>(*dlg, CUACSettingDlg::IDC_PASSWORD)->setText(QStringLiteral("pw"));
    Control<QLineEdit>(*dlg, CUACSettingDlg::IDC_CONFIRM)->setText(QStringLiteral("pw"));
    Control<QPushButton>(*dlg, CUACSettingDlg::IDC_ADD)->click();
    // The texts were cleared in SetUp, so one shown since then, such as a refused entry, fails
    // here and is printed.
    ASSERT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join("|").toStdString();
    // Without a real new account the tour checks below would pass for nothing.
    ASSERT_TRUE(g_UACManager.AccountExists(QStringLiteral("night")));

    EXPECT_TRUE(TourRuns()) << "after Add of another account";
    EXPECT_FALSE(m_frame->Links().DeviceTab().DeviceTab()->isEnabled()) << "the tour holds it";
    EXPECT_TRUE(m_tours->Tour().IsStarted());
    // The combo stays disabled as long as the tour runs; if it were enabled, the edit would have
    // released the controls.
    EXPECT_FALSE(m_ribbon->State(cmd::kSequenceCombo).enabled);
}
