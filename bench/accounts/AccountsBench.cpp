// The rights refresh of the main window after a change of user: ApplyUserRights with 32 NVRs of
// 64 channels, 64 tiles and an account whose deny list holds 2048 keys, beside the floor of the
// same key checks on a hash set (one check per tile, NVR and channel).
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

void BM_ApplyUserRights(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        w.frame->Links().Users().ApplyUserRights();
        QApplication::processEvents();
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
        QApplication::processEvents();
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

// The same checks on a hash set of the deny list.
void BM_KeyChecksOnAHashSet(benchmark::State& state)
{
    World& w = TheWorld();
    const std::unordered_set<QString> deny(w.denied.begin(), w.denied.end());
    for (auto _ : state) {
        int allowed = 0;
        for (const QString& k : w.tileKeys)
            allowed += !deny.count(k);
        for (const QString& k : w.keys)
            allowed += !deny.count(k);
        benchmark::DoNotOptimize(allowed);
    }
}
BENCHMARK(BM_KeyChecksOnAHashSet)->Unit(benchmark::kMicrosecond);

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
