// Rebuilding the video-wall tree after a server reply: 4 servers x 16 monitors, each monitor
// with 16 cameras and a group of 8 layouts (1,664 items), beside a plain QTreeWidget fill of
// the same texts. A rebuild runs on the UI thread after every configuration reply, so it has
// to stay well inside the 20 ms period of the image pump.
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
    x += QStringLiteral("</Monitors><Devices><NVS type=\"2\" dis=\"NVR\" ip=\"10.0.0.1\" "
                        "port=\"1095\" Account=\"a\" Password=\"\" mac=\"m\" id=\"%1\" "
                        "model=\"MollNVRLV\">")
             .arg(Guid('D', server, 0));
    for (int m = 0; m < kMonitors; ++m)
        for (int c = 0; c < kCameras; ++c)
            x += QStringLiteral("<SITE dis=\"Camera %1-%2\" id=\"%3\" ip=\"10.0.1.1\" port=\"80\" "
                                "ch=\"%4\" streammode=\"0\" directly_connect=\"0\">"
                                "<Position MonitorGUID=\"%5\" CellID=\"%6\" IsSeq=\"0\" "
                                "SeqGUID=\"\"/></SITE>")
                     .arg(m + 1)
                     .arg(c + 1)
                     .arg(Guid('E', m, c))
                     .arg((m * kCameras + c) % 256)
                     .arg(Guid('A', server, m))
                     .arg(c);
    x += QStringLiteral("</NVS></Devices></VYRA_SERVER>");
    return x;
}

class Host : public IWallHost {
public:
    CMatrixDeviceList servers;
    CMatrixDeviceList* WallServers() override { return &servers; }
};

Host& Filled()
{
    static Host host;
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
    Host& host = Filled();
    CMatrixDeviceDlg pane(&host, AddMatrixHooks {});
    for (auto _ : state)
        pane.RebuildTree();
    int items = 0;
    QTreeWidgetItemIterator it(pane.Tree());
    for (; *it; ++it)
        ++items;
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
                    new QTreeWidgetItem(
                        monitor, { QStringLiteral("Camera %1-%2(NVR)").arg(m + 1).arg(c + 1) });
                auto* group = new QTreeWidgetItem(monitor, { QStringLiteral("Sequence Group") });
                for (int l = 0; l < kLayouts; ++l)
                    new QTreeWidgetItem(group, { QStringLiteral("Layout %1").arg(l + 1) });
            }
        }
        tree.expandAll();
    }
}
BENCHMARK(BM_PlainTreeFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
