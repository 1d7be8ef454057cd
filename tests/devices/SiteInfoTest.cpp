/*
 * Exercises CSiteInfo, one camera or one channel of an NVR, against the simulated engine and, in
 * the plain TEST cases, by itself on texts and XML. The engine tests follow one path: address and
 * login are set, Connect stores an engine connection id, Play and Stop work on that id, and
 * Disconnect puts it back to -1. That id is the state the methods share: it also carries the error
 * of a failed connect and decides whether the mode may change. Call logs and watches prove which
 * engine calls were made. The disconnect hook is static, so a test that sets it has to clear it
 * again.
 */
#include "devices/SiteInfo.h"

#include "devices/DeviceMessages.h"

#include "tests/devices/DeviceTestSupport.h"

#include "xml/XmlDocument.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using devtest::SimFixture;

namespace {

// Returns a camera that is set up but not connected, so a test can still change its login or
// stream before Connect. The mode is checked with EXPECT because GoogleTest's ASSERT macros need a
// function returning void.
std::shared_ptr<CSiteInfo> DirectCamera(
    const char* port, const char* user, const char* password, const char* plugin = "Mollavex")
{
    auto camera = std::make_shared<CSiteInfo>(nullptr);
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(QString::fromLatin1(port), 0);
    camera->SetUsername(QString::fromLatin1(user));
    camera->SetPassword(QString::fromLatin1(password));
    camera->SetPluginName(QString::fromLatin1(plugin));
    EXPECT_TRUE(camera->SetDirectMode());
    return camera;
}

// Decodes one baseline JPEG with FFmpeg; the picture size, or 0x0 when it does not decode.
std::pair<int, int> DecodeJpeg(const unsigned char* data, int size)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    std::pair<int, int> result { 0, 0 };
    // When the decoder does not open, the result stays 0x0 and the context is still freed below.
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        std::vector<uint8_t> copy(data, data + size);
        // FFmpeg's bitstream readers may run past the end of the data, so the copy carries zeroed
        // padding. The packet's size stays that of the JPEG alone, without the padding.
        copy.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        // The packet borrows the vector's bytes and does not own them: the vector has to outlive
        // the decode, and av_packet_free leaves the bytes alone.
        packet->data = copy.data();
        packet->size = size;
        // A JPEG is a whole picture by itself, so one packet is enough to receive one frame.
        if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0)
            result = { frame->width, frame->height };
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&ctx);
    return result;
}

} // namespace

// After a refused connect the connection id holds the engine's error code and not -1. Code that
// wants to know whether the camera is usable must therefore ask IsConnected; comparing the id with
// -1 would take this camera for a connected one.
TEST_F(SimFixture, CameraWithWrongPasswordKeepsTheEngineError)
{
    auto camera = DirectCamera("18081", "admin", "wrong");
    EXPECT_FALSE(camera->Connect(-1));
    EXPECT_EQ(camera->GetConnectionID(), VYRA_AUTHENTICATIONERR);
    EXPECT_FALSE(camera->IsConnected());
    EXPECT_FALSE(camera->Play());
}

