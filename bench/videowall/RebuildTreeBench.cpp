// Rebuilding the video-wall tree after a server reply: 4 servers x 16 monitors, each monitor
// with 16 cameras and a group of 8 layouts (1,669 items with the root and the servers), beside
// a plain QTreeWidget fill of the same texts and shape. A rebuild runs on the UI thread after every
// configuration reply, so it has to stay well inside the 20 ms period of the image pump. Figures
// in docs/videowall-bench.md (15 December, six loaded cores: rebuild 4.80 ms CPU, plain fill
// 3.47 ms, 1,669 items each).
#include "tests/common/RecordingWallHost.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallHost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

namespace {

constexpr int kServers = 4;
constexpr int kMonitors = 16;
constexpr int kCameras = 16;
constexpr int kLayouts = 8;

QString Guid(char kind, int a, int b)
{
    return QStringLiteral("{%1%2%3-0000-4000-8000-000000000000}")
        .arg(QChar::fromLatin1(kind))
        .arg(a, 3, 10, QLatin1Char('0'))
        .arg(b, 4, 10, QLatin1Char('0'));
}

QString Reply(int server)
{
    QString x = QStringLiteral("<?xml version=\"1.0\"?>\n<VYRA_SERVER><Monitors>");
    for (int m = 0; m < kMonitors; ++m) {
        x += QStringLiteral("<Monitor Name=\"Monitor %1\" ID=\"%1\" GUID=\"%2\" IsSequence=\"0\" "
                            "IsShow=\"1\"><Cells>")
                 .arg(m + 1)
                 .arg(Guid('A', server, m));
        for (int c = 0; c < 16; ++c)
            x += QStringLiteral("<Cell Square=\"4\" LocationX=\"%1\" LocationY=\"%2\" "
                                "WidthUnit=\"1\" LengthUnit=\"1\" Select=\"0\"/>")
                     .arg(c % 4)
                     .arg(c / 4);
        x += QStringLiteral("</Cells><Sequences>");
        for (int l = 0; l < kLayouts; ++l)
            x += QStringLiteral("<Sequence Name=\"Layout %1\" time_period=\"10\" GUID=\"%2\"/>")
                     .arg(l + 1)
                     .arg(Guid('C', m, l));
        x += QStringLiteral("</Sequences></Monitor>");
    }
    // One NVR per camera: the tree shows an NVR entry as one item (its first channel), so
    // each of a monitor's 16 cameras is its own wall device, as a wall lists them.
    x += QStringLiteral("</Monitors><Devices>");
    for (int m = 0; m < kMonitors; ++m)
        for (int c = 0; c < kCameras; ++c)
            x += QStringLiteral("<NVS type=\"2\" dis=\"NVR %1\" ip=\"10.0.%2.%3\" port=\"1095\" "
                                "Account=\"a\" Password=\"\" mac=\"m\" id=\"%4\" "
                                "model=\"MollNVRLV\">"
                                "<SITE dis=\"Camera %5-%6\" id=\"%7\" ip=\"10.0.1.1\" port=\"80\" "
                                "ch=\"1\" streammode=\"0\" directly_connect=\"0\">"
                                "<Position MonitorGUID=\"%8\" CellID=\"%9\" IsSeq=\"0\" "
                                "SeqGUID=\"\"/></SITE></NVS>")
                     .arg(m * kCameras + c + 1)
                     .arg(m + 1)
                     .arg(c + 1)
                     .arg(Guid('D', server, m * kCameras + c))
                     .arg(m + 1)
                     .arg(c + 1)
                     .arg(Guid('E', m, c))
                     .arg(Guid('A', server, m))
                     .arg(c);
    x += QStringLiteral("</Devices></VYRA_SERVER>");
    return x;
}

// The root, the servers, and under each monitor its cameras and one group of layouts.
constexpr int kItems = 1 + kServers + kServers * kMonitors * (1 + kCameras + 1 + kLayouts);

int Count(QTreeWidget* tree)
{
    int items = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++items;
    return items;
}

vyra::test::RecordingWallHost& Filled()
{
    static vyra::test::RecordingWallHost host;
    static bool made = false;
    if (!made) {
        made = true;
        for (int s = 0; s < kServers; ++s) {
            QString id;
            auto* server
                = static_cast<CMatrixInfo*>(host.servers.Add(CMatrixDevice::kKindServer, id));
            server->SetName(QStringLiteral("Server %1").arg(s + 1));
            server->GetConfig().ParseReply(Reply(s));
        }
    }
    return host;
}

void BM_RebuildTree(benchmark::State& state)
{
    vyra::test::RecordingWallHost& host = Filled();
    CMatrixDeviceDlg pane(&host, AddMatrixHooks {});
    for (auto _ : state)
        pane.RebuildTree();
    const int items = Count(pane.Tree());
    if (items != kItems)
        state.SkipWithError(
            ("the tree does not have the stated shape: " + std::to_string(items)).c_str());
    state.counters["items"] = items;
}
BENCHMARK(BM_RebuildTree)->Unit(benchmark::kMillisecond);

void BM_PlainTreeFill(benchmark::State& state)
{
    // The same texts and nesting into a bare QTreeWidget: the toolkit's own floor.
    QTreeWidget tree;
    for (auto _ : state) {
        tree.clear();
        auto* root = new QTreeWidgetItem(&tree, { QStringLiteral("Vyra Video Wall Server") });
        for (int s = 0; s < kServers; ++s) {
            auto* server = new QTreeWidgetItem(root, { QStringLiteral("Server %1").arg(s + 1) });
            for (int m = 0; m < kMonitors; ++m) {
                auto* monitor
                    = new QTreeWidgetItem(server, { QStringLiteral("Monitor %1").arg(m + 1) });
                for (int c = 0; c < kCameras; ++c)
                    new QTreeWidgetItem(monitor,
                        { QStringLiteral("Camera %1-%2(NVR %3)")
                                .arg(m + 1)
                                .arg(c + 1)
                                .arg(m * kCameras + c + 1) });
                auto* group = new QTreeWidgetItem(monitor, { QStringLiteral("Sequence Group") });
                for (int l = 0; l < kLayouts; ++l)
                    new QTreeWidgetItem(group, { QStringLiteral("Layout %1").arg(l + 1) });
            }
        }
        tree.expandAll();
    }
    state.counters["items"] = Count(&tree);
}
BENCHMARK(BM_PlainTreeFill)->Unit(benchmark::kMillisecond);

} // namespace
