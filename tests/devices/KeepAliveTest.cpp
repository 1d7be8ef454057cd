#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/MollNVRLV.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include "tests/devices/DeviceTestSupport.h"

#include "platform/core/Waits.h"
#include "runtime/Globals.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using devtest::SimFixture;

namespace {

std::shared_ptr<CNVSInfo> Nvr(const char* plugin, const char* port)
{
    auto nvr = CNVSInfo::CreateByPlugin(QString::fromLatin1(plugin), nullptr);
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetPort(QString::fromLatin1(port), 0);
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    return nvr;
}

class KeepAliveFixture : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        CDeviceClock::Set(&m_stepping);
    }
    devtest::SteppingClock m_stepping;
};

} // namespace

TEST_F(KeepAliveFixture, ThirdFailureInTheThreadsLifeReportsAndReconnects)
{
    auto& frame = MakeFrame();
    auto nvr = Nvr("MollNVRLV", "1095");
    ASSERT_TRUE(nvr->Connect(-1));
    const uint64_t start = m_stepping.NowMs();
    vyrasim::SimControl::SetKeepAliveScript("127.0.0.1:1095", "ffof");

    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            const auto ids = frame.Ids();
            return std::find(ids.begin(), ids.end(), ID_NVR_RECONNECTED) != ids.end();
        },
        20000));
    EXPECT_EQ(frame.Ids(),
        (std::vector<int> {
            ID_NVR_KEEPALIVE_FAILED, ID_NVR_RECONNECT_STARTING, ID_NVR_RECONNECTED }));
    for (const auto& c : frame.Commands())
        EXPECT_EQ(c.second, nvr->GetID());
    // Three keep-alive periods passed before the fourth exchange gave up.
    EXPECT_GE(m_stepping.NowMs() - start, 30000u);
    EXPECT_TRUE(nvr->IsLinkUp());
    EXPECT_FALSE(nvr->IsReconnectActive());
    EXPECT_FALSE(nvr->IsConnectionLost());
    EXPECT_FALSE(nvr->IsKeepAliveStop()); // a fresh keep-alive thread watches the new link
    EXPECT_TRUE(nvr->IsConnected());
    EXPECT_EQ(nvr->GetChannelCount(), 4);
    // The main window marks the attempt done; a later disconnect then does not wait for it.
    nvr->SetReconnectIdle(true);
    EXPECT_TRUE(nvr->DisconnectFor(nvr.get()));
    EXPECT_FALSE(nvr->IsConnected());
}

TEST_F(KeepAliveFixture, NoMainWindowNoGiveUp)
{
    // Without a main window the count goes on and nothing is reported.
    auto nvr = Nvr("MollNVRLV", "1095");
    ASSERT_TRUE(nvr->Connect(-1));
    vyrasim::SimControl::SetKeepAliveScript("127.0.0.1:1095", "fffff");
    ASSERT_TRUE(vyra::WaitPumping(
        [] { return vyrasim::SimControl::KeepAliveCount("127.0.0.1:1095") >= 6; }, 20000));
    EXPECT_TRUE(nvr->IsLinkUp());
    EXPECT_FALSE(nvr->IsReconnectActive());
    EXPECT_FALSE(nvr->IsConnectionLost());
    // The first failure once the main window exists gives up.
    auto& frame = MakeFrame();
    vyrasim::SimControl::SetKeepAliveScript("127.0.0.1:1095", "f");
    ASSERT_TRUE(vyra::WaitPumping([&] { return !frame.Ids().empty(); }, 20000));
    EXPECT_EQ(frame.Ids().front(), ID_NVR_KEEPALIVE_FAILED);
    // Deleting stops and joins the reconnect thread; an attempt under way holds the NVR to
    // its end, and the NVR ends on this thread once that attempt is over.
    const std::weak_ptr<CNVSInfo> weak = nvr;
    nvr.reset();
    EXPECT_TRUE(vyra::WaitPumping([&] { return weak.expired(); }, 20000));
}