TEST_F(SimFixture, PlayedCameraYieldsFramesThatFFmpegDecodes)
{
    // With the manual clock, engine time moves only through AdvanceClock below, so the frames do
    // not depend on how fast the machine runs.
    vyrasim::SimControl::UseManualClock(1'700'000'000'000);
    auto camera = DirectCamera("18081", "admin", "admin");
    // A new camera's live index is 1, the second stream. It is changed before the connect and the
    // play so that the size checked below is that of the first stream.
    camera->SetStreamIndex(0, false); // the first stream: 1280x720 JPEG
    ASSERT_TRUE(camera->Connect(-1));
    EXPECT_GE(camera->GetConnectionID(), 0);
    // The world gives this camera PTZ bits 12 (8 pan/tilt, 4 zoom).
    EXPECT_TRUE(camera->IsType(2));
    // Type 2 answers for the pan/tilt bit and type 3 for the zoom bit; 12 = 8 + 4 holds both.
    EXPECT_TRUE(camera->IsType(3));
    ASSERT_TRUE(camera->Play());
    EXPECT_TRUE(camera->IsPlaying());

    // This object is pointed at the camera's own connection id, so the images it reads come from
    // the stream that the camera plays.
    VyraSite site;
    site.Object(camera->GetConnectionID());
    int decoded = 0;
    // The loop is bounded: 20 steps of 200 ms give the engine 4 seconds of its own time to deliver
    // two pictures. Without frames it ends with a count below 2 and the check after it fails,
    // instead of hanging.
    for (int attempt = 0; attempt < 20 && decoded < 2; ++attempt) {
        vyrasim::SimControl::AdvanceClock(200);
        int cookie = 0;
        // A lock that was not given must not be unlocked: skipping the rest of the pass keeps
        // locks and unlocks equal in the statistics below.
        if (!site.CurImageLock(0, cookie))
            continue;
        unsigned char* data = nullptr;
        int size = 0;
        if (site.GetJPEGRowImage(0, &data, &size, cookie)) {
            EXPECT_GT(size, 800);
            const auto [w, h] = DecodeJpeg(data, size);
            EXPECT_EQ(w, 1280);
            EXPECT_EQ(h, 720);
            ++decoded;
        }
        // The unlock hands back the cookie its lock gave, and runs whether or not a JPEG could be
        // read. It comes after the decode because the data pointer is the engine's buffer, read
        // under the lock.
        site.CurImageUnLock(0, cookie);
    }
    EXPECT_EQ(decoded, 2);
    const auto stats = vyrasim::SimControl::GetLockStats();
    EXPECT_EQ(stats.locks, stats.unlocks);
    EXPECT_EQ(stats.outstanding, 0);
    EXPECT_EQ(stats.badUnlocks, 0);
    EXPECT_EQ(stats.badCookies, 0);

    // A disconnect ends at -1, unlike a failed connect, which leaves an error code in the id.
    EXPECT_TRUE(camera->Disconnect(true));
    EXPECT_EQ(camera->GetConnectionID(), -1);
    EXPECT_FALSE(camera->IsPlaying());
}

TEST_F(SimFixture, SwitchToNVRModeStopsReleasesAndPlaysOnTheNVRConnection)
{
    auto camera = DirectCamera("18081", "admin", "admin");
    ASSERT_TRUE(camera->Connect(-1));
    ASSERT_TRUE(camera->Play());
    const int own = camera->GetConnectionID();
    // The connect and the first play are logged too; clearing here leaves just the calls of the
    // switch for the exact comparison below.
    vyrasim::SimControl::ClearCallLog();

    const int nvrId = 4242; // a connection the engine does not know: its Play answers false
    // The false result comes from the refused Play alone. The mode and the connection id have
    // already moved to the NVR by then, so a caller must not read false as "nothing changed".
    EXPECT_FALSE(camera->SwitchToNVRMode(nvrId));
    EXPECT_FALSE(camera->IsDirectMode());
    EXPECT_EQ(camera->GetConnectionID(), nvrId);

    const auto log = vyrasim::SimControl::CallLog();
    std::vector<std::string> seen;
    for (const auto& call : log)
        seen.push_back(call.name + "@" + std::to_string(call.id));
    // The order matters as much as the calls: the camera's own connection is stopped and released
    // before the first call goes to the NVR's connection. The release is logged under the
    // monitor's id, not under the id being released.
    const std::vector<std::string> expected = {
        "S_ON_DDCH_ONE@" + std::to_string(own),
        "Stop@" + std::to_string(own),
        "De_Si@" + std::to_string(CFrameState::MonitorID()),
        // The NVR's connection hears the channel's stream before it plays it.
        "SetStreamChg@" + std::to_string(nvrId),
        "Play@" + std::to_string(nvrId),
    };
    EXPECT_EQ(seen, expected);
    // Already in NVR mode: nothing to do.
    vyrasim::SimControl::ClearCallLog();
    // The id passed here differs from the current one, yet the switch still answers true and makes
    // no engine call, since the mode alone decides.
    EXPECT_TRUE(camera->SwitchToNVRMode(1));
    EXPECT_TRUE(vyrasim::SimControl::CallLog().empty());
}

