// Instant playback: one 20 ms tick of a 1080p MJPEG pop-up (fetch, decode, convert, draw) beside
// FFmpeg's decode alone of the same frames, the pane copy beside memcpy, and the time from the
// request to the first drawn frame (goal: under 1 s).
#include "bench/liveview/BareMjpegDecode.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Waits.h"
#include "platform/ui/Command.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/InstantPlaybackPopups.h"
#include "playback/OnePanePlayer.h"
#include "sdk/vyrasite/SimControl.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QWidget>

#include <cstring>
#include <ctime>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr char kKey[] = "127.0.0.1:1095";

void LoadWorld()
{
    vyrasim::SimControl::LoadWorldText(
        "<VyraSimWorld><NVR family='moll' host='127.0.0.1' port='1095' name='Bench NVR' "
        "user='admin' password='admin' maxConnections='8'>"
        "<Channel name='Hall' ip='192.168.1.2' mac='00:1B:FE:21:00:09'>"
        "<Stream width='1920' height='1080' codec='JPEG' fps='25'/></Channel>"
        "<Recording days='3' from='00:00:00' to='24:00:00' eventEvery='3600' eventLength='300'/>"
        "</NVR></VyraSimWorld>");
}

struct Frame : vyra::CommandTarget {
    bool OnCommand(int, const QVariant&) override { return true; }
};

