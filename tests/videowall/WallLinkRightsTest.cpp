// A lost wall link as an account without the video-wall right meets it: the server stays the
// administrator's, connected across Switch User and Log out, and its loss is no news of theirs.
#include "tests/videowall/WallFrameFixture.h"

#include "tests/common/UserSwitch.h"

#include <initializer_list>
#include <utility>

namespace {

// Runs the frame's command with the user changed inside its first wait (Log out, or Switch User
// to "op"); true when the change ran.
bool RunWithTheUserChangedInItsWait(vyra::CMainFrame& frame, int command, bool logOut)
{
    bool switched = false;
    vyra::SetHostileWaits(true);
    const int hook = vyra::AddHostileWaitHook([&] {
        if (std::exchange(switched, true))
            return;
        if (logOut)
            EXPECT_TRUE(vyra::test::TryLogOut(frame));
        else
            EXPECT_TRUE(vyra::test::SwitchUserTo(frame, QStringLiteral("op")));
    });
    frame.OnCommand(command, {});
    vyra::RemoveHostileWaitHook(hook);
    vyra::SetHostileWaits(false);
    return switched;
}

} // namespace

// Logged out or without the right, the loss shows no box (none names the server or its
// address); the link is tried again all the same and comes back. With the right, the box says
// which server went.
TEST_F(WallFrameTest, ALostLinkIsToldOnlyToAnAccountWithTheWallRight)
{
    constexpr int kMatrixRight = 41;
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    auto fake = std::make_unique<FakeWallServer>(options);
    CMatrixInfo* server = StartOnWallTab(*fake);
    const QString id = server->GetID();
    options.port = fake->Port();
    Wall().SetWallRetryInterval(50);
    ConnectSelected(server);
    const auto told
        = [] { return vyra::MessageBox::ShownTexts().filter(QStringLiteral("was lost")).size(); };
    enum class Who { LoggedOut, WithoutRight, Allowed };
    for (Who who : { Who::LoggedOut, Who::WithoutRight, Who::Allowed }) {
        SCOPED_TRACE(::testing::Message() << "user " << int(who));
        ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        ASSERT_TRUE(server->IsConnected());
        if (who == Who::LoggedOut) {
            ASSERT_TRUE(vyra::test::TryLogOut(*m_frame));
        } else {
            vyra::test::PutPowerUser(QStringLiteral("op"),
                who == Who::WithoutRight ? std::initializer_list<int> { kMatrixRight }
                                         : std::initializer_list<int> {});
            ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("op")));
        }
        vyra::MessageBox::ClearShownTexts();
        fake.reset();
        ASSERT_TRUE(vyra::WaitPumping([&] { return !server->IsConnected(); }, 10000));
        EXPECT_TRUE(Wall().IsRetryingWallLink(id));
        // The tries fail meanwhile.
        vyra::PumpMessages(200);
        const QString address = QStringLiteral("127.0.0.1:%1").arg(options.port);
        if (who == Who::Allowed) {
            EXPECT_EQ(told(), 1);
        } else {
            EXPECT_EQ(told(), 0);
            for (const QString& text : vyra::MessageBox::ShownTexts()) {
                EXPECT_FALSE(text.contains(server->GetName())) << text.toStdString();
                EXPECT_FALSE(text.contains(address)) << text.toStdString();
            }
        }
        fake = std::make_unique<FakeWallServer>(options);
        ASSERT_TRUE(fake->IsListening());
        // Back once the wall's configuration came (a later loss is a new one).
        ASSERT_TRUE(vyra::WaitPumping(
            [&] { return server->IsConnected() && Find(QStringLiteral("Wall A")); }, 10000));
        EXPECT_FALSE(Wall().IsRetryingWallLink(id));
    }
}

// Direct Connection waits for the server's READY while events run: a Switch User to an account
// without the video-wall right, or a Log out, inside that wait ends it. Nothing more is sent,
// and the check box and the media source stay as they were.
TEST_F(WallFrameTest, DirectConnectionSendsNothingAfterTheRightWentInItsWait)
{
    constexpr int kMatrixRight = 41;
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    for (const bool logOut : { false, true }) {
        SCOPED_TRACE(logOut ? "log out" : "switch user");
        ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        Ribbon().SelectTab(vyra::kRibbonTabVideoWall);
        Tree().setCurrentItem(Find(server->GetName()));
        ASSERT_TRUE(Ribbon().State(cmd::kDirectConnection).enabled);
        const bool before = Ribbon().State(cmd::kDirectConnection).checked;
        const int media = server->GetConfig().GetMediaSource();
        fake.SetLog({});
        vyra::test::PutPowerUser(QStringLiteral("op"), { kMatrixRight });
        ASSERT_TRUE(RunWithTheUserChangedInItsWait(*m_frame, cmd::kDirectConnection, logOut));
        EXPECT_EQ(Ribbon().State(cmd::kDirectConnection).checked, before);
        EXPECT_EQ(server->GetConfig().GetMediaSource(), media);

        // Whatever the frame sent has reached the server once a later document came.
        ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        Ribbon().SelectTab(vyra::kRibbonTabVideoWall);
        ASSERT_TRUE(server->IsConnected());
        Tree().setCurrentItem(Find(server->GetName()));
        m_frame->OnCommand(cmd::kIdentifyMonitors, {});
        ASSERT_TRUE(fake.WaitForDocument(QStringLiteral("MonitorGUID=\"All_DISPLAY\"")));
        const QStringList log = fake.Log();
        EXPECT_FALSE(log.contains(QStringLiteral("document Media"))) << log.join('|').toStdString();
        for (const QString& line : log)
            EXPECT_FALSE(line.startsWith(QLatin1String("mode request"))) << line.toStdString();
    }
}

