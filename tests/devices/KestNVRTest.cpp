#include "devices/KestNVRLV.h"

#include "devices/DeviceMessages.h"
#include "devices/KestNVRPB.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"

#include "tests/devices/DeviceTestSupport.h"

#include "platform/core/Waits.h"

#include <QCoreApplication>

#include <thread>

using devtest::SimFixture;

namespace {

const std::string kKestKey = "127.0.0.1:18000";

template <class T> std::shared_ptr<T> KestNVR()
{
    auto nvr = std::make_shared<T>(nullptr);
    nvr->SetNVRFamily(4);
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetPort(QStringLiteral("18000"), 0);
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    return nvr;
}

QString CameraEntry(int n, const char* name)
{
    return QString::asprintf(
        "IPCamName_%02d=%s##Res_Width_%02d=640##Res_Height_%02d=480##", n, name, n, n);
}

void FlushCallbacksPumping()
{
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    vyra::WaitForThread(flusher);
}

} // namespace

TEST_F(SimFixture, SecondFamilyLiveNVRGivesEveryChannelItsNumber)
{
    auto nvr = KestNVR<CKestNVRLV>();
    ASSERT_TRUE(nvr->Connect(-1));
    const auto channels = nvr->Channels();
    ASSERT_EQ(channels->size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const auto& c = (*channels)[i];
        EXPECT_EQ(c->GetChannelIndex(), i);
        EXPECT_EQ(c->GetNVRChannelNumber(), i);
        EXPECT_EQ(c->GetEngineChannel(), QString::number(i));
        EXPECT_EQ(c->GetID(), QString::number(i + 1));
    }
    EXPECT_EQ((*channels)[0]->GetPluginName(), QStringLiteral("Axis")); // vendor "AXIS"
    EXPECT_TRUE((*channels)[3]->IsConnectionLost()); // "Roof" is not connected
    EXPECT_EQ((*channels)[3]->GetConnectionID(), -1);
    EXPECT_EQ((*channels)[1]->GetConnectionID(), nvr->GetConnectionID());

    // Playing a channel addresses its engine channel, never "-1".
    vyrasim::SimControl::ClearCallLog();
    EXPECT_TRUE(nvr->PlayChannel((*channels)[1]->GetID()));
    bool sawPlay = false;
    for (const auto& call : vyrasim::SimControl::CallLog()) {
        if (call.name == "Play") {
            sawPlay = true;
            ASSERT_FALSE(call.args.empty());
            EXPECT_EQ(call.args[0], "1");
        }
    }
    EXPECT_TRUE(sawPlay);
    vyrasim::SimControl::ClearCallLog();
    EXPECT_TRUE(nvr->Disconnect(true));
    std::vector<std::string> stops;
    for (const auto& call : vyrasim::SimControl::CallLog()) {
        if (call.name == "Stop")
            stops.push_back(call.args.empty() ? "" : call.args[0]);
    }
    EXPECT_EQ(stops, (std::vector<std::string> { "1" }));
}

// A second-family NVR let go (a Delete, a reconnect's disconnect) takes its channels' hold on
// its connection along, as the first family does: a stop that reaches a channel afterwards (a
// tile's, a mass stop's, holding the old channel) names no connection that is gone.
TEST_F(SimFixture, SecondFamilyChannelsLetGoOfTheConnectionWithTheirNVR)
{
    auto nvr = KestNVR<CKestNVRLV>();
    ASSERT_TRUE(nvr->Connect(-1));
    const int id = nvr->GetConnectionID();
    ASSERT_GE(id, 0);
    const auto channels = nvr->Channels();
    ASSERT_GE(channels->size(), 3u);
    const CNVSInfo::ChannelPtr playing = (*channels)[1];
    const CNVSInfo::ChannelPtr idle = (*channels)[2];
    ASSERT_TRUE(nvr->PlayChannel(playing->GetID()));
    ASSERT_TRUE(playing->IsPlaying());
    EXPECT_TRUE(nvr->Disconnect(true));
    for (const auto& c : *channels) {
        EXPECT_EQ(c->GetConnectionID(), -1) << c->GetID().toStdString();
        EXPECT_FALSE(c->IsPlaying()) << c->GetID().toStdString();
    }
    vyrasim::SimControl::ClearCallLog();
    playing->Stop();
    idle->Stop();
    EXPECT_TRUE(vyrasim::SimControl::CallLog().empty())
        << vyrasim::SimControl::CallLog().front().Text();
}

