// A direct camera that the connect worker could not connect is tried again on its own thread
// until it answers, and a disconnect or deletion ends that thread at once.
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/SiteInfo.h"

#include "devices/NVSInfo.h"

#include "sdk/vyrasite/OnvifEngine.h"

#include "tests/common/ScriptedTcpServer.h"
#include "tests/devices/DeviceTestSupport.h"
#include "tests/sdk/OnvifPeers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

using devtest::SimFixture;

namespace {

constexpr const char* kFrontDoorKey = "127.0.0.1:18081";

std::shared_ptr<CSiteInfo> ReconnectCamera(int port, const char* plugin)
{
    auto camera = std::make_shared<CSiteInfo>(nullptr);
    camera->SetID(QStringLiteral("cam-1"));
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(QString::number(port), 0);
    camera->SetUsername(QStringLiteral("admin"));
    camera->SetPassword(
        plugin == std::string("ONVIF") ? QStringLiteral("secret") : QStringLiteral("admin"));
    camera->SetPluginName(QString::fromLatin1(plugin));
    EXPECT_TRUE(camera->SetDirectMode());
    return camera;
}

int ConnectAttempts()
{
    int n = 0;
    for (const auto& c : vyrasim::SimControl::CallLog())
        n += c.name == "Cr_Si" ? 1 : 0;
    return n;
}

} // namespace

// Down at the start: offline at once, a first retry within a second, then at most
// kReconnectMaxMs apart however long it stays down; the answer ends the thread, clears the
// marks and tells the main window each time.
TEST_F(SimFixture, ADirectCameraDownAtTheStartIsTriedAgainUntilItAnswers)
{
    auto& frame = MakeFrame();
    vyrasim::SimControl::RefuseConnect(kFrontDoorKey, VYRA_INVALIDURL, 4);
    auto camera = ReconnectCamera(18081, "Mollavex");
    EXPECT_FALSE(camera->ConnectVia(camera.get()));
    EXPECT_TRUE(camera->IsOffline());
    EXPECT_TRUE(camera->IsConnectionLost());
    EXPECT_TRUE(camera->IsReconnecting());
    ASSERT_EQ(ConnectAttempts(), 1);
    // A cell asking it to play leaves the connect to the thread: none on the asking thread.
    {
        CDeviceManager manager;
        manager.AddDevice(camera);
        EXPECT_TRUE(manager.PlayDevice(QStringLiteral("cam-1")));
        EXPECT_EQ(ConnectAttempts(), 1);
        EXPECT_FALSE(camera->IsPlaying());
    }

    // The held clock moves only here: each step lets exactly one attempt through; the fifth
    // is answered.
    const int pauses[] = { CSiteInfo::kReconnectFirstMs, 2000, CSiteInfo::kReconnectMaxMs,
        CSiteInfo::kReconnectMaxMs };
    EXPECT_LE(CSiteInfo::kReconnectFirstMs, 2000);
    for (int i = 0; i < 4; ++i) {
        m_clock.Advance(uint64_t(pauses[i]));
        ASSERT_TRUE(vyra::WaitPumping([&] { return ConnectAttempts() == 2 + i; }, 20000))
            << "attempt " << 2 + i << " after " << pauses[i] << " ms";
    }
    ASSERT_TRUE(vyra::WaitPumping([&] { return !camera->IsReconnecting(); }, 20000));
    EXPECT_TRUE(camera->IsConnected());
    EXPECT_FALSE(camera->IsOffline());
    EXPECT_FALSE(camera->IsConnectionLost());
    ASSERT_TRUE(vyra::WaitPumping([&] { return frame.Ids().size() == 2; }, 20000));
    EXPECT_EQ(frame.Commands(),
        (std::vector<std::pair<int, QString>> {
            { ID_CAMERA_CONNECTION_CHANGED, QStringLiteral("cam-1") },
            { ID_CAMERA_CONNECTION_CHANGED, QStringLiteral("cam-1") } }));

    // A connect that fails later (the stream switch connects again) starts it again.
    ASSERT_TRUE(camera->Disconnect(true));
    vyrasim::SimControl::RefuseConnect(kFrontDoorKey, VYRA_INVALIDURL, 1);
    EXPECT_FALSE(camera->Connect(-1));
    EXPECT_TRUE(camera->IsReconnecting());
    m_clock.Advance(CSiteInfo::kReconnectFirstMs);
    ASSERT_TRUE(vyra::WaitPumping([&] { return camera->IsConnected(); }, 20000));

    // Without the connect worker's request nothing is retried (a camera being added).
    auto added = ReconnectCamera(18081, "Mollavex");
    vyrasim::SimControl::RefuseConnect(kFrontDoorKey, VYRA_INVALIDURL, 1);
    EXPECT_FALSE(added->Connect(-1));
    EXPECT_FALSE(added->IsReconnecting());
    EXPECT_FALSE(added->IsOffline());
}

