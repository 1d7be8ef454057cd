// Reading a large wall configuration reply (64 monitors of 3 x 3 cells, 256 NVRs with one
// channel and one cell binding each) into a CMatrixConfig, beside pugixml's bare load of the
// same text (the floor of any reader) and beside making and freeing the records such a reply
// describes without reading anything (the floor of this configuration's data); both are
// printed in the reader's row, measured in the same run.
#include "devices/NVSInfo.h"
#include "liveview/SeqManager.h"
#include "videowall/MatrixConfig.h"

#include "bench/common/CpuTime.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QString>

namespace {

using benchcommon::CpuSecondsPerRun;
using benchcommon::ThreadCpuSeconds;

QString BigReply()
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<VYRA_SERVER>\r\n\t<Monitors>\r\n");
    for (int m = 0; m < 64; ++m) {
        text += QStringLiteral(
            "\t\t<Monitor Name=\"Monitor %1\" ID=\"%1\" GUID=\"{M%1}\" IsSequence=\"0\" "
            "IsShow=\"1\">\r\n\t\t\t<Cells>\r\n")
                    .arg(m);
        for (int c = 0; c < 9; ++c)
            text += QStringLiteral("\t\t\t\t<Cell Square=\"3\" LocationX=\"%1\" LocationY=\"%2\" "
                                   "WidthUnit=\"1\" LengthUnit=\"1\" Select=\"0\"/>\r\n")
                        .arg(c % 3)
                        .arg(c / 3);
        text += QStringLiteral("\t\t\t</Cells>\r\n\t\t</Monitor>\r\n");
    }
    text += QStringLiteral("\t</Monitors>\r\n\t<Devices>\r\n");
    for (int n = 0; n < 256; ++n) {
        text += QStringLiteral(
            "\t\t<NVS type=\"2\" dis=\"NVR %1\" ip=\"10.0.%2.%3\" port=\"1095\" Account=\"admin\" "
            "Password=\"pw\" mac=\"00:00:00:00:%2:%3\" id=\"{N%1}\" model=\"MollNVRLV\">\r\n"
            "\t\t\t<SITE dis=\"Cam %1\" mac=\"00:00:00:01:%2:%3\" id=\"{S%1}\" domainname=\"\" "
            "ip=\"10.1.%2.%3\" port=\"80\" ch=\"0\" model=\"Dome\" streammode=\"0\" "
            "streamtype=\"Stream1\" CameraName=\"Cam %1\" VideoCodec=\"H264\" AudioCodec=\"\" "
            "ProductName=\"Dome\" Account=\"admin\" Password=\"pw\" PluginName=\"Mollavex\" "
            "directly_connect=\"0\">\r\n"
            "\t\t\t\t<Position MonitorGUID=\"{M%4}\" CellID=\"%5\" IsSeq=\"0\" SeqGUID=\"\"/>\r\n"
            "\t\t\t</SITE>\r\n\t\t</NVS>\r\n")
                    .arg(n)
                    .arg(n / 256)
                    .arg(n % 256)
                    .arg(n % 64)
                    .arg(n % 9);
    }
    text += QStringLiteral("\t</Devices>\r\n</VYRA_SERVER>\r\n");
    return text;
}

const QString& Reply()
{
    static const QString reply = BigReply();
    return reply;
}

void BareLoad()
{
    const QByteArray bytes = Reply().toUtf8();
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
}

// The reply's records made and freed: 64 monitor records with their sequence group, 256 NVR
// entries with one channel each.
void RecordsOnly()
{
    std::vector<WALL_MONITOR_INFO> monitors(64);
    for (WALL_MONITOR_INFO& m : monitors) {
        m.Groups = std::make_shared<CSeqManager>();
        m.Groups->ResetToDefault();
    }
    std::vector<CMatrixConfig::DevicePtr> entries;
    entries.reserve(256);
    for (int n = 0; n < 256; ++n) {
        entries.push_back(CMatrixConfig::CreateDevice(
            2, QStringLiteral("MollNVRLV"), QStringLiteral("{N%1}").arg(n)));
        QString id;
        static_cast<CNVSInfo*>(entries.back().get())->AddChannel(QStringLiteral("Cam"), id);
    }
    benchmark::DoNotOptimize(entries.data());
}

void BM_ParseReply_64Monitors_256Nvs(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        const double begin = ThreadCpuSeconds();
        {
            CMatrixConfig config;
            benchmark::DoNotOptimize(config.ParseReply(Reply()));
        }
        cpu += ThreadCpuSeconds() - begin;
    }
    cpu /= double(state.iterations());
    const double load = CpuSecondsPerRun(BareLoad, 50);
    const double records = CpuSecondsPerRun(RecordsOnly, 50);
    state.counters["load_cpu_ms"] = load * 1e3;
    state.counters["x_load"] = cpu / load;
    state.counters["records_cpu_ms"] = records * 1e3;
    state.counters["x_load_plus_records"] = cpu / (load + records);
}

void BM_PugiLoad_SameReply(benchmark::State& state)
{
    for (auto _ : state)
        BareLoad();
}

void BM_RecordsOnly(benchmark::State& state)
{
    for (auto _ : state)
        RecordsOnly();
}

} // namespace

BENCHMARK(BM_ParseReply_64Monitors_256Nvs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiLoad_SameReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsOnly)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
