// Real ONVIF cameras through the engine API, against real peers on 127.0.0.1: GStreamer's RTSP
// server and our ONVIF responder (tests/data/onvif). Skipped only when GStreamer's packages are
// not installed (scripts/deps.sh installs them).

#include "sdk/vyrasite/OnvifEngine.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/VyraOnvif.h"
#include "sdk/vyrasite/vyrasite.h"

#include "tests/common/ScriptedTcpServer.h"
#include "tests/common/TestEnv.h"
#include "tests/sdk/OnvifPeers.h"

#include "platform/core/Trace.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

using onviftest::OnvifPeers;
using onviftest::PeerProcess;
using onviftest::WaitFor;

namespace {

// Every wait ends on its event; this only ends one whose event never comes, and is long because
// a parallel test run may starve the peers' encoders for a while.
constexpr int kWaitMs = 60000;

struct Grab {
    int width = 0, height = 0;
    bool jpeg = false;
    std::vector<uint8_t> bytes;
};

class OnvifEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_peers = new OnvifPeers();
        bool missing = false;
        if (!s_peers->Start(&s_why, &missing)) {
            s_missing = missing;
            delete s_peers;
            s_peers = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_peers;
        s_peers = nullptr;
    }
    void SetUp() override
    {
        if (!s_peers && s_missing)
            GTEST_SKIP() << "GStreamer's RTSP server is not installed (scripts/deps.sh): "
                         << s_why.toStdString();
        ASSERT_NE(s_peers, nullptr) << s_why.toStdString();
        // The engine's own answers, not what a second look at the network finds.
        vyrasim::SimControl::SetReach(false);
        m_monitor.Object(CreateSiteConnectionMode(".", 0));
    }
    void TearDown() override
    {
        for (int id : m_ids)
            m_monitor.De_Si(id);
    }

    int Connect(int port, const char* password = "secret", int stream = 1, int* errorOut = nullptr)
    {
        int error = 12345;
        const int id = m_monitor.Cr_Si("127.0.0.1", port, "admin", password, error, nullptr,
            VYRA_PLUGIN_ONVIF, stream, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
            1, false);
        if (errorOut)
            *errorOut = error;
        if (id >= 0) {
            m_ids.push_back(id);
            EXPECT_EQ(error, 0);
        } else {
            EXPECT_EQ(error, id) << "the error comes back as result and as out argument";
        }
        return id;
    }

    static bool Play(int id)
    {
        VyraSite site;
        site.Object(id);
        return site.S_ON_DDCH_ONE(0, 1) && site.Play("");
    }

    // Waits for a picture newer than the last one handed over and copies it out, the way the
    // live pump reads a direct camera.
    static bool NextPicture(int id, Grab& out, int timeoutMs = kWaitMs)
    {
        VyraSite site;
        site.Object(id);
        if (!WaitFor([&] { return site.CurImageID(0) != 0; }, timeoutMs))
            return false;
        int cookie = 0;
        if (!site.CurImageLock(0, cookie))
            return false;
        BITMAPINFO bmi;
        unsigned char* data = nullptr;
        RECT rect;
        bool ok = site.CurImageGet(0, &bmi, &data, &rect) == VYRA_IMAGE_NEW;
        out.jpeg = !site.IsMPEG(0);
        if (ok && !out.jpeg) {
            ok = site.GetH264RowImage(0, &data, &bmi, cookie) && data;
            out.width = bmi.bmiHeader.biWidth;
            out.height = bmi.bmiHeader.biHeight;
            if (ok)
                out.bytes.assign(data, data + size_t(out.width) * size_t(out.height) * 3);
        } else if (ok) {
            int size = 0;
            ok = site.GetJPEGRowImage(0, &data, &size, cookie) && data && size > 0;
            out.width = bmi.bmiHeader.biWidth;
            out.height = bmi.bmiHeader.biHeight;
            if (ok)
                out.bytes.assign(data, data + size);
        }
        EXPECT_TRUE(site.CurImageUnLock(0, cookie));
        return ok;
    }

    // A camera of the responder, playing, with its first picture handed over.
    int PlayingCamera(Grab& first)
    {
        const int id = Connect(s_peers->OnvifPort());
        EXPECT_GE(id, 0);
        EXPECT_TRUE(id >= 0 && Play(id));
        EXPECT_TRUE(id >= 0 && NextPicture(id, first));
        return id;
    }