// The pause is never waited out: a disconnect, the end's DisconnectFor and a deletion each
// return while the held clock keeps the thread in its pause for ever.
TEST_F(SimFixture, StoppingACameraInItsReconnectPauseReturnsAtOnce)
{
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        vyrasim::SimControl::RefuseConnect(kFrontDoorKey, VYRA_INVALIDURL, -1);
        auto camera = ReconnectCamera(18081, "Mollavex");
        EXPECT_FALSE(camera->ConnectVia(camera.get()));
        ASSERT_TRUE(camera->IsReconnecting());
        if (how == 0) {
            camera->Disconnect(true);
        } else if (how == 1) {
            camera->DisconnectFor(camera.get());
        } else {
            camera.reset();
        }
        if (camera) {
            EXPECT_FALSE(camera->IsReconnecting());
        }
        EXPECT_EQ(ConnectAttempts(), how + 1) << "no attempt after the stop";
        // The camera is not tried again until a connect fails once more.
        m_clock.Advance(60000);
    }
}

// A camera at an address outside the world that takes the connection and never answers (a
// channel on a connection of its own whose camera is gone): disconnecting or deleting it, or
// deleting the NVR that holds it, ends its reconnection's look at the network in the middle;
// nothing waits out the look's time-out.
TEST_F(SimFixture, StoppingACameraEndsItsReconnectionsLookAtASilentPeer)
{
    vyra::test::ScriptedTcpServer silent;
    silent.SetSilent(true);
    ASSERT_TRUE(silent.IsListening());
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        vyrasim::SimControl::SetReach(false); // the first connect fails at once
        std::shared_ptr<CNVSInfo> nvr;
        std::shared_ptr<CSiteInfo> camera;
        if (how == 2) {
            nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
            camera = std::make_shared<CSiteInfo>(nvr.get());
            camera->SetIP(QStringLiteral("127.0.0.1"));
            camera->SetPort(QString::number(silent.Port()), 0);
            ASSERT_TRUE(camera->SetDirectMode());
            nvr->ReplaceChannels({ camera });
        } else {
            camera = ReconnectCamera(silent.Port(), "Mollavex");
        }
        EXPECT_FALSE(camera->ConnectVia(camera.get()));
        ASSERT_TRUE(camera->IsReconnecting());
        vyrasim::SimControl::SetReach(true, 120000);
        const int looks = silent.ConnectionCount();
        m_clock.Advance(CSiteInfo::kReconnectFirstMs);
        ASSERT_TRUE(silent.WaitFor([&] { return silent.ConnectionCount() > looks; }));
        QElapsedTimer spent;
        spent.start();
        if (how == 0) {
            camera->Disconnect(true);
            EXPECT_FALSE(camera->IsReconnecting());
        } else if (how == 1) {
            camera.reset();
        } else {
            camera.reset();
            nvr.reset();
        }
        EXPECT_LT(spent.elapsed(), 30000) << "the look ran to its time-out";
    }
    vyrasim::SimControl::SetReach(false);
}

