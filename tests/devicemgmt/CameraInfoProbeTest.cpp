/*
 * Probes a camera for its system page and then its channels page, and checks what is read from the
 * replies. The first test uses a local HTTP responder with digest login; the others pass in their
 * own get function, which records the URLs asked for. If the system page fails over http, the
 * probe tries https and stays with it for the channels. The last test covers a stored camera,
 * where only an unknown stream is filled in.
 */
#include "devicemgmt/CameraInfoProbe.h"

#include "devicemgmt/HttpGet.h"
#include "devices/SiteInfo.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "sdk/vyrasite/SimControl.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace vyra;

TEST(CameraInfoProbeTest, ReadsTheCameraOverHttp)
{
    HttpResponder camera;
    HttpScript system = HttpScript::Text("macAddress=00:0F:7C:01:02:03\r\nproductName=MV-8821\r\n");
    system.auth = HttpScript::Auth::Digest;
    system.user = "admin";
    system.password = "admin";
    // The copy keeps the digest login and credentials; only the body is replaced.
    HttpScript channels = system;
    // The first channel's lines end in CR LF, the second's in LF alone, and the last line has no
    // ending, so one reply covers each form.
    channels.body = "CH1.video.format.codecType=H264\r\n"
                    "CH1.video.format.resolutionWidth=1920\r\n"
                    "CH1.video.format.resolutionHeight=1080\r\n"
                    "CH1.audio.format.codecType=G711\r\n"
                    "CH2.video.format.codecType=MJPEG\n"
                    "CH2.video.format.resolutionWidth=auto\n"
                    "CH2.video.format.resolutionHeight=480px\n"
                    "CH2.audio.format.codecType=MIMIC";
    camera.SetRoute("/cgi-bin/system.cgi", system);
    camera.SetRoute("/cgi-bin/channels.cgi", channels);

    CameraProbeInfo info;
    EXPECT_EQ(ProbeCameraInfo(QStringLiteral("127.0.0.1"), camera.Port(), QStringLiteral("admin"),
                  QStringLiteral("admin"), &info),
        0);
    EXPECT_TRUE(info.hasSystemInfo);
    // Lines are split at LF alone, so a CR before it stays part of the value. Code that compares
    // these texts must reckon with it.
    EXPECT_EQ(info.mac, QStringLiteral("00:0F:7C:01:02:03\r"));
    EXPECT_EQ(info.productName, QStringLiteral("MV-8821\r"));
    ASSERT_TRUE(info.hasChannels);
    EXPECT_FALSE(info.usedHttps);
    // The body has no stream names; they come from the channel's number.
    EXPECT_EQ(info.streamName[0], QStringLiteral("Stream1"));
    EXPECT_EQ(info.streamName[1], QStringLiteral("Stream2"));
    EXPECT_EQ(info.videoCodec[0], QStringLiteral("H264\r"));
    // The trailing CR does no harm to numbers, because reading stops at the first character that
    // is not a digit. That is also why 480px gives 480.
    EXPECT_EQ(info.width[0], 1920);
    EXPECT_EQ(info.height[0], 1080);
    EXPECT_EQ(info.audioCodec[0], QStringLiteral("G711\r"));
    EXPECT_EQ(info.videoCodec[1], QStringLiteral("MJPEG"));
    EXPECT_EQ(info.width[1], 0); // not a number
    EXPECT_EQ(info.height[1], 480);
    EXPECT_EQ(info.audioCodec[1], QString()); // last line without LF

    QStringList targets;
    for (const HttpLoggedRequest& r : camera.Requests()) {
        // Refused requests are logged too, as a digest login may begin with one, so only the
        // authorized ones are compared.
        if (r.authorized)
            targets << QString::fromLatin1(r.target);
    }
    EXPECT_EQ(targets,
        (QStringList { QStringLiteral("/cgi-bin/system.cgi?action=get"),
            QStringLiteral("/cgi-bin/channels.cgi?action=get") }));
}

