// ONVIF cameras that misbehave, through the engine API: our responder (tests/data/onvif) in its
// hostile modes on 127.0.0.1. No stream is played, so no RTSP server is needed.

#include "platform/core/Clock.h"
#include "platform/core/HttpClient.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "sdk/vyrasite/OnvifClient.h"
#include "sdk/vyrasite/OnvifEngine.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/VyraOnvif.h"
#include "sdk/vyrasite/vyrasite.h"

#include "tests/common/TestEnv.h"
#include "tests/sdk/OnvifPeers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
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

// What a small ONVIF camera answers to each call of a connect.
QByteArray CameraAnswer(const QByteArray& operation, int port)
{
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(port) + "/onvif";
    QByteArray body;
    if (operation == "GetSystemDateAndTime")
        body = "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:UTCDateTime>"
               "<tt:Time><tt:Hour>12</tt:Hour><tt:Minute>0</tt:Minute><tt:Second>0</tt:Second>"
               "</tt:Time><tt:Date><tt:Year>2024</tt:Year><tt:Month>5</tt:Month><tt:Day>1"
               "</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime>"
               "</tds:GetSystemDateAndTimeResponse>";
    else if (operation == "GetCapabilities")
        body = "<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Device><tt:XAddr>" + base
            + "/device_service</tt:XAddr></tt:Device><tt:Media><tt:XAddr>" + base
            + "/media_service</tt:XAddr></tt:Media></tds:Capabilities>"
              "</tds:GetCapabilitiesResponse>";
    else if (operation == "GetDeviceInformation")
        body = "<tds:GetDeviceInformationResponse><tds:Manufacturer>Field</tds:Manufacturer>"
               "<tds:Model>Slow</tds:Model></tds:GetDeviceInformationResponse>";
    else if (operation == "GetProfiles")
        body = "<trt:GetProfilesResponse><trt:Profiles token=\"main\"><tt:Name>Main</tt:Name>"
               "<tt:VideoEncoderConfiguration token=\"e\"><tt:Name>e</tt:Name><tt:Encoding>"
               "H264</tt:Encoding><tt:Resolution><tt:Width>640</tt:Width><tt:Height>360"
               "</tt:Height></tt:Resolution></tt:VideoEncoderConfiguration></trt:Profiles>"
               "</trt:GetProfilesResponse>";
    else if (operation == "GetStreamUri")
        body = "<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>rtsp://127.0.0.1:1/main</tt:Uri>"
               "</trt:MediaUri></trt:GetStreamUriResponse>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
           "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
           "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Body>"
        + body + "</s:Body></s:Envelope>";
}

// A camera of the field answers each call just inside a call's own 4 s: the five calls of a
// connect would hold it for 20 s. The whole connect gives up at its limit of 8 s; a camera
// whose answers together stay inside it connects. The clock of the deadlines moves by the
// camera's pace with each answer, so no real time passes.
TEST_F(OnvifHostileTest, ACameraAnsweringEachCallJustInTimeIsGivenUpAtTheWholeConnectsLimit)
{
    const struct {
        int paceMs;
        bool connects;
    } cases[] = { { 3900, false }, { 1500, true } };
    vyra::ManualClock clock;
    vyra::HttpClient::SetClockForTests(&clock);
    vyraonvif::OnvifClient::SetClockForTests(&clock);
    const auto restore = qScopeGuard([] {
        vyraonvif::OnvifClient::SetClockForTests(nullptr);
        vyra::HttpClient::SetClockForTests(nullptr);
    });
    for (const auto& c : cases) {
        std::mutex mutex;
        QList<QByteArray> calls;
        vyra::HttpResponder camera;
        ASSERT_TRUE(camera.IsListening());
        camera.SetHandler([&](const vyra::HttpLoggedRequest& request) {
            // Content-Type: ...; action="<namespace>/<operation>"
            QByteArray action = request.Header("Content-Type");
            action = action.mid(action.lastIndexOf('/') + 1);
            action.chop(1);
            {
                std::lock_guard lock(mutex);
                calls.append(action);
            }
            clock.Advance(uint64_t(c.paceMs));
            return std::optional(vyra::HttpScript::Text(CameraAnswer(action, camera.Port())));
        });
        const uint64_t start = clock.NowMs();
        int error = 0;
        const int id = Connect(camera.Port(), &error);
        const uint64_t spent = clock.NowMs() - start;
        std::lock_guard lock(mutex);
        const std::string seen = QByteArray(calls.join(' ')).toStdString();
        if (c.connects) {
            EXPECT_GE(id, 0) << c.paceMs << ": " << seen;
            EXPECT_TRUE(calls.contains("GetStreamUri")) << seen;
        } else {
            EXPECT_EQ(id, VYRA_INVALIDURL) << c.paceMs << ": " << seen;
            EXPECT_FALSE(calls.contains("GetStreamUri")) << seen;
            EXPECT_LE(spent, uint64_t(8000 + c.paceMs)) << seen;
        }
        for (int open : m_ids)
            m_monitor.De_Si(open);
        m_ids.clear();
    }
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
