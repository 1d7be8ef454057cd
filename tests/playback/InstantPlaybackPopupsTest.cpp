// Instant-playback pop-ups against the simulator's NVRs: playing, refusals, the limit of five,
// one pop-up per camera, closing during a slow connect and closing them all, and the pop-up's
// controls beside the Playback tab's playback.
#include "playback/InstantPlaybackPopups.h"

#include "accounts/UACManager.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/InstantPBThread.h"
#include "playback/InstantPlaybackController.h"
#include "playback/OnePanePlayer.h"

#include "devices/DeviceManager.h"
#include "devices/KestNVRPB.h"
#include "devices/MollNVRPB.h"
#include "devices/NVRPlayback.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"
#include "platform/ui/MessageBox.h"
#include "playback/PlaybackTimeLine.h"
#include "tests/common/TestEnv.h"
#include "tests/devices/DeviceTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QTest>

namespace {

constexpr char kMoll[] = "127.0.0.1:1095";

bool NonBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                return true;
    return false;
}

struct PopupsTest : devtest::SimFixture {
    void SetUp() override
    {
        SimFixture::SetUp();
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        vyra::MessageBox::ClearShownTexts();
        // The pop-ups play back only for a user with the right.
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        frame = &MakeFrame();
        popups = std::make_unique<CInstantPlaybackPopups>(devices, frame);
        frame->onCommand = [this](int id, const QString& key) {
            if (id == kForgetInstantPlaybackCommand)
                popups->Forget(key);
        };
        AddNvr("MollNVRLV", "VU-RAD Main", "1095",
            { "Lobby PTZ", "Corridor", "Atrium 360", "Garage" });
        AddNvr("KestNVRLV", "S-NVR East", "18000", { "Gate", "Warehouse", "Dock", "Roof" });
    }
    void TearDown() override
    {
        frame->onCommand = nullptr; // the pop-ups' last reports find no list
        popups.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        vyra::MessageBox::SetAutoAnswer(0);
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        SimFixture::TearDown();
    }
    void AddNvr(const char* plugin, const char* name, const char* port,
        std::initializer_list<const char*> channels)
    {
        QString id;
        auto* nvr = static_cast<CNVSInfo*>(
            devices.CreateDevice(2, QString::fromLatin1(plugin), QString::fromLatin1(name), id));
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        nvr->SetPort(QString::fromLatin1(port), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        for (const char* c : channels) {
            QString site;
            CSiteInfo* channel = nvr->AddChannel(QString::fromLatin1(c), site);
            keys[c] = channel->GetFullID();
        }
    }
    InstantPlaybackRequest Request(const char* camera, int secondsBack = 3600) const
    {
        InstantPlaybackRequest r;
        r.cameraKey = keys.at(camera);
        r.time = m_now.addSecs(-secondsBack).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        r.seconds = 30;
        return r;
    }
    QString Open(const char* camera, int secondsBack = 3600)
    {
        QString key;
        EXPECT_TRUE(popups->Open(Request(camera, secondsBack), key, QPoint(400, 300))) << camera;
        popups->Show(key);
        return key;
    }
    bool WaitFreed(int count = 0, int ms = 20000)
    {
        const bool ok = vyra::WaitPumping([&] { return popups->Count() == count; }, ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ok;
    }
    // The Playback tab's playback of the camera's NVR as its time search's OK leaves it: a
    // playback device in the device list, opened on a stretch of the camera, playing at x1.
    // Returns the device's ID (empty on failure).
    QString StartTabPlayback(const char* camera, int64_t& start, int64_t& end)
    {
        CDevice* found = nullptr;
        if (!devices.FindDevice(keys.at(camera), found))
            return {};
        auto* source = dynamic_cast<CNVSInfo*>(static_cast<CSiteInfo*>(found)->GetParent());
        const bool second = source->GetNVRFamily() == 4;
        QString id;
        auto* pb = static_cast<CNVSInfo*>(devices.CreateDevice(2,
            second ? QStringLiteral("KestNVRPB") : QStringLiteral("MollNVRPB"), source->GetName(),
            id));
        pb->SetIP(source->GetIP());
        pb->SetPort(source->GetPort(0), 0);
        pb->SetUsername(source->GetUsername());
        pb->SetPassword(source->GetPassword());
        const auto stretch = InstantPlaybackStretchOf(Request(camera, 5400).time, 600);
        if (!stretch || !pb->Connect(-1))
            return {};
        CNVRPlayback adapter;
        adapter.SetNVR(second ? 1 : 0, pb);
        if (!adapter.SetTimeStamp(QStringLiteral("0"), QString::fromLatin1(camera),
                QStringLiteral("00:FF:FF:FF:FF:01"), QStringLiteral("0"), stretch->start,
                stretch->end, QString())
            || !adapter.Open())
            return {};
        g_nPlayState = 1;
        g_nPlayRate = 1;
        g_nShownPlayState = 1;
        g_nShownSpeed = 1;
        start = stretch->start;
        end = stretch->end;
        return id;
    }
    // One clock for every request: the last 20:00 UTC gone by, so that an hour or two before it
    // lies inside the recording hours of both NVRs (S-NVR East records 06:00 to 22:00) whatever
    // the time of day the test runs at.
    static QDateTime RecordedClock()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QDateTime anchor(now.date(), QTime(20, 0), Qt::UTC);
        return anchor <= now ? anchor : anchor.addDays(-1);
    }
    const QDateTime m_now = RecordedClock();
    CDeviceManager devices;
    devtest::RecordingFrame* frame = nullptr;
    std::unique_ptr<CInstantPlaybackPopups> popups;
    std::map<std::string, QString> keys;
};

} // namespace

