// What one datagram costs the search round: an accepted reply parsed and merged into the
// found-device map, a junk datagram dropped, against a plain copy of 256 bytes.
#include "devicemgmt/search/SearchDeviceInfo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Measures the work per search datagram with packets built in memory, so no network is involved.
// Reply builds a 256-byte answer that differs by device number; the merge benchmark parses such
// answers and updates one map, while the other two time a rejected packet and a plain copy.
std::vector<uint8_t> Reply(int n)
{
    // The zero fill ends each text field, since the copies below bring no terminator.
    std::vector<uint8_t> b(256, 0);
    const std::string name = "NVR " + std::to_string(n);
    const std::string mac = "00:1B:FE:40:" + std::to_string(10 + n / 100) + ":" + std::to_string(10 + n % 90);
    std::memcpy(b.data(), name.data(), name.size());
    b[32] = lansearch::kCmdSearchReply;
    std::memcpy(b.data() + 34, mac.data(), mac.size());
    std::memcpy(b.data() + 54, "192.168.1.20", 12);
    std::memcpy(b.data() + 102, "QV100", 5);
    std::memcpy(b.data() + 134, "8080", 4);
    return b;
}

void BM_ParseAndMergeReply(benchmark::State& state)
{
    // The replies are built before timing starts. Numbers 0 to 63 give distinct last MAC groups,
    // 10 to 73, and after 64 iterations the same devices come round again.
    std::vector<std::vector<uint8_t>> replies;
    for (int i = 0; i < 64; ++i)
        replies.push_back(Reply(i));
    CSearchDeviceMap map;
    size_t i = 0;
    for (auto _ : state) {
        const auto& r = replies[i++ % replies.size()];
        const auto parsed = lansearch::ParseSearchReply(r.data(), r.size());
        SEARCH_DEVICE_INFO info;
        info.FillFromSearchReply(*parsed);
        info.protocol = 1;
        map.Update(info.GetMAC(), info);
    }
    state.counters["devices"] = map.GetCount();
}
BENCHMARK(BM_ParseAndMergeReply);

void BM_DropJunk(benchmark::State& state)
{
    std::vector<uint8_t> junk(300, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(lansearch::ParseSearchReply(junk.data(), junk.size()));
}
BENCHMARK(BM_DropJunk);

void BM_Memcpy256(benchmark::State& state)
{
    std::vector<uint8_t> from(256, 1), to(256);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), 256);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy256);

} // namespace
BENCHMARK_MAIN();
