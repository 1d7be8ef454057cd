// The live view's costs beside their limits in one run: FFmpeg's own decode of the same JPEG
// frames (full and reduced), the row conversion beside a memcpy of the frame, the two picture
// formats drawn into a tile, cached and per-image colour converters, and whole pump passes of
// 16 channels of 1280 x 720 JPEG at 25 fps in 4 x 4 cells of a 1600 x 1000 window. Run the
// pass figures under `taskset -c 0,1` for the two-core goal: the simulator's producers, which
// stand in for the cameras, run on the other cores (VYRA_BENCH_PEER_CORES picks them).

#include "bench/common/PeerCores.h"
#include "bench/liveview/BareMjpegDecode.h"
#include "devices/DeviceManager.h"
#include "devices/FrameState.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/FrameDecoder.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewHost.h"
#include "liveview/TileDrawer.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"
#include "tests/common/RecordingLiveviewHost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

// Allocations are counted to find the steady-state allocations of a displayed frame. The
// simulator's frame producers (threads named "sim-producer") stand in for the engine and are
// counted apart, so g_allocations is the client's own figure.
static std::atomic<long long> g_allocations { 0 };
static std::atomic<long long> g_producerAllocations { 0 };
static bool IsProducerThread()
{
    thread_local int kind = -1;
    if (kind < 0) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        kind = std::strcmp(name, "sim-producer") == 0 ? 1 : 0;
    }
    return kind == 1;
}
void* operator new(size_t n)
{
    (IsProducerThread() ? g_producerAllocations : g_allocations)
        .fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

vyrasim::SimFrame Frame(int width, int height, bool jpeg, int64_t n = 7)
{
    const std::string world = "<VyraSimWorld><Camera host='127.0.0.1' port='18081' name='Bench'>"
                              "<Stream width='"
        + std::to_string(width) + "' height='" + std::to_string(height) + "' codec='"
        + (jpeg ? "JPEG" : "H264") + "' fps='25'/></Camera></VyraSimWorld>";
    vyrasim::SimControl::LoadWorldText(world);
    vyrasim::SimFrame f;
    vyrasim::SimControl::RenderFrame("127.0.0.1:18081", 0, 0, n, f);
    return f;
}

// FFmpeg alone: send and receive, no conversion.
void BM_FFmpegDecodeOnly(benchmark::State& state)
{
    BareMjpegDecode decode(Frame(1280, 720, true).bytes, int(state.range(0)));
    for (auto _ : state)
        decode.Once();
    state.counters["fps"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FFmpegDecodeOnly)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// Ours: the same decode plus the conversion to the drawable picture.
void BM_FrameDecoder(benchmark::State& state)
{
    const int lowres = int(state.range(0));
    const vyrasim::SimFrame f = Frame(1280, 720, true);
    CFrameDecoder decoder;
    decoder.Open(int(f.bytes.size()), lowres);
    for (auto _ : state)
        benchmark::DoNotOptimize(decoder.Decode(f.bytes.data(), int(f.bytes.size())));
    state.counters["fps"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameDecoder)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// Row channels: the conversion against a plain copy of the same bytes.
void BM_RowConvert(benchmark::State& state)
{
    const vyrasim::SimFrame f = Frame(1280, 720, false);
    CRowConverter conv;
    for (auto _ : state)
        benchmark::DoNotOptimize(conv.Convert(f.bytes.data(), 1280, 720));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(BM_RowConvert)->Unit(benchmark::kMicrosecond);

void BM_RowMemcpy(benchmark::State& state)
{
    const vyrasim::SimFrame f = Frame(1280, 720, false);
    std::vector<uint8_t> dst(f.bytes.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), f.bytes.data(), f.bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(BM_RowMemcpy)->Unit(benchmark::kMicrosecond);

// Drawing a 1280 x 720 picture into a 400 x 250 tile: 24-bit BGR against 32-bit RGB.
void BM_DrawFormat(benchmark::State& state)
{
    const bool rgb32 = state.range(0) == 1;
    QImage src(1280, 720, rgb32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    src.fill(Qt::darkCyan);
    QImage tile(400, 250, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&tile);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(0, 0, 400, 225), src, QRectF(0, 0, 1280, 720));
    }
    state.SetLabel(rgb32 ? "RGB32" : "BGR888");
}
BENCHMARK(BM_DrawFormat)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The colour converter: made per image (as the old decode did) or cached.
void BM_Swscale(benchmark::State& state)
{
    const bool cached = state.range(0) == 1;
    AVFrame* in = av_frame_alloc();
    in->format = AV_PIX_FMT_YUV420P;
    in->width = 1280;
    in->height = 720;
    av_frame_get_buffer(in, 0);
    std::vector<uint8_t> out(1280 * 720 * 4);
    uint8_t* dst[4] = { out.data(), nullptr, nullptr, nullptr };
    int stride[4] = { 1280 * 4, 0, 0, 0 };
    SwsContext* sws = nullptr;
    for (auto _ : state) {
        if (cached) {
            sws = sws_getCachedContext(sws, 1280, 720, AV_PIX_FMT_YUV420P, 1280, 720,
                AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        } else {
            sws = sws_getContext(1280, 720, AV_PIX_FMT_YUV420P, 1280, 720, AV_PIX_FMT_BGRA,
                SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        }
        sws_scale(sws, in->data, in->linesize, 0, 720, dst, stride);
        if (!cached) {
            sws_freeContext(sws);
            sws = nullptr;
        }
    }
    sws_freeContext(sws);
    av_frame_free(&in);
    state.SetLabel(cached ? "cached" : "per image");
}
BENCHMARK(BM_Swscale)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One tile of an 8 x 8 grid (200 x 125) drawn from a picture already made at its size, as the
// pump draws it: the painter begun on the tile's back buffer, the copy, the texts. The
// allocations per draw are the painter's own (its state), beside the figure of a bare painter
// begun and ended on the same buffer.
void BM_TileDraw(benchmark::State& state)
{
    const bool bare = state.range(0) == 1;
    QWidget window;
    CViewerInfo tile;
    tile.CreateMemoryDC(&window, 200, 125);
    tile.SetOSDName(QStringLiteral("Bench/Ch1"));
    tile.SetOSDTimeText(QStringLiteral("2026/12/15 20:00:00"));
    tile.SetStreamConnected(true);
    QImage picture(200, 112, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    CTileDrawer drawer;
    drawer.DrawViewer(tile, &picture, 1280, 720);
    const long long before = g_allocations.load();
    for (auto _ : state) {
        if (bare) {
            QPainter p(&tile.Surface());
            p.end();
        } else {
            drawer.DrawViewer(tile, &picture, 1280, 720);
        }
    }
    state.counters["allocs_per_draw"]
        = double(g_allocations.load() - before) / double(std::max<int64_t>(state.iterations(), 1));
    state.SetLabel(bare ? "painter begun and ended" : "whole tile");
}
BENCHMARK(BM_TileDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- whole passes

// Processor time of the whole process so far (every thread), in seconds.
double ProcessCpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of the simulator's producer threads so far (those running now), in seconds.
double ProducerCpuSeconds()
{
    double seconds = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    const double tick = double(sysconf(_SC_CLK_TCK));
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        char name[32] = {};
        if (FILE* f = std::fopen((dir + "/comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, f))
                name[0] = 0;
            std::fclose(f);
        }
        if (std::strncmp(name, "sim-producer", 12) != 0)
            continue;
        char stat[1024] = {};
        if (FILE* f = std::fopen((dir + "/stat").c_str(), "r")) {
            if (!std::fgets(stat, sizeof stat, f))
                stat[0] = 0;
            std::fclose(f);
        }
        // After the name in parentheses: state, then utime and stime as the 12th and 13th.
        const char* p = std::strrchr(stat, ')');
        unsigned long long utime = 0, stime = 0;
        if (p
            && std::sscanf(
                   p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime)
                == 2)
            seconds += double(utime + stime) / tick;
    }
    closedir(tasks);
    return seconds;
}

// Resident memory of the process (VmRSS), in MiB.
double ResidentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// FFmpeg alone on one frame of the stream at the reduction the pump chose: the floor of a
// picture shown.
double DecodeFloorMs(int w, int h, int lowres)
{
    return BareMjpegDecode(Frame(w, h, true).bytes, lowres).MsPerPicture(100);
}

// One NVR with `channels` channels of w x h at 25 fps, each shown in a cell of a window of
// 1600 x 1000 split n x n; passes run every 20 ms for 5 s after the warm-up. The warm-up lasts
// until the simulator's producers have drawn their first pictures, and two seconds more.
void RunPasses(benchmark::State& state, int channels, int w, int h, const char* codec, bool idle)
{
    std::string world = "<VyraSimWorld producers='1'><NVR family='moll' host='127.0.0.1' "
                        "port='1095' name='Bench' maxConnections='8'>";
    for (int i = 0; i < channels; ++i)
        world += "<Channel name='Ch" + std::to_string(i + 1) + "'><Stream width='"
            + std::to_string(w) + "' height='" + std::to_string(h) + "' codec='" + codec
            + "' fps='25'/></Channel>";
    world += "</NVR></VyraSimWorld>";
    vyrasim::SimControl::Reset();
    // The cameras' work (two pictures a second drawn and encoded per stream, and the hand-out)
    // runs beside the client's cores, as real cameras do.
    const std::vector<int> peerCores = benchcommon::PeerCoreList();
    vyrasim::SimControl::SetProducerCores(peerCores);
    vyrasim::SimControl::LoadWorldText(world);
    // The real engine keeps no call log.
    vyrasim::SimControl::EnableCallLog(false);
    CFrameState::SetMonitorID(CreateSiteConnectionMode("/tmp/", 0));
    CDeviceManager devices;
    CViewerManager viewers;
    viewers.SetLiveAllowedQuery([](const QString&) { return true; });
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetPort(QStringLiteral("1095"), 0);
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    nvr->Connect(-1);
    devices.AddDevice(nvr);
    int n = 1;
    while (n * n < channels)
        ++n;
    const int cw = 1600 / n, ch = 1000 / n;
    std::vector<std::unique_ptr<QWidget>> windows;
    const auto list = nvr->Channels();
    for (int i = 0; i < channels && !idle; ++i) {
        auto win = std::make_unique<QWidget>();
        win->resize(cw, ch);
        QString id;
        viewers.AddViewer(
            i, win.get(), (*list)[size_t(i)]->GetFullID(), cw, ch, &id, true, 0, QString(), true);
        windows.push_back(std::move(win));
    }
    vyra::test::RecordingLiveviewHost host;
    host.layout = 4;
    host.cellCount = n * n;
    CLivePump pump(devices, viewers, &host);
    std::vector<double> ms;
    long long frames = 0, allocations = 0, producerAllocations = 0, replaced = 0, simRendered = 0;
    long long clientReplaced = 0;
    double processCores = 0, simCores = 0;
    double warmS = 0, rssMiB = 0, simMiB = 0;
    for (auto _ : state) {
        // The first pass waits for every channel's first picture, which the producers draw
        // then: it lasts seconds. Two seconds of ordinary passes follow before the measure.
        QElapsedTimer warm;
        warm.start();
        QElapsedTimer steady;
        while (warm.elapsed() < 180000) {
            pump.Pass();
            QThread::msleep(20);
            if (vyrasim::SimControl::ProducersFilling() > 0)
                steady.invalidate();
            else if (!steady.isValid())
                steady.start();
            else if (steady.elapsed() >= 2000)
                break;
        }
        warmS = double(warm.elapsed()) / 1000.0;
        const long long framesBefore = pump.Stats().framesDecoded + pump.Stats().rowFrames;
        const long long allocBefore = g_allocations.load();
        const long long producerBefore = g_producerAllocations.load();
        const long long replacedBefore = vyrasim::SimControl::FramesReplacedUnread();
        const long long renderedBefore = vyrasim::SimControl::ProducerFramesRendered();
        const long long clientReplacedBefore = pump.Stats().picturesReplaced;
        const double cpuBefore = ProcessCpuSeconds();
        const double simBefore = ProducerCpuSeconds();
        QElapsedTimer all;
        all.start();
        QElapsedTimer t;
        while (all.elapsed() < 5000) {
            t.start();
            pump.Pass();
            const double spent = double(t.nsecsElapsed()) / 1e6;
            ms.push_back(spent);
            if (spent < 20)
                QThread::usleep(static_cast<unsigned long>((20 - spent) * 1000));
        }
        const double seconds = double(all.nsecsElapsed()) / 1e9;
        processCores = (ProcessCpuSeconds() - cpuBefore) / seconds;
        simCores = (ProducerCpuSeconds() - simBefore) / seconds;
        frames = pump.Stats().framesDecoded + pump.Stats().rowFrames - framesBefore;
        frames = (long long)(double(frames) * 5.0 / seconds);
        allocations = g_allocations.load() - allocBefore;
        producerAllocations = g_producerAllocations.load() - producerBefore;
        replaced = vyrasim::SimControl::FramesReplacedUnread() - replacedBefore;
        simRendered = vyrasim::SimControl::ProducerFramesRendered() - renderedBefore;
        clientReplaced = pump.Stats().picturesReplaced - clientReplacedBefore;
        rssMiB = ResidentMiB();
        simMiB = double(vyrasim::SimControl::ProducerLoopBytes()) / (1024.0 * 1024.0);
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? 0.0 : ms[size_t(q * double(ms.size() - 1))]; };
    const double offered = idle ? 0.0 : 25.0 * channels;
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["goal_p95_ms"] = 20;
    state.counters["max_ms"] = ms.empty() ? 0.0 : ms.back();
    state.counters["shown_per_s"] = double(frames) / 5.0;
    state.counters["offered_per_s"] = offered;
    state.counters["goal_shown_per_s"] = 0.95 * offered;
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
    state.counters["sim_allocs_per_frame"]
        = frames ? double(producerAllocations) / double(frames) : 0.0;
    state.counters["replaced_unread"] = double(replaced);
    // Images the client fetched but replaced by a newer one before decoding them.
    state.counters["client_replaced"] = double(clientReplaced);
    // The processor time of the whole process (client, decode workers, simulator) in cores,
    // the simulator's producers' share, and the client's own (the rest).
    state.counters["process_cores"] = processCores;
    state.counters["sim_cores"] = simCores;
    state.counters["client_cores"] = processCores - simCores;
    // Cores the producers were given beside the bench's own (0: they shared the bench's).
    state.counters["sim_apart_cores"] = double(peerCores.size());
    state.counters["sim_rendered"] = double(simRendered);
    state.counters["pool_workers"] = pump.PoolWorkers();
    state.counters["rss_MiB"] = rssMiB;
    state.counters["sim_loops_MiB"] = simMiB;
    state.counters["warmup_s"] = warmS;
    if (!idle && std::strcmp(codec, "JPEG") == 0) {
        // The floor: FFmpeg's decode alone at the reduction the pump chose, on every offered
        // picture, against the two cores' time.
        const int lowres = (*list)[0] ? pump.ChannelLowres((*list)[0]->GetFullID()) : 0;
        const double floor = DecodeFloorMs(w, h, lowres);
        state.counters["lowres"] = lowres;
        state.counters["decode_floor_ms"] = floor;
        state.counters["floor_core_share"] = floor * offered / 1000.0;
    }
    viewers.RemoveAll();
    devices.DisconnectAll();
    vyrasim::SimControl::SetProducerCores({});
}

void BM_Pass16x720p(benchmark::State& s)
{
    RunPasses(s, 16, 1280, 720, "JPEG", false);
}
void BM_Pass4x720p(benchmark::State& s)
{
    RunPasses(s, 4, 1280, 720, "JPEG", false);
}
void BM_Pass36x720p(benchmark::State& s)
{
    RunPasses(s, 36, 1280, 720, "JPEG", false);
}
void BM_Pass64x720p(benchmark::State& s)
{
    RunPasses(s, 64, 1280, 720, "JPEG", false);
}
void BM_Pass64x1080p(benchmark::State& s)
{
    RunPasses(s, 64, 1920, 1080, "JPEG", false);
}
void BM_PassIdle64(benchmark::State& s)
{
    RunPasses(s, 64, 1280, 720, "JPEG", true);
}
void BM_Pass16Rows720p(benchmark::State& s)
{
    RunPasses(s, 16, 1280, 720, "H264", false);
}
BENCHMARK(BM_Pass16x720p)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass16Rows720p)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass4x720p)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass36x720p)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass64x720p)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass64x1080p)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassIdle64)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