// Manual Connection puts a playing channel back on its NVR's connection; a mass stop reaches the
// channel while its own site is being let go: the channel is not played on the NVR's connection.
TEST_F(SimFixture, AStopDuringTheSwitchBackToTheNvrLeavesTheChannelUnplayed)
{
    auto camera = DirectCamera("18081", "admin", "admin");
    ASSERT_TRUE(camera->Connect(-1));
    ASSERT_TRUE(camera->Play());
    // Inside the switch's disconnect, once its own stop is done: the mass stop's Stop.
    CSiteInfo::SetDisconnectStopHook([](CSiteInfo& channel) { channel.Stop(); });
    // Created after the first Play, so it counts plays of the switch and not the one that started
    // the camera.
    const vyrasim::SimCallWatch plays({ "Play" });
    camera->SwitchToNVRMode(4242);
    CSiteInfo::SetDisconnectStopHook(nullptr);
    // The stop cancels the play, not the switch: the channel still ends on the NVR's connection
    // id.
    EXPECT_EQ(camera->GetConnectionID(), 4242);
    EXPECT_EQ(plays.Count(), 0) << "played on the NVR's connection after the stop";
    EXPECT_FALSE(camera->IsPlaying());
}

// A Stop and a Play of another thread (a mass stop's worker started before the exit) that come
// while a Disconnect lets the connection go find the camera not connected: no engine call goes to
// the connection being let go.
TEST_F(SimFixture, StopAndPlayOfAnotherThreadDuringADisconnectCallNoEngine)
{
    // State shared by the disconnecting thread and the one the hook starts. The mutex guards the
    // finished flag, and the condition variable reports its change.
    struct Race {
        std::thread other;
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    };
    // A static pointer can be used by a lambda without captures, which is how the hook reaches the
    // state of the case being run.
    static Race* race = nullptr;
    // Inside the Disconnect, between its stop and the id's release. The other thread waits for
    // the play/stop lock once it is held here; the bound only ends this thread's wait for it.
    CSiteInfo::SetDisconnectStopHook([](CSiteInfo& camera) {
        race->other = std::thread([&camera] {
            camera.Stop();
            camera.Play();
            std::lock_guard lock(race->lock);
            race->finished = true;
            race->done.notify_all();
        });
        std::unique_lock lock(race->lock);
        // The timeout is the expected way out when the other thread is blocked on the play/stop
        // lock: waiting without a bound would then be a deadlock, as this thread holds that lock.
        // The predicate covers a notification sent before the wait began, as well as spurious
        // wake-ups.
        race->done.wait_for(lock, std::chrono::milliseconds(500), [] { return race->finished; });
    });
    const struct {
        const char* name;
        bool direct;
    } cases[] = { { "direct camera", true }, { "NVR channel", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<CSiteInfo> camera;
        if (c.direct) {
            camera = DirectCamera("18081", "admin", "admin");
            ASSERT_TRUE(camera->Connect(-1));
            ASSERT_TRUE(camera->Play());
        } else {
            camera = std::make_shared<CSiteInfo>(nullptr);
            ASSERT_TRUE(camera->SetNVRMode());
            // In NVR mode Connect is given the id of an existing connection, and the channel takes
            // it over instead of making one.
            ASSERT_TRUE(camera->Connect(4242)); // the NVR's connection
        }
        // Each case gets fresh state, so a finished flag left by the first case cannot end the
        // second one's wait at once.
        Race state;
        race = &state;
        const vyrasim::SimCallWatch calls({ "Stop", "Play" });
        EXPECT_TRUE(camera->Disconnect(true));
        // The wait in the hook may have timed out with the thread still running. It is joined
        // before the pointer is cleared and the state destroyed, because it still uses both, and
        // before the count is read, so that its calls would be seen. The thread is not joinable if
        // the hook never ran.
        if (state.other.joinable())
            state.other.join();
        race = nullptr;
        // The one call allowed is the Disconnect's own stop. A second one would be the other
        // thread's Stop or Play reaching the engine.
        EXPECT_EQ(calls.Count(), 1) << "the other thread called the engine on a dying connection";
        EXPECT_EQ(camera->GetConnectionID(), -1);
        EXPECT_FALSE(camera->IsPlaying());
    }
    CSiteInfo::SetDisconnectStopHook(nullptr);
}

// The mode is locked while a connection id is held, here 3: the other mode is refused and leaves
// the mode as it was, while setting the current mode again succeeds. Once the id is -1 the mode
// may change.
TEST_F(SimFixture, ModeSettersRefuseWhileConnectedInTheOtherMode)
{
    CSiteInfo channel(nullptr);
    EXPECT_TRUE(channel.SetNVRMode());
    channel.SetConnectionID(3);
    EXPECT_FALSE(channel.SetDirectMode());
    EXPECT_EQ(channel.GetConnectionMode(), CSiteInfo::ModeNVR);
    EXPECT_TRUE(channel.SetNVRMode());
    channel.SetConnectionID(-1);
    EXPECT_TRUE(channel.SetDirectMode());
}

TEST_F(SimFixture, OverlongTextsAreCutAtACharacterBoundary)
{
    // 40 two-byte characters: 80 bytes that must be cut to at most 31 bytes, never mid-character.
    auto camera = DirectCamera("18081", "admin", "admin");
    camera->SetUsername(QString(40, QChar(0x00e9)));
    // The cut name matches no user, so the connect fails, but the engine has logged the arguments
    // it received, and those are what is checked.
    EXPECT_FALSE(camera->Connect(-1));
    const auto log = vyrasim::SimControl::CallLog();
    ASSERT_FALSE(log.empty());
    const auto& call = log.back();
    ASSERT_EQ(call.name, "Cr_Si");
    ASSERT_GE(call.args.size(), 3u);
    const std::string& user = call.args[2];
    EXPECT_LE(user.size(), 31u);
    // Each character takes two bytes in UTF-8, so an odd size would mean half a character. With a
    // limit of 31 bytes, at most 15 whole characters fit, which is 30 bytes.
    EXPECT_EQ(user.size() % 2, 0u);
    EXPECT_EQ(QString::fromUtf8(user.data(), int(user.size())),
        QString(int(user.size() / 2), QChar(0x00e9)));
}

// The match is exact and case-sensitive. An empty name, an unknown one and a known one in lower
// case fall back to 8, which is also the code of the first entry, so 8 alone does not tell that a
// name was recognised.
TEST(SiteInfo, PluginCodeByExactVendorName)
{
    const struct {
        const char* plugin;
        int code;
    } cases[] = {
        { "Mollavex", 8 },
        { "Axis", 9 },
        { "ACTi", 10 },
        { "VIVOTEK", 12 },
        { "Fine", 15 },
        { "Scallop", 14 },
        { "TOPICA", 16 },
        { "HIKVISION", 19 },
        { "ONVIF", 13 },
        { "axis", 8 },
        { "", 8 },
        { "Sony", 8 },
    };
    for (const auto& c : cases) {
        CSiteInfo camera(nullptr);
        camera.SetPluginName(QString::fromLatin1(c.plugin));
        EXPECT_EQ(camera.GetPluginCode(), c.code) << c.plugin;
    }
}

TEST_F(SimFixture, StreamIndexFollowsTheTabSeenFromTheCallingThread)
{
    // On the map tab the larger picture wins: 1280x720 against 640x480 gives 0, 320x240 against
    // 640x480 gives 1. Equal sizes go to the second stream, and a second stream of 0x0 leaves the
    // first. The other two tabs ignore the sizes and use their stored index.
    const struct {
        int tab;
        int w1, h1, w2, h2;
        int expected;
    } cases[] = {
        { CFrameState::TabEMap, 1280, 720, 640, 480, 0 },
        { CFrameState::TabEMap, 640, 480, 640, 480, 1 },
        { CFrameState::TabEMap, 640, 480, 0, 0, 0 },
        { CFrameState::TabEMap, 320, 240, 640, 480, 1 },
        { CFrameState::TabVideoWall, 1280, 720, 640, 480, 0 }, // the wall index (set to 0)
        { CFrameState::TabLiveView, 1280, 720, 640, 480, 1 }, // the live index (1)
    };
    MakeFrame();
    for (const auto& c : cases) {
        CSiteInfo camera(nullptr);
        camera.SetResolution(0, c.w1, c.h1);
        camera.SetResolution(1, c.w2, c.h2);
        // The wall index is made different from the live index of 1, so the wall row shows which
        // of the two was used.
        camera.SetWallStreamIndex(0);
        CFrameState::SetCurrentTab(c.tab);
        EXPECT_EQ(camera.GetStreamIndex(), c.expected) << c.tab << " " << c.w1 << "x" << c.h1;
    }
    // Off the user-interface thread there is no main window: the live index, whatever the tab.
    CFrameState::SetCurrentTab(CFrameState::TabEMap);
    CSiteInfo camera(nullptr);
    camera.SetResolution(0, 1280, 720);
    camera.SetResolution(1, 640, 480);
    int seen = -1;
    // On the user-interface thread this tab and these sizes give 0, as in the first row, so 1 can
    // only come from the live index. The join comes before the result is read.
    std::thread([&] { seen = camera.GetStreamIndex(); }).join();
    EXPECT_EQ(seen, 1);
}

TEST_F(SimFixture, StreamChangeOfADirectCameraPostsItsKey)
{
    auto& frame = MakeFrame(CFrameState::TabLiveView);
    CSiteInfo camera(nullptr);
    camera.SetDirectMode();
    EXPECT_TRUE(camera.SetStreamIndex(0, true));
    EXPECT_EQ(camera.GetLiveStreamIndex(), 0);
    // The change is posted as an event, not delivered inside SetStreamIndex, so the frame has no
    // command to show until the queue has run.
    QCoreApplication::processEvents();
    const auto commands = frame.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].first, ID_DEVICE_STREAM_CHANGED);
    EXPECT_EQ(commands[0].second, camera.GetID());
    // On the wall tab the wall index is stored.
    CFrameState::SetCurrentTab(CFrameState::TabVideoWall);
    EXPECT_TRUE(camera.SetStreamIndex(0, false));
    EXPECT_EQ(camera.GetWallStreamIndex(), 0);
    EXPECT_EQ(camera.GetLiveStreamIndex(), 0);
}

