// The busy box's bar steps every 5 ms: one marquee step (model step and a full repaint of the
// bar into an image) against filling an image of the same size, beside that 5 ms budget.
// Sorting a report list by address: the list's own comparison over 10 000 rows against
// std::sort of the same addresses as 32-bit numbers.
#include "controls/BasicListRow.h"
#include "controls/ProgressBarDlg.h"
#include "controls/TextProgressCtrl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kStepBudgetSeconds = 0.005;

void BM_MarqueeStep(benchmark::State& state)
{
    CProgressBarDlg box;
    CTextProgressCtrl* bar = box.Bar();
    bar->SetWindowText(QStringLiteral("Processing ..."));
    bar->SetMarquee(true, 1000000);
    QImage target(bar->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bar->MarqueeStep();
        bar->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["budget_ms"] = kStepBudgetSeconds * 1000;
    state.counters["width"] = bar->width();
    state.counters["height"] = bar->height();
}
BENCHMARK(BM_MarqueeStep)->Unit(benchmark::kMicrosecond);

void BM_FillSameSize(benchmark::State& state)
{
    CProgressBarDlg box;
    QImage target(box.Bar()->size(), QImage::Format_ARGB32_Premultiplied);
    uint32_t colour = 0;
    for (auto _ : state) {
        target.fill(QColor::fromRgb(++colour));
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_FillSameSize)->Unit(benchmark::kMicrosecond);

std::vector<uint32_t> Addresses()
{
    std::mt19937 random(7);
    std::vector<uint32_t> out(10000);
    for (uint32_t& a : out)
        a = random();
    return out;
}

QString Dotted(uint32_t a)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 255)
        .arg((a >> 8) & 255)
        .arg(a & 255);
}

void BM_SortRowsByAddress(benchmark::State& state)
{
    std::vector<std::unique_ptr<CBasicListRow>> rows;
    for (uint32_t a : Addresses()) {
        rows.push_back(std::make_unique<CBasicListRow>());
        rows.back()->Append(kCellRowNumber, QString());
        rows.back()->Append(kCellDotted, Dotted(a));
    }
    // What a header click runs: the keyed sort the list uses.
    std::vector<const CBasicListRow*> view;
    for (const auto& r : rows)
        view.push_back(r.get());
    for (auto _ : state) {
        std::vector<size_t> order = CBasicListRow::SortOrder(view, 1, true);
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_SortRowsByAddress)->Unit(benchmark::kMillisecond);

void BM_SortUint32(benchmark::State& state)
{
    const std::vector<uint32_t> addresses = Addresses();
    std::vector<uint32_t> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = addresses;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["rows"] = double(work.size());
}
BENCHMARK(BM_SortUint32)->Unit(benchmark::kMillisecond);

} // namespace
