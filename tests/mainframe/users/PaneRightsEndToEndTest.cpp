// The panes' groups after a change of user in the real main window on the simulator's demo
// world: the task pane's "PTZ Control" and "Device Info" and the advanced event pane's "Event
// Filter" follow the rights of the user the switch-user dialog made current, and the PTZ pad
// sends nothing for a user without the PTZ right, nor after a logout.
#include "mainframe/MainFrame.h"

#include "accounts/SwitchUserDlg.h"
#include "accounts/UACManager.h"
#include "cameractl/PTZCtrlDlg.h"
#include "cameractl/TasklPanelDlg.h"
#include "cameractl/fkPicture.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/users/UsersController.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/TaskPanel.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/LoginDefaults.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>

using namespace vyra;

namespace {

constexpr int kPtzRight = 34;
constexpr int kDeviceInfoRight = 35;
constexpr int kEventFilterRight = 36;

class PaneRightsEndToEndTest : public test::ClientFrameFixture {
protected:
    PaneRightsEndToEndTest()
        : ClientFrameFixture(QStringLiteral("pane-rights"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocksAsAdministrator();
        StartDemo(QSize(1400, 900));
        Passes(3);
    }

    // A Power User with every right but `refused`.
    static void AddUserWithout(const QString& name, std::initializer_list<int> refused)
    {
        auto user = std::make_unique<CAccount>(name, QStringLiteral("pw"), kGradePowerUser);
        for (int i = 0; i < 42; ++i)
            user->SetAuthorityByIndex(
                i, std::find(refused.begin(), refused.end(), i) == refused.end());
        g_AccountList.push_back(std::move(user));
    }

    CSwitchUserDlg* OpenSwitchUser()
    {
        EXPECT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
        CSwitchUserDlg* dlg = m_frame->Controllers().users->SwitchUserDialog();
        EXPECT_TRUE(dlg && dlg->isVisible());
        return dlg;
    }
    void SwitchTo(const QString& user, const QString& password)
    {
        CSwitchUserDlg* dlg = OpenSwitchUser();
        QTest::keyClicks(
            dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_USERNAME)), user);
        QTest::keyClicks(
            dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_PASSWORD)), password);
        QTest::mouseClick(
            dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_OK)), Qt::LeftButton);
        ASSERT_EQ(g_UACManager.GetCurrentUserName(), user);
    }
    void Logout()
    {
        QTest::mouseClick(
            OpenSwitchUser()->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_LOGOUT)),
            Qt::LeftButton);
        ASSERT_EQ(g_bLoggedOut, 1);
    }

public:
    CTasklPanelDlg* TaskPane() const { return m_frame->Links().CameraControl().TaskPane(); }
    CEventTaskPanelAdvDlg* AdvPane() const
    {
        return qobject_cast<CEventTaskPanelAdvDlg*>(m_frame->GetPaneDialog(kPaneAdvEvent));
    }
    bool PtzGroupOn() const { return TaskPane()->Panel()->GroupAt(0)->IsEnabled(); }
    bool InfoGroupOn() const { return TaskPane()->Panel()->GroupAt(2)->IsEnabled(); }
    bool EventFilterOn() const { return AdvPane()->Panel()->GroupAt(0)->IsEnabled(); }

protected:
    // The operator clicks the PTZ channel's cell: the task pane shows it and the pad steers it.
    void PickThePtzChannel()
    {
        CLiveviewView* cell = CellOf(QStringLiteral("Lobby PTZ"));
        ASSERT_TRUE(cell);
        Mouse(cell, QEvent::MouseButtonPress);
        Mouse(cell, QEvent::MouseButtonRelease);
        QApplication::processEvents();
        ASSERT_GE(TaskPane()->PTZPanel()->ConnectionID(), 0);
    }
    static void Mouse(QWidget* w, QEvent::Type type)
    {
        const QPointF at(10, 10);
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static int Sent(const std::string& word = {})
    {
        int n = 0;
        for (const vyrasim::PtzCommand& c : vyrasim::SimControl::PtzLog())
            n += word.empty() || c.command == word;
        return n;
    }
    // Runs the event loop until a timer started now has fired: the pad's timers (10 and 50 ms)
    // started before it have fired by then.
    static void Settle()
    {
        QObject guard;
        bool fired = false;
        QTimer::singleShot(200, &guard, [&] { fired = true; });
        ASSERT_TRUE(WaitPumping([&] { return fired; }, 10000));
    }
    // What the operator does with the pad: RIGHT pressed and released, the pointer over the
    // zoom-in button and out again, a zoom-in click. The words the engine received.
    int UseThePad()
    {
        vyrasim::SimControl::ClearPtzLog();
        CPTZCtrlDlg* ptz = TaskPane()->PTZPanel();
        CfkPicture* right = ptz->Picture(1044);
        Mouse(right, QEvent::MouseButtonPress);
        Settle();
        Mouse(right, QEvent::MouseButtonRelease);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(right, &leave);
        QWidget* zoomIn = ptz->findChild<QWidget*>(QStringLiteral("1046"));
        Mouse(zoomIn, QEvent::MouseButtonPress);
        Mouse(zoomIn, QEvent::MouseButtonRelease);
        Settle();
        return Sent();
    }
};

} // namespace

