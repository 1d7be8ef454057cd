// The picture-map canvas painting a 1920 x 1080 view with 200 icons on a 4000 x 3000 plan at
// scales 1 and 8, beside a plain QPainter::drawImage of the same visible part (the floor any
// scaled paint pays). The 8x case also reports the process's peak resident memory: the canvas
// never makes the zoomed copy of the plan (that copy alone would be 32000 x 24000 pixels).
//
// Figures of one run (debug build with the address sanitizer, shared machine, CPU time per
// paint): canvas 3.0 ms at scale 1 and 1.9 ms at scale 8; plain drawImage 0.7 ms and 1.6 ms;
// peak resident memory 450 MiB at both scales (sanitizer shadow included; the zoomed copy
// alone would be 2.9 GiB).
#include "devices/DeviceManager.h"
#include "emap/EMapInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapUiHost.h"
#include "emap/EMapView.h"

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

class BenchHost : public IEMapUiHost {
public:
    BenchHost()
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
        CEMapInfo* map = store.AddMap(QStringLiteral("Plan"), picture, mapID);
        for (int i = 0; i < 200; ++i)
            map->AddSite(QStringLiteral("cam%1").arg(i), 100 + (i % 20) * 190, 100 + (i / 20) * 280,
                i % 8, 1 + i % 6);
        store.SetActiveMap(mapID);
    }
    bool HasDocument() const override { return true; }
    CEMapManager* MapStore() override { return &store; }
    CDeviceManager* Devices() override { return &devices; }
    void AddEMapView(IEMapView*) override { }
    void RemoveEMapView(IEMapView*) override { }
    bool AddCameraToEMap(const QString&, int, int, int, int) override { return false; }
    void SaveSettings() override { }
    bool SelectMap(const QString&) override { return false; }
    int GetCurrentMapKind() const override { return 2; }
    void ShowMapView() override { }
    bool SelectSiteOnEMap(const QString&, const QString&) override { return false; }
    void AddEMap(const QString&, const QString&, const QString&, QString&) override { }
    void DeleteEMap(const QString&, const QString&) override { }
    void RemoveSiteFromEMap(const QString&, const QString&) override { }
    void SetEMapSiteRotation(const QString&, const QString&, int) override { }
    void SetEMapSiteStyle(const QString&, const QString&, int) override { }
    void RefreshMapPanes() override { }
    QString GetEMapFilePath(const QString& name) override { return name; }
    bool EMapTabShown() const override { return true; }
    void ShowDeviceInfo(const QString&) override { }
    void ShowNoDeviceInfo() override { }
    void LocateEmapCamera(const QString&, bool) override { }
    void NotifyEmapCameraChange(const QString&, const QString&, const QString&) override { }
    void SetDeviceOnMapState(const QString&, bool) override { }
    void MoveEmapTreeSelection(int) override { }
    void ForgetEmapCameraItem(const QString&) override { }
    void UnmapEmapCamera(const QString&) override { }
    bool IsDeviceAllowed(const QString&) const override { return true; }
    bool GetAutoPopEventWnd() const override { return false; }
    bool GetAutoPopDIWnd() const override { return false; }
    bool GetAutoPopNVRDIWnd() const override { return false; }
    void ReloadEventDispatch() override { }
    bool BindPopupViewer(const QString&, QWidget*, int, int, const QString&, bool) override
    {
        return false;
    }
    void ResizePopupViewer(const QString&, QWidget*, int, int) override { }
    void UnbindPopupViewer(const QString&) override { }
    const QImage* PopupPicture(const QString&, QWidget*) override { return nullptr; }

    QTemporaryDir dir;
    QString picture;
    QString mapID;
    CEMapManager store;
    CDeviceManager devices;
};

BenchHost& Host()
{
    static BenchHost host;
    return host;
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
    const QImage source(Host().picture);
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