TEST_F(PopupsTest, JpegAndRowsChannelsPlayRecordedFrames)
{
    const QString jpeg = Open("Corridor");
    const QString rows = Open("Lobby PTZ");
    ASSERT_EQ(popups->Count(), 2);
    // The two workers share the one entry of their class name while they run.
    const QString syncName = QStringLiteral("CInstantPBThread");
    EXPECT_EQ(vyra::CThread::SynchronizationCount(syncName), 2);
    ASSERT_NE(popups->Find(jpeg)->Thread()->GetSynchronizationLock(), nullptr);
    EXPECT_EQ(popups->Find(jpeg)->Thread()->GetSynchronizationLock(),
        popups->Find(rows)->Thread()->GetSynchronizationLock());
    for (const QString& key : { jpeg, rows }) {
        CInstantPBCamViewDlg* popup = popups->Find(key);
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(key.endsWith(popup->CameraKey().section('/', 1)));
        ASSERT_TRUE(vyra::WaitPumping(
            [&] { return popup->Player().Picture() && NonBlack(popup->Player().Pane().Surface()); },
            20000))
            << key.toStdString() << " outcome " << popup->Thread()->LastOutcome();
        EXPECT_FALSE(popup->Player().Pane().IsConnecting());
        EXPECT_TRUE(popup->Player().Pane().Display().TimeText.startsWith(
            m_now.addSecs(-3600).toString(QStringLiteral("yyyy/MM/dd"))));
    }
    EXPECT_GT(popups->Find(jpeg)->Player().GetStats().decoded, 0);
    EXPECT_GT(popups->Find(rows)->Player().GetStats().rowFrames, 0);
    popups->Find(jpeg)->grab().save(
        vyra::test::ShotsDir() + QStringLiteral("/instant-playback-popup-corridor.png"));
    for (const QString& key : { jpeg, rows })
        popups->Find(key)->close();
    EXPECT_EQ(popups->Count(), 2); // hidden until their workers report
    ASSERT_TRUE(WaitFreed());
    EXPECT_EQ(vyra::CThread::SynchronizationCount(syncName), 0);
    const auto locks = vyrasim::SimControl::GetLockStats();
    EXPECT_EQ(locks.outstanding, 0);
    EXPECT_EQ(locks.badUnlocks, 0);
    EXPECT_GT(locks.locks, 0);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(kMoll), 0);
}

TEST_F(PopupsTest, RefusedOpenAndRefusedConnectStillCloseAndFree)
{
    // A month back nothing is recorded: the open is refused and the pop-up says so.
    const QString dock = Open("Corridor", 30 * 86400);
    ASSERT_TRUE(vyra::WaitPumping([] { return !vyra::MessageBox::ShownTexts().isEmpty(); }, 20000));
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().first().startsWith(
        QStringLiteral("The recording file is not ready for playing yet.")));
    EXPECT_EQ(popups->Find(dock)->Thread()->LastOutcome(), CInstantPBThread::OutcomeOpenRefused);

    vyrasim::SimControl::RefuseConnect(kMoll, VYRA_AUTHENTICATIONERR, -1);
    const QString refused = Open("Lobby PTZ");
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            return popups->Find(refused)->Thread()->LastOutcome()
                == CInstantPBThread::OutcomeConnectFailed;
        },
        20000));
    for (const QString& key : { dock, refused })
        popups->Find(key)->OnClose();
    ASSERT_TRUE(WaitFreed());
    EXPECT_EQ(vyrasim::SimControl::GetLockStats().outstanding, 0);
}