    static OnvifPeers* s_peers;
    static QString s_why;
    static bool s_missing;
    VyraMonitor m_monitor;
    std::vector<int> m_ids;
};

OnvifPeers* OnvifEngineTest::s_peers = nullptr;
QString OnvifEngineTest::s_why;
bool OnvifEngineTest::s_missing = false;

TEST_F(OnvifEngineTest, PlaysH264DecodedIntoRowsAndSwitchesToTheSecondProfile)
{
    const int id = Connect(s_peers->OnvifPort());
    ASSERT_GE(id, 0);
    EXPECT_EQ(VyraOnvif_GetModelName(id), "TestCam-1");
    std::string codec;
    int w = 0, h = 0;
    ASSERT_TRUE(VyraOnvif_GetStreamProfile(id, 0, codec, w, h));
    EXPECT_EQ(codec, "H264");
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    ASSERT_TRUE(VyraOnvif_GetStreamProfile(id, 1, codec, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_FALSE(VyraOnvif_GetStreamProfile(id, 2, codec, w, h));

    VyraSite site;
    site.Object(id);
    EXPECT_EQ(site.GetPTZBitSet(), 12u);
    EXPECT_TRUE(site.IsPTZ_Dome(0));
    ASSERT_TRUE(Play(id));
    Grab first, second;
    ASSERT_TRUE(NextPicture(id, first));
    EXPECT_FALSE(first.jpeg);
    EXPECT_TRUE(site.IsH264(0));
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 360);
    EXPECT_TRUE(site.ConnectionStatus());
    EXPECT_GT(site.CurTimeGet(0), 0);
    ASSERT_TRUE(NextPicture(id, second));
    EXPECT_NE(first.bytes, second.bytes) << "the pattern moves";
    // Channels a single camera does not have.
    int cookie = 0;
    EXPECT_FALSE(site.CurImageLock(1, cookie));
    EXPECT_FALSE(site.Play("3"));

    // The stream switch of a direct camera is a new connection on the other stream.
    ASSERT_TRUE(m_monitor.De_Si(id));
    EXPECT_FALSE(site.ConnectionStatus());
    EXPECT_FALSE(m_monitor.De_Si(id));
    const int id2 = Connect(s_peers->OnvifPort(), "secret", 2);
    ASSERT_GE(id2, 0);
    ASSERT_TRUE(Play(id2));
    Grab small;
    ASSERT_TRUE(NextPicture(id2, small));
    EXPECT_EQ(small.width, 320);
    EXPECT_EQ(small.height, 180);
    EXPECT_TRUE(
        s_peers->WaitForCall(QStringLiteral("CALL GetStreamUri ProfileToken=sub"), kWaitMs));
}

TEST_F(OnvifEngineTest, TheImageStaysPutWhileAReaderHoldsItsLock)
{
    Grab g;
    const int id = PlayingCamera(g);
    ASSERT_FALSE(HasFailure());
    VyraSite site;
    site.Object(id);
    int cookie = 0;
    ASSERT_TRUE(site.CurImageLock(0, cookie));
    unsigned char* held = nullptr;
    BITMAPINFO bmi;
    ASSERT_TRUE(site.GetRowImage(0, &held, &bmi, cookie));
    // New pictures arrive meanwhile; the held one is neither replaced nor freed.
    ASSERT_TRUE(WaitFor([&] { return site.CurImageID(0) != 0; }, kWaitMs));
    unsigned char* again = nullptr;
    EXPECT_EQ(site.CurImageGet(0, &bmi, &again, nullptr), VYRA_IMAGE_SAME);
    EXPECT_EQ(again, held);
    EXPECT_FALSE(site.GetRowImage(0, &held, &bmi, cookie + 1)) << "a cookie nobody holds";
    EXPECT_TRUE(site.CurImageUnLock(0, cookie));
    EXPECT_FALSE(site.CurImageUnLock(0, cookie)) << "each lock is released once";
}

TEST_F(OnvifEngineTest, RowsAreMadeForShownStreamsOnlyAndOncePerPicture)
{
    const int id = Connect(s_peers->OnvifPort());
    ASSERT_GE(id, 0);
    ASSERT_TRUE(Play(id));
    vyraonvif::OnvifEngine& engine = vyraonvif::OnvifEngine::Get();
    auto stats = [&] { return engine.ReaderStats(id); };
    auto picturesReach
        = [&](int64_t n) { return WaitFor([&] { return stats().pictures >= n; }, kWaitMs); };
    // Nobody takes the stream's pictures: none is converted.
    ASSERT_TRUE(picturesReach(3));
    EXPECT_EQ(stats().conversions, 0);

    // The first picture taken is converted on the ask.
    Grab g;
    do
        ASSERT_TRUE(NextPicture(id, g));
    while (g.jpeg); // the camera's snapshot may have stood in for the first picture
    const int64_t atTake = stats().pictures;
    EXPECT_GE(stats().conversions, 1);
    EXPECT_EQ(stats().taken, 1);
    EXPECT_EQ(g.width, 640);

    // Now shown: the next pictures come with their rows made by the reader, before any ask.
    ASSERT_TRUE(picturesReach(atTake + 2));
    EXPECT_GE(stats().conversions, 2);
    EXPECT_EQ(stats().taken, 1);
    ASSERT_TRUE(NextPicture(id, g));
    EXPECT_EQ(stats().taken, 2);

    // No longer taken: after a few pictures the conversions stop.
    ASSERT_TRUE(picturesReach(stats().pictures + 6));
    const int64_t converted = stats().conversions;
    EXPECT_LE(converted, stats().pictures);
    ASSERT_TRUE(picturesReach(stats().pictures + 3));
    EXPECT_EQ(stats().conversions, converted);
}

TEST_F(OnvifEngineTest, RefusalsComeBackAsTheEngineErrors)
{
    vyra::HttpResponder web;
    web.SetRoute(
        "/onvif/device_service", vyra::HttpScript::Text("<html><body>router login</body></html>"));
    vyra::HttpResponder huge;
    huge.SetFallback(vyra::HttpScript::Text(QByteArray(4 << 20, 'x')));
    vyra::HttpResponder broken;
    broken.SetFallback(vyra::HttpScript::Text(
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><Get"));
    const struct {
        const char* what;
        int port;
        const char* password;
        int expected;
    } cases[] = {
        { "wrong password", s_peers->OnvifPort(), "wrong", VYRA_AUTHENTICATIONERR },
        { "no password", s_peers->OnvifPort(), "", VYRA_AUTHENTICATIONERR },
        { "nobody listening", vyra::test::ClosedLoopbackPort(), "secret", VYRA_INVALIDURL },
        { "a web page, not ONVIF", web.Port(), "secret", VYRA_INVALIDPLUGIN },
        { "an endless answer", huge.Port(), "secret", VYRA_INVALIDPLUGIN },
        { "broken XML", broken.Port(), "secret", VYRA_INVALIDPLUGIN },
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(Connect(c.port, c.password, 1, &error), c.expected) << c.what;
    }
    EXPECT_TRUE(s_peers->WaitForCall(QStringLiteral("CALL GetCapabilities refused"), kWaitMs))
        << "the responder saw the wrong digest";
}

TEST_F(OnvifEngineTest, PtzWordsBecomeOnvifMovesInOrder)
{
    const int id = Connect(s_peers->OnvifPort());
    ASSERT_GE(id, 0);
    VyraSite site;
    site.Object(id);
    EXPECT_EQ(site.DOME_CONTROL("LEFT", 0, 100, 50, 0, 0, 0), 1);
    EXPECT_EQ(site.DOME_CONTROL("STOP", 0, 100, 50, 0, 0, 0), 1);
    EXPECT_EQ(site.DOME_CONTROL("ZOOM_IN", 0, 50, 50, 0, 0, 0), 1);
    EXPECT_EQ(site.DOME_CONTROL("HOME", 0, 100, 50, 0, 0, 0), 1);
    EXPECT_EQ(site.DOME_CONTROL("FOCUS_NEAR", 0, 100, 50, 0, 0, 0), 0);
    EXPECT_EQ(site.DOME_CONTROL("LEFT", 1, 100, 50, 0, 0, 0), 0) << "no channel 1";
    ASSERT_EQ(site.DOME_CONTROL_REFRESH_PRESET(0, 0), 1);
    ASSERT_EQ(site.DOME_CONTROL_GET_PRESET_COUNT(0, 0), 1);
    char name[32] = {};
    ASSERT_EQ(site.DOME_CONTROL_GET_PRESET_NAME(0, 0, 0, name, sizeof name), 1);
    EXPECT_STREQ(name, "Gate");
    EXPECT_EQ(site.DOME_CONTROL_GO_PRESET(0, 0, "Gate"), 1);
    EXPECT_EQ(site.DOME_CONTROL_GO_PRESET(0, 0, "Nowhere"), 0);
    EXPECT_EQ(site.DOME_CONTROL_SET_PRESET(0, 0, "Door"), 1);
    ASSERT_TRUE(s_peers->WaitForCall(QStringLiteral("CALL SetPreset"), kWaitMs));

    QStringList ptz;
    for (const QString& line : s_peers->Calls())
        if (line.contains(QLatin1String("Move")) || line.contains(QLatin1String("Stop"))
            || line.contains(QLatin1String("Preset")) || line.contains(QLatin1String("Home")))
            ptz << line;
    const QStringList tail = ptz.mid(ptz.size() - 7);
    EXPECT_EQ(tail,
        (QStringList { QStringLiteral("CALL ContinuousMove pan=-1.000 tilt=0.000 zoom=0.000"),
            QStringLiteral("CALL Stop ProfileToken=main"),
            QStringLiteral("CALL ContinuousMove pan=0.000 tilt=0.000 zoom=0.500"),
            QStringLiteral("CALL GotoHomePosition ProfileToken=main"),
            QStringLiteral("CALL GetPresets ProfileToken=main"),
            QStringLiteral("CALL GotoPreset PresetToken=1"),
            QStringLiteral("CALL SetPreset PresetName=Door") }))
        << ptz.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OnvifEngineTest, AStreamThatStopsIsShownLostAndComesBackWithNoPasswordTraced)
{
    // The stream's address carries the camera's password; the reader's trace lines of the
    // loss name the address without it.
    std::mutex traceMutex;
    QString trace;
    vyra::SetTraceSink([&](const QString& line) {
        std::lock_guard<std::mutex> lock(traceMutex);
        trace += line;
    });
    auto traced = [&] {
        std::lock_guard<std::mutex> lock(traceMutex);
        return trace;
    };
    Grab g;
    const int id = PlayingCamera(g);
    ASSERT_FALSE(HasFailure());
    VyraSite site;
    site.Object(id);
    s_peers->StopRtsp();
    EXPECT_TRUE(WaitFor([&] { return !site.ConnectionStatus(); }, kWaitMs));
    EXPECT_TRUE(
        WaitFor([&] { return traced().contains(QLatin1String("RTSP stream rtsp://")); }, kWaitMs));
    QString why;
    ASSERT_TRUE(s_peers->StartRtspAgain(&why)) << why.toStdString();
    EXPECT_TRUE(WaitFor([&] { return site.ConnectionStatus(); }, kWaitMs));
    ASSERT_TRUE(NextPicture(id, g));
    EXPECT_EQ(g.width, 640);
    EXPECT_GE(vyraonvif::OnvifEngine::Get().ReaderStats(id).opens, 2);
    vyra::SetTraceSink({});
    EXPECT_FALSE(traced().contains(QLatin1String("secret"))) << traced().toStdString();
    EXPECT_TRUE(traced().contains(QLatin1String("127.0.0.1"))) << traced().toStdString();
}

// The camera moves its stream while it plays (the stored address then answers 404): after a
// few failed attempts the camera is asked for its stream address again and the picture
// comes back from the new one.
TEST_F(OnvifEngineTest, ACameraThatMovesItsStreamIsAskedForItsAddressAgain)
{
    OnvifPeers peers; // its own: its paths change
    QString why;
    bool missing = false;
    ASSERT_TRUE(peers.Start(&why, &missing)) << why.toStdString();
    const int id = Connect(peers.OnvifPort());
    ASSERT_GE(id, 0);
    ASSERT_TRUE(Play(id));
    Grab g;
    ASSERT_TRUE(NextPicture(id, g));
    const auto asked
        = [&] { return int(peers.Calls().filter(QLatin1String("CALL GetStreamUri")).size()); };
    ASSERT_EQ(asked(), 1);

    const QStringList moved { QStringLiteral("--stream-prefix"), QStringLiteral("/moved") };
    peers.StopRtsp();
    ASSERT_TRUE(peers.RestartOnvif(moved, &why)) << why.toStdString();
    ASSERT_TRUE(
        peers.StartRtspAgain(&why, { QStringLiteral("--prefix"), QStringLiteral("/moved") }))
        << why.toStdString();
    VyraSite site;
    site.Object(id);
    ASSERT_TRUE(WaitFor([&] { return asked() >= 2; }, kWaitMs)) << "asked again";
    // Pictures from now on come from the new address only: the old one answers 404.
    const auto pictures = [&] { return vyraonvif::OnvifEngine::Get().ReaderStats(id).pictures; };
    const int64_t before = pictures();
    ASSERT_TRUE(WaitFor([&] { return pictures() > before; }, kWaitMs)) << "the picture comes back";
    ASSERT_TRUE(NextPicture(id, g));
    EXPECT_EQ(g.width, 640);
    EXPECT_TRUE(WaitFor([&] { return site.ConnectionStatus(); }, kWaitMs));
    EXPECT_GE(vyraonvif::OnvifEngine::Get().ReaderStats(id).opens, 2);
}

TEST_F(OnvifEngineTest, AHeldArrowSendsOneMoveAndTheReleaseOneStop)
{
    const int id = Connect(s_peers->OnvifPort());
    ASSERT_GE(id, 0);
    VyraSite site;
    site.Object(id);
    auto count = [](const QStringList& calls, const char* op) {
        return int(std::count_if(calls.begin(), calls.end(),
            [&](const QString& l) { return l.startsWith(QLatin1String(op)); }));
    };
    const QStringList before = s_peers->Calls();
    // A control pad repeats the word of a held arrow about a hundred times a second; a change
    // of speed or direction is a new move.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(site.DOME_CONTROL("LEFT", 0, i < 200 ? 100 : 50, 50, 0, 0, 0), 1);
    ASSERT_EQ(site.DOME_CONTROL("STOP", 0, 50, 50, 0, 0, 0), 1);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(site.DOME_CONTROL("LEFT", 0, 50, 50, 0, 0, 0), 1);
    ASSERT_EQ(site.DOME_CONTROL("STOP", 0, 50, 50, 0, 0, 0), 1);
    ASSERT_TRUE(WaitFor(
        [&] { return count(s_peers->Calls(), "CALL Stop") - count(before, "CALL Stop") == 2; },
        kWaitMs));
    const QStringList calls = s_peers->Calls().mid(before.size());
    EXPECT_EQ(count(calls, "CALL ContinuousMove"), 3)
        << calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(calls.filter(QLatin1String("pan=-0.500")).size(), 2);
}

// The operator lets go of the stick and closes the program (or disconnects the camera) while
// the camera is slow to answer the move: the stop queued behind it would be dropped with the
// connection, and the camera would turn on to its end stop. It is told to stop all the same,
// and not answering that stop holds the disconnect only briefly.
TEST_F(OnvifEngineTest, ADisconnectWhileTheCameraTurnsTellsItToStop)
{
    OnvifPeers slow; // answers moves and stops only after two minutes
    QString why;
    bool missing = false;
    ASSERT_TRUE(slow.Start(&why, &missing,
        { QStringLiteral("--delay-seconds"), QStringLiteral("120"), QStringLiteral("--delay-only"),
            QStringLiteral("ContinuousMove,Stop") }))
        << why.toStdString();
    const int id = Connect(slow.OnvifPort());
    ASSERT_GE(id, 0);
    VyraSite site;
    site.Object(id);
    ASSERT_EQ(site.DOME_CONTROL("LEFT", 0, 100, 50, 0, 0, 0), 1);
    ASSERT_TRUE(slow.WaitForCall(QStringLiteral("CALL ContinuousMove"), kWaitMs));
    ASSERT_EQ(site.DOME_CONTROL("STOP", 0, 100, 50, 0, 0, 0), 1); // behind the move in flight
    QElapsedTimer held;
    held.start();
    m_ids.erase(std::find(m_ids.begin(), m_ids.end(), id));
    ASSERT_TRUE(m_monitor.De_Si(id));
    EXPECT_LT(held.elapsed(), 30000) << "waited for the camera's answer";
    const QStringList ptz
        = slow.Calls().filter(QRegularExpression(QStringLiteral("^CALL (ContinuousMove|Stop)")));
    EXPECT_EQ(ptz.join(QLatin1Char('\n')).toStdString(),
        "CALL ContinuousMove pan=-1.000 tilt=0.000 zoom=0.000\n"
        "CALL Stop ProfileToken=main");
}

// A camera that nothing of ours turns, or whose turn the camera has ended, is sent nothing
// as it goes: a stop would also end a home move on its way.
TEST_F(OnvifEngineTest, ADisconnectSendsNoStopWhenNoMoveOfOursRuns)
{
    const struct {
        const char* what;
        std::vector<const char*> words;
    } cases[] = {
        { "nothing moved", {} },
        { "a move stopped", { "LEFT", "STOP" } },
        { "a move, then home", { "LEFT", "HOME" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = Connect(s_peers->OnvifPort());
        ASSERT_GE(id, 0);
        VyraSite site;
        site.Object(id);
        for (const char* word : c.words)
            ASSERT_EQ(site.DOME_CONTROL(word, 0, 100, 50, 0, 0, 0), 1);
        // Requests run in order: once the presets are in, the camera has answered the words.
        ASSERT_EQ(site.DOME_CONTROL_REFRESH_PRESET(0, 0), 1);
        const int before = int(s_peers->Calls().size());
        m_ids.erase(std::find(m_ids.begin(), m_ids.end(), id));
        ASSERT_TRUE(m_monitor.De_Si(id));
        const QStringList after = s_peers->Calls().mid(before);
        EXPECT_TRUE(after.filter(QStringLiteral("CALL Stop")).isEmpty())
            << after.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(OnvifEngineTest, TheCameraSnapshotStandsInUntilTheStreamDelivers)
{
    // The stream address leads nowhere; the snapshot address asks for HTTP digest.
    const QString jpeg = vyra::test::MakeTempDir(QStringLiteral("snap")) + QStringLiteral("/s.jpg");
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(jpeg, "JPG"));
    PeerProcess responder;
    QString why;
    bool missing = false;
    ASSERT_TRUE(responder.Start(OnvifPeers::Script(QStringLiteral("onvif_responder.py")),
        { QStringLiteral("--rtsp-port"), QString::number(vyra::test::ClosedLoopbackPort()),
            QStringLiteral("--snapshot"), jpeg, QStringLiteral("--http-digest") },
        &why, &missing))
        << why.toStdString();
    const int id = Connect(responder.Port());
    ASSERT_GE(id, 0) << "SOAP over HTTP digest";
    ASSERT_TRUE(Play(id));
    Grab g;
    ASSERT_TRUE(NextPicture(id, g));
    EXPECT_TRUE(g.jpeg);
    EXPECT_EQ(g.width, 160);
    EXPECT_EQ(g.height, 120);
    ASSERT_GE(g.bytes.size(), 2u);
    EXPECT_EQ(g.bytes[0], 0xFF);
    EXPECT_EQ(g.bytes[1], 0xD8);
}

TEST_F(OnvifEngineTest, MjpegIsHandedOverAsJpegAndGarbageCostsOnlyTheStream)
{
    PeerProcess mjpeg;
    QString why;
    bool missing = false;
    ASSERT_TRUE(mjpeg.Start(OnvifPeers::Script(QStringLiteral("onvif_responder.py")),
        { QStringLiteral("--rtsp-port"), QString::number(s_peers->RtspPort()),
            QStringLiteral("--main"), QStringLiteral("mjpeg") },
        &why, &missing))
        << why.toStdString();
    const int id = Connect(mjpeg.Port());
    ASSERT_GE(id, 0);
    ASSERT_TRUE(Play(id));
    Grab g;
    ASSERT_TRUE(NextPicture(id, g));
    EXPECT_TRUE(g.jpeg);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 360);
    EXPECT_EQ(g.bytes[0], 0xFF);
    EXPECT_EQ(g.bytes[1], 0xD8);

    // An "RTSP server" that answers every request with endless noise.
    vyra::test::ScriptedTcpServer noise;
    noise.SetHandler([](int, const QByteArray&) {
        QByteArray junk(64 << 10, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919) >> 3);
        return QList<QByteArray> { junk, junk, junk, junk };
    });
    PeerProcess liar;
    ASSERT_TRUE(liar.Start(OnvifPeers::Script(QStringLiteral("onvif_responder.py")),
        { QStringLiteral("--rtsp-port"), QString::number(noise.Port()) }, &why, &missing))
        << why.toStdString();
    const int bad = Connect(liar.Port());
    ASSERT_GE(bad, 0);
    ASSERT_TRUE(Play(bad));
    VyraSite site;
    site.Object(bad);
    EXPECT_TRUE(WaitFor([&] { return !site.ConnectionStatus(); }, kWaitMs));
    EXPECT_EQ(site.CurImageID(0), 0);
    EXPECT_TRUE(m_monitor.De_Si(bad));
}

} // namespace
