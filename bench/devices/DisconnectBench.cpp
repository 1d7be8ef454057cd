// Closing the program disconnects every device at once: DisconnectAll over 32 connected NVRs
// (8 of each driver) on the real clock, whose keep-alive threads sleep 10 s (3 s for the
// second family's playback NVRs) between exchanges. The limit beside it is that period: a
// disconnect that waited for the sleeping threads would take up to it.
#include "devices/DeviceManager.h"
#include "devices/FrameState.h"
#include "devices/NVSInfo.h"

#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr int kHosts = 16; // each serves a live and a playback connection

std::string HostOf(int i)
{
    return "127.0.0." + std::to_string(i + 1);
}

bool Kest(int i)
{
    return i >= kHosts / 2;
}

std::string WorldText()
{
    std::string world = "<VyraSimWorld>";
    for (int i = 0; i < kHosts; ++i)
        world += std::string("<NVR family=\"") + (Kest(i) ? "kest" : "moll") + "\" host=\""
            + HostOf(i) + "\" port=\"" + (Kest(i) ? "18000" : "1095")
            + "\" user=\"a\" password=\"a\"><Channel name=\"c\" ip=\"10.0.0.1\">"
              "<Stream width=\"320\" height=\"240\" codec=\"JPEG\" fps=\"5\"/></Channel></NVR>";
    return world + "</VyraSimWorld>";
}

void ConnectFleet(CDeviceManager& manager)
{
    for (int i = 0; i < kHosts; ++i) {
        for (const char* kind : { "LV", "PB" }) {
            QString id;
            const QString plugin
                = QString::fromLatin1(Kest(i) ? "KestNVR" : "MollNVR") + QString::fromLatin1(kind);
            auto* nvr = static_cast<CNVSInfo*>(manager.CreateDevice(2, plugin, plugin, id));
            nvr->SetIP(QString::fromStdString(HostOf(i)));
            nvr->SetPort(QString::fromLatin1(Kest(i) ? "18000" : "1095"), 0);
            nvr->SetUsername(QStringLiteral("a"));
            nvr->SetPassword(QStringLiteral("a"));
            nvr->Connect(-1);
        }
    }
    // Every keep-alive thread has made its first exchange and sleeps.
    for (int i = 0; i < kHosts; ++i) {
        const std::string key = HostOf(i) + (Kest(i) ? ":18000" : ":1095");
        while (vyrasim::SimControl::KeepAliveCount(key) < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_DisconnectAll32NVRs(benchmark::State& state)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::EnableCallLog(false);
    if (!vyrasim::SimControl::LoadWorldText(WorldText())) {
        state.SkipWithError("world refused");
        return;
    }
    CFrameState::SetMonitorID(CreateSiteConnectionMode("/tmp/", 0));
    for (auto _ : state) {
        state.PauseTiming();
        CDeviceManager manager;
        ConnectFleet(manager);
        if (vyrasim::SimControl::ConnectionCount() != 2 * kHosts)
            state.SkipWithError("not every NVR connected");
        state.ResumeTiming();
        manager.DisconnectAll();
        state.PauseTiming();
        vyrasim::SimControl::Reset();
        vyrasim::SimControl::EnableCallLog(false);
        vyrasim::SimControl::LoadWorldText(WorldText());
        state.ResumeTiming();
    }
    state.counters["keepalive_period_ms"] = 10000;
}
BENCHMARK(BM_DisconnectAll32NVRs)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