TEST_F(KeepAliveFixture, SecondFamilyPlaybackNVRGivesUpSilently)
{
    auto& frame = MakeFrame();
    auto nvr = Nvr("KestNVRPB", "18000");
    ASSERT_TRUE(nvr->Connect(-1));
    const uint64_t start = m_stepping.NowMs();
    vyrasim::SimControl::FailKeepAlive("127.0.0.1:18000", 3, 3);
    ASSERT_TRUE(vyra::WaitPumping([&] { return nvr->IsKeepAliveFinished(); }, 20000));
    EXPECT_TRUE(frame.Commands().empty());
    EXPECT_FALSE(nvr->IsConnectionLost());
    EXPECT_FALSE(nvr->IsReconnectActive());
    // Two playback periods between the three exchanges.
    EXPECT_GE(m_stepping.NowMs() - start, 6000u);
    EXPECT_LT(m_stepping.NowMs() - start, 10000u);
    EXPECT_TRUE(nvr->Disconnect(true));
}

TEST_F(KeepAliveFixture, DeletingAnNVRWhoseReconnectThreadSleepsIsClean)
{
    auto& frame = MakeFrame();
    CNVSInfo::Timings timings;
    timings.reconnectMs = 600000; // the reconnect thread sleeps long between attempts
    CNVSInfo::SetTimings(timings);
    auto nvr = Nvr("MollNVRLV", "1095");
    ASSERT_TRUE(nvr->Connect(-1));
    vyrasim::SimControl::DropLink("127.0.0.1:1095");
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            const auto ids = frame.Ids();
            return std::count(ids.begin(), ids.end(), ID_NVR_RECONNECT_STARTING) >= 1
                && nvr->IsReconnectIdle();
        },
        20000));
    EXPECT_TRUE(nvr->IsReconnectActive());
    EXPECT_TRUE(nvr->IsConnectionLost());
    EXPECT_FALSE(nvr->IsConnected());
    // The last attempt's hold on the NVR is let go on this thread: the NVR ends there, and its
    // end joins the sleeping reconnect thread (which reads this fixture's clock until then).
    const std::weak_ptr<CNVSInfo> weak = nvr;
    nvr.reset();
    EXPECT_TRUE(vyra::WaitPumping([&] { return weak.expired(); }, 20000));
    CNVSInfo::SetTimings({});
    vyrasim::SimControl::RestoreLink("127.0.0.1:1095");
}

// A lost NVR whose reconnect attempt hangs (the NVR is slow to take the connection): its
// disconnect (the operator's, or the program's at exit) ends the attempt in the middle rather
// than waiting it out, and the NVR then goes cleanly.
TEST_F(KeepAliveFixture, DisconnectingAnNVREndsAnAttemptInTheMiddle)
{
    MakeFrame();
    const std::string key = "127.0.0.1:1095";
    auto nvr = Nvr("MollNVRLV", "1095");
    ASSERT_TRUE(nvr->Connect(-1));
    vyrasim::SimControl::SetConnectDelay(key, 120000);
    vyrasim::SimControl::DropLink(key);
    ASSERT_TRUE(
        vyra::WaitPumping([] { return vyrasim::SimControl::WaitingConnects() == 1; }, 20000));
    QElapsedTimer spent;
    spent.start();
    EXPECT_TRUE(nvr->DisconnectFor(nvr.get()));
    EXPECT_LT(spent.elapsed(), 30000) << "the attempt ran to its end";
    EXPECT_EQ(vyrasim::SimControl::WaitingConnects(), 0);
    vyrasim::SimControl::SetConnectDelay(key, 0);
    vyrasim::SimControl::RestoreLink(key);
    nvr.reset();
}

