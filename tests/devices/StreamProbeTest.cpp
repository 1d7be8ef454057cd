#include "devices/SiteInfo.h"

#include "tests/devices/DeviceTestSupport.h"

#include "platform/core/Waits.h"
#include "sdk/vyrasite/HttpResponder.h"

using devtest::SimFixture;

namespace {

struct ProbeResult {
    int result;
    QString video, width, height, audio;
};

ProbeResult Probe(quint16 port, const QString& stream, int timeoutMs = 2000)
{
    CSiteInfo camera(nullptr);
    camera.SetIP(QStringLiteral("127.0.0.1"));
    camera.SetPort(QString::number(port), 0);
    camera.SetUsername(QStringLiteral("admin"));
    camera.SetPassword(QStringLiteral("admin"));
    ProbeResult r { 0, QStringLiteral("v"), QStringLiteral("w"), QStringLiteral("h"),
        QStringLiteral("a") };
    r.result = camera.QueryStreamInfo(stream, r.video, r.width, r.height, r.audio, timeoutMs, true);
    return r;
}

const QByteArray kTarget = "/cgi-bin/channels.cgi?action=get";

} // namespace

TEST_F(SimFixture, StreamProbeTable)
{
    vyra::HttpResponder server;
    ASSERT_TRUE(server.IsListening());
    // The simulator's own answer for the camera "Server Room" (CRLF lines, MIMIC audio on CH1,
    // CH2 disabled).
    const auto serverRoom = vyrasim::SimControl::Cgi(
        "127.0.0.1:18085", "cgi-bin/channels.cgi?action=get", "admin", "admin");
    ASSERT_EQ(serverRoom.status, 200);
    const auto frontDoor = vyrasim::SimControl::Cgi(
        "127.0.0.1:18081", "cgi-bin/channels.cgi?action=get", "admin", "admin");
    ASSERT_EQ(frontDoor.status, 200);

    struct Case {
        QByteArray body;
        int status;
        const char* stream;
        int result;
        const char* video;
        const char* width;
        const char* height;
        const char* audio;
    };
    const Case cases[] = {
        // CRLF lines keep their "\r", so "0\r" and "MIMIC\r" are neither disabled nor MIMIC.
        { QByteArray::fromStdString(serverRoom.body), 200, "Stream1", 0, "JPEG\r", "640\r", "480\r",
            "MIMIC\r" },
        { QByteArray::fromStdString(serverRoom.body), 200, "Stream2", 0, "JPEG\r", "320\r", "240\r",
            "\r" },
        { "CH1.video.enabled=1\nCH1.audio.format.codecType=MIMIC\n", 200, "Stream1", -402, "v", "w",
            "h", "a" },
        { "CH1.video.enabled=1\nCH1.video.format.codecType=JPEG\n"
          "CH1.video.format.resolutionWidth=640\nCH1.video.format.resolutionHeight=480\n"
          "CH1.audio.format.codecType=G.711\n",
            200, "Stream1", 0, "JPEG", "640", "480", "G.711" },
        // CRLF: the "\r" stays in the values.
        { "CH2.video.format.codecType=H264\r\nCH2.video.format.resolutionWidth=320\r\n", 200,
            "Stream2", 0, "H264\r", "320\r", "", "" },
        // Lower-case "stream1" addresses channel 2; keys match case-insensitively.
        { "ch2.VIDEO.format.codecType=MJPEG\nCH1.video.format.codecType=X\n", 200, "stream1", 0,
            "MJPEG", "", "", "" },
        // The last line without "\n" is not seen.
        { "CH1.video.format.codecType=JPEG\nCH1.video.format.resolutionWidth=640", 200, "Stream1",
            0, "JPEG", "", "", "" },
        { "nothing here\n", 200, "Stream1", 0, "", "", "", "" },
        { "CH2.video.enabled=0\n", 200, "Stream2", -402, "v", "w", "h", "a" },
        { "", 404, "Stream1", -101, "v", "w", "h", "a" },
        { "", 401, "Stream1", -301, "v", "w", "h", "a" },
    };
    for (const Case& c : cases) {
        server.SetRoute(kTarget, vyra::HttpScript::Text(c.body, c.status));
        const ProbeResult r = Probe(server.Port(), QString::fromLatin1(c.stream));
        EXPECT_EQ(r.result, c.result) << c.body.constData();
        EXPECT_EQ(r.video, QString::fromLatin1(c.video)) << c.body.constData();
        EXPECT_EQ(r.width, QString::fromLatin1(c.width)) << c.body.constData();
        EXPECT_EQ(r.height, QString::fromLatin1(c.height)) << c.body.constData();
        EXPECT_EQ(r.audio, QString::fromLatin1(c.audio)) << c.body.constData();
    }
    // The maker's camera with two streams answers both.
    server.SetRoute(kTarget, vyra::HttpScript::Text(QByteArray::fromStdString(frontDoor.body)));
    const ProbeResult second = Probe(server.Port(), QStringLiteral("Stream2"));
    EXPECT_EQ(second.result, 0);
    EXPECT_TRUE(second.video.startsWith(QStringLiteral("H264"))) << qPrintable(second.video);
    // A camera that never answers: the worker's time-out status, outputs unchanged.
    vyra::HttpScript silent;
    silent.behavior = vyra::HttpScript::Behavior::Silent;
    server.SetRoute(kTarget, silent);
    const ProbeResult quiet = Probe(server.Port(), QStringLiteral("Stream1"), 300);
    EXPECT_NE(quiet.result, 0);
    EXPECT_EQ(quiet.video, QStringLiteral("v"));
}

// The probe waits with events running, and the camera may be let go in that wait: the answer
// still arrives whole, and nothing of the camera is read after the wait.
TEST_F(SimFixture, ACameraLetGoWhileItsProbeWaitsLeavesTheAnswerWhole)
{
    vyra::HttpResponder server;
    ASSERT_TRUE(server.IsListening());
    server.SetRoute(kTarget,
        vyra::HttpScript::Text("CH1.video.format.codecType=JPEG\n"
                               "CH1.video.format.resolutionWidth=640\n"));
    auto camera = std::make_shared<CSiteInfo>(nullptr);
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(QString::number(server.Port()), 0);
    CSiteInfo* const probed = camera.get();
    const int hook = vyra::AddHostileWaitHook([&] { camera.reset(); });
    vyra::SetHostileWaits(true);
    QString video, width, height, audio;
    const int result = probed->QueryStreamInfo(
        QStringLiteral("Stream1"), video, width, height, audio, 2000, true);
    vyra::SetHostileWaits(false);
    vyra::RemoveHostileWaitHook(hook);
    EXPECT_FALSE(camera);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(video, QStringLiteral("JPEG"));
    EXPECT_EQ(width, QStringLiteral("640"));
}
