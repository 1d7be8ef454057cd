// A day's record answer of a 64-camera NVR (6,144 spans) read into the record store, beside
// pugixml's bare load of the same text (the floor of any reader). The bar view's full repaint
// at 1x and at 24x zoom, beside the 1000 ms hover tick it must stay far under.
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/RecordStore.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <QApplication>
#include <QImage>

namespace {

constexpr int64_t kDay = 19723 * 86400LL;

QByteArray DayAnswer()
{
    QByteArray xml = "<ANSWER><TIMEZONE Bias='-480' TZID='0'/><REC>";
    for (int site = 1; site <= 64; ++site) {
        for (int i = 0; i < 96; ++i) { // every 15 minutes
            const int64_t start = kDay + i * 900;
            xml += "<PBTIMEINFO StartTime='" + QByteArray::number(start) + "' EndTime='"
                + QByteArray::number(start + 600) + "' type='" + QByteArray::number(i % 2)
                + "' site='" + QByteArray::number(site) + "' SiteName='Camera "
                + QByteArray::number(site) + "' MAC='00:0F:7C:00:00:" + QByteArray::number(site, 16)
                + "'/>";
        }
    }
    return xml + "</REC></ANSWER>";
}

void BM_ParseDay(benchmark::State& state)
{
    const QByteArray xml = DayAnswer();
    CRecordStore& store = CRecordStore::Shared();
    for (auto _ : state) {
        store.Reset();
        benchmark::DoNotOptimize(store.ParseRecordXml(xml, nullptr));
    }
    state.counters["spans"] = double(store.TimeRecords.size());
    state.counters["bytes"] = double(xml.size());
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

void BM_BarViewPaint(benchmark::State& state)
{
    CRecordStore& store = CRecordStore::Shared();
    store.Reset();
    store.ParseRecordXml(DayAnswer(), nullptr);
    CBarList bars(0, 24, 3, CBarList::BarView);
    bars.resize(1200, 600);
    bars.show();
    bars.InitList();
    bars.SetDay(QDate(2024, 1, 1));
    bars.SetBarRecords(store.TimeRecords, store.SiteNumbers);
    bars.SetHourWidth(bars.GetFitHourWidth() * int(state.range(0)));
    bars.ScrollHorizontally(bars.GetHourWidth() * 10);
    QImage target(bars.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bars.viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["hover_tick_ms"] = 1000;
    state.counters["spans"] = double(bars.Spans().size());
}
BENCHMARK(BM_BarViewPaint)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace
