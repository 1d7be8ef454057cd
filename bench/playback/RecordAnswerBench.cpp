// A day's record answer of a 64-camera NVR (6,144 spans) read into the record store, beside
// pugixml's bare load of the same text (the floor of any reader), the same load with a visit of
// every element and attribute (the floor of any reader of pugixml's tree), and the store's
// 6,144 records made and freed without reading anything. The store's row prints the CPU time
// of each, measured in the same run.
#include "bench/playback/DayAnswer.h"
#include "playback/timesearch/RecordStore.h"

#include "bench/common/CpuTime.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

namespace {

using benchcommon::CpuSecondsPerRun;
using benchcommon::ThreadCpuSeconds;

using benchfixture::DayAnswer;

void BareLoad(const QByteArray& xml)
{
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(xml.constData(), size_t(xml.size())));
}

// The load, and every element's name and every attribute's name and value looked at once.
void LoadAndWalk(const QByteArray& xml)
{
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    size_t sum = 0;
    pugi::xml_node node = doc.document_element();
    while (node) {
        sum += size_t(node.name()[0]);
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            sum += size_t(a.name()[0]) + size_t(a.value()[0]);
        pugi::xml_node next = node.first_child();
        while (!next && node) {
            next = node.next_sibling();
            if (!next)
                node = node.parent();
        }
        node = next;
    }
    benchmark::DoNotOptimize(sum);
}

// The spans of the answer as records sharing their site texts, made and freed.
void RecordsOnly(size_t spans)
{
    static std::vector<TIME_RECORD> list;
    const QString name = QStringLiteral("Camera 1"), mac = QStringLiteral("00:0F:7C:00:00:1");
    list.clear();
    list.reserve(spans);
    for (size_t i = 0; i < spans; ++i) {
        TIME_RECORD& r = list.emplace_back();
        r.start = int64_t(i);
        r.siteName = name;
        r.mac = mac;
    }
    benchmark::DoNotOptimize(list.data());
}

void BM_ParseDay(benchmark::State& state)
{
    const QByteArray xml = DayAnswer();
    CRecordStore& store = CRecordStore::Shared();
    double cpu = 0;
    for (auto _ : state) {
        const double begin = ThreadCpuSeconds();
        store.Reset();
        if (!store.ParseRecordXml(xml, nullptr)) {
            state.SkipWithError("the answer was refused");
            break;
        }
        cpu += ThreadCpuSeconds() - begin;
    }
    cpu /= double(state.iterations());
    const size_t spans = store.TimeRecords.size();
    const double load = CpuSecondsPerRun([&] { BareLoad(xml); }, 100);
    const double walk = CpuSecondsPerRun([&] { LoadAndWalk(xml); }, 100);
    const double records = CpuSecondsPerRun([&] { RecordsOnly(spans); }, 100);
    state.counters["spans"] = double(spans);
    state.counters["bytes"] = double(xml.size());
    state.counters["floor_cpu_ms"] = load * 1e3;
    state.counters["x_load"] = cpu / load;
    state.counters["walk_cpu_ms"] = walk * 1e3;
    state.counters["records_cpu_ms"] = records * 1e3;
    state.counters["x_walk_records"] = cpu / (walk + records);
}
BENCHMARK(BM_ParseDay)->Unit(benchmark::kMillisecond);

void BM_PugixmlBareLoad(benchmark::State& state)
{
    const QByteArray xml = DayAnswer();
    for (auto _ : state)
        BareLoad(xml);
}
BENCHMARK(BM_PugixmlBareLoad)->Unit(benchmark::kMillisecond);

void BM_PugixmlLoadAndWalk(benchmark::State& state)
{
    const QByteArray xml = DayAnswer();
    for (auto _ : state)
        LoadAndWalk(xml);
}
BENCHMARK(BM_PugixmlLoadAndWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
