// The events engine's two timings against their limits, in one run:
// - latency from one producer pass to the channel's key in the event panel's list, median and
//   maximum against 300 ms, beside a bare condition-variable hand-off between two threads (the
//   floor of any thread hand-over);
// - drain time of one pass over 64 NVRs x 16 channels (1,088 events) against the producer's
//   1 s period. The dispatch thread pauses 2 ms after every event, so a pass this large takes
//   longer than the period: a known limit of the design, recorded here.
//
// Figures of a Release run on the shared 8-core machine (load average 12-20), Dec 2026:
//   producer pass to the panel's list   median 101.5 ms, max 212.1 ms (limit 300 ms; the
//                                       thread's 200 ms idle sleep is most of it)
//   condition-variable hand-off         median 4.8 us, max 47 us (the floor)
//   one pass of 1,088 events drained    median 2,765 ms, max 2,843 ms (period 1,000 ms)
#include "events/AlarmEventList.h"
#include "events/CameraEventSetup.h"
#include "events/EventConfig.h"
#include "events/EventDispatchThread.h"
#include "events/EventQueue.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace vyra;
using Clock = std::chrono::steady_clock;

namespace {

struct Engine {
    CDeviceManager manager;
    CEventConfig store;
    CEventDispatchThread thread { nullptr, 0 };
    CCameraEventSetup setup;

    Engine(int nvrs, int channels)
    {
        g_eventConfig = &store;
        manager.UpdateDeviceCopy(QString(), nullptr, 3);
        for (int n = 0; n < nvrs; ++n) {
            QString id;
            auto* nvr = static_cast<CNVSInfo*>(
                manager.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("nvr"), id));
            nvr->SetPluginName(QStringLiteral("MollNVRLV"));
            CNVSInfo::ChannelList list;
            for (int c = 0; c < channels; ++c) {
                auto ch = std::make_shared<CSiteInfo>(nvr);
                ch->SetID(QStringLiteral("%1-c%2").arg(id).arg(c));
                ch->SetChannelIndex(c);
                ch->SetNVRMode();
                list.push_back(ch);
            }
            nvr->ReplaceChannels(list);
            manager.UpdateDeviceCopy(id, nvr, 1);
        }
        setup.Build(&store, manager.GetDeviceCopies());
        thread.ReloadConfig();
    }
    ~Engine()
    {
        thread.StopAndWait();
        g_eventConfig = nullptr;
        manager.UpdateDeviceCopy(QString(), nullptr, 3);
    }
};

bool PanelHolds(const QString& key)
{
    CsLock lock(g_alarmedSitesForPanelLock);
    return std::find(g_alarmedSitesForPanel.begin(), g_alarmedSitesForPanel.end(), key)
        != g_alarmedSitesForPanel.end();
}

void Report(benchmark::State& state, std::vector<double> ms, double limitMs)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["limit_ms"] = limitMs;
}

void BM_ProducerPassToPanelList(benchmark::State& state)
{
    Engine engine(1, 4);
    const auto copies = engine.manager.GetDeviceCopies();
    const QString key = copies.begin()->first + QStringLiteral("/") + copies.begin()->first
        + QStringLiteral("-c3");
    std::vector<double> ms;
    for (auto _ : state) {
        TakeAlarmedSitesForPanel();
        // The thread has seen an empty queue: it may be anywhere in its idle sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * (ms.size() % 6)));
        const auto start = Clock::now();
        QueueCameraEvents(copies);
        while (!PanelHolds(key))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double elapsed
            = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
    }
    Report(state, ms, 300.0);
}
BENCHMARK(BM_ProducerPassToPanelList)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

void BM_ConditionVariableHandOff(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable cv;
    bool ready = false;
    bool quit = false;
    Clock::time_point sent;
    std::vector<double> ms;
    std::thread receiver([&] {
        std::unique_lock guard(lock);
        for (;;) {
            cv.wait(guard, [&] { return ready || quit; });
            if (quit)
                return;
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            ready = false;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock guard(lock);
        sent = Clock::now();
        ready = true;
        cv.notify_all();
        cv.wait(guard, [&] { return !ready; });
        state.SetIterationTime(ms.back() / 1000.0);
    }
    {
        std::lock_guard guard(lock);
        quit = true;
    }
    cv.notify_all();
    receiver.join();
    Report(state, ms, 300.0);
}
BENCHMARK(BM_ConditionVariableHandOff)
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

void BM_DrainOnePassOf1088Events(benchmark::State& state)
{
    Engine engine(64, 16);
    const auto copies = engine.manager.GetDeviceCopies();
    std::vector<double> ms;
    for (auto _ : state) {
        const uint64_t before = engine.thread.DispatchedCount();
        const auto start = Clock::now();
        const int queued = QueueCameraEvents(copies);
        while (engine.thread.DispatchedCount() < before + uint64_t(queued))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double elapsed
            = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
        state.counters["events"] = queued;
    }
    Report(state, ms, 1000.0);
}
BENCHMARK(BM_DrainOnePassOf1088Events)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
