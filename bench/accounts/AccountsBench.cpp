// The rights refresh of the main window after a change of user: ApplyUserRights with 32 NVRs of
// 64 channels, 64 tiles and an account whose deny list holds 2048 keys, beside its floor (the
// same key checks on a bare hash set, and the making of a grid of bare cell widgets).
#include "accounts/Account.h"
#include "mainframe/users/IUsers.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/MainFrame.h"
#include "runtime/Globals.h"
#include "settings/LoginDefaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <unordered_set>

using namespace vyra;

namespace {

constexpr int kNvrs = 32;
constexpr int kChannels = 64;
constexpr int kTiles = 64;
constexpr int kDenied = 2048;

struct World {
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CVyraClientDoc> doc;
    QStringList keys; // every NVR and channel key
    QStringList tileKeys;
    QStringList denied;

    World()
    {
        qputenv("VYRA_DOCUMENTS_DIR", (dir.path() + QStringLiteral("/Documents")).toUtf8());
        CVyraClientDoc::SetStartupSettleMs(0);
        g_AccountList.clear();
        auto admin = std::make_unique<CAccount>(DefaultAccountName(), QStringLiteral("root"), 0);
        admin->ApplyGradeDefaults(0);
        g_AccountList.push_back(std::move(admin));
        g_UACManager.SetCurrentUser(DefaultAccountName());
        frame = std::make_unique<CMainFrame>();
        frame->Create();
        doc = std::make_unique<CVyraClientDoc>();
        doc->OnNewDocument();
        frame->KillTimer(0);
        frame->resize(1400, 900);

        CDeviceManager& devices = doc->GetDeviceManager();
        for (int n = 0; n < kNvrs; ++n) {
            QString id;
            auto* nvr = static_cast<CNVSInfo*>(devices.CreateDevice(2,
                n % 2 ? QStringLiteral("KestNVRLV") : QStringLiteral("MollNVRLV"),
                QStringLiteral("NVR %1").arg(n), id));
            keys << id;
            for (int c = 0; c < kChannels; ++c) {
                QString site;
                CSiteInfo* channel
                    = nvr->AddChannel(QStringLiteral("Channel %1-%2").arg(n).arg(c), site);
                keys << channel->GetFullID();
            }
        }
        // Tiles of the first 64 channels; every other channel is denied, up to 2048 keys
        // (about half of them are keys the account does not know).
        CViewerManager& viewers = doc->GetViewerManager();
        for (int i = 0; i < kTiles; ++i) {
            tileKeys << keys[1 + i];
            viewers.AddViewerFromProfile(
                i, keys[1 + i], true, 0, true, true, true, QStringLiteral("Tile"), true);
        }
        for (int i = 0; denied.size() < kDenied; ++i)
            denied << (i % 2 ? keys[(i * 2) % keys.size()] : QStringLiteral("gone/%1").arg(i));
        auto op = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), 3);
        for (const auto& authority : op->Authorities())
            authority->SetAllowed(1);
        op->SetDeviceList(denied);
        g_AccountList.push_back(std::move(op));
        g_UACManager.SetCurrentUser(QStringLiteral("op"));
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

// What the event loop does after a refresh: pending events, and the views the refresh let go
// with deleteLater (a bare processEvents outside any event loop never delivers those).
void ProcessEventsAndDeletes()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ApplyUserRights(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        w.frame->Links().Users().ApplyUserRights();
        ProcessEventsAndDeletes();
    }
    state.counters["tiles"] = kTiles;
    state.counters["denied"] = kDenied;
}
BENCHMARK(BM_ApplyUserRights)->Unit(benchmark::kMillisecond);

// A real change of user each time: the administrator and the operator in turn, so every
// refresh recolours the items and the tiles of the denied keys.
void BM_ApplyUserRightsSwitchingUsers(benchmark::State& state)
{
    World& w = TheWorld();
    bool op = true;
    for (auto _ : state) {
        op = !op;
        g_UACManager.SetCurrentUser(op ? QStringLiteral("op") : DefaultAccountName());
        w.frame->Links().Users().ApplyUserRights();
        ProcessEventsAndDeletes();
    }
    g_UACManager.SetCurrentUser(QStringLiteral("op"));
}
BENCHMARK(BM_ApplyUserRightsSwitchingUsers)->Unit(benchmark::kMillisecond);

// The floor: the account's key checks of one refresh, on the account's list.
void BM_KeyChecksOnTheList(benchmark::State& state)
{
    World& w = TheWorld();
    CAccount account;
    g_UACManager.FindAccount(QStringLiteral("op"), account);
    for (auto _ : state) {
        int allowed = 0;
        for (const QString& k : w.tileKeys)
            allowed += account.IsDeviceAllowed(k);
        for (const QString& k : w.keys)
            allowed += account.IsDeviceAllowed(k);
        benchmark::DoNotOptimize(allowed);
    }
}
BENCHMARK(BM_KeyChecksOnTheList)->Unit(benchmark::kMillisecond);

// The keys allowed by a bare hash set of the deny list: every tile, and every item of `panes`
// panes that list each NVR and channel.
int AllowedOnAHashSet(const std::unordered_set<QString>& deny, const World& w, int panes)
{
    int allowed = 0;
    for (const QString& k : w.tileKeys)
        allowed += !deny.count(k);
    for (int pane = 0; pane < panes; ++pane)
        for (const QString& k : w.keys)
            allowed += !deny.count(k);
    return allowed;
}

// The same checks on a hash set of the deny list.
void BM_KeyChecksOnAHashSet(benchmark::State& state)
{
    World& w = TheWorld();
    const std::unordered_set<QString> deny(w.denied.begin(), w.denied.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(AllowedOnAHashSet(deny, w, 1));
}
BENCHMARK(BM_KeyChecksOnAHashSet)->Unit(benchmark::kMicrosecond);

// The floor of one refresh, in two parts measured in the same run. First the key checks it
// cannot do without, each on a bare hash set of the deny list: one per tile and one per item
// of the device tab and of the advanced event pane (each an NVR or a channel).
void BM_ApplyUserRightsFloorKeyChecks(benchmark::State& state)
{
    World& w = TheWorld();
    const std::unordered_set<QString> deny(w.denied.begin(), w.denied.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(AllowedOnAHashSet(deny, w, 2));
    state.counters["checks"] = double(w.tileKeys.size() + 2 * w.keys.size());
}
BENCHMARK(BM_ApplyUserRightsFloorKeyChecks)->Unit(benchmark::kMillisecond);

// Then, while the frame makes its grid anew on every re-show, the grid's widgets: 64 bare
// child widgets of a hidden parent, made and deleted.
void BM_ApplyUserRightsFloorBareCells(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        auto grid = std::make_unique<QWidget>(w.frame.get());
        grid->hide();
        for (int i = 0; i < kTiles; ++i)
            new QWidget(grid.get());
        grid.reset();
    }
    state.counters["cells"] = kTiles;
}
BENCHMARK(BM_ApplyUserRightsFloorBareCells)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The frame and the document go before the application object.
    TheWorld().frame.reset();
    TheWorld().doc.reset();
    return 0;
}
