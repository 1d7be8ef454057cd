// The task pane over a device list: camera and NVR rows, the NVR load refresh, and the rights
// on its groups.
#include "cameractl/TasklPanelDlg.h"

#include "accounts/UACManager.h"
#include "cameractl/CamInfoDlg.h"
#include "cameractl/CamSettingDlg.h"
#include "cameractl/PTZCtrlDlg.h"
#include "cameractl/fkPicture.h"
#include "controls/PTZButton.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "platform/core/Waits.h"
#include "platform/ui/TaskPanel.h"
#include "runtime/Globals.h"
#include "tests/cameractl/PtzTestWorld.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

class TasklPanelDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(ptztest::World()));
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        QString id;
        m_nvr = static_cast<CNVSInfo*>(m_devices.CreateDevice(
            2, QStringLiteral("MollNVRLV"), QStringLiteral("VU-RAD Hall"), id));
        ASSERT_TRUE(m_nvr);
        m_nvr->SetIP(QStringLiteral("10.0.0.9"));
        m_nvr->SetPort(QStringLiteral("1095"), 0);
        m_nvr->SetMAC(QStringLiteral("00:1B:FE:20:00:09"));
        m_nvr->ParseSystemInfo(QStringLiteral("nvr.system.product.model=VU-RAD 16\n"
                                              "nvr.system.product.firmware.version=2.1.7\n"
                                              "nvr.system.product.cpu.loading=12.25\n"));
        m_nvr->ParseDiskInfo(QStringLiteral("nvr.disk.file.system.used.ratio=75.5\n"));
        m_nvr->SetConnectionID(7);
        m_pane = std::make_unique<CTasklPanelDlg>();
        m_pane->SetContext({ [this] { return &m_devices; }, {}, {} });
        m_pane->resize(220, 520);
    }
    void TearDown() override
    {
        m_pane.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        vyrasim::SimControl::Reset();
    }

    static void Mouse(QWidget* w, QEvent::Type type)
    {
        const QPointF at(10, 10);
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    // The pad's preset list of a pane of this test's devices, whose domes all have the one
    // preset "Gate", once the pane shows `camera`.
    QComboBox* GatePresetListShowing(CTasklPanelDlg& pane, CSiteInfo* camera)
    {
        pane.SetContext({ [this] { return &m_devices; }, {}, {} });
        CPTZCtrlDlg* ptz = pane.PTZPanel();
        ptz->SetPresetReader([](int, unsigned) { return QStringList { QStringLiteral("Gate") }; });
        auto* list = ptz->findChild<QComboBox*>(QStringLiteral("1050"));
        if (list)
            pane.ShowCameraInfo(camera);
        return list;
    }
    QString Text(int id) const { return m_pane->InfoPage()->Label(id)->text(); }
    QProgressBar* Bar(int id) const { return m_pane->InfoPage()->Bar(id); }

    CDeviceManager m_devices;
    CNVSInfo* m_nvr = nullptr;
    std::unique_ptr<CTasklPanelDlg> m_pane;
};

TEST_F(TasklPanelDlgTest, NvrLoadShowsAtOnceAndTheTickRefinesIt)
{
    m_pane->ShowNVRInfo(m_nvr);
    CCamInfoDlg* info = m_pane->InfoPage();
    EXPECT_EQ(Text(1002), QStringLiteral("NVR Name:"));
    EXPECT_EQ(Text(1003), QStringLiteral("VU-RAD Hall"));
    EXPECT_EQ(Text(1009), QStringLiteral("Port:")) << "a label with its colon gets none more";
    EXPECT_EQ(Text(1015), QStringLiteral("00:1B:FE:20:00:09"));
    EXPECT_EQ(Text(1012), QStringLiteral("VU-RAD 16"));
    EXPECT_EQ(Text(1014), QStringLiteral("2.1.7"));
    EXPECT_EQ(Bar(1144)->value(), 75);
    EXPECT_EQ(Bar(1276)->value(), 12);
    EXPECT_FALSE(Bar(1144)->isHidden());
    EXPECT_TRUE(info->IsTimerSet(0));

    info->OnTimer(0);
    EXPECT_EQ(Bar(1144)->value(), 76);
    EXPECT_EQ(Text(1274), QStringLiteral("75.50%"));
    EXPECT_TRUE(info->Label(1274)->styleSheet().contains(QStringLiteral("255, 0, 0")));
    EXPECT_EQ(Text(1277), QStringLiteral("12.25%"));
    EXPECT_FALSE(info->Label(1277)->styleSheet().contains(QStringLiteral("255, 0, 0")));
    EXPECT_TRUE(info->IsTimerSet(0)) << "the refresh goes on";
    m_pane->grab().save(vyra::test::ShotsDir() + QStringLiteral("/task-pane-nvr.png"));

    // The link goes: both rows read 0% at the next tick.
    m_nvr->SetConnectionLost(true);
    info->OnTimer(0);
    EXPECT_EQ(Text(1274), QStringLiteral("0%"));
    EXPECT_EQ(Text(1277), QStringLiteral("0%"));
    EXPECT_EQ(Bar(1144)->value(), 0);
    EXPECT_EQ(Bar(1144)->toolTip(), QStringLiteral("0%"));
}

