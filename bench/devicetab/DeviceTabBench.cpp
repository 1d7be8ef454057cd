// The device tab's rebuild over 32 NVRs of 64 channels each against a plain QTreeWidget fill of
// the same texts (the floor any tree of that size pays), and the icon refresh of one 64-channel
// NVR against a plain loop that sets the same 64 icons.
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/ViewerManager.h"
#include "tests/common/RecordingDeviceTabHost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

namespace {

constexpr int kNvrs = 32;
constexpr int kChannels = 64;

// The tests' device tab host on the Playback page, filled once.
struct Bench {
    Bench()
    {
        host.tab = 137;
        for (int n = 0; n < kNvrs; ++n) {
            QString id;
            auto* nvr = static_cast<CNVSInfo*>(host.devices.CreateDevice(2,
                n % 2 ? QStringLiteral("KestNVRLV") : QStringLiteral("MollNVRLV"),
                QStringLiteral("NVR %1").arg(n), id));
            for (int c = 0; c < kChannels; ++c) {
                QString site;
                nvr->AddChannel(QStringLiteral("Channel %1-%2").arg(n).arg(c), site);
            }
            nvrs.push_back(nvr);
        }
    }
    vyra::test::RecordingDeviceTabHost host;
    std::vector<CNVSInfo*> nvrs;
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

vyra::test::RecordingDeviceTabHost& Host()
{
    return TheBench().host;
}

void BM_BuildDeviceTree(benchmark::State& state)
{
    CDeviceDlg page(&Host(), nullptr);
    for (auto _ : state)
        page.BuildDeviceTree();
    state.counters["items"] = double(page.DeviceItems().size());
}
BENCHMARK(BM_BuildDeviceTree)->Unit(benchmark::kMillisecond);

void BM_PlainTreeFill(benchmark::State& state)
{
    QTreeWidget tree;
    const QIcon icon = devtree::TreeIcon(1);
    for (auto _ : state) {
        tree.clear();
        auto* root = new QTreeWidgetItem(&tree, { QStringLiteral("My Vyra") });
        for (CNVSInfo* nvr : TheBench().nvrs) {
            auto* item = new QTreeWidgetItem(root, { nvr->GetName() });
            item->setIcon(0, icon);
            const auto channels = nvr->Channels();
            for (const auto& channel : *channels)
                (new QTreeWidgetItem(item, { channel->GetName() }))->setIcon(0, icon);
        }
        tree.expandAll();
    }
}
BENCHMARK(BM_PlainTreeFill)->Unit(benchmark::kMillisecond);

void BM_UpdateDeviceTreeState(benchmark::State& state)
{
    CDeviceDlg page(&Host(), nullptr);
    page.BuildDeviceTree();
    CNVSInfo* nvr = TheBench().nvrs.back();
    bool flip = false;
    for (auto _ : state) {
        // Alternate the lost state so every pass really sets the icons.
        nvr->GetChannelAt(0)->SetConnectionLost(flip = !flip);
        page.UpdateDeviceTreeState(nvr, false);
    }
}
BENCHMARK(BM_UpdateDeviceTreeState)->Unit(benchmark::kMicrosecond);

void BM_PlainIconLoop(benchmark::State& state)
{
    QTreeWidget tree;
    auto* item = new QTreeWidgetItem(&tree, { QStringLiteral("NVR") });
    for (int c = 0; c < kChannels; ++c)
        new QTreeWidgetItem(item, { QStringLiteral("Channel %1").arg(c) });
    const QIcon icons[2] = { devtree::TreeIcon(1), devtree::TreeIcon(3) };
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        for (int c = 0; c < kChannels; ++c)
            item->child(c)->setIcon(0, icons[c == 0 && flip]);
    }
}
BENCHMARK(BM_PlainIconLoop)->Unit(benchmark::kMicrosecond);

} // namespace