// A stop under way on another thread (a mass stop's worker) when the NVR is let go (the close, a
// Delete) ends on the connection before the NVR deletes it.
TEST_F(SimFixture, SecondFamilyStopUnderWayEndsBeforeItsNvrLetsGoOfTheConnection)
{
    auto nvr = KestNVR<CKestNVRLV>();
    ASSERT_TRUE(nvr->Connect(-1));
    const auto channels = nvr->Channels();
    ASSERT_GE(channels->size(), 2u);
    const CNVSInfo::ChannelPtr playing = (*channels)[1];
    ASSERT_TRUE(nvr->PlayChannel(playing->GetID()));
    vyrasim::SimControl::SetStopDelay(kKestKey, 200);
    std::thread stopper([&] { playing->Stop(); });
    while (vyrasim::SimControl::WaitingStops() == 0)
        std::this_thread::yield();
    vyrasim::SimControl::SetStopDelay(kKestKey, 0);
    vyrasim::SimControl::ClearCallLog();
    EXPECT_TRUE(nvr->Disconnect(true));
    stopper.join();
    for (const auto& call : vyrasim::SimControl::CallLog())
        EXPECT_NE(call.name, "StopOutlivedItsConnection") << call.Text();
    EXPECT_EQ(playing->GetConnectionID(), -1);
    EXPECT_FALSE(playing->IsPlaying());
}

TEST_F(SimFixture, SecondFamilyReportsReachTheHandlers)
{
    auto& frame = MakeFrame();
    auto nvr = KestNVR<CKestNVRLV>();
    ASSERT_TRUE(nvr->Connect(-1));
    vyrasim::SimControl::InjectCallback(
        kKestKey, 3, "nvr.system.product.model=SN-800\nnvr.system.product.cpu.loading=37.5\n");
    vyrasim::SimControl::InjectCallback(kKestKey, 5, "<D><NVS/></D>");
    FlushCallbacksPumping();
    EXPECT_EQ(nvr->GetSystemInfo().model, QStringLiteral("SN-800"));
    EXPECT_FLOAT_EQ(nvr->GetSystemInfo().cpuLoading, 37.5f);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.Commands().empty()); // an empty diagnosis posts nothing
    vyrasim::SimControl::InjectCallback(
        kKestKey, 5, "<D><NVS><DIAGNOSE SiteID=\"1\" FrameRate=\"10\" BitRate=\"2.5\"/></NVS></D>");
    FlushCallbacksPumping();
    ASSERT_TRUE(vyra::WaitPumping([&] { return !frame.Commands().empty(); }, 5000));
    EXPECT_EQ(
        frame.Commands().front(), std::make_pair(int(ID_NVR_DIAGNOSE_FINISHED), nvr->GetID()));
    nvr->Disconnect(true);
}