TEST_F(TasklPanelDlgTest, CameraAfterNvrHidesTheLoadRowsAndStopsTheRefresh)
{
    auto camera = ptztest::Dome(2);
    camera->SetName(QStringLiteral("<b>x</b>"));
    camera->SetChannelIndex(3);
    m_pane->ShowNVRInfo(m_nvr);
    EXPECT_FALSE(m_pane->PTZPanel()->Picture(1044)->isEnabled());
    m_pane->ShowCameraInfo(camera.get());
    CCamInfoDlg* info = m_pane->InfoPage();
    EXPECT_FALSE(info->IsTimerSet(0));
    EXPECT_TRUE(info->NvrKey().isEmpty());
    for (int id : { 1273, 1274, 1275, 1277 })
        EXPECT_TRUE(info->Label(id)->isHidden()) << id;
    EXPECT_TRUE(Bar(1144)->isHidden());
    EXPECT_TRUE(Bar(1276)->isHidden());
    EXPECT_EQ(Text(1002), QStringLiteral("Site Name:"));
    EXPECT_EQ(Text(1003), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(info->Label(1003)->textFormat(), Qt::PlainText);
    EXPECT_EQ(Text(1012), QStringLiteral("N/A")) << "the engine gave no size";
    EXPECT_EQ(Text(1014), QStringLiteral("4"));
    EXPECT_EQ(Text(1006), QStringLiteral("Video Format:"));
    // The PTZ panel now steers this camera.
    EXPECT_EQ(m_pane->PTZPanel()->ConnectionID(), camera->GetConnectionID());
    EXPECT_TRUE(m_pane->PTZPanel()->Picture(1044)->isEnabled());
    // A camera without a second stream: the optimisation box is off and disabled.
    m_pane->ShowCameraSettings(camera.get());
    EXPECT_FALSE(m_pane->SettingsPage()->OptimizeBox()->isChecked());
    EXPECT_FALSE(m_pane->SettingsPage()->OptimizeBox()->isEnabled());
    m_pane->grab().save(vyra::test::ShotsDir() + QStringLiteral("/task-pane-camera.png"));

    m_pane->ClearInfo();
    EXPECT_TRUE(Text(1003).isEmpty());
    EXPECT_EQ(Text(1002), QStringLiteral("Site Name:")) << "labels keep their texts";
    EXPECT_FALSE(m_pane->PTZPanel()->Picture(1044)->isEnabled());
}

TEST_F(TasklPanelDlgTest, GroupsFollowTheUsersRights)
{
    vyra::TaskPanel* panel = m_pane->Panel();
    ASSERT_EQ(panel->GroupCount(), 3);
    EXPECT_TRUE(panel->GroupAt(0)->IsEnabled());
    EXPECT_FALSE(panel->GroupAt(1)->IsVisible()) << "camera settings never show";
    EXPECT_TRUE(panel->GroupAt(2)->IsEnabled());
    EXPECT_TRUE(panel->GroupAt(2)->IsExpanded());

    // A user without the PTZ right (index 34) but with device information (35).
    auto user = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), 3);
    user->SetAuthorityByIndex(34, 0);
    user->SetAuthorityByIndex(35, 1);
    g_AccountList.push_back(std::move(user));
    ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("op")));
    struct Step {
        const char* what;
        std::function<void()> run;
        bool ptz, settings, info;
    } steps[] = {
        { "rights applied", [&] { m_pane->ApplyUserRights(); }, false, false, true },
        { "all groups on", [&] { m_pane->EnableAllGroups(true); }, false, true, true },
        { "PTZ group on", [&] { m_pane->EnableGroup(0, true, false); }, false, true, true },
        { "all groups off", [&] { m_pane->EnableAllGroups(false); }, false, false, false },
        { "group past the end", [&] { m_pane->EnableGroup(3, true, false); }, false, false, false },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(panel->GroupAt(0)->IsEnabled(), s.ptz);
        EXPECT_EQ(panel->GroupAt(1)->IsEnabled(), s.settings);
        EXPECT_EQ(panel->GroupAt(2)->IsEnabled(), s.info);
    }
    // Disabled and asked to collapse: collapsed.
    m_pane->EnableGroup(2, false, true);
    EXPECT_FALSE(panel->GroupAt(2)->IsExpanded());
    // No current user: a guest without either right.
    g_AccountList.clear();
    g_strCurrentUserID.clear();
    CTasklPanelDlg guest;
    EXPECT_FALSE(guest.Panel()->GroupAt(0)->IsEnabled());
    EXPECT_FALSE(guest.Panel()->GroupAt(2)->IsEnabled());
    EXPECT_FALSE(guest.Panel()->GroupAt(2)->IsExpanded());
}

