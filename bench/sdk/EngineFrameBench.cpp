// What one image read of the simulated engine costs the live pump, side by side with the
// memcpy of the same bytes (the floor for handing a picture over).

#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

int Open(const char* host, int port, const char* user, const char* password, int plugin, int stream)
{
    VyraMonitor m;
    m.Object(CreateSiteConnectionMode("", 0));
    int error = 0;
    return m.Cr_Si(host, port, user, password, error, nullptr, plugin, stream, nullptr, nullptr,
        nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
}

// A new frame on every iteration: lock, read, unlock, as the pump does at each camera's rate.
void ReadNewFrame(benchmark::State& state, bool jpeg)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimControl::EnableCallLog(false);
    vyrasim::SimControl::UseManualClock(1768471200000LL);
    // Front Door: stream 1 is a 1280x720 JPEG, stream 2 640x360 rows.
    const int id = Open("127.0.0.1", 18081, "admin", "admin", 8, jpeg ? 1 : 2);
    VyraSite site;
    site.Object(id);
    site.Play("");
    size_t bytes = 0;
    for (auto _ : state) {
        vyrasim::SimControl::AdvanceClock(100);
        int cookie = 0;
        site.CurImageLock(0, cookie);
        BITMAPINFO bmi;
        unsigned char* data = nullptr;
        int size = 0;
        if (jpeg)
            site.GetJPEGRowImage(0, &data, &size, cookie);
        else
            site.GetRowImage(0, &data, &bmi, cookie);
        site.CurImageUnLock(0, cookie);
        bytes = jpeg ? size_t(size) : size_t(640) * 360 * 3;
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = double(bytes);
    vyrasim::SimControl::Reset();
}

void BM_EngineNewJpeg720p(benchmark::State& state)
{
    ReadNewFrame(state, true);
}
void BM_EngineNewRows360p(benchmark::State& state)
{
    ReadNewFrame(state, false);
}

void BM_MemcpyRows360p(benchmark::State& state)
{
    std::vector<unsigned char> a(size_t(640) * 360 * 3, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
}

BENCHMARK(BM_EngineNewJpeg720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineNewRows360p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRows360p)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
