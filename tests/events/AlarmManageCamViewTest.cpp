/*
 * Drives the alarm camera view against simulated devices: a recorder on port 1095 and two cameras
 * on 18081 and 18082. SetUp loads that world, stops the simulator's clock and builds one NVR
 * object with one channel, which the tests then aim at a device by port or mode. Pictures come
 * only as a test advances the clock and calls OnFrameTimer itself, so frame timing is repeatable.
 * What happened is read back from the pane's state, the player's counters and the simulator's lock
 * statistics and call log.
 */
#include "events/AlarmManageCamViewDlg.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "playback/OnePanePlayer.h"
#include "tests/devices/DeviceTestSupport.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vyra;

namespace {

// The two cameras differ in codec and width (640 JPEG, 320 H264), so the width of a drawn picture
// tells which of them it came from.
const char* kWorld = R"XML(<VyraSimWorld>
  <NVR family="moll" host="127.0.0.1" port="1095" name="Lobby" user="admin" password="admin">
    <Channel name="Gate"><Stream width="320" height="240" codec="JPEG" fps="25"/></Channel>
  </NVR>
  <Camera host="127.0.0.1" port="18081" plugin="8" name="Door" user="admin" password="admin">
    <Stream width="640" height="480" codec="JPEG" fps="25"/>
  </Camera>
  <Camera host="127.0.0.1" port="18082" plugin="8" name="Hall" user="admin" password="admin">
    <Stream width="320" height="240" codec="H264" fps="25"/>
  </Camera>
</VyraSimWorld>)XML";

// Tolerates smoothed text edges: (200, 60, 60) counts as red, while white fails because its green
// and blue are far above 80.
bool IsRed(QRgb p)
{
    return qRed(p) > 120 && qGreen(p) < 80 && qBlue(p) < 80;
}

class AlarmManageCamViewTest : public devtest::SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // A failed load ends SetUp here with the pointers still null; TearDown runs all the same,
        // and resetting null pointers does nothing.
        ASSERT_TRUE(LoadWorld(kWorld));
        vyrasim::SimControl::UseManualClock(1765700000000);
        MakeFrame();
        m_nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
        m_nvr->SetID(QStringLiteral("N1"));
        m_nvr->SetName(QStringLiteral("Lobby NVR"));
        m_nvr->SetIP(QStringLiteral("127.0.0.1"));
        m_nvr->SetPort(QStringLiteral("1095"), 0);
        m_nvr->SetUsername(QStringLiteral("admin"));
        m_nvr->SetPassword(QStringLiteral("admin"));
        // The camera gets its NVR as a raw pointer, so the NVR has to exist before it.
        m_camera = std::make_shared<CSiteInfo>(m_nvr.get());
        m_camera->SetID(QStringLiteral("N1c0"));
        m_camera->SetIP(QStringLiteral("127.0.0.1"));
        m_camera->SetUsername(QStringLiteral("admin"));
        m_camera->SetPassword(QStringLiteral("admin"));
        m_camera->SetPluginName(QStringLiteral("Mollavex"));
        m_nvr->ReplaceChannels({ m_camera });
    }
    void TearDown() override
    {
        // The view goes first, while the camera and NVR it was opened on still exist.
        m_view.reset();
        m_nvr.reset();
        m_camera.reset();
        SimFixture::TearDown();
    }
    // The view over the camera at the port, its copy connected straight to the camera.
    CSiteInfo* OpenDirect(const char* port, const char* name)
    {
        // Port and name go onto the source camera before OpenCamera, because it is the view's copy
        // that connects later. The pointer returned is borrowed from the view's device and must
        // not be used once m_view is reset.
        m_camera->SetPort(QString::fromLatin1(port), 0);
        m_camera->SetName(QString::fromLatin1(name));
        m_view = std::make_unique<CAlarmManageCamViewDlg>();
        m_view->resize(352, 288 + CAlarmManageCamViewDlg::kBarHeight);
        if (!m_view->OpenCamera(m_camera.get()))
            return nullptr;
        m_view->CreateVideoPane();
        CNVSInfo* device = nullptr;
        m_view->GetPlaybackDevice(device);
        CSiteInfo* copy = device->GetChannelAt(0).get();
        // EXPECT rather than ASSERT: a fatal assertion returns void, which a function with a
        // result cannot do.
        EXPECT_TRUE(copy->SetDirectMode());
        EXPECT_TRUE(copy->Connect(-1));
        return copy;
    }
    // Ticks of the 20 ms timer (the engine's clock moving with them) until a picture is drawn.
    bool TickUntilPicture(int ticks = 25)
    {
        // Stops at the first picture; a view that already has one gets no tick. With the default
        // of 25 ticks, a stream that shows nothing is given 25 x 40 = 1000 ms of simulated time.
        for (int i = 0; i < ticks && !m_view->Player().Picture(); ++i) {
            // 40 ms is one frame at the 25 fps of the simulated streams, so each tick can find a
            // new picture.
            vyrasim::SimControl::AdvanceClock(40);
            m_view->OnFrameTimer();
        }
        return m_view->Player().Picture() != nullptr;
    }
    static void ExpectBalancedLocks()
    {
        // Equal totals could still hide an unlock that matched no lock, so bad unlocks and bad
        // cookies are checked separately.
        const vyrasim::LockStats s = vyrasim::SimControl::GetLockStats();
        EXPECT_EQ(s.outstanding, 0);
        EXPECT_EQ(s.locks, s.unlocks);
        EXPECT_EQ(s.badUnlocks, 0);
        EXPECT_EQ(s.badCookies, 0);
    }

    std::shared_ptr<CNVSInfo> m_nvr;
    std::shared_ptr<CSiteInfo> m_camera;
    // Null until OpenDirect; the disconnect test uses a local view instead.
    std::unique_ptr<CAlarmManageCamViewDlg> m_view;
};

} // namespace