// Who may steer a dome from the task pane's PTZ pad: the PTZ right applies to Power Users and
// Users by their flag and to the Administrator always; a Guest or an Operator never steers,
// whatever the account file's flag says, nor does nobody logged in.
TEST_F(TasklPanelDlgTest, OnlyAnAccountWithThePtzRightSteersFromThePad)
{
    const struct {
        const char* who;
        int grade;
        int ptzFlag;
        bool steers;
    } rows[] = {
        { "administrator", kGradeAdministrator, 0, true },
        { "power user with the flag", kGradePowerUser, 1, true },
        { "user with the flag", kGradeUser, 1, true },
        { "user without the flag", kGradeUser, 0, false },
        { "operator with the flag", kGradeOperator, 1, false },
        { "operator without the flag", kGradeOperator, 0, false },
        { "guest with the flag", kGradeGuest, 1, false },
        { "nobody logged in", -1, 0, false },
    };
    auto camera = ptztest::Dome(2);
    ASSERT_TRUE(camera->IsConnected());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.who);
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        if (row.grade >= 0) {
            auto user
                = std::make_unique<CAccount>(QStringLiteral("u"), QStringLiteral("pw"), row.grade);
            user->SetAuthorityByIndex(34, uint8_t(row.ptzFlag));
            g_AccountList.push_back(std::move(user));
            ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("u")));
        }
        CTasklPanelDlg pane;
        pane.SetContext({ [this] { return &m_devices; }, {}, {} });
        pane.ApplyUserRights();
        pane.ShowCameraInfo(camera.get());
        CfkPicture* right = pane.PTZPanel()->Picture(1044);
        ASSERT_TRUE(right);
        vyrasim::SimControl::ClearPtzLog();
        Mouse(right, QEvent::MouseButtonPress);
        if (right->IsTimerSet(1))
            right->OnTimer(1);
        Mouse(right, QEvent::MouseButtonRelease);
        if (right->IsTimerSet(2))
            right->OnTimer(2);
        EXPECT_EQ(!ptztest::Words().empty(), row.steers);
        EXPECT_EQ(pane.Panel()->GroupAt(0)->IsEnabled(), row.steers);
    }
}

} // namespace