// The text is a row of key=value pairs separated by "##", each key ending in the camera number as
// two digits. The number passed in, 3, selects the keys ending in _03.
TEST(SiteInfo, LoadKestChannelInfoTable)
{
    const QString camera3 = QStringLiteral(
        "IPCamName_03=Gate##IPCamModel_03=Q6045##IPCamVendor_03=AXIS##Username_03=root##"
        "Password_03=pw##Res_Width_03=1920##Res_Height_03=1080##Res_Width2_03=640##"
        "Res_Height2_03=360##PTZEnable_03=1##URL_03=10.0.0.7@8554/live.sdp;proto=tcp##"
        "URL2_03=8555/second##VideoCodec_03=H264##AudioCodec_03=G.711##"
        "VideoCodec2_03=JPEG##LighttpdPort_03=8080##IOEnable_03=1##FPS_03=30");
    CSiteInfo c(nullptr);
    EXPECT_TRUE(c.LoadKestChannelInfo(camera3, 3));
    EXPECT_EQ(c.GetName(), QStringLiteral("Gate"));
    EXPECT_EQ(c.GetModelName(), QStringLiteral("Q6045"));
    EXPECT_EQ(c.GetProductName(), QStringLiteral("AXIS"));
    EXPECT_EQ(c.GetUsername(), QStringLiteral("root"));
    EXPECT_EQ(c.GetIP(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(c.GetPort(0), QStringLiteral("8554"));
    EXPECT_EQ(c.GetPort(1), QStringLiteral("8555"));
    EXPECT_EQ(c.GetVideoCodec(0), QStringLiteral("H264"));
    EXPECT_EQ(c.GetVideoCodec(1), QStringLiteral("JPEG"));
    EXPECT_EQ(c.GetHttpPort(), 8080);
    EXPECT_EQ(c.GetIOEnable(), 1);
    EXPECT_TRUE(c.IsPTZ());
    // The text enables PTZ without naming capabilities, and the result is 12, the pan/tilt and
    // zoom bits together.
    EXPECT_EQ(c.GetPTZCap(), 12);
    // Camera numbers in the text start at 1 and channel indexes at 0, so camera 3 has index 2,
    // while its ID keeps the number as text.
    EXPECT_EQ(c.GetChannelIndex(), 2);
    EXPECT_EQ(c.GetNVRChannelNumber(), 2);
    EXPECT_EQ(c.GetID(), QStringLiteral("3"));
    // 1920x1080 and 640x360: the smaller (second) stream is shown.
    EXPECT_EQ(c.GetLiveStreamIndex(), 1);
    EXPECT_EQ(c.GetWallStreamIndex(), 1);

    // An empty name makes the load fail. A single size selects stream 0 without automatic
    // switching. With two sizes the switching is on and the smaller is shown: 320x240 against
    // 640x480 gives 0, the reverse of the camera above.
    const struct {
        const char* text;
        bool result;
        int live;
        bool autoSwitch;
    } cases[] = {
        { "IPCamName_03=##Res_Width_03=640", false, 0, false },
        { "IPCamName_03=Only##Res_Width_03=640##Res_Height_03=480", true, 0, false },
        { "IPCamName_03=Two##Res_Width_03=320##Res_Height_03=240##Res_Width2_03=640##"
          "Res_Height2_03=480",
            true, 0, true },
        // Keys of another camera number are ignored.
        { "IPCamName_04=Other##IPCamName_03=Mine", true, 0, false },
    };
    for (const auto& k : cases) {
        CSiteInfo s(nullptr);
        EXPECT_EQ(s.LoadKestChannelInfo(QString::fromLatin1(k.text), 3), k.result) << k.text;
        EXPECT_EQ(s.GetLiveStreamIndex(), k.live) << k.text;
        EXPECT_EQ(s.GetAutoSwitch(), k.autoSwitch) << k.text;
    }
}

// A status of connected leaves the id alone. Values that are not numbers count as a lost
// connection: the call answers false, the id drops from 5 to -1 and the loss is recorded.
TEST(SiteInfo, ParseStreamStatus)
{
    CSiteInfo c(nullptr);
    c.SetConnectionID(5);
    EXPECT_TRUE(c.ParseStreamStatus(
        QStringLiteral("camera.camera02.streamstatus.connected=1\ncamera.camera02.streamstatus."
                       "recording=1\n"),
        2));
    EXPECT_EQ(c.GetConnectionID(), 5);
    EXPECT_FALSE(c.ParseStreamStatus(QStringLiteral("camera.camera02.streamstatus.connected=x\n"
                                                    "camera.camera02.streamstatus.recording=\n"),
        2));
    EXPECT_EQ(c.GetConnectionID(), -1);
    EXPECT_TRUE(c.IsConnectionLost());
}

TEST(SiteInfo, LoadEngineSiteXmlTable)
{
    const struct {
        const char* xml;
        const char* ip;
        bool lost;
    } cases[] = {
        { "<SITE ip=\"3232235777\" ConnectStatus=\"1\"/>", "192.168.1.1", false },
        { "<SITE ip=\"3232235876\" ConnectStatus=\"1\"/>", "192.168.1.100", false },
        { "<SITE ConnectStatus=\"1\"/>", "0.0.0.0", false },
        { "<SITE ip=\"16777343\"/>", "1.0.0.127", true },
    };
    for (const auto& k : cases) {
        vyra::CXmlDocument doc;
        ASSERT_TRUE(doc.LoadXml(QString::fromLatin1(k.xml)));
        CSiteInfo c(nullptr);
        c.LoadEngineSiteXml(doc.DocumentElement());
        EXPECT_EQ(c.GetIP(), QString::fromLatin1(k.ip)) << k.xml;
        EXPECT_EQ(c.IsConnectionLost(), k.lost) << k.xml;
        EXPECT_EQ(c.GetLiveStreamIndex(), 1);
    }
    vyra::CXmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(QStringLiteral(
        "<SITE id=\"s1\" dis=\"Lobby\" streamtype=\"S1\" VideoCodec=\"H264\" VideoWidth=\"1280\" "
        "VideoHeight=\"720\" streamtype2=\"S2\" VideoCodec2=\"JPEG\" VideoWidth2=\"640\" "
        "VideoHeight2=\"360\" PTZEnable=\"1\" PTZCap=\"8\" PanoSDKType=\"1\" PanoLensType=\"2\" "
        "PanoCamPos=\"3\" PanoDispType=\"4\" ConnectStatus=\"1\"/>")));
    CSiteInfo c(nullptr);
    c.LoadEngineSiteXml(doc.DocumentElement());
    EXPECT_EQ(c.GetID(), QStringLiteral("s1"));
    EXPECT_EQ(c.GetName(), QStringLiteral("Lobby"));
    EXPECT_EQ(c.GetStreamName(1), QStringLiteral("S2"));
    int w = 0, h = 0;
    c.GetResolution(1, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_TRUE(c.IsPTZ());
    EXPECT_TRUE(c.IsType(2));
    EXPECT_FALSE(c.IsType(3));
    // Starts as true so that the false expected below must have been written by the call. The four
    // numbers differ from each other, so a mix-up shows; note that the lens comes last in the
    // arguments but second in the XML.
    bool present = true;
    int sdk = 0, pos = 0, disp = 0, lens = 0;
    c.SetDirectMode();
    EXPECT_TRUE(c.GetPanoramaInfo(present, sdk, pos, disp, lens));
    EXPECT_FALSE(present);
    EXPECT_EQ(sdk, 1);
    EXPECT_EQ(lens, 2);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(disp, 4);
}

TEST(SiteInfo, SettingXmlWritesTheChosenStreamAndReadsItBack)
{
    CSiteInfo c(nullptr);
    c.SetName(QStringLiteral("Door"));
    c.SetVideoCodec(0, QStringLiteral("JPEG"));
    c.SetVideoCodec(1, QStringLiteral("H264"));
    c.SetAudioCodec(1, QStringLiteral("AAC"));
    c.SetResolution(0, 1280, 720);
    c.SetResolution(1, 640, 360);
    // The saved entry has room for one stream, and the live index picks it. The checks below for
    // H264 and 640x360 rest on this index being 1.
    ASSERT_EQ(c.GetLiveStreamIndex(), 1);
    vyra::CXmlDocument doc;
    vyra::IEnXMLDOMElement e = doc.AppendRootElement(QStringLiteral("Camera"));
    c.SaveSettingXml(doc, e);
    const QByteArray text = doc.SaveToBytes();
    EXPECT_TRUE(text.contains("VideoCodec=\"H264\"")) << text.constData();
    EXPECT_TRUE(text.contains("AudioCodec=\"AAC\""));
    EXPECT_TRUE(text.contains("VideoWidth=\"640\""));
    EXPECT_TRUE(text.contains("VideoHeight=\"360\""));
    EXPECT_LT(text.indexOf("ID="), text.indexOf("Name="));
    EXPECT_LT(text.indexOf("Type="), text.indexOf("AudioCodec="));

    CSiteInfo back(nullptr);
    back.LoadSettingXml(doc.DocumentElement());
    EXPECT_EQ(back.GetID(), c.GetID());
    // The single stored codec returns to the second stream's slot, the one it was saved from.
    EXPECT_EQ(back.GetVideoCodec(1), QStringLiteral("H264"));
    EXPECT_EQ(back.GetStreamName(1), QStringLiteral("Stream2"));
    EXPECT_TRUE(back.GetAutoSwitch());
}

// Stored files keep their attribute order: a camera entry of setting.xml and a channel entry
// under its NVR, written from one object.
TEST(SiteInfo, SettingAndChannelEntriesKeepTheirAttributeOrder)
{
    CSiteInfo c(nullptr);
    c.SetChannelIndex(3);
    c.SetVolume(7);
    c.SetResolution(1, 640, 360);
    const struct {
        bool channel;
        const char* attributes;
    } cases[] = {
        { false,
            "ID Name MAC IP Port Username Password streammode ModelName PluginName Type "
            "AudioCodec VideoCodec VideoWidth VideoHeight AutoSwitch EnableFromRecord "
            "AdvEventCheck" },
        { true, "Index AutoSwitch StreamType EnableFromRecord AdvEventCheck Volume" },
    };
    for (const auto& k : cases) {
        vyra::CXmlDocument doc;
        vyra::IEnXMLDOMElement e = doc.AppendRootElement(QStringLiteral("E"));
        if (k.channel)
            c.SaveChannelXml(doc, e);
        else
            c.SaveSettingXml(doc, e);
        const QString text = QString::fromUtf8(doc.SaveToBytes());
        QStringList names;
        // Splitting at spaces leaves one attribute in each part; a part without "=", such as the
        // opening "<E", is dropped.
        for (const QString& part : text.split(QLatin1Char(' '))) {
            const int eq = part.indexOf(QLatin1Char('='));
            if (eq > 0)
                names << part.left(eq);
        }
        EXPECT_EQ(names.join(QLatin1Char(' ')), QString::fromLatin1(k.attributes))
            << text.toStdString();
    }
    vyra::CXmlDocument doc;
    vyra::IEnXMLDOMElement e = doc.AppendRootElement(QStringLiteral("E"));
    c.SaveChannelXml(doc, e);
    const QByteArray bytes = doc.SaveToBytes();
    // Index and Volume were set above; the other four values are those of a new object, with the
    // live index of 1 written as StreamType.
    EXPECT_TRUE(bytes.contains("Index=\"3\" AutoSwitch=\"1\" StreamType=\"1\" "
                               "EnableFromRecord=\"0\" AdvEventCheck=\"1\" Volume=\"7\""))
        << bytes.constData();
}

TEST(SiteInfo, EventFlagsAddOnlyWhenNoneOfTheBitsIsSet)
{
    CSiteInfo c(nullptr);
    c.SetEventFlags(1, true);
    c.SetEventFlags(4, true);
    EXPECT_EQ(c.GetEventFlags(), 5);
    c.SetEventFlags(6, true); // 4 already set: unchanged
    EXPECT_EQ(c.GetEventFlags(), 5);
    // With false the value is replaced, not added to or cleared bit by bit: 5 becomes 2.
    c.SetEventFlags(2, false);
    EXPECT_EQ(c.GetEventFlags(), 2);
}

TEST(SiteInfo, CellBindingsMarkAndCopy)
{
    vyra::CXmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(
        QStringLiteral("<Root><SITE dis=\"Cam\" id=\"c1\" streammode=\"1\" directly_connect=\"1\">"
                       "<Position MonitorGUID=\"M1\" CellID=\"3\" IsSeq=\"0\"/>"
                       "<Position MonitorGUID=\"M1\" CellID=\"5\" IsSeq=\"1\" SeqGUID=\"S\"/>"
                       "<Position MonitorGUID=\"M2\" CellID=\"7\" IsSeq=\"0\"/></SITE></Root>")));
    CSiteInfo c(nullptr);
    EXPECT_TRUE(c.LoadSitesXml(doc.DocumentElement()));
    EXPECT_EQ(c.GetID(), QStringLiteral("c1"));
    EXPECT_TRUE(c.IsDirectMode());
    EXPECT_EQ(c.GetNVRFamily(), 1);
    EXPECT_EQ(c.GetWallStreamIndex(), 1);
    ASSERT_EQ(c.GetCellBindingCount(), 3);
    // Marks the bindings that match both the monitor and the sequence flag. Of the three, just the
    // first does: the second is a sequence cell and the third is on another monitor.
    c.MarkCellBinding(QStringLiteral("M1"), false);
    int cell = -1;
    // The first argument is the binding's position in the list, not a cell ID: position 0 yields
    // cell 3.
    EXPECT_TRUE(c.GetMarkedCellID(0, cell));
    EXPECT_EQ(cell, 3);
    EXPECT_FALSE(c.GetMarkedCellID(1, cell));
    EXPECT_FALSE(c.GetMarkedCellID(2, cell));
    c.ClearCellBindingFlags();
    EXPECT_FALSE(c.GetMarkedCellID(0, cell));

    CSiteInfo copy(nullptr);
    // The copy takes the camera's ID but the connection id given here, and leaves the cell
    // bindings behind, so it counts as the same camera without occupying its cells.
    copy.CopyFrom(9, &c);
    EXPECT_EQ(copy.GetID(), c.GetID());
    EXPECT_EQ(copy.GetConnectionID(), 9);
    EXPECT_EQ(copy.GetCellBindingCount(), 0);
    EXPECT_TRUE(copy.IsSameCamera(&c));
    copy.SetConnectionID(-1);
}

TEST(SiteInfo, KeysAndEngineChannelTexts)
{
    CSiteInfo direct(nullptr);
    direct.SetChannelIndex(0);
    // No mode was set on this object: a new one already counts as a camera of its own, with its
    // plain ID as full key. The key of an NVR's channel has the NVR's ID and a slash in front.
    EXPECT_EQ(direct.GetFullID(), direct.GetID());
    EXPECT_EQ(direct.GetEngineChannel(), QStringLiteral("0"));
    EXPECT_TRUE(direct.IsType(0));
    EXPECT_FALSE(direct.IsType(1));
    EXPECT_FALSE(direct.IsType(7));
}