// A direct camera is read on channel 0 of its own connection: JPEG pictures decoded, H.264
// rows copied, with the camera's name; faulty images are dropped and always unlocked.
TEST_F(AlarmManageCamViewTest, DirectCameraPicturesAreFetchedFromChannelZero)
{
    struct Case {
        const char* what;
        const char* port;
        vyrasim::ImageFault fault;
        int width; // the picture drawn (0: none)
    };
    // Builds a fault with only the named fields changed, so that each row of the table can state
    // its fault inline.
    auto fault = [](auto set) {
        vyrasim::ImageFault f;
        set(f);
        return f;
    };
    const Case cases[] = {
        { "JPEG", "18081", {}, 640 },
        { "H.264 rows", "18082", {}, 320 },
        { "lock refused", "18081", fault([](auto& f) { f.refuseLock = true; }), 0 },
        { "JPEG that does not decode", "18081", fault([](auto& f) { f.corruptJpeg = true; }), 0 },
        { "rows 5001 wide", "18082", fault([](auto& f) {
             f.width = 5001;
             f.height = 2;
         }),
            0 },
        { "rows 0 wide", "18082", fault([](auto& f) {
             f.width = 0;
             f.height = 0;
         }),
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string key = std::string("127.0.0.1:") + c.port;
        // The fault is in place before the view opens, so even the first image is affected. The
        // lock counters restart too, which makes each row answer for its own locks.
        vyrasim::SimControl::SetImageFault(key, 0, c.fault);
        vyrasim::SimControl::ResetLockStats();
        CSiteInfo* copy = OpenDirect(c.port, "Door");
        ASSERT_TRUE(copy);
        // The faulty rows use up all 25 ticks and must still have no picture at the end.
        EXPECT_EQ(TickUntilPicture(), c.width > 0);
        // Bad images do not end playback: the channel counts as playing in the faulty rows as
        // well.
        EXPECT_TRUE(copy->IsPlaying());
        COnePanePlayer& player = m_view->Player();
        CViewerInfo& pane = player.Pane();
        if (c.width > 0) {
            EXPECT_EQ(pane.Display().SourceWidth, c.width);
            EXPECT_EQ(pane.Display().Name, QStringLiteral("Lobby NVR/Door"));
            EXPECT_TRUE(pane.Display().TimeText.isEmpty()); // a camera's own stream has no time
            EXPECT_TRUE(pane.IsStreamConnected());
            EXPECT_FALSE(pane.IsConnecting());
            EXPECT_FALSE(pane.WasConnected());
        } else {
            EXPECT_EQ(player.GetStats().drawn, 0);
            // Without a first picture the pane stays in its connecting state, even though the
            // camera itself is connected.
            EXPECT_TRUE(pane.IsConnecting());
        }
        if (c.fault.corruptJpeg) {
            EXPECT_GT(player.GetStats().decodeErrors, 0);
        }
        // The row 5001 wide gets here and must be counted as dropped; the row 0 wide does not, and
        // is only required to draw nothing.
        if (c.fault.width > 0) {
            EXPECT_GT(player.GetStats().dropped, 0);
        }
        ExpectBalancedLocks();
        // Ends this row's stream before its fault is cleared; copy, player and pane must not be
        // used after this.
        m_view.reset();
        vyrasim::SimControl::SetImageFault(key, 0, {});
    }
}

// The camera's link drops after a picture: the pane says "Reconnecting..." in red until the next
// picture, which clears it.
TEST_F(AlarmManageCamViewTest, DirectCameraWhoseLinkDropsShowsReconnecting)
{
    CSiteInfo* copy = OpenDirect("18081", "Door");
    ASSERT_TRUE(copy);
    // The picture has to come first: it sets the connected state whose loss is tested below.
    ASSERT_TRUE(TickUntilPicture());
    CViewerInfo& pane = m_view->Player().Pane();
    ASSERT_TRUE(pane.IsStreamConnected());

    vyrasim::SimControl::DropLink("127.0.0.1:18081");
    // A single frame step and tick must be enough for the view to notice the lost link.
    vyrasim::SimControl::AdvanceClock(40);
    m_view->OnFrameTimer();
    EXPECT_FALSE(pane.IsStreamConnected());
    EXPECT_TRUE(pane.WasConnected());
    const QImage& s = pane.Surface();
    // The text itself is not read. More than 20 red pixels anywhere on the surface are taken as
    // the message, which leaves room for a few stray ones.
    int red = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            red += IsRed(s.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(red, 20);
    ExpectBalancedLocks();
}

// The disconnect worker stops the playback device and then lets its connection go, waiting for
// its keep-alive thread; without a device it answers -1.
TEST_F(AlarmManageCamViewTest, DisconnectWorkerStopsThenDisconnectsThePlaybackDevice)
{
    EXPECT_EQ(CAlarmManageCamViewDlg::DisconnectThreadProc(nullptr), -1);

    // Here the camera is reached through the recorder on port 1095, under the name of its one
    // channel, instead of by a connection of its own.
    m_camera->SetNVRMode();
    m_camera->SetName(QStringLiteral("Gate"));
    CAlarmManageCamViewDlg view;
    ASSERT_TRUE(view.OpenCamera(m_camera.get()));
    CNVSInfo* device = nullptr;
    ASSERT_TRUE(view.GetPlaybackDevice(device));
    ASSERT_TRUE(device->Connect(-1));
    // Kept now because the worker leaves the device with a negative ID, and the log is searched by
    // this number afterwards.
    const int connection = device->GetConnectionID();
    ASSERT_GE(connection, 0);
    vyrasim::SimControl::ClearCallLog();

    // 0 means still running; it cannot be mistaken for an answer, as the worker gives 1 here and
    // -1 without a device.
    std::atomic<int> result { 0 };
    std::thread worker([&] { result = CAlarmManageCamViewDlg::DisconnectThreadProc(device); });
    // Messages are handled during the wait, so the worker is not stuck if it needs something from
    // this thread.
    EXPECT_TRUE(WaitPumping([&] { return result.load() != 0; }, 20000));
    worker.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_LT(device->GetConnectionID(), 0);
    EXPECT_TRUE(device->IsKeepAliveFinished());

    // The stop reaches the engine on the device's connection before the connection goes.
    std::vector<std::string> calls;
    const std::string id = std::to_string(connection);
    // Keeps the calls made on this connection, plus the De_Si whose only argument is its ID, so
    // that calls for other connections cannot upset the order.
    for (const auto& call : vyrasim::SimControl::CallLog())
        if (call.id == connection || (call.name == "De_Si" && call.args == std::vector { id }))
            calls.push_back(call.name);
    const auto stop = std::find(calls.begin(), calls.end(), "Stop");
    const auto gone = std::find(calls.begin(), calls.end(), "De_Si");
    // Both must be found before the order means anything: a missing De_Si would be end(), and any
    // Stop would then compare as earlier.
    EXPECT_NE(stop, calls.end()) << testing::PrintToString(calls);
    EXPECT_NE(gone, calls.end()) << testing::PrintToString(calls);
    EXPECT_LT(stop, gone);
}