TEST_F(PopupsTest, OnePerEventOfACameraAndASixthClosesTheOldest)
{
    std::vector<QString> opened;
    for (const char* camera : { "Lobby PTZ", "Corridor", "Atrium 360", "Gate", "Warehouse" })
        opened.push_back(Open(camera));
    // The same event again raises its pop-up; another event of that camera gets its own.
    QString again;
    EXPECT_FALSE(popups->Open(Request("Corridor"), again, QPoint()));
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(popups->Count(), 5);

    const QString sixth = Open("Corridor", 7200);
    EXPECT_NE(sixth, opened[1]);
    EXPECT_EQ(popups->Find(sixth)->CameraKey(), popups->Find(opened[1])->CameraKey());
    EXPECT_TRUE(popups->Find(opened[0])->IsClosed());
    EXPECT_FALSE(popups->Find(opened[1])->IsClosed());
    EXPECT_FALSE(sixth.isEmpty());
    ASSERT_TRUE(WaitFreed(5));
    EXPECT_FALSE(popups->Find(opened[0]));
    EXPECT_FALSE(popups->Keys().contains(opened[0]));
    // The camera of a closed pop-up may be opened again.
    EXPECT_FALSE(popups->Find(opened[1])->IsClosed());
    EXPECT_TRUE(popups->CloseAll());
    ASSERT_TRUE(WaitFreed());
}

TEST_F(PopupsTest, ClosingDuringASlowConnectReturnsAtOnce)
{
    vyrasim::SimControl::SetConnectDelay(kMoll, 3000);
    const QString key = Open("Corridor");
    ASSERT_TRUE(
        vyra::WaitPumping([] { return vyrasim::SimControl::WaitingConnects() == 1; }, 20000));
    popups->Find(key)->OnClose();
    EXPECT_EQ(vyrasim::SimControl::WaitingConnects(), 1);
    EXPECT_FALSE(popups->Find(key)->isVisible());
    ASSERT_TRUE(WaitFreed());
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(kMoll), 0);
}

TEST_F(PopupsTest, CloseAllHandlesMessagesWhileItWaits)
{
    for (const char* camera : { "Lobby PTZ", "Corridor", "Gate" })
        Open(camera);
    bool handled = false;
    vyra::PostCommand(frame, 1); // arrives while the close runs work
    frame->onCommand = [&](int id, const QString& key) {
        if (id == 1)
            handled = true;
        if (id == kForgetInstantPlaybackCommand)
            popups->Forget(key);
    };
    EXPECT_TRUE(popups->CloseAll());
    EXPECT_TRUE(handled);
    EXPECT_TRUE(popups->Keys().isEmpty());
    ASSERT_TRUE(WaitFreed());
}

TEST_F(PopupsTest, ControlBarDrivesThePlayback)
{
    const QString key = Open("Corridor");
    CInstantPBCamViewDlg* popup = popups->Find(key);
    ASSERT_TRUE(vyra::WaitPumping([&] { return popup->Player().Picture() != nullptr; }, 20000));
    CInstantPlaybackController* bar = popup->ControlBar();
    ASSERT_TRUE(bar);
    vyrasim::SimControl::ClearCallLog();
    bar->OnForward();
    bar->OnForward();
    bar->OnRewind();
    bar->OnPause();
    std::vector<std::string> calls;
    for (const auto& c : vyrasim::SimControl::CallLog())
        if (c.name == "ChangePlayRate")
            calls.push_back(c.args.size() > 1 ? c.args[1] : "");
        else if (c.name == "Pause")
            calls.push_back("Pause");
    EXPECT_EQ(calls, (std::vector<std::string> { "2", "3", "2", "Pause" }));
    EXPECT_EQ(bar->SpeedStep(), 2);
    ASSERT_TRUE(vyra::WaitPumping([&] { return bar->StartTime() != 0; }, 20000));
    popup->OnClose();
    ASSERT_TRUE(WaitFreed());
}