// One right taken away at a time: the group it governs follows it after the switch, for a Power
// User; the Administrator ignores the flags.
TEST_F(PaneRightsEndToEndTest, EachPaneGroupFollowsItsRightAfterASwitch)
{
    const struct {
        int right;
        bool (PaneRightsEndToEndTest::*group)() const;
    } rows[] = {
        { kPtzRight, &PaneRightsEndToEndTest::PtzGroupOn },
        { kDeviceInfoRight, &PaneRightsEndToEndTest::InfoGroupOn },
        { kEventFilterRight, &PaneRightsEndToEndTest::EventFilterOn },
    };
    ASSERT_TRUE(TaskPane() && AdvPane());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.right);
        const QString name = QStringLiteral("u%1").arg(row.right);
        AddUserWithout(name, { row.right });
        EXPECT_TRUE((this->*row.group)()) << "on for the Administrator";
        SwitchTo(name, QStringLiteral("pw"));
        EXPECT_FALSE((this->*row.group)());
        for (const auto& other : rows)
            EXPECT_EQ((this->*other.group)(), other.right != row.right) << other.right;
        SwitchTo(DefaultAccountName(), QStringLiteral("root"));
        EXPECT_TRUE((this->*row.group)()) << "back with the Administrator";
    }
    // The filter page's controls go with their group.
    SwitchTo(QStringLiteral("u36"), QStringLiteral("pw"));
    EXPECT_FALSE(AdvPane()->Page()->RowsEdit()->isEnabled());
    EXPECT_FALSE(AdvPane()->Page()->TypeBox(CEventSettingTabDlg::kAll)->isEnabled());
}

TEST_F(PaneRightsEndToEndTest, WithoutThePtzRightThePadSendsNothingAfterASwitchOrALogout)
{
    AddUserWithout(QStringLiteral("noptz"), { kPtzRight });
    PickThePtzChannel();
    ASSERT_TRUE(PtzGroupOn());
    EXPECT_GE(UseThePad(), 3) << "the Administrator steers the channel";
    EXPECT_GE(Sent("RIGHT"), 1);
    EXPECT_EQ(Sent("ZOOM_IN"), 1);

    SwitchTo(QStringLiteral("noptz"), QStringLiteral("pw"));
    EXPECT_FALSE(PtzGroupOn());
    EXPECT_EQ(UseThePad(), 0);
    // Nor after the frame re-enabled its interface around a device operation.
    m_frame->EnableUserInterface(false);
    m_frame->EnableUserInterface(true);
    EXPECT_FALSE(PtzGroupOn());
    EXPECT_EQ(UseThePad(), 0);

    // The logout from there, and from the Administrator's session.
    Logout();
    EXPECT_FALSE(PtzGroupOn());
    EXPECT_FALSE(EventFilterOn());
    EXPECT_EQ(UseThePad(), 0);
    SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    PickThePtzChannel();
    ASSERT_TRUE(PtzGroupOn());
    TaskPane()->Panel()->GroupAt(0)->Widget()->findChild<QToolButton*>("header")->click();
    ASSERT_TRUE(TaskPane()->Panel()->GroupAt(0)->IsExpanded()) << "the operator opened it";
    Logout();
    EXPECT_FALSE(PtzGroupOn());
    EXPECT_FALSE(TaskPane()->Panel()->GroupAt(0)->IsExpanded()) << "closed while logged out";
    EXPECT_EQ(UseThePad(), 0);
}

// The interface goes busy while the operator holds a direction: the release never reaches the
// disabled pad, so the pad stops the camera itself and sends nothing more.
TEST_F(PaneRightsEndToEndTest, ADirectionHeldWhenTheInterfaceGoesBusyStopsTheCamera)
{
    PickThePtzChannel();
    vyrasim::SimControl::ClearPtzLog();
    CfkPicture* right = TaskPane()->PTZPanel()->Picture(1044);
    Mouse(right, QEvent::MouseButtonPress);
    ASSERT_TRUE(WaitPumping([] { return Sent("RIGHT") >= 2; }, 10000));
    m_frame->EnableUserInterface(false);
    const int moves = Sent("RIGHT");
    EXPECT_EQ(Sent("STOP"), 1);
    Settle();
    Mouse(right, QEvent::MouseButtonRelease);
    Settle();
    EXPECT_EQ(Sent("RIGHT"), moves);
    EXPECT_EQ(Sent("STOP"), 1);
    m_frame->EnableUserInterface(true);
}

// The sequence controls of the Liveview tab follow the sequence right both ways, also when no
// tour runs at the switch.
TEST_F(PaneRightsEndToEndTest, SequenceControlsFollowTheSequenceRightAfterASwitch)
{
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    tab->Tree()->SelectItem(tab->FindGroupRootItem());
    ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
    tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(0));
    ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
    tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    const int controls[] = { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval,
        cmd::kEnableSequence };
    for (int id : controls)
        ASSERT_TRUE(ribbon->State(id).enabled) << id;

    AddUserWithout(QStringLiteral("noseq"), { 14 });
    SwitchTo(QStringLiteral("noseq"), QStringLiteral("pw"));
    for (int id : controls)
        EXPECT_FALSE(ribbon->State(id).enabled) << id;
    SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    for (int id : controls)
        EXPECT_TRUE(ribbon->State(id).enabled) << id;
}