struct Setup {
    CDeviceManager devices;
    Frame frame;
    QString cameraKey;
    Setup()
    {
        LoadWorld();
        QString id;
        auto* nvr = static_cast<CNVSInfo*>(
            devices.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("Bench NVR"), id));
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        nvr->SetPort(QStringLiteral("1095"), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        QString site;
        cameraKey = nvr->AddChannel(QStringLiteral("Hall"), site)->GetFullID();
    }
    InstantPlaybackRequest Request() const
    {
        InstantPlaybackRequest r;
        r.cameraKey = cameraKey;
        r.time = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(
            QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        r.seconds = 600;
        return r;
    }
};

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// FFmpeg's decode alone of one picture of a stretch (one context for all of them, as the
// pop-up has); the thread's CPU time it took, in ms.
double DecodeCpuMs(BareMjpegDecode& decode, size_t i)
{
    if (i >= decode.Count())
        return 0;
    const double start = ThreadCpuMs();
    decode.Once(i);
    return ThreadCpuMs() - start;
}

std::vector<uint8_t> Jpeg1080p()
{
    LoadWorld();
    vyrasim::SimFrame f;
    vyrasim::SimControl::RenderFrame(kKey, 0, 0, 7, f);
    return f.bytes;
}

// Request to the first drawn frame, through the frame's pop-up list.
void BM_RequestToFirstFrame(benchmark::State& state)
{
    Setup s;
    CInstantPlaybackPopups popups(s.devices, &s.frame);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QString key;
        popups.Open(s.Request(), key, QPoint(400, 300));
        popups.Show(key);
        CInstantPBCamViewDlg* popup = popups.Find(key);
        vyra::WaitPumping([&] { return popup && popup->Player().Picture() != nullptr; }, 10000);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        popups.Forget(key);
    }
    state.counters["goal_s"] = 1.0;
}
BENCHMARK(BM_RequestToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One timer tick with a new 1080p image each time (the simulator's clock moves a frame). The
// simulator renders a stretch of frames once and keeps them; the ticks then replay that stretch
// (the clock goes back to its start), so the figure is the pop-up's own work: fetch, decode,
// convert, draw. FFmpeg's decode alone of the same pictures, whole, is measured beside it.
// Arguments: the pane's size; 0 x 0 is the size the pop-up opens at.
void BM_PopupTick1080p(benchmark::State& state)
{
    constexpr int kStretch = 25;
    Setup s;
    CInstantPlaybackPopups popups(s.devices, &s.frame);
    QString key;
    popups.Open(s.Request(), key, QPoint(400, 300));
    popups.Show(key);
    CInstantPBCamViewDlg* popup = popups.Find(key);
    if (state.range(0) > 0)
        popup->resize(int(state.range(0)), int(state.range(1)) + CInstantPBCamViewDlg::kBarHeight);
    vyra::WaitPumping([&] { return popup->Player().Picture() != nullptr; }, 10000);
    vyrasim::SimControl::EnableCallLog(false);
    vyrasim::SimControl::KeepRenderedFrames(kStretch + 2);
    const int64_t start = vyrasim::SimControl::NowMs();
    vyrasim::SimControl::UseManualClock(start);
    // The stretch's pictures, for the floor: FFmpeg decoding exactly these.
    std::vector<std::vector<uint8_t>> pictures;
    popup->Player().SetJpegTap(
        [&](const uint8_t* data, int size) { pictures.emplace_back(data, data + size); });
    for (int i = 0; i < kStretch; ++i) {
        vyrasim::SimControl::AdvanceClock(40);
        popup->OnTimer();
    }
    popup->Player().SetJpegTap({});
    const long long decodedBefore = popup->Player().GetStats().decoded;
    // Before each tick, outside the timing, FFmpeg decodes the picture that tick will show:
    // the floor is taken under the same conditions as the tick, whatever else the machine does.
    BareMjpegDecode bare(pictures);
    double floor = 0;
    double tick = 0;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (step % kStretch == 0)
            vyrasim::SimControl::UseManualClock(start);
        vyrasim::SimControl::AdvanceClock(40);
        floor += DecodeCpuMs(bare, size_t(step % kStretch) % std::max<size_t>(pictures.size(), 1));
        ++step;
        state.ResumeTiming();
        const double t0 = ThreadCpuMs();
        popup->OnTimer();
        tick += ThreadCpuMs() - t0;
    }
    floor /= double(std::max<int64_t>(state.iterations(), 1));
    tick /= double(std::max<int64_t>(state.iterations(), 1));
    vyrasim::SimControl::KeepRenderedFrames(0);
    vyrasim::SimControl::UseSystemClock();
    state.counters["decoded_per_tick"]
        = double(popup->Player().GetStats().decoded - decodedBefore) / double(state.iterations());
    state.counters["pane_w"] = popup->Player().Pane().Surface().width();
    state.counters["pane_h"] = popup->Player().Pane().Surface().height();
    state.counters["lowres"] = popup->Player().DecoderLowres();
    state.counters["pictures"] = double(pictures.size());
    state.counters["tick_cpu_ms"] = tick;
    state.counters["decode_floor_ms"] = floor;
    state.counters["x_floor"] = floor > 0 ? tick / floor : 0;
    state.counters["goal_ms"] = 1.5 * floor;
    popups.Forget(key);
}
BENCHMARK(BM_PopupTick1080p)->Args({ 1280, 720 })->Args({ 0, 0 })->Unit(benchmark::kMillisecond);

// FFmpeg alone on the same picture: send and receive.
void BM_FFmpegDecodeOnly1080p(benchmark::State& state)
{
    BareMjpegDecode decode(Jpeg1080p());
    for (auto _ : state)
        decode.Once();
}
BENCHMARK(BM_FFmpegDecodeOnly1080p)->Unit(benchmark::kMillisecond);

// The player's decode, copy and draw of the same picture, without the engine.
void BM_PlayerShowJpeg1080p(benchmark::State& state)
{
    const std::vector<uint8_t> in = Jpeg1080p();
    QWidget window;
    COnePanePlayer player;
    player.Attach(&window, QStringLiteral("bench"), 1280, 720);
    for (auto _ : state)
        benchmark::DoNotOptimize(player.ShowJpeg(in.data(), int(in.size())));
}
BENCHMARK(BM_PlayerShowJpeg1080p)->Unit(benchmark::kMillisecond);

void BM_PaneCopy1080p(benchmark::State& state)
{
    std::vector<uint8_t> rows(size_t(1920) * 1080 * 3, 0x5A);
    COnePanePlayer player;
    FrameHeader h;
    h.Size = 40;
    h.Width = 1920;
    h.Height = 1080;
    h.Planes = 1;
    h.BitCount = 24;
    for (auto _ : state)
        benchmark::DoNotOptimize(player.CopyFrameToPane(h, rows.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rows.size()));
}
BENCHMARK(BM_PaneCopy1080p)->Unit(benchmark::kMicrosecond);

void BM_Memcpy1080p(benchmark::State& state)
{
    std::vector<uint8_t> rows(size_t(1920) * 1080 * 3, 0x5A);
    std::vector<uint8_t> out(rows.size());
    for (auto _ : state) {
        std::memcpy(out.data(), rows.data(), rows.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rows.size()));
}
BENCHMARK(BM_Memcpy1080p)->Unit(benchmark::kMicrosecond);

} // namespace
