/*
 * Loads a small world file in place of the demo world and checks what the simulator makes of it:
 * which world texts it refuses, which recording spans and events it reports, and how it answers
 * CGI requests, both called directly and over HTTP. The fixture reloads the world before each
 * test, so a dropped link or a moved clock does not reach the next one. The device addresses,
 * logins and expected bodies below must match that world file.
 */
#include "SimTestUtil.h"

#include "platform/core/HttpClient.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "sdk/vyrasite/SimCgiServer.h"
#include "tests/common/TestEnv.h"

#include <pugixml.hpp>

#include <QFile>

using namespace simtest;
using vyrasim::SimControl;

namespace {

std::string WorldPath()
{
    return (vyra::test::DataDir() + QStringLiteral("/sim/small-world.xml")).toStdString();
}

class SimWorldTest : public SimTest {
protected:
    void SetUp() override
    {
        // The base goes first: it resets the simulator and sets the manual clock, and its demo
        // world is then replaced by the file's.
        SimTest::SetUp();
        std::string error;
        ASSERT_TRUE(SimControl::LoadWorldFile(WorldPath(), &error)) << error;
    }
};

TEST_F(SimWorldTest, BadWorldTextsAreRefusedWithAReasonAndKeepTheWorld)
{
    // The first text is cut off and does not parse. The others are well-formed XML with something
    // the loader must refuse: a wrong root name, a missing host, a repeated host and port, or a
    // value out of range, such as port 70000 (a port has 16 bits, at most 65535) or a span that
    // starts on 30 February.
    const char* bad[] = {
        "<VyraSimWorld><Camera host='a' port='1'>",
        "<World/>",
        "<VyraSimWorld><Camera port='80'/></VyraSimWorld>",
        "<VyraSimWorld><Camera host='a' port='70000'/></VyraSimWorld>",
        "<VyraSimWorld><Camera host='a' port='1'/><Camera host='a' port='1'/></VyraSimWorld>",
        "<VyraSimWorld><Camera host='a' port='1'><Stream width='0'/></Camera></VyraSimWorld>",
        "<VyraSimWorld><Camera host='a' port='1'><Stream width='5001'/></Camera></VyraSimWorld>",
        "<VyraSimWorld><Camera host='a' port='1'><Stream fps='0'/></Camera></VyraSimWorld>",
        "<VyraSimWorld><NVR family='other' host='a'/></VyraSimWorld>",
        "<VyraSimWorld><NVR host='a'><Recording days='5' eventEvery='1'/></NVR></VyraSimWorld>",
        "<VyraSimWorld><NVR host='a'><Recording days='99999'/></NVR></VyraSimWorld>",
        "<VyraSimWorld><Camera host='a' port='1' maxConnections='-1'/></VyraSimWorld>",
        "<VyraSimWorld><NVR host='a'><Span start='2026-02-30 00:00:00' "
        "end='2026-03-01 00:00:00'/></NVR></VyraSimWorld>",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(SimControl::LoadWorldText(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // A refused text must leave the world as it was, not empty or half replaced: the devices
    // loaded by SetUp are still listed, in the same order.
    EXPECT_EQ(SimControl::DeviceKeys(),
        (std::vector<std::string> {
            "127.0.0.1:18181", "127.0.0.1:18182", "127.0.0.1:18183", "127.0.0.2:1095" }));
    std::string error;
    EXPECT_FALSE(SimControl::LoadWorldFile("/nonexistent/world.xml", &error));
}

TEST_F(SimWorldTest, ExplicitSpansAndTimeZoneReachTheDayAnswer)
{
    const int id = Connect("127.0.0.2", 1095, "admin", "admin", VYRA_SITE_MOLL_PLAYBACK);
    ASSERT_GE(id, 0);
    VyraSite_RMS rms;
    rms.Object(id);
    char* text = nullptr;
    int length = 0;
    // The NVR's day of the 14th begins at 2026-01-13 16:00 UTC (bias -480 minutes).
    ASSERT_TRUE(rms.GetRecordInfo("2026/1/14", &text, &length));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text));
    pugi::xml_node tz = doc.document_element().child("TIMEZONE");
    EXPECT_EQ(tz.attribute("Bias").as_int(), -480);
    EXPECT_EQ(tz.attribute("TZID").as_int(), 1);
    // Pairs of start second and site number, in document order; the check of spans[0] depends on
    // that order.
    std::vector<std::pair<long long, int>> spans;
    for (pugi::xml_node site : doc.document_element().child("REC").children("SITE"))
        for (pugi::xml_node inf : site.children("INF"))
            spans.emplace_back(
                inf.attribute("S").as_llong(), site.attribute("sitenumber").as_int());
    ASSERT_EQ(spans.size(), 2u);
    // 1768377600 is 93600 seconds, or 26 hours, before the test clock's 2026-01-15 10:00 UTC. On
    // the NVR, eight hours ahead of UTC, the span starts at 16:00 on the 14th, well inside the day
    // asked for.
    EXPECT_EQ(spans[0], std::make_pair(1768377600LL, 2)) << "2026-01-14 08:00:00 UTC, site 2";
    ASSERT_TRUE(rms.GetRecordInfo("2026/1/15", &text, &length));
    // Parsing again discards the first document's nodes, so tz must not be used from here on.
    ASSERT_TRUE(doc.load_string(text));
    // In pugixml a child of a missing node is again an empty node, so the chain also holds when
    // REC or SITE is absent.
    EXPECT_FALSE(doc.document_element().child("REC").child("SITE").child("INF"))
        << "the spans lie before the 15th begins on the NVR (16:00 UTC on the 14th)";
    Release(id);
}

TEST_F(SimWorldTest, ScriptedEventsFollowTheEngineClock)
{
    struct Counter : CPNVRCallback {
        // Atomic, so that the test can read it even if callbacks arrive on another thread. The
        // object is declared before the client it is registered with, and so outlives it.
        std::atomic<int> events { 0 };
        void OnEvent(const char*) override { ++events; }
        void OnCameraConnectionChanged(const char*) override { }
        void OnSystemInfo(const char*) override { }
        void OnDiskInfo(const char*) override { }
        void OnDiagnose(const char*) override { }
        void OnNVSDisconnected() override { }
    } cb;
    const int id = Connect("127.0.0.2", 1095, "admin", "admin", VYRA_SITE_MOLL_LIVE);
    VyraSite_Client site;
    site.Object(id);
    site.RegisterCallback(&cb);
    site.EventProcessing(true);
    // 4999 ms and then 1 ms pin the scripted event to exactly 5000 ms of engine time: not one
    // millisecond early, and due at the mark itself.
    SimControl::AdvanceClock(4999);
    // Flushed before the count is read; otherwise a zero could mean an event still on its way.
    SimControl::FlushCallbacks();
    EXPECT_EQ(cb.events.load(), 0);
    SimControl::AdvanceClock(1);
    SimControl::FlushCallbacks();
    EXPECT_EQ(cb.events.load(), 1);
    Release(id);
}

TEST_F(SimWorldTest, CgiTextsKeepTheirLineEndsAndCredentials)
{
    struct Case {
        const char* key;
        const char* path;
        const char* user;
        int status;
        const char* body;
        // When set, the device gives no answer at all, and the row's status and body are
        // placeholders that are not compared.
        bool silent;
    } cases[] = {
        { "127.0.0.1:18181", "cgi-bin/system.cgi?action=get", "tester", 200,
            "macAddress=00:1B:FE:99:00:01\nproductName=MV-2100\nfirmwareVersion=1.0.0\n", false },
        { "127.0.0.1:18181", "/cgi-bin/channels.cgi?action=get", "tester", 200,
            "CH1.video.enabled=1\nCH1.video.format.codecType=JPEG\n"
            "CH1.video.format.resolutionWidth=640\nCH1.video.format.resolutionHeight=360\n"
            "CH1.audio.format.codecType=G.711\nCH2.video.enabled=1\n"
            "CH2.video.format.codecType=H264\nCH2.video.format.resolutionWidth=320\n"
            "CH2.video.format.resolutionHeight=180\nCH2.audio.format.codecType=\n",
            false },
        { "127.0.0.1:18182", "cgi-bin/channels.cgi?action=get", "tester", 200,
            "CH1.video.enabled=1\r\nCH1.video.format.codecType=JPEG\r\n"
            "CH1.audio.format.codecType=MIMIC\r\nCH2.video.enabled=0",
            false },
        { "127.0.0.1:18182", "cgi-bin/system.cgi", "intruder", 401, "", false },
        { "127.0.0.1:18182", "cgi-bin/other.cgi", "tester", 404, "", false },
        { "127.0.0.1:18183", "cgi-bin/channels.cgi", "tester", 200, "", true },
        { "127.0.0.1:18183", "cgi-bin/system.cgi", "tester", 500, "broken\n", false },
        { "127.0.0.2:1095", "cgi-bin/system.cgi", "admin", 404, "", false },
    };
    for (const Case& c : cases) {
        // Bodies are compared byte for byte, so LF or CRLF and a missing last line end must come
        // through as the world file has them. The path works with or without a leading slash. Each
        // row sends the same password, so the 401 row differs by its user name.
        vyrasim::CgiReply r = SimControl::Cgi(c.key, c.path, c.user, "s3cret");
        EXPECT_EQ(r.silent, c.silent) << c.key << c.path;
        if (c.silent)
            continue;
        EXPECT_EQ(r.status, c.status) << c.key << c.path;
        EXPECT_EQ(r.body, c.body) << c.key << c.path;
    }
    // The same camera answered in the first rows above; once its link is dropped it must fall
    // silent rather than return an error status.
    SimControl::DropLink("127.0.0.1:18181");
    EXPECT_TRUE(
        SimControl::Cgi("127.0.0.1:18181", "cgi-bin/system.cgi", "tester", "s3cret").silent);
}

TEST_F(SimWorldTest, CgiServerAnswersOverHttpBehindTheCamerasLogin)
{
    // One round for each value of the server's digest switch; the client code stays the same for
    // both.
    for (bool digest : { false, true }) {
        // Port 0 lets the system pick a free port, which is read back through Port() below, so the
        // test cannot collide with a port in use.
        vyrasim::SimCgiServer server("127.0.0.1:18182", 0, digest);
        ASSERT_TRUE(server.IsListening());
        vyra::HttpRequest req;
        req.url.host = QStringLiteral("127.0.0.1");
        req.url.port = server.Port();
        req.url.target = "/cgi-bin/channels.cgi?action=get";
        req.user = QStringLiteral("tester");
        req.password = QStringLiteral("s3cret");
        req.receiveTimeoutMs = 10000;
        vyra::HttpResponse r = vyra::HttpClient::Perform(req);
        ASSERT_TRUE(r.Ok()) << r.errorText.toStdString();
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.body.contains("CH1.audio.format.codecType=MIMIC\r\n"));
        req.password = QStringLiteral("wrong");
        r = vyra::HttpClient::Perform(req);
        EXPECT_EQ(r.status, 401);
        ASSERT_FALSE(server.Responder().Requests().isEmpty());
        // The recorded path comes without the query, although the request target carried
        // "?action=get".
        EXPECT_EQ(server.Responder().Requests().first().path, QByteArray("/cgi-bin/channels.cgi"));
    }
}

} // namespace
