// A day's record answer of a 64-camera NVR (6,144 spans) read into the record store, beside
// pugixml's bare load of the same text (the floor of any reader), whose CPU time is also
// printed in the store's row.
#include "bench/playback/DayAnswer.h"
#include "playback/timesearch/RecordStore.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <ctime>

namespace {

using benchfixture::DayAnswer;

double ThreadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds per bare load, so that the store's figure is printed beside its floor.
double BareLoadSeconds(const QByteArray& xml)
{
    constexpr int kRuns = 100;
    const double begin = ThreadCpuSeconds();
    for (int i = 0; i < kRuns; ++i) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(xml.constData(), size_t(xml.size())));
    }
    return (ThreadCpuSeconds() - begin) / kRuns;
}

void BM_ParseDay(benchmark::State& state)
{
    const QByteArray xml = DayAnswer();
    CRecordStore& store = CRecordStore::Shared();
    for (auto _ : state) {
        store.Reset();
        if (!store.ParseRecordXml(xml, nullptr)) {
            state.SkipWithError("the answer was refused");
            break;
        }
    }
    state.counters["spans"] = double(store.TimeRecords.size());
    state.counters["bytes"] = double(xml.size());
    state.counters["floor_cpu_ms"] = BareLoadSeconds(xml) * 1e3;
}
BENCHMARK(BM_ParseDay)->Unit(benchmark::kMillisecond);

void BM_PugixmlBareLoad(benchmark::State& state)
{
    const QByteArray xml = DayAnswer();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(xml.constData(), size_t(xml.size())));
    }
}
BENCHMARK(BM_PugixmlBareLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
