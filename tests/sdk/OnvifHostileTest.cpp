// ONVIF cameras that misbehave, through the engine API: our responder (tests/data/onvif) in its
// hostile modes on 127.0.0.1. No stream is played, so no RTSP server is needed.

#include "sdk/vyrasite/OnvifClient.h"
#include "sdk/vyrasite/OnvifEngine.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/VyraOnvif.h"
#include "sdk/vyrasite/vyrasite.h"

#include "tests/common/TestEnv.h"
#include "tests/sdk/OnvifPeers.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using onviftest::OnvifPeers;
using onviftest::PeerProcess;
using onviftest::WaitFor;

namespace {

constexpr int kPeerWaitMs = 60000;
// What a whole connect may take, with room for a loaded machine.
constexpr int kGiveUpMs = 8000 + 3000;

class OnvifHostileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine's own deadlines, not what a second look at the network finds.
        vyrasim::SimControl::SetReach(false);
        m_monitor.Object(CreateSiteConnectionMode(".", 0));
    }
    void TearDown() override
    {
        for (int id : m_ids)
            m_monitor.De_Si(id);
    }

    // Starts a responder with these extra arguments; false (and the test skipped or failed)
    // when it cannot start.
    bool StartResponder(PeerProcess& peer, const QStringList& extra)
    {
        m_log = vyra::test::MakeTempDir(QStringLiteral("onvif-hostile"))
            + QStringLiteral("/calls.log");
        QString why;
        bool missing = false;
        const QStringList args { QStringLiteral("--rtsp-port"), QStringLiteral("1"),
            QStringLiteral("--log"), m_log };
        if (peer.Start(OnvifPeers::Script(QStringLiteral("onvif_responder.py")), args + extra, &why,
                &missing))
            return true;
        ADD_FAILURE() << why.toStdString();
        return false;
    }

    QString Log() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    int Connect(int port, int* error)
    {
        const int id = m_monitor.Cr_Si("127.0.0.1", port, "admin", "secret", *error, nullptr,
            VYRA_PLUGIN_ONVIF, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1,
            false);
        if (id >= 0)
            m_ids.push_back(id);
        return id;
    }

    VyraMonitor m_monitor;
    std::vector<int> m_ids;
    QString m_log;
};

TEST_F(OnvifHostileTest, ACameraThatTricklesOrNeverAnswersIsGivenUpWithinTheDeadline)
{
    const struct {
        const char* what;
        QStringList args;
    } cases[] = {
        { "one byte every 6 s",
            { QStringLiteral("--behave"), QStringLiteral("trickle"),
                QStringLiteral("--trickle-seconds"), QStringLiteral("6") } },
        { "one byte every 0.05 s (every gap, and every header line, well inside the receive "
          "time-out; only the deadline ends it)",
            { QStringLiteral("--behave"), QStringLiteral("trickle"),
                QStringLiteral("--trickle-seconds"), QStringLiteral("0.05") } },
        { "never answers", { QStringLiteral("--behave"), QStringLiteral("silent") } },
    };
    for (const auto& c : cases) {
        PeerProcess peer;
        if (!StartResponder(peer, c.args))
            return;
        QElapsedTimer spent;
        spent.start();
        int error = 0;
        EXPECT_EQ(Connect(peer.Port(), &error), VYRA_INVALIDURL) << c.what;
        EXPECT_LT(spent.elapsed(), kGiveUpMs) << c.what;
        EXPECT_TRUE(Log().contains(QLatin1String("CALL GetSystemDateAndTime"))
            || Log().contains(QLatin1String("CALL held")))
            << c.what << ": the request reached the camera";
    }
}