// A real camera whose answer never comes: deleting it ends the reconnect thread's connect in
// progress, not after the connect's deadline.
TEST_F(SimFixture, DeletingAnOnvifCameraEndsItsReconnectInTheMiddleOfAConnect)
{
    CDeviceClock::Set(nullptr); // real pauses: the peer's lateness is real time
    onviftest::PeerProcess peer;
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("calls.log"));
    QString why;
    bool missing = false;
    // Nobody listens for 2 s; then the camera takes every request and never answers.
    ASSERT_TRUE(peer.Start(onviftest::OnvifPeers::Script(QStringLiteral("onvif_responder.py")),
        { QStringLiteral("--late"), QStringLiteral("2"), QStringLiteral("--behave"),
            QStringLiteral("silent"), QStringLiteral("--rtsp-port"), QStringLiteral("1"),
            QStringLiteral("--log"), logPath },
        &why, &missing))
        << why.toStdString();
    auto camera = ReconnectCamera(peer.Port(), "ONVIF");
    EXPECT_FALSE(camera->ConnectVia(camera.get())) << "refused: nobody listens yet";
    ASSERT_TRUE(camera->IsReconnecting());
    // Once the camera listens, the thread's next attempt is taken and never answered.
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            QFile log(logPath);
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("UP");
        },
        20000));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !camera->IsReconnectIdle(); }, 20000));
    QElapsedTimer spent;
    spent.start();
    camera.reset();
    EXPECT_LT(spent.elapsed(), 1000);
}

namespace {

// A camera of our ONVIF responder that listens only once the test creates its gate file.
struct GatedPeer {
    onviftest::PeerProcess peer;
    QString gate;
    QString log;

    bool Start(const QTemporaryDir& dir, const QString& name, const QStringList& extra)
    {
        gate = dir.filePath(name + QStringLiteral(".up"));
        log = dir.filePath(name + QStringLiteral(".log"));
        QString why;
        bool missing = false;
        const bool ok
            = peer.Start(onviftest::OnvifPeers::Script(QStringLiteral("onvif_responder.py")),
                QStringList { QStringLiteral("--listen-when"), gate, QStringLiteral("--rtsp-port"),
                    QStringLiteral("1"), QStringLiteral("--log"), log }
                    + extra,
                &why, &missing);
        EXPECT_TRUE(ok) << why.toStdString();
        return ok;
    }
    void LetUp() const
    {
        QFile f(gate);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    int Count(const char* line) const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(line)) : 0;
    }
};

} // namespace

// Two real cameras reconnecting at once: deleting one ends its connect in progress only; the
// other's connect, on its own thread, goes through as begun.
TEST_F(SimFixture, DeletingOneOnvifCameraLeavesTheConnectsOfTheOthers)
{
    QTemporaryDir dir;
    GatedPeer held, slow;
    // The one never answers; the other answers its first call a little late, so that its
    // connect is under way when the first is deleted, and the rest at once: the whole connect
    // stays far within what a connect may take, also on a loaded machine.
    ASSERT_TRUE(held.Start(
        dir, QStringLiteral("held"), { QStringLiteral("--behave"), QStringLiteral("silent") }));
    ASSERT_TRUE(slow.Start(dir, QStringLiteral("slow"),
        { QStringLiteral("--delay-seconds"), QStringLiteral("0.6"), QStringLiteral("--delay-only"),
            QStringLiteral("GetSystemDateAndTime") }));
    // The kept camera has one attempt (the clock is held): however slowly a loaded machine
    // lets the peer answer, the bound on a whole connect must not end it, only the deletion
    // could.
    vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(600000);
    const auto unbound
        = qScopeGuard([] { vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(0); });
    auto deleted = ReconnectCamera(held.peer.Port(), "ONVIF");
    auto kept = ReconnectCamera(slow.peer.Port(), "ONVIF");
    kept->SetID(QStringLiteral("cam-2"));
    EXPECT_FALSE(deleted->ConnectVia(deleted.get())) << "refused: nobody listens yet";
    EXPECT_FALSE(kept->ConnectVia(kept.get()));
    ASSERT_TRUE(deleted->IsReconnecting());
    ASSERT_TRUE(kept->IsReconnecting());
    held.LetUp();
    slow.LetUp();
    ASSERT_TRUE(vyra::WaitPumping([&] { return held.Count("UP") && slow.Count("UP"); }, 60000));
    m_clock.Advance(CSiteInfo::kReconnectFirstMs); // both threads make their attempt
    ASSERT_TRUE(vyra::WaitPumping(
        [&] { return held.Count("CALL held") && slow.Count("CALL GetSystemDateAndTime"); }, 60000));
    deleted.reset();
    // The held clock lets no second attempt through: only the first one can connect.
    ASSERT_TRUE(vyra::WaitPumping([&] { return !kept->IsReconnecting(); }, 60000));
    EXPECT_TRUE(kept->IsConnected());
    EXPECT_EQ(slow.Count("CALL GetSystemDateAndTime"), 1);
    EXPECT_EQ(slow.Count("CALL GetStreamUri"), 1);
}

