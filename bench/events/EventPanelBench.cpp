// One event-panel timer pass adding 1,088 rows (64 NVRs x 16 channels plus their NVR rows'
// worth of channel keys) to a panel that already holds the 65,535-row limit, against the
// panel's 1000 ms period, beside a bare QTreeWidget insert of the same number of rows at the
// top of a list of that size (the floor of the widget itself). Recorded figures:
// docs/event-panel-bench.md.
#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "controls/BasicListCtrl.h"
#include "devicemgmt/VyraClientControl.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/AlarmEventList.h"
#include "events/EventPanelDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <chrono>
#include <vector>

using namespace vyra;

namespace {

// Times a panel pass and a bare widget doing a comparable row turnover, both at the row limit.
// PanelWorld signs in a user, builds the devices and wires the panel to them; its Queue raises
// alarms and puts keys in the global list, and ProcessPendingEvents turns them into rows. Queue
// must therefore run before each pass. Both benchmarks time themselves, so filling and queueing
// stay out of the figures.
constexpr int kLimit = 65535;
constexpr int kRows = 1088;

void EnsureApp()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static.
    // The platform variable must be set before the constructor reads it.
    static int argc = 1;
    static char name[] = "bench_events";
    static char* argv[] = { name, nullptr };
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// Members are destroyed in reverse order, so the panel goes before the control and the manager it
// points to.
struct PanelWorld {
    CDeviceManager manager;
    CVyraClientControl control;
    CEventPanelDlg panel;
    std::vector<std::shared_ptr<CSiteInfo>> channels;
    QStringList keys;

    PanelWorld()
    {
        // Rows are only added for a signed-in user whose account allows the device.
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        control.SetRowLimit(kLimit, false);
        panel.SetOwner(&control);
        CEventPanelDlg::Context context;
        // The lambda holds this, so a PanelWorld must not be copied or moved once built.
        context.devices = [this] { return &manager; };
        panel.SetContext(std::move(context));
        NVR_EVENT_INFO event;
        event.EVT_TYPE = 13;
        event.TIME = QStringLiteral("2014-03-05 08:07:06");
        event.EVT_DESC = QStringLiteral("Motion on %1");
        // 68 NVRs of 16 channels give exactly 1,088 keys, from n0/c0 to n67/c15.
        for (int n = 0; n < 68; ++n) {
            auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
            nvr->SetID(QStringLiteral("n%1").arg(n));
            nvr->SetName(QStringLiteral("NVR %1").arg(n));
            CNVSInfo::ChannelList list;
            for (int c = 0; c < 16; ++c) {
                auto ch = std::make_shared<CSiteInfo>(nvr.get());
                ch->SetID(QStringLiteral("c%1").arg(c));
                ch->SetName(QStringLiteral("Channel %1").arg(c));
                ch->SetNVRMode();
                ch->SetLastEvent(event);
                list.push_back(ch);
                channels.push_back(ch);
                keys << nvr->GetID() + QLatin1Char('/') + ch->GetID();
            }
            nvr->ReplaceChannels(list);
            manager.AddDevice(nvr);
        }
        // Queue uses one index for both lists, so they are trimmed together and stay the same
        // length.
        while (keys.size() > kRows) {
            keys.removeLast();
            channels.pop_back();
        }
    }
    void Queue()
    {
        // The lock covers the whole loop, so other holders of it see either none or all of this
        // pass's keys.
        CsLock lock(g_alarmedSitesForPanelLock);
        for (size_t i = 0; i < channels.size(); ++i) {
            channels[i]->SetAlarm(true);
            g_alarmedSitesForPanel.push_back(keys[int(i)]);
        }
    }
};

void BM_PanelPassOf1088RowsAtTheLimit(benchmark::State& state)
{
    EnsureApp();
    PanelWorld world;
    // Fill to the limit once (passes of 1,088 rows).
    while (world.panel.List()->RowCount() < kLimit) {
        world.Queue();
        // A pass that adds nothing would leave the row count unchanged and this loop endless. If
        // every pass adds all its rows, 60 passes give 65,280 and the 61st reaches the limit.
        if (world.panel.ProcessPendingEvents() == 0) {
            state.SkipWithError("a pass added no rows");
            return;
        }
    }
    for (auto _ : state) {
        world.Queue();
        const auto start = std::chrono::steady_clock::now();
        const int added = world.panel.ProcessPendingEvents();
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
        // Manual time is given in seconds: a pass of 250 ms is reported as 0.25.
        state.SetIterationTime(ms / 1000.0);
        state.counters["rows_added"] = added;
        state.counters["rows"] = world.panel.List()->RowCount();
        state.counters["limit_ms"] = 1000;
    }
}
BENCHMARK(BM_PanelPassOf1088RowsAtTheLimit)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_BareTreeWidgetInsertOf1088Rows(benchmark::State& state)
{
    EnsureApp();
    QTreeWidget tree;
    tree.setColumnCount(6);
    for (int i = 0; i < kLimit; ++i)
        tree.addTopLevelItem(new QTreeWidgetItem(QStringList { QString(), QStringLiteral("x") }));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRows; ++i) {
            // Taking the last row hands its ownership to the caller, hence the delete. One row
            // leaves for each one inserted, so the tree stays at 65,535 rows throughout.
            delete tree.takeTopLevelItem(tree.topLevelItemCount() - 1);
            tree.insertTopLevelItem(0,
                new QTreeWidgetItem(QStringList { QString(), QStringLiteral("NVR/Channel"),
                    QStringLiteral("2014-03-05 16:07:06"), QStringLiteral("2014-03-05 08:07:06"),
                    QStringLiteral("Motion Event"), QStringLiteral("Motion on Channel") }));
        }
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_BareTreeWidgetInsertOf1088Rows)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
