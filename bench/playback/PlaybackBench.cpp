// The bar view's full repaint of a 64-camera NVR's day (6,144 spans) at 1x and at 24x zoom,
// beside the 1000 ms hover tick it must stay far under. The record answer itself is measured
// in RecordAnswerBench.cpp.
#include "bench/playback/DayAnswer.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/RecordStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

namespace {

using benchfixture::DayAnswer;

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