// The Playback tab plays at x1 while an event's pop-up plays beside it: the pop-up's Forward
// and Pause change the pop-up's playback only. The tab still shows "Play" at x1, its own
// Forward starts from x1 and its own Pause pauses.
TEST_F(PopupsTest, PopupControlsLeaveThePlaybackTabsStateAlone)
{
    const struct {
        const char* camera;
        // The pop-up's own state after Forward, Forward, Pause: the maker's family pauses, the
        // second family's pause is the engine's switch, which records nothing.
        int state, rate, shownState, shownSpeed;
    } cases[] = {
        { "Corridor", 2, 3, 2, 0 },
        { "Gate", 3, 3, 3, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera);
        int64_t start = 0, end = 0;
        const QString tabDevice = StartTabPlayback(c.camera, start, end);
        ASSERT_FALSE(tabDevice.isEmpty());
        CPlaybackTimeLine line(&devices);
        line.SetDevice(tabDevice, start, end);
        ASSERT_TRUE(line.Prepare());

        const QString key = Open(c.camera);
        CInstantPBCamViewDlg* popup = popups->Find(key);
        ASSERT_TRUE(popup);
        ASSERT_TRUE(vyra::WaitPumping([&] { return popup->Player().Picture() != nullptr; }, 20000))
            << popup->Thread()->LastOutcome();
        CInstantPlaybackController* bar = popup->ControlBar();
        ASSERT_TRUE(bar);
        for (const char* button : { "1262", "1262", "1255" }) {
            auto* b = bar->findChild<QPushButton*>(QString::fromLatin1(button));
            ASSERT_TRUE(b) << button;
            QTest::mouseClick(b, Qt::LeftButton);
        }
        EXPECT_EQ(bar->SpeedStep(), 3);
        EXPECT_EQ(g_nPlayState.load(), 1);
        EXPECT_EQ(g_nPlayRate.load(), 1);
        EXPECT_EQ(g_nShownPlayState.load(), 1);
        EXPECT_EQ(g_nShownSpeed.load(), 1);
        CNVSInfo* device = nullptr;
        ASSERT_TRUE(popup->GetPlaybackDevice(device));
        auto* moll = dynamic_cast<CMollNVRPB*>(device);
        auto* kest = dynamic_cast<CKestNVRPB*>(device);
        ASSERT_TRUE(moll || kest);
        CPlayStateRecord& own = moll ? moll->PlayStateRecord() : kest->PlayStateRecord();
        EXPECT_EQ(own.PlayState().load(), c.state);
        EXPECT_EQ(own.PlayRate().load(), c.rate);
        EXPECT_EQ(own.ShownPlayState().load(), c.shownState);
        EXPECT_EQ(own.ShownSpeed().load(), c.shownSpeed);

        // The tab's own buttons go on from its own state.
        vyrasim::SimControl::ClearCallLog();
        EXPECT_TRUE(line.Faster());
        std::vector<std::string> rates;
        for (const auto& call : vyrasim::SimControl::CallLog())
            if (call.name == "ChangePlayRate" && call.args.size() > 1)
                rates.push_back(call.args[1]);
        EXPECT_EQ(rates, std::vector<std::string> { "2" });
        EXPECT_EQ(g_nPlayState.load(), 3);
        line.Pause();
        EXPECT_EQ(g_nPlayState.load(), 2);
        EXPECT_EQ(g_nShownSpeed.load(), 0);

        popup->OnClose();
        ASSERT_TRUE(WaitFreed());
        CDevice* pb = nullptr;
        ASSERT_TRUE(devices.FindDevice(tabDevice, pb));
        pb->Stop();
        pb->Disconnect(true);
        devices.RemoveDevice(tabDevice);
        g_nPlayState = 0;
        g_nPlayRate = 0;
        g_nShownPlayState = 0;
        g_nShownSpeed = 0;
    }
}

// The bar's buttons pressed while the pop-up still connects do nothing: the first Forward once
// the recording plays asks for x2.
TEST_F(PopupsTest, ControlBarWaitsForTheOpenPlayback)
{
    vyrasim::SimControl::UseManualClock(QDateTime::currentMSecsSinceEpoch());
    vyrasim::SimControl::SetConnectDelay(kMoll, 1000);
    const QString key = Open("Corridor");
    CInstantPBCamViewDlg* popup = popups->Find(key);
    ASSERT_TRUE(popup);
    CInstantPlaybackController* bar = popup->ControlBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(
        vyra::WaitPumping([] { return vyrasim::SimControl::WaitingConnects() == 1; }, 20000));
    auto* forward = bar->findChild<QPushButton*>(QStringLiteral("1262"));
    ASSERT_TRUE(forward);
    QTest::mouseClick(forward, Qt::LeftButton);
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(bar->SpeedStep(), 1);

    vyrasim::SimControl::AdvanceClock(1000);
    ASSERT_TRUE(vyra::WaitPumping([&] { return popup->Player().Picture() != nullptr; }, 20000))
        << popup->Thread()->LastOutcome();
    vyrasim::SimControl::ClearCallLog();
    QTest::mouseClick(forward, Qt::LeftButton);
    std::vector<std::string> rates;
    for (const auto& call : vyrasim::SimControl::CallLog())
        if (call.name == "ChangePlayRate" && call.args.size() > 1)
            rates.push_back(call.args[1]);
    EXPECT_EQ(rates, std::vector<std::string> { "2" });
    EXPECT_EQ(bar->SpeedStep(), 2);
    popup->OnClose();
    ASSERT_TRUE(WaitFreed());
}