TEST(CameraInfoProbeTest, FallsBackToHttpsAndStaysThere)
{
    struct Case {
        // The three numbers are the results the fake returns for the system page over http, the
        // system page over https, and the channels page.
        const char* name;
        int httpSystem;
        int httpsSystem;
        int channels;
        QStringList schemes; // of the requests, in order
    };
    // Zero is success. In the third case the system page fails both ways, yet the channels are
    // still asked for, over https.
    const Case cases[] = {
        { "http works", 0, 0, 0, { "http:system", "http:channels" } },
        { "https works", -2, 0, 0, { "http:system", "https:system", "https:channels" } },
        { "neither works", -1, -301, -101, { "http:system", "https:system", "https:channels" } },
        { "channels fail", 0, 0, -2, { "http:system", "http:channels" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        // Replaces the network. It checks that credentials, timeout, host and port arrive
        // unchanged, and notes scheme and page of each request in order.
        auto fake = [&](const QString& user, const QString& password, const QString& url,
                        uint32_t timeout, QString& response) {
            EXPECT_EQ(user, QStringLiteral("u"));
            EXPECT_EQ(password, QStringLiteral("p"));
            EXPECT_EQ(timeout, 2000u);
            const bool https = url.startsWith(QLatin1String("https://"));
            const bool system = url.contains(QLatin1String("system.cgi"));
            seen << QStringLiteral("%1:%2").arg(
                https ? "https" : "http", system ? "system" : "channels");
            EXPECT_TRUE(url.contains(QLatin1String("://10.0.0.7:8080/cgi-bin/")));
            const int result = system ? (https ? c.httpsSystem : c.httpSystem) : c.channels;
            // The response is filled in on success alone, so a failed request leaves the probe
            // nothing to parse.
            if (result == 0)
                response = system ? QStringLiteral("macAddress=M\nproductName=P\n")
                                  : QStringLiteral("CH1.video.format.resolutionWidth=640\n");
            return result;
        };
        CameraProbeInfo info;
        // A marker that must survive when the system page cannot be read.
        info.mac = QStringLiteral("kept");
        const int result = ProbeCameraInfo(QStringLiteral("10.0.0.7"), 8080, QStringLiteral("u"),
            QStringLiteral("p"), &info, 2000, fake);
        // The return value is that of the channels request alone; a failed system page shows only
        // in hasSystemInfo. In the third case the result is -101, not -301.
        EXPECT_EQ(result, c.channels);
        EXPECT_EQ(seen, c.schemes);
        const bool systemRead = c.httpSystem == 0 || c.httpsSystem == 0;
        EXPECT_EQ(info.hasSystemInfo, systemRead);
        EXPECT_EQ(info.mac, systemRead ? QStringLiteral("M") : QStringLiteral("kept"));
        EXPECT_EQ(info.hasChannels, c.channels == 0);
        EXPECT_EQ(info.width[0], c.channels == 0 ? 640 : 0);
    }
}

// A camera read from the settings knows the stream it used only: it is asked for the other one,
// a stream it knows keeps what was read, and nothing else of it changes. Known both, it is not
// asked again.
TEST(CameraInfoProbeTest, AStoredCameraIsAskedOnlyForTheStreamItDoesNotKnow)
{
    vyrasim::SimControl::Reset();
    auto camera = std::make_shared<CSiteInfo>(nullptr);
    ASSERT_TRUE(camera->SetDirectMode());
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(QStringLiteral("18081"), 0); // answered by the simulator in-process
    camera->SetUsername(QStringLiteral("admin"));
    camera->SetPassword(QStringLiteral("admin"));
    camera->SetMAC(QStringLiteral("00:1B:FE:10:00:01"));
    // Only the stream with index 1 is known; index 0 has neither codec nor resolution yet.
    camera->SetVideoCodec(1, QStringLiteral("H264"));
    camera->SetResolution(1, 640, 360);
    ASSERT_TRUE(camera->Connect(-1));

    QStringList asked;
    // Answers for both streams and with another MAC address and product name, all different from
    // what is stored, so a value wrongly overwritten would show in the checks below.
    const CameraGetFunction get
        = [&](const QString&, const QString&, const QString& url, uint32_t, QString& response) {
              asked << url;
              response = url.contains(QLatin1String("channels"))
                  ? QStringLiteral("CH1.video.format.codecType=JPEG\n"
                                   "CH1.video.format.resolutionWidth=1280\n"
                                   "CH1.video.format.resolutionHeight=720\n"
                                   "CH1.audio.format.codecType=G.711\n"
                                   "CH2.video.format.codecType=MJPEG\n"
                                   "CH2.video.format.resolutionWidth=320\n"
                                   "CH2.video.format.resolutionHeight=240\n")
                  : QStringLiteral("macAddress=00:00:00:00:00:09\nproductName=Other\n");
              return int(HTTP_RESULT_OK);
          };
    CompleteStoredCameraStreams(*camera, 2000, get);
    EXPECT_FALSE(asked.isEmpty());
    int width = 0, height = 0;
    camera->GetResolution(0, width, height);
    // Joined into one string, so a single comparison covers codec, size, audio and name of the
    // stream that was filled in.
    EXPECT_EQ(QStringLiteral("%1 %2x%3 %4 %5")
                  .arg(camera->GetVideoCodec(0))
                  .arg(width)
                  .arg(height)
                  .arg(camera->GetAudioCodec(0), camera->GetStreamName(0)),
        QStringLiteral("JPEG 1280x720 G.711 Stream1"));
    camera->GetResolution(1, width, height);
    // The reply offered MJPEG at 320x240 for this stream, but the stored values win.
    EXPECT_EQ(QStringLiteral("%1 %2x%3").arg(camera->GetVideoCodec(1)).arg(width).arg(height),
        QStringLiteral("H264 640x360"));
    EXPECT_EQ(camera->GetMAC(), QStringLiteral("00:1B:FE:10:00:01"));

    // The first call filled in the missing stream, so the second finds both known and sends no
    // request.
    asked.clear();
    CompleteStoredCameraStreams(*camera, 2000, get);
    EXPECT_TRUE(asked.isEmpty());
    // The camera is disconnected before the simulator it is connected to is reset.
    camera->Disconnect(true);
    vyrasim::SimControl::Reset();
}