namespace {

// A held clock that counts the sleeps begun: two begun after a move of the time mean that
// the reconnect thread has looked at the new time and is waiting again.
class CountingClock : public devtest::HeldClock {
public:
    void SleepMs(uint64_t ms) override
    {
        ++m_sleeps;
        HeldClock::SleepMs(ms);
    }
    int Sleeps() const { return m_sleeps.load(); }

private:
    std::atomic<int> m_sleeps { 0 };
};

} // namespace

// While the operator modifies or deletes the camera its reconnection makes no attempt: the
// camera must not come live on its old address in the middle of the edit. The attempt comes
// when the edit ends.
TEST_F(SimFixture, NoReconnectAttemptWhileTheOperatorEditsTheCamera)
{
    CountingClock clock;
    CDeviceClock::Set(&clock);
    vyrasim::SimControl::RefuseConnect(kFrontDoorKey, VYRA_INVALIDURL, 1);
    auto camera = ReconnectCamera(18081, "Mollavex");
    EXPECT_FALSE(camera->ConnectVia(camera.get()));
    ASSERT_TRUE(camera->IsReconnecting());
    camera->SetReconnectPaused(true); // the Modify dialog opens

    for (int pause = 0; pause < 3; ++pause) {
        const int sleeps = clock.Sleeps();
        clock.Advance(CSiteInfo::kReconnectMaxMs);
        ASSERT_TRUE(vyra::WaitPumping(
            [&] {
                return (clock.Sleeps() >= sleeps + 2 && camera->IsReconnectIdle())
                    || !camera->IsReconnecting();
            },
            20000));
        EXPECT_EQ(ConnectAttempts(), 1) << "pause " << pause;
        EXPECT_FALSE(camera->IsConnected());
        EXPECT_TRUE(camera->IsReconnecting());
    }

    camera->SetReconnectPaused(false); // the dialog closes
    clock.Advance(CSiteInfo::kReconnectMaxMs);
    ASSERT_TRUE(vyra::WaitPumping([&] { return camera->IsConnected(); }, 20000));
    EXPECT_EQ(ConnectAttempts(), 2);
    camera.reset();
    CDeviceClock::Set(&m_clock);
}

