// The picture-map canvas painting a 1920 x 1080 view with 200 icons on a 4000 x 3000 plan at
// scales 1 and 8, beside a plain QPainter::drawImage of the same visible part (the floor any
// scaled paint pays). The 8x case also reports the process's peak resident memory: the canvas
// never makes the zoomed copy of the plan (that copy alone would be 32000 x 24000 pixels).
//
// Figures of one run (debug build with the address sanitizer, shared machine, CPU time per
// paint): canvas 3.0 ms at scale 1 and 1.9 ms at scale 8; plain drawImage 0.7 ms and 1.6 ms;
// peak resident memory 450 MiB at both scales (sanitizer shadow included; the zoomed copy
// alone would be 2.9 GiB).
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "emap/EMapInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapUiHost.h"
#include "emap/EMapView.h"
#include "tests/common/DocEMapHost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace {

using namespace vyra;

// The tests' map host over a document holding the plan with 200 icons.
struct Bench {
    Bench()
    {
        picture = dir.path() + QStringLiteral("/plan.png");
        QImage plan(4000, 3000, QImage::Format_RGB32);
        plan.fill(QColor(230, 236, 240));
        QPainter p(&plan);
        p.setPen(QPen(Qt::darkGray, 8));
        for (int x = 0; x < 4000; x += 250)
            p.drawLine(x, 0, x, 3000);
        p.end();
        plan.save(picture);
        CEMapManager& store = doc.GetEMapManager();
        CEMapInfo* map = store.AddMap(QStringLiteral("Plan"), picture, mapID);
        for (int i = 0; i < 200; ++i)
            map->AddSite(QStringLiteral("cam%1").arg(i), 100 + (i % 20) * 190, 100 + (i / 20) * 280,
                i % 8, 1 + i % 6);
        store.SetActiveMap(mapID);
    }
    QTemporaryDir dir;
    QString picture;
    QString mapID;
    CVyraClientDoc doc;
    test::DocEMapHost host { &doc };
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

test::DocEMapHost& Host()
{
    return TheBench().host;
}

// Peak resident memory of the process (VmHWM), in MiB.
double PeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Scale 1 is 0.75 x 4/3; scale 8 is 0.75 x 1.25^n until refused, then x 8 / scale.
std::unique_ptr<CEMapView> MakeView(double scale)
{
    auto view = std::make_unique<CEMapView>(&Host());
    view->resize(1920, 1080);
    view->LoadActiveMap();
    view->SetZoom(scale / view->Geometry().Scale());
    view->FitToWindow(1920, 1080);
    return view;
}

void BM_CanvasPaint(benchmark::State& state)
{
    const double scale = double(state.range(0));
    std::unique_ptr<CEMapView> view = MakeView(scale);
    QImage target(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&target);
        view->Render(p);
    }
    state.counters["scale"] = view->Geometry().Scale();
    state.counters["icons"] = view->GetItemCount();
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_CanvasPaint)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_PlainDrawImage(benchmark::State& state)
{
    const double scale = double(state.range(0));
    std::unique_ptr<CEMapView> view = MakeView(scale);
    const QImage source(TheBench().picture);
    const QRectF from = view->Geometry().SourceRect();
    const QRectF to(view->Geometry().Area());
    QImage target(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0);
        p.drawImage(to, source, from);
    }
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_PlainDrawImage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