TEST_F(TasklPanelDlgTest, PadOfAUserWithoutThePTZRightLooksDisabledWhenACameraIsPicked)
{
    auto user = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), 2);
    user->SetAuthorityByIndex(34, 0);
    g_AccountList.push_back(std::move(user));
    ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("op")));
    m_pane->ApplyUserRights();
    m_pane->show();

    // The operator picks a camera that can pan, tilt and zoom.
    auto camera = ptztest::Dome(2);
    m_pane->ShowCameraInfo(camera.get());
    CPTZCtrlDlg* pad = m_pane->PTZPanel();
    for (const auto& b : CPTZCtrlDlg::kPad) {
        SCOPED_TRACE(b.command);
        EXPECT_FALSE(pad->Picture(b.id)->isEnabled());
        EXPECT_EQ(pad->Picture(b.id)->GetState(), CfkPicture::Disabled);
    }
    EXPECT_FALSE(pad->ZoomButton(1046)->isEnabled());

    // Granted the right, the same pad shows its buttons enabled again.
    {
        vyra::CsLock lock(g_csAccounts);
        g_AccountList.back()->SetAuthorityByIndex(34, 1);
    }
    m_pane->ApplyUserRights();
    EXPECT_TRUE(pad->Picture(1044)->isEnabled());
    EXPECT_EQ(pad->Picture(1044)->GetState(), CfkPicture::Normal);
}