// A channel on a connection of its own whose camera is being retried is put back onto its
// NVR's connection while an attempt of it is under way: the attempt ends there, and whatever
// the camera answers later neither replaces the NVR's connection id nor leaves a connection
// of its own open.
TEST_F(SimFixture, ASwitchOntoTheNvrsConnectionEndsTheChannelsConnectInFlight)
{
    constexpr int64_t kAnswerMs = 60000;
    constexpr int kNvrConnection = 4242;
    const struct {
        const char* how;
        bool worker; // the connect worker's connect, else the reconnect thread's
        bool answers; // the camera answers once the held time has passed
    } cases[] = {
        { "reconnect thread, camera answers", false, true },
        { "reconnect thread, camera stays away", false, false },
        { "connect worker, camera answers", true, true },
    };
    vyrasim::SimControl::UseManualClock(1765700000000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        vyrasim::SimControl::SetConnectDelay(kFrontDoorKey, 0);
        vyrasim::SimControl::RestoreLink(kFrontDoorKey);
        auto camera = ReconnectCamera(18081, "Mollavex");
        std::thread worker;
        if (c.worker) {
            vyrasim::SimControl::SetConnectDelay(kFrontDoorKey, kAnswerMs);
            worker = std::thread([&] { camera->ConnectVia(camera.get()); });
        } else {
            vyrasim::SimControl::RefuseConnect(kFrontDoorKey, VYRA_INVALIDURL, 1);
            EXPECT_FALSE(camera->ConnectVia(camera.get()));
            ASSERT_TRUE(camera->IsReconnecting());
            vyrasim::SimControl::SetConnectDelay(kFrontDoorKey, kAnswerMs);
            if (!c.answers)
                vyrasim::SimControl::DropLink(kFrontDoorKey);
            m_clock.Advance(CSiteInfo::kReconnectFirstMs);
        }
        ASSERT_TRUE(
            vyra::WaitPumping([] { return vyrasim::SimControl::WaitingConnects() == 1; }, 20000));

        EXPECT_TRUE(camera->SwitchToNVRMode(kNvrConnection));
        vyrasim::SimControl::AdvanceClock(kAnswerMs); // an attempt still held comes back now
        if (worker.joinable())
            worker.join();
        ASSERT_TRUE(vyra::WaitPumping(
            [&] {
                return vyrasim::SimControl::WaitingConnects() == 0 && !camera->IsReconnecting();
            },
            20000));
        EXPECT_FALSE(camera->IsDirectMode());
        EXPECT_EQ(camera->GetConnectionID(), kNvrConnection);
        EXPECT_EQ(vyrasim::SimControl::ConnectionCount(kFrontDoorKey), 0);
        EXPECT_FALSE(camera->IsOffline());
        EXPECT_FALSE(camera->IsConnectionLost());
    }
}

// A channel ticked for a connection of its own whose camera does not answer at that moment is
// tried again, as one that did not answer at the start is.
TEST_F(SimFixture, ASwitchToItsOwnConnectionThatFailsIsTriedAgain)
{
    auto camera = ReconnectCamera(18081, "Mollavex");
    camera->SetConnectionID(-1);
    ASSERT_TRUE(camera->SwitchToNVRMode(4242));
    vyrasim::SimControl::RefuseConnect(kFrontDoorKey, VYRA_INVALIDURL, 1);
    EXPECT_FALSE(camera->SwitchToDirectMode());
    EXPECT_TRUE(camera->IsDirectMode());
    EXPECT_TRUE(camera->IsReconnecting());
    EXPECT_TRUE(camera->IsOffline());
    m_clock.Advance(CSiteInfo::kReconnectFirstMs);
    ASSERT_TRUE(vyra::WaitPumping([&] { return camera->IsConnected(); }, 20000));
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(kFrontDoorKey), 1);
    EXPECT_FALSE(camera->IsOffline());
}

// An NVR's channel on a connection of its own tells the main window of its loss and its return
// by its full key: the bare channel id names no device there (or another one).
TEST_F(SimFixture, AChannelsOwnReconnectionIsToldByItsFullKey)
{
    auto& frame = MakeFrame();
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetPort(QStringLiteral("18084"), 0);
    auto channel = std::make_shared<CSiteInfo>(nvr.get());
    channel->SetID(QStringLiteral("2"));
    channel->SetIP(QStringLiteral("127.0.0.1"));
    channel->SetPort(QStringLiteral("18081"), 0);
    channel->SetUsername(QStringLiteral("admin"));
    channel->SetPassword(QStringLiteral("admin"));
    channel->SetPluginName(QStringLiteral("Mollavex"));
    ASSERT_TRUE(channel->SetDirectMode());
    nvr->ReplaceChannels({ channel });
    const QString key = channel->GetFullID();
    ASSERT_NE(key, channel->GetID());

    vyrasim::SimControl::RefuseConnect(kFrontDoorKey, VYRA_INVALIDURL, 1);
    EXPECT_FALSE(channel->ConnectVia(channel.get()));
    ASSERT_TRUE(channel->IsReconnecting());
    m_clock.Advance(CSiteInfo::kReconnectFirstMs);
    ASSERT_TRUE(vyra::WaitPumping([&] { return frame.Ids().size() == 2; }, 20000));
    EXPECT_EQ(frame.Commands(),
        (std::vector<std::pair<int, QString>> {
            { ID_CAMERA_CONNECTION_CHANGED, key }, { ID_CAMERA_CONNECTION_CHANGED, key } }));
    channel->Disconnect(true);
}