// Each answer comes well inside a call's own time-out, but the answers together take longer
// than the whole connect may: the connect gives up at its limit. (Lowered here; the camera of
// the field answers just inside 4 s and would hold the connect for 20 s and more.)
TEST_F(OnvifHostileTest, ACameraPacingItsAnswersIsGivenUpAtTheWholeConnectsLimit)
{
    PeerProcess peer;
    if (!StartResponder(peer, { QStringLiteral("--delay-seconds"), QStringLiteral("0.4") }))
        return;
    vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(1000);
    int error = 0;
    const int id = Connect(peer.Port(), &error);
    vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(0);
    EXPECT_EQ(id, VYRA_INVALIDURL) << Log().toStdString();
    EXPECT_TRUE(Log().contains(QLatin1String("CALL GetCapabilities")));
    EXPECT_FALSE(Log().contains(QLatin1String("CALL GetStreamUri")));

    // Each answer alone is no fault: with room for all of them the camera connects.
    vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(60000);
    EXPECT_GE(Connect(peer.Port(), &error), 0) << Log().toStdString();
    vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(0);
}

// A camera silent all along has used the whole connect's time: the look at the network that
// tells why it failed gets only what is left, so a silent camera holds the start (and a
// reconnection being stopped) no longer than its connect may take.
TEST_F(OnvifHostileTest, ASilentCameraIsNotLookedForAgainPastTheConnectsLimit)
{
    PeerProcess peer;
    if (!StartResponder(peer, { QStringLiteral("--behave"), QStringLiteral("silent") }))
        return;
    vyrasim::SimControl::SetReach(true, 120000);
    vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(1000);
    QElapsedTimer spent;
    spent.start();
    int error = 0;
    EXPECT_EQ(Connect(peer.Port(), &error), VYRA_NOANSWER);
    EXPECT_LT(spent.elapsed(), 1000 + 30000) << "the look waited out its own time-out";
    vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(0);
    vyrasim::SimControl::SetReach(false);
}

TEST_F(OnvifHostileTest, AConnectInProgressIsAbortedAtOnce)
{
    PeerProcess peer;
    if (!StartResponder(peer, { QStringLiteral("--behave"), QStringLiteral("silent") }))
        return;
    std::atomic<int> result { 0 };
    std::atomic<bool> done { false };
    std::thread connecting([&] {
        int error = 0;
        result = Connect(peer.Port(), &error);
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return Log().contains(QLatin1String("CALL held")); }, kPeerWaitMs));
    QElapsedTimer spent;
    spent.start();
    VyraOnvif_AbortConnects();
    EXPECT_TRUE(WaitFor([&] { return done.load(); }, kPeerWaitMs));
    EXPECT_LT(spent.elapsed(), 1500);
    connecting.join();
    EXPECT_EQ(result.load(), VYRA_INVALIDURL);
}

TEST_F(OnvifHostileTest, ACameraClockHoursOffAcceptsOurToken)
{
    // The responder refuses a Created more than five minutes from its own clock: the token
    // must be made on the camera's time, read first.
    for (const char* offset : { "7200", "-7200" }) {
        PeerProcess peer;
        if (!StartResponder(peer, { QStringLiteral("--clock-offset"), QLatin1String(offset) }))
            return;
        int error = 0;
        EXPECT_GE(Connect(peer.Port(), &error), 0) << offset << " s: " << Log().toStdString();
        EXPECT_FALSE(Log().contains(QLatin1String("refused"))) << offset;
    }
}

TEST_F(OnvifHostileTest, AWellFormedAnswerOverTheCapIsRefused)
{
    const struct {
        int pad;
        bool connects;
    } cases[] = {
        { 4000, true },
        { int(vyraonvif::OnvifClient::kMaxAnswerBytes) + 1000, false },
    };
    for (const auto& c : cases) {
        PeerProcess peer;
        if (!StartResponder(peer, { QStringLiteral("--pad-profiles"), QString::number(c.pad) }))
            return;
        int error = 0;
        const int id = Connect(peer.Port(), &error);
        EXPECT_EQ(id >= 0, c.connects) << c.pad;
        if (!c.connects) {
            EXPECT_EQ(id, VYRA_INVALIDPLUGIN) << c.pad;
        }
        EXPECT_TRUE(Log().contains(QLatin1String("CALL GetProfiles"))) << c.pad;
    }
}

} // namespace
