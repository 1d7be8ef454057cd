// Many threads on one engine: readers, a connect/release loop, events with callbacks that call
// back into the engine. Meant for the thread-sanitizer build as much as for the results.

#include "SimTestUtil.h"

#include <atomic>

using namespace simtest;
using vyrasim::SimControl;

namespace {

// Runs three readers, a connect/release loop and engine callbacks at once against one simulated
// recorder, then checks that the totals add up. The main thread drives the clock and injects
// events; each reader locks, reads and unlocks its own channel. The threads share only the stop
// flag, the read counter and the recorder's id, and each makes its own client object. Callbacks
// are flushed and threads joined before anything is counted.
class EngineThreadsTest : public SimTest { };

struct Echo : CPNVRCallback {
    std::atomic<int> calls { 0 };
    // Plain int: it is set before the callback is registered and only read afterwards.
    int id = -1;
    void Hit()
    {
        VyraSite_Client s;
        s.Object(id);
        s.CurImageID("0");
        // Counted last, so a callback stuck inside the engine leaves the total short.
        ++calls;
    }
    void OnEvent(const char*) override { Hit(); }
    void OnCameraConnectionChanged(const char*) override { Hit(); }
    void OnSystemInfo(const char*) override { }
    void OnDiskInfo(const char*) override { }
    void OnDiagnose(const char*) override { }
    void OnNVSDisconnected() override { Hit(); }
};

TEST_F(EngineThreadsTest, ReadersConnectsAndCallbacksRunTogether)
{
    SimControl::EnableCallLog(false);
    const int nvr = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_LIVE);
    ASSERT_GE(nvr, 0);
    VyraSite_Client site;
    site.Object(nvr);
    site.Play("0&1&2");
    site.EventProcessing(true);
    Echo echo;
    echo.id = nvr;
    site.RegisterCallback(&echo);

    std::atomic<bool> stop { false };
    std::atomic<long> reads { 0 };
    std::vector<std::thread> threads;
    for (int r = 0; r < 3; ++r) {
        // r is copied because the loop changes it while the thread runs.
        threads.emplace_back([&, r] {
            VyraSite_Client s;
            s.Object(nvr);
            const std::string ch = std::to_string(r);
            while (!stop) {
                int cookie = 0;
                if (!s.CurImageLock(ch.c_str(), cookie))
                    continue;
                unsigned char* data = nullptr;
                int size = 0;
                BITMAPINFO bmi;
                if (s.IsMPEG(ch.c_str()))
                    s.GetRowImage(ch.c_str(), &data, &bmi, cookie);
                else
                    s.GetJPEGRowImage(ch.c_str(), &data, &size, cookie);
                // Unlocks whichever read ran and whatever it returned, so locks and unlocks can
                // balance.
                s.CurImageUnLock(ch.c_str(), cookie);
                ++reads;
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop) {
            const int id = Connect("127.0.0.1", 18082, "root", "pass", VYRA_PLUGIN_AXIS);
            if (id >= 0)
                Release(id);
        }
    });
    for (int i = 0; i < 200; ++i) {
        SimControl::AdvanceClock(50);
        SimControl::InjectEvent(kMollNvr, 13, 1 + i % 3);
        // Runs at i = 0, 50, 100 and 150, passing false, true, false, true.
        if (i % 50 == 0)
            SimControl::SetChannelConnected(kMollNvr, 1, i % 100 != 0);
    }
    SimControl::FlushCallbacks();
    stop = true;
    // Readers still use nvr, so they must end before its release.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(echo.calls.load(), 204) << "200 events and four connection reports";
    EXPECT_GT(reads.load(), 0);
    Release(nvr);
    const vyrasim::LockStats s = SimControl::GetLockStats();
    EXPECT_EQ(s.outstanding, 0);
    EXPECT_EQ(s.locks, s.unlocks);
    EXPECT_EQ(s.badCookies, 0);
    EXPECT_EQ(SimControl::ConnectionCount(), 0);
}

} // namespace