TEST_F(KeepAliveFixture, OwnerLettingGoDuringAnAttemptEndsTheNVRAfterTheAttempt)
{
    // The attempt waits for the device lock, held here by another worker, while the NVR's
    // owner lets go of it: the attempt finishes on a live NVR, which then ends on this
    // thread and joins the reconnect thread (ASan tells a use after free).
    auto& frame = MakeFrame();
    std::mutex gate;
    std::condition_variable opened;
    bool held = false, release = false;
    std::thread holder([&] {
        vyra::CsLock lock(g_csDevices);
        std::unique_lock g(gate);
        held = true;
        opened.notify_all();
        // The bound only keeps a faulty build from hanging: a sound one lets go on the signal.
        opened.wait_for(g, std::chrono::seconds(30), [&] { return release; });
    });
    {
        std::unique_lock g(gate);
        opened.wait(g, [&] { return held; });
    }
    auto nvr = Nvr("MollNVRLV", "1095");
    ASSERT_TRUE(nvr->Connect(-1));
    vyrasim::SimControl::DropLink("127.0.0.1:1095");
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            const auto ids = frame.Ids();
            return std::count(ids.begin(), ids.end(), ID_NVR_RECONNECT_STARTING) >= 1;
        },
        20000));
    const std::weak_ptr<CNVSInfo> weak = nvr;
    nvr.reset();
    EXPECT_FALSE(weak.expired()); // the attempt holds it
    {
        std::lock_guard g(gate);
        release = true;
    }
    opened.notify_all();
    holder.join();
    EXPECT_TRUE(vyra::WaitPumping([&] { return weak.expired(); }, 20000));
    const auto ids = frame.Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ID_NVR_RECONNECT_STARTING), 1);
    vyrasim::SimControl::RestoreLink("127.0.0.1:1095");
}

namespace {

// An NVR whose reconnect attempt the test runs itself.
class AttemptingNvr : public CMollNVRLV {
public:
    AttemptingNvr()
        : CMollNVRLV(nullptr)
    {
    }
    using CNVSInfo::ReconnectOnce;
};

} // namespace