TEST(KestNVRLV, CameraCountsAreReadClampedAndGapsKept)
{
    CKestNVRLV nvr(nullptr);
    const struct {
        QString text;
        std::vector<int> cameras; // channel indexes + 1 that are built
    } cases[] = {
        // No "IPCamNumber": 64 cameras are looked for.
        { CameraEntry(1, "a") + CameraEntry(64, "b") + CameraEntry(65, "c"), { 1, 64 } },
        { QStringLiteral("IPCamNumber=0##") + CameraEntry(2, "a") + CameraEntry(64, "b"),
            { 2, 64 } },
        { QStringLiteral("IPCamNumber=x##") + CameraEntry(3, "a"), { 3 } },
        { QStringLiteral("IPCamNumber=2##") + CameraEntry(1, "a") + CameraEntry(2, "b")
                + CameraEntry(3, "c"),
            { 1, 2 } },
        // A missing section for camera 5 keeps the numbering of the others.
        { QStringLiteral("IPCamNumber=6##") + CameraEntry(4, "a") + CameraEntry(6, "b"), { 4, 6 } },
        // An empty name refuses that camera only.
        { QStringLiteral("IPCamNumber=2##IPCamName_01=##") + CameraEntry(2, "b"), { 2 } },
        // A count from the text never exceeds the cap of 256, however large.
        { QStringLiteral("IPCamNumber=300##") + CameraEntry(256, "a") + CameraEntry(257, "b")
                + CameraEntry(300, "c"),
            { 256 } },
        { QStringLiteral("IPCamNumber=2000000000##") + CameraEntry(256, "a")
                + CameraEntry(257, "b"),
            { 256 } },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(nvr.ParseChannelList(c.text, -1));
        std::vector<int> built;
        const auto channels = nvr.Channels();
        for (const auto& ch : *channels) {
            built.push_back(ch->GetChannelIndex() + 1);
            EXPECT_EQ(ch->GetNVRChannelNumber(), ch->GetChannelIndex());
        }
        // Fatal: without the cap the next case would loop two thousand million times.
        ASSERT_EQ(built, c.cameras) << qPrintable(c.text.left(60));
    }
}

TEST(KestNVRLV, ConnectionStatesUpToTheReportedMaximum)
{
    CKestNVRLV nvr(nullptr);
    QString sites;
    for (int i = 1; i <= 20; ++i)
        sites += CameraEntry(i, "cam");
    ASSERT_TRUE(nvr.ParseChannelList(sites, 5));
    ASSERT_EQ(nvr.GetChannelCount(), 20);
    QString states = QStringLiteral("camera.maximum.support=16\n");
    for (int i = 1; i <= 20; ++i)
        states += QString::asprintf("camera.camera%02d.streamstatus.connected=0\n", i);
    EXPECT_TRUE(nvr.ApplyConnectState(states));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(nvr.GetChannelAt(i)->IsConnectionLost(), i < 16) << i;
    EXPECT_FALSE(nvr.ApplyConnectState(QStringLiteral("nothing\n")));
}

TEST_F(SimFixture, SecondFamilyPlaybackNVR)
{
    auto nvr = KestNVR<CKestNVRPB>();
    ASSERT_TRUE(nvr->Connect(-1));
    // Its keep-alive thread's first exchange is made before the call log is read below.
    ASSERT_TRUE(WaitForKeepAlives(kKestKey));
    EXPECT_EQ(nvr->GetGUID().size(), 32);
    EXPECT_TRUE(nvr->SetTimeStamp(QStringLiteral("0"), QStringLiteral("Gate"),
        QStringLiteral("00:0F:7C:31:00:01"), QStringLiteral("ALL"), 1000, 2000,
        QStringLiteral("1")));
    EXPECT_TRUE(nvr->SetTimeStamp(QStringLiteral("0"), QStringLiteral("Gate"),
        QStringLiteral("00:0F:7C:31:00:01"), QStringLiteral("ALL"), 1000, 2000,
        QStringLiteral("1")));
    EXPECT_EQ(nvr->GetPlayList(), QStringList { QStringLiteral("0") });

    // Seek sets playing at speed 1 even when the engine refuses.
    g_nPlayState = 0;
    nvr->Seek(QStringLiteral("ignored"), 999999);
    EXPECT_EQ(g_nPlayState.load(), 1);
    EXPECT_EQ(g_nShownSpeed.load(), 1);
    // Pause in a state other than playing or paused calls nothing.
    g_nPlayState = 3;
    vyrasim::SimControl::ClearCallLog();
    EXPECT_FALSE(nvr->Pause(QStringLiteral("0")));
    EXPECT_TRUE(vyrasim::SimControl::CallLog().empty());
    // Without a channel object Open fails after its engine calls.
    EXPECT_FALSE(nvr->Open());
    EXPECT_TRUE(nvr->Disconnect(true));
    EXPECT_TRUE(nvr->IsKeepAliveFinished());
    EXPECT_FALSE(nvr->IsConnectionLost());
    EXPECT_FALSE(nvr->Disconnect(true));
}