namespace {

// Holds the preset reads until opened.
struct PresetGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

// The operator picks a PTZ dome and, before its presets come, a camera without pan and tilt,
// an NVR or nothing: the dome's late answer leaves the list empty and disabled (its presets
// would be recalled on another camera). Picking the dome again reads them again.
TEST_F(TasklPanelDlgTest, LatePresetsOfTheCameraBeforeStayOutOfTheList)
{
    auto dome = ptztest::Dome(2);
    auto zoomOnly = ptztest::Dome(1);
    const struct {
        const char* then;
        std::function<void(CTasklPanelDlg&)> pick;
    } cases[] = {
        { "camera without pan/tilt", [&](CTasklPanelDlg& p) { p.ShowCameraInfo(zoomOnly.get()); } },
        { "NVR", [&](CTasklPanelDlg& p) { p.ShowNVRInfo(m_nvr); } },
        { "nothing", [](CTasklPanelDlg& p) { p.ClearInfo(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        PresetGate gate;
        CTasklPanelDlg pane;
        // Opened before the panel goes: it waits for its reads.
        struct OpenOnLeaving {
            PresetGate& gate;
            ~OpenOnLeaving() { gate.Open(); }
        } opener { gate };
        pane.SetContext({ [this] { return &m_devices; }, {}, {} });
        CPTZCtrlDlg* ptz = pane.PTZPanel();
        ptz->SetPresetReader([&gate](int, unsigned) {
            gate.Wait();
            return QStringList { QStringLiteral("Gate") };
        });
        auto* list = ptz->findChild<QComboBox*>(QStringLiteral("1050"));
        ASSERT_TRUE(list);
        pane.ShowCameraInfo(dome.get());
        c.pick(pane);
        gate.Open();
        ASSERT_TRUE(vyra::WaitPumping([&] { return ptz->PresetAnswers() == 1; }, 10000));
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(list->isEnabled());

        pane.ShowCameraInfo(dome.get());
        ASSERT_TRUE(vyra::WaitPumping([&] { return ptz->PresetAnswers() == 2; }, 10000));
        EXPECT_EQ(list->count(), 1);
        EXPECT_TRUE(list->isEnabled());
    }
}

} // namespace

namespace {

// The operator picks a PTZ dome, then an NVR or nothing, then the same dome again: its preset
// list is offered again.
TEST_F(TasklPanelDlgTest, PresetsComeBackWhenTheDomeIsPickedAgain)
{
    auto dome = ptztest::Dome(2);
    const struct {
        const char* then;
        std::function<void(CTasklPanelDlg&)> pick;
    } cases[] = {
        { "NVR", [&](CTasklPanelDlg& p) { p.ShowNVRInfo(m_nvr); } },
        { "nothing", [](CTasklPanelDlg& p) { p.ClearInfo(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        CTasklPanelDlg pane;
        QComboBox* list = GatePresetListShowing(pane, dome.get());
        ASSERT_TRUE(list);
        ASSERT_TRUE(vyra::WaitPumping([&] { return list->isEnabled(); }, 10000));
        c.pick(pane);
        EXPECT_FALSE(list->isEnabled());

        pane.ShowCameraInfo(dome.get());
        EXPECT_TRUE(vyra::WaitPumping([&] { return list->isEnabled(); }, 10000));
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(list->itemText(0), QStringLiteral("Gate"));
    }
}

// A switch to a user who may not use the dome whose presets the pad lists (shown, or shown
// before the NVR now in the pane) empties the list; back with the dome allowed, its presets
// are read again.
TEST_F(TasklPanelDlgTest, PresetsOfADomeTheNewUserMayNotUseLeaveTheList)
{
    auto dome = ptztest::Dome(2);
    const struct {
        const char* shown;
        bool nvrAfter;
    } cases[] = { { "the dome", false }, { "the NVR after the dome", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CTasklPanelDlg pane;
        QComboBox* list = GatePresetListShowing(pane, dome.get());
        ASSERT_TRUE(list);
        ASSERT_TRUE(vyra::WaitPumping([&] { return list->count() == 1; }, 10000));
        if (c.nvrAfter)
            pane.ShowNVRInfo(m_nvr);

        auto op = std::make_unique<CAccount>(
            QStringLiteral("op"), QStringLiteral("pw"), kGradePowerUser);
        op->SetDeviceList({ dome->GetFullID() });
        g_AccountList.push_back(std::move(op));
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("op")));
        pane.ApplyUserRights();
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(list->isEnabled());

        g_AccountList.pop_back();
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("admin")));
        pane.ApplyUserRights();
        pane.ShowCameraInfo(dome.get());
        EXPECT_TRUE(vyra::WaitPumping([&] { return list->count() == 1; }, 10000));
    }
}

} // namespace

namespace {

// The operator holds a pad or zoom button on one dome while the pane turns to another (a map
// alarm pops up, a pick in the tree): the held move and its stop stay with the first dome,
// whether the next one keeps the button enabled or not, and the next dome gets no word.
TEST_F(TasklPanelDlgTest, AHeldButtonKeepsItsDomeUntilItsStopWhenThePaneTurnsToAnother)
{
    auto first = ptztest::Dome(2); // pan, tilt and zoom
    auto panOnly = ptztest::Dome(0);
    auto zoomOnly = ptztest::Dome(1);
    const struct {
        const char* what;
        int button;
        CSiteInfo* next;
        std::string move, stop;
    } cases[] = {
        { "direction, the next dome pans", 1044, panOnly.get(), "RIGHT", "STOP" },
        { "direction, the next dome cannot pan", 1044, zoomOnly.get(), "RIGHT", "STOP" },
        { "zoom, the next dome zooms", 1046, zoomOnly.get(), "ZOOM_IN", "ZOOM_STOP" },
        { "zoom, the next dome cannot zoom", 1046, panOnly.get(), "ZOOM_IN", "ZOOM_STOP" },
    };
    CPTZCtrlDlg* ptz = m_pane->PTZPanel();
    ptz->SetPresetReader([](int, unsigned) { return QStringList(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_pane->ShowCameraInfo(first.get());
        CfkPicture* pad = ptz->Picture(c.button);
        QWidget* button = pad ? static_cast<QWidget*>(pad) : ptz->ZoomButton(c.button);
        ASSERT_TRUE(button && button->isEnabled());
        vyrasim::SimControl::ClearPtzLog();
        auto tick = [pad](int timer) {
            if (pad && pad->IsTimerSet(timer))
                pad->OnTimer(timer);
        };
        auto stops = [&c] {
            const auto words = ptztest::Words();
            return std::count(words.begin(), words.end(), c.stop);
        };

        Mouse(button, QEvent::MouseButtonPress);
        tick(1);
        m_pane->ShowCameraInfo(c.next);
        tick(1);
        Mouse(button, QEvent::MouseButtonRelease);
        tick(2);
        ASSERT_TRUE(vyra::WaitPumping([&] { return stops() > 0; }, 5000));
        // The pointer then leaves the button: that stop, too, is the first dome's.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        tick(2);

        const auto log = vyrasim::SimControl::PtzLog();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log.front().command, c.move);
        EXPECT_EQ(log.back().command, c.stop);
        for (const auto& call : log)
            EXPECT_EQ(call.device, "127.0.0.1:18093") << call.command;
    }
}

} // namespace