// A Delete of several devices disconnects each under the device lock once its reconnect is
// idle, and the device pane's Reconnect does the NVR's own disconnect and connect under it. An
// attempt that begins just after their look meets the lock held: once the reconnect is no
// longer wanted, or the pane's Reconnect has taken the link over, it gives way, and the NVR is
// idle again while the lock is still held.
TEST_F(SimFixture, AnAttemptMeetingTheHeldDeviceLockGivesWayOnceNoLongerWanted)
{
    const struct {
        const char* what;
        void (*meanwhile)(CNVSInfo&);
    } cases[] = {
        { "the Delete's", [](CNVSInfo& nvr) { nvr.SetReconnectActive(false); } },
        { "the pane's Reconnect", [](CNVSInfo& nvr) { nvr.SetLinkUp(true); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto nvr = std::make_shared<AttemptingNvr>();
        nvr->SetLinkUp(false);
        nvr->SetReconnectActive(true);
        nvr->SetReconnectIdle(true);
        std::unique_lock<vyra::CriticalSection> lock(g_csDevices);
        std::atomic<int> result { -1 };
        std::thread attempt([&] { result = nvr->ReconnectOnce() ? 1 : 0; });
        while (nvr->IsReconnectIdle() && result < 0)
            std::this_thread::yield();
        c.meanwhile(*nvr);
        // Only a hang is reported: the attempt gives way at once when it is sound.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (result < 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool gaveWay = result >= 0;
        lock.unlock();
        attempt.join();
        EXPECT_TRUE(gaveWay) << "the attempt waited for the lock held by " << c.what;
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(nvr->IsReconnectIdle());
    }
}

TEST_F(KeepAliveFixture, PausedReconnectMakesNoAttempt)
{
    auto& frame = MakeFrame();
    auto nvr = Nvr("MollNVRLV", "1095");
    ASSERT_TRUE(nvr->Connect(-1));
    nvr->SetReconnectPaused(true);
    vyrasim::SimControl::SetKeepAliveScript("127.0.0.1:1095", "fff");
    ASSERT_TRUE(vyra::WaitPumping([&] { return !frame.Ids().empty(); }, 20000));
    // Some reconnect periods pass without an attempt.
    const uint64_t t = m_stepping.NowMs();
    ASSERT_TRUE(vyra::WaitPumping([&] { return m_stepping.NowMs() > t + 180000; }, 20000));
    EXPECT_EQ(frame.Ids(), (std::vector<int> { ID_NVR_KEEPALIVE_FAILED }));
    // Resumed: the next tick attempts and succeeds.
    nvr->SetReconnectPaused(false);
    ASSERT_TRUE(vyra::WaitPumping([&] { return frame.Ids().size() >= 3; }, 20000));
    EXPECT_EQ(frame.Ids()[1], ID_NVR_RECONNECT_STARTING);
    EXPECT_EQ(frame.Ids()[2], ID_NVR_RECONNECTED);
    nvr->SetReconnectIdle(true);
    nvr->Disconnect(true);
}

namespace {

// A world of 32 NVRs, 8 of each driver, for the disconnect timing on the real clock.
struct NvrFleet {
    std::string world;
    std::vector<std::pair<std::string, std::string>> nvrs; // plugin, host
};

NvrFleet MakeFleet()
{
    NvrFleet fleet;
    fleet.world = "<VyraSimWorld>";
    for (int i = 1; i <= 16; ++i) {
        const bool kest = i > 8;
        const std::string host = "127.0.0." + std::to_string(i);
        fleet.world += std::string("<NVR family=\"") + (kest ? "kest" : "moll") + "\" host=\""
            + host + "\" port=\"" + (kest ? "18000" : "1095")
            + "\" user=\"admin\" password=\"admin\">"
              "<Channel name=\"c\" ip=\"192.168.9.1\"><Stream width=\"320\" height=\"240\" "
              "codec=\"JPEG\" fps=\"5\"/></Channel></NVR>";
        fleet.nvrs.emplace_back(kest ? "KestNVRLV" : "MollNVRLV", host);
        fleet.nvrs.emplace_back(kest ? "KestNVRPB" : "MollNVRPB", host);
    }
    fleet.world += "</VyraSimWorld>";
    return fleet;
}

} // namespace

// The keep-alive threads sleep their whole period (10 s, 3 s) between exchanges: disconnecting
// must wake them rather than wait the period out.
TEST_F(SimFixture, DisconnectAllOnTheRealClockDoesNotWaitOutTheKeepAlivePeriods)
{
    CDeviceClock::Set(nullptr);
    const NvrFleet fleet = MakeFleet();
    ASSERT_TRUE(LoadWorld(fleet.world));
    CDeviceManager manager;
    for (const auto& [plugin, host] : fleet.nvrs) {
        QString id;
        auto* nvr = static_cast<CNVSInfo*>(manager.CreateDevice(
            2, QString::fromStdString(plugin), QString::fromStdString(host), id));
        ASSERT_NE(nvr, nullptr) << plugin;
        nvr->SetIP(QString::fromStdString(host));
        nvr->SetPort(QString::fromLatin1(plugin.rfind("Kest", 0) == 0 ? "18000" : "1095"), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        ASSERT_TRUE(nvr->Connect(-1)) << plugin << " " << host;
    }
    // Every keep-alive thread has made its first exchange and sleeps now.
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            for (int i = 1; i <= 16; ++i) {
                const std::string host = "127.0.0." + std::to_string(i);
                if (vyrasim::SimControl::KeepAliveCount(host + (i > 8 ? ":18000" : ":1095")) < 2)
                    return false;
            }
            return true;
        },
        20000));
    ASSERT_EQ(vyrasim::SimControl::ConnectionCount(), 32);

    const auto start = std::chrono::steady_clock::now();
    manager.DisconnectAll();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
    EXPECT_EQ(manager.GetDeviceCount(true), 0);
    // Generous for a loaded machine and the sanitizers, yet well below one keep-alive period.
    EXPECT_LT(elapsed, std::chrono::seconds(4));
}