// Where a pop-up of 480 x 340 goes on screens of 1600 x 1000 and 1024 x 768: centred on the
// pointer, and moved (or shrunk) to lie wholly, with its window frame, on the main window's
// screen; a pointer off that screen gives its centre.
TEST(InstantPlaybackPlacement, PopupLiesWhollyOnTheMainWindowsScreen)
{
    const QSize popup(480, 340);
    const QMargins none;
    const QMargins framed(5, 20, 5, 5); // a title bar and thin edges
    const struct {
        QRect area;
        QPoint cursor;
        QSize size;
        QMargins frame;
        QRect expected; // the inner rectangle
    } cases[] = {
        // The pointer in the middle: centred on it.
        { QRect(0, 0, 1600, 1000), QPoint(800, 500), popup, none, QRect(560, 330, 480, 340) },
        // The pointer at the left edge (an event row's play icon): moved right onto the screen.
        { QRect(0, 0, 1600, 1000), QPoint(13, 300), popup, none, QRect(0, 130, 480, 340) },
        { QRect(0, 0, 1024, 768), QPoint(21, 12), popup, none, QRect(0, 0, 480, 340) },
        // The main window on the right half: the icon near the right and bottom edges.
        { QRect(0, 0, 1024, 768), QPoint(1010, 760), popup, none, QRect(544, 428, 480, 340) },
        // A second screen to the right with a panel on top.
        { QRect(1600, 24, 1024, 744), QPoint(1610, 30), popup, none, QRect(1600, 24, 480, 340) },
        // A pointer off the main window's screen: that screen's centre.
        { QRect(1600, 24, 1024, 744), QPoint(200, 200), popup, none, QRect(1871, 225, 480, 340) },
        // A pop-up larger than the screen is shrunk to it.
        { QRect(0, 0, 400, 300), QPoint(0, 0), popup, none, QRect(0, 0, 400, 300) },
        // A framed pop-up: a row near the bottom of a maximized main window, and the corner.
        { QRect(0, 0, 1600, 1000), QPoint(800, 990), popup, framed, QRect(560, 655, 480, 340) },
        { QRect(0, 0, 1600, 1000), QPoint(1599, 0), popup, framed, QRect(1115, 20, 480, 340) },
        { QRect(0, 0, 400, 300), QPoint(0, 0), popup, framed, QRect(5, 20, 390, 275) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.cursor.x() << "," << c.cursor.y() << " on " << c.area.width() << "x"
            << c.area.height() << " frame " << c.frame.top());
        const QRect r = CInstantPlaybackPopups::PlaceOnScreen(c.size, c.cursor, c.area, c.frame);
        EXPECT_EQ(r, c.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_TRUE(c.area.contains(r.marginsAdded(c.frame)));
    }
}

// A pop-up opened from a row near the bottom of a maximized main window, before the window
// manager has framed it: the frame it will get (like the main window's) stays on the screen.
TEST_F(PopupsTest, PopupOpenedNearTheBottomKeepsItsFrameOnTheScreen)
{
    const QRect area(0, 0, 1600, 1000);
    const QMargins frame(5, 20, 5, 5);
    QString key;
    ASSERT_TRUE(popups->Open(Request("Corridor"), key, QPoint(800, 990), area, frame));
    CInstantPBCamViewDlg* popup = popups->Find(key);
    ASSERT_TRUE(popup);
    // Not framed yet: the window manager puts the frame's corner at pos().
    const QRect opened(popup->pos(), popup->size().grownBy(frame));
    EXPECT_TRUE(area.contains(opened))
        << opened.x() << "," << opened.y() << " " << opened.width() << "x" << opened.height();
    popups->Show(key);
    const QRect shown = popup->frameGeometry() == popup->geometry()
        ? QRect(popup->pos(), popup->size().grownBy(frame))
        : popup->frameGeometry();
    EXPECT_TRUE(area.contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    popup->OnClose();
    ASSERT_TRUE(WaitFreed());
}
