// The image pump walks the shown channels every 20 ms: these measure one walk over 32 NVRs
// with 64 channels each (2048 channels) against that period, beside a bare vector walk.
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

constexpr int kNVRs = 32;
constexpr int kChannels = 64;
constexpr double kPumpPeriodSeconds = 0.020;

struct World {
    CDeviceManager manager;
    std::vector<QString> keys;
    std::vector<CSiteInfo*> raw;

    World()
    {
        for (int n = 0; n < kNVRs; ++n) {
            QString id;
            auto* nvr = static_cast<CNVSInfo*>(
                manager.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("nvr"), id));
            CNVSInfo::ChannelList channels;
            for (int c = 0; c < kChannels; ++c) {
                auto ch = std::make_shared<CSiteInfo>(nvr);
                ch->SetChannelIndex(c);
                ch->SetNVRMode();
                channels.push_back(ch);
                keys.push_back(ch->GetFullID());
                raw.push_back(ch.get());
            }
            nvr->ReplaceChannels(channels);
        }
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void ReportAgainstPeriod(benchmark::State& state)
{
    // Rate-inverted: seconds per iteration divided by 1 % of the period.
    state.counters["pct_of_20ms"]
        = benchmark::Counter(double(state.iterations()) * kPumpPeriodSeconds / 100.0,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every channel through the published snapshots, reading what the pump reads of a tile.
void BM_SnapshotWalk(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        long sum = 0;
        const auto devices = w.manager.Devices();
        for (const auto& d : *devices) {
            auto* nvr = static_cast<CNVSInfo*>(d.get());
            const auto channels = nvr->Channels();
            for (const auto& c : *channels)
                sum += c->GetConnectionID() + c->IsConnectionLost() + c->GetEventFlags()
                    + c->GetStreamIndex();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNVRs * kChannels);
    ReportAgainstPeriod(state);
}
BENCHMARK(BM_SnapshotWalk)->Unit(benchmark::kMicrosecond);

// The worst case of the pump: every channel shown, each tile looked up by its device key.
void BM_FindEveryChannelByKey(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        long found = 0;
        for (const QString& key : w.keys) {
            CDevice* d = nullptr;
            found += w.manager.FindDevice(key, d);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kNVRs * kChannels);
    ReportAgainstPeriod(state);
}
BENCHMARK(BM_FindEveryChannelByKey)->Unit(benchmark::kMillisecond);

// A full 64-cell layout: 64 keys spread over the NVRs.
void BM_Find64ShownKeys(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        long found = 0;
        for (size_t i = 0; i < w.keys.size(); i += w.keys.size() / 64) {
            CDevice* d = nullptr;
            found += w.manager.FindDevice(w.keys[i], d);
        }
        benchmark::DoNotOptimize(found);
    }
    ReportAgainstPeriod(state);
}
BENCHMARK(BM_Find64ShownKeys)->Unit(benchmark::kMicrosecond);

// The limit: the same reads over a plain vector of raw pointers.
void BM_RawVectorWalk(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        long sum = 0;
        for (CSiteInfo* c : w.raw)
            sum += c->GetConnectionID() + c->IsConnectionLost() + c->GetEventFlags()
                + c->GetStreamIndex();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNVRs * kChannels);
    ReportAgainstPeriod(state);
}
BENCHMARK(BM_RawVectorWalk)->Unit(benchmark::kMicrosecond);

} // namespace