// The pane's Connect on a listed server waits for the link while events run: a Switch User to
// an account without the video-wall right, or a Log out, inside that wait ends it. The link is
// closed without a login and the wall's controls stay off.
TEST_F(WallFrameTest, PaneConnectLogsNothingInAfterTheRightWentInItsWait)
{
    constexpr int kMatrixRight = 41;
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    vyra::test::PutPowerUser(QStringLiteral("op"), { kMatrixRight });
    int links = 0;
    for (const bool logOut : { false, true }) {
        SCOPED_TRACE(logOut ? "log out" : "switch user");
        ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        Ribbon().SelectTab(vyra::kRibbonTabVideoWall);
        QApplication::processEvents();
        Tree().setCurrentItem(Find(server->GetName()));
        ASSERT_FALSE(server->IsConnected());
        ASSERT_FALSE(Ribbon().State(cmd::kWallDisconnect).enabled);
        ASSERT_TRUE(RunWithTheUserChangedInItsWait(*m_frame, cmd::kWallConnect, logOut));
        ++links;
        EXPECT_FALSE(server->IsConnected());
        // Closed by the client: whatever it wrote before has been read by the server.
        ASSERT_TRUE(
            fake.Server().WaitFor([&] { return fake.Server().ClosedByPeerCount() >= links; }));
        EXPECT_TRUE(fake.Log().filter(QStringLiteral("login")).isEmpty())
            << fake.Log().join('|').toStdString();
        for (int id : { cmd::kWallDisconnect, cmd::kWallReset, cmd::kMonitorCombo })
            EXPECT_FALSE(Ribbon().State(id).enabled) << id;
        EXPECT_TRUE(Ribbon().State(cmd::kMonitorCombo).items.isEmpty());
    }
}

// Reset stops the shown cameras, which waits: a Switch User to an account without the
// video-wall right inside it ends the Reset. The wall is not told, and the monitor keeps its
// cameras here as on the wall.
TEST_F(WallFrameTest, ResetChangesNothingAfterTheRightWentInItsWait)
{
    constexpr int kMatrixRight = 41;
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    ASSERT_TRUE(Ribbon().State(cmd::kWallReset).enabled);
    QString name, id, guid;
    int mode = 0, shown = 1;
    Wall().GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const auto bound = [&] {
        std::vector<CDevice*> devices;
        server->GetConfig().GetMonitorDevices(guid, devices);
        return devices.size();
    };
    const size_t cameras = bound();
    ASSERT_GT(cameras, 0u);
    vyra::test::PutPowerUser(QStringLiteral("op"), { kMatrixRight });
    ASSERT_TRUE(RunWithTheUserChangedInItsWait(*m_frame, cmd::kWallReset, false));
    EXPECT_EQ(bound(), cameras);

    // Whatever the frame sent has reached the server once a later document came.
    ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
    Ribbon().SelectTab(vyra::kRibbonTabVideoWall);
    ASSERT_TRUE(server->IsConnected());
    Tree().setCurrentItem(Find(server->GetName()));
    m_frame->OnCommand(cmd::kIdentifyMonitors, {});
    ASSERT_TRUE(fake.WaitForDocument(QStringLiteral("MonitorGUID=\"All_DISPLAY\"")));
    EXPECT_FALSE(fake.Log().contains(QStringLiteral("document RemoveAllLiveview")))
        << fake.Log().join('|').toStdString();
}

// A Connect that fails while a Switch User or a Log out ran in its wait names the server's
// address to no account without the video-wall right.
TEST_F(WallFrameTest, AFailedConnectIsToldOnlyToAnAccountWithTheWallRight)
{
    constexpr int kMatrixRight = 41;
    auto fake = std::make_unique<FakeWallServer>(FakeWallServer::Options {});
    CMatrixInfo* server = StartOnWallTab(*fake);
    const QString name = server->GetName();
    fake.reset(); // nothing answers on its port any more
    vyra::test::PutPowerUser(QStringLiteral("op"), { kMatrixRight });
    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    for (const bool logOut : { false, true }) {
        SCOPED_TRACE(logOut ? "log out" : "switch user");
        ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        Ribbon().SelectTab(vyra::kRibbonTabVideoWall);
        QApplication::processEvents();
        Tree().setCurrentItem(Find(name));
        vyra::MessageBox::ClearShownTexts();
        ASSERT_TRUE(RunWithTheUserChangedInItsWait(*m_frame, cmd::kWallConnect, logOut));
        EXPECT_TRUE(
            vyra::MessageBox::ShownTexts().filter(QStringLiteral("Cannot connect")).isEmpty())
            << vyra::MessageBox::ShownTexts().join('|').toStdString();
    }
}
