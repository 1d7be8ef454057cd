// Real ONVIF cameras through the engine: 16 (and 1) H.264 streams of 1280 x 720 at 25 fps from
// GStreamer's RTSP server on 127.0.0.1, read as the live pump reads direct cameras every 20 ms,
// side by side with FFmpeg's decode alone of the same stream. Needs the packages of
// scripts/deps.sh (GStreamer's RTSP server); skipped with a message without them.

#include "bench/common/PeerCores.h"
#include "sdk/vyrasite/OnvifEngine.h"
#include "sdk/vyrasite/RtspRowConverter.h"
#include "sdk/vyrasite/vyrasite.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFps = 25;
constexpr int kSeconds = 10; // measured time, after 3 s of warm-up

// A peer script run with Debian's Python; its standard input stays open while we live.
struct Peer {
    pid_t pid = -1;
    int toChild = -1;
    int port = 0;

    bool Start(const std::vector<std::string>& args)
    {
        const cpu_set_t peerCores = benchcommon::PeerCores();
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            // The peers encode on cores of their own, so the engine has its cores to itself.
            sched_setaffinity(0, sizeof peerCores, &peerCores);
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::vector<char*> argv { const_cast<char*>("/usr/bin/python3") };
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.rfind("READY ", 0) == 0) {
                port = std::atoi(line.c_str() + 6);
                break;
            }
            std::fprintf(stderr, "%s\n", line.c_str());
            line.clear();
        }
        close(out[0]);
        return port > 0;
    }
    ~Peer()
    {
        if (pid <= 0)
            return;
        close(toChild);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

std::string Script(const char* name)
{
    return std::string(VYRA_BENCH_SOURCE_DIR) + "/tests/data/onvif/" + name;
}

struct Peers {
    Peer rtsp, onvif;
    bool Start()
    {
        if (!rtsp.Start({ Script("rtsp_server.py"), "--port", "0", "--width", "1280", "--height",
                "720", "--fps", std::to_string(kFps) }))
            return false;
        return onvif.Start({ Script("onvif_responder.py"), "--rtsp-port", std::to_string(rtsp.port),
            "--width", "1280", "--height", "720" });
    }
};

int Connect(int port)
{
    VyraMonitor m;
    m.Object(CreateSiteConnectionMode("", 0));
    int error = 0;
    return m.Cr_Si("127.0.0.1", port, "admin", "secret", error, nullptr, VYRA_PLUGIN_ONVIF, 1,
        nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Every 20 ms one pass over the cameras (the argument: how many): newest picture id, lock,
// rows, copy, unlock. With one camera the engine's cost per frame is not inflated by sixteen
// readers sharing two cores.
void BM_OnvifStreams720p(benchmark::State& state)
{
    const int streams = int(state.range(0));
    Peers peers;
    if (!peers.Start()) {
        state.SkipWithError("GStreamer's RTSP server did not start (scripts/deps.sh)");
        return;
    }
    std::vector<int> ids;
    for (int i = 0; i < streams; ++i) {
        const int id = Connect(peers.onvif.port);
        if (id < 0) {
            state.SkipWithError("the ONVIF responder refused a connection");
            return;
        }
        VyraSite site;
        site.Object(id);
        site.S_ON_DDCH_ONE(0, 1);
        site.Play("");
        ids.push_back(id);
        // One stream at a time: each reader has its first picture before the next one opens,
        // so the server never prepares its shared stream for many clients at once.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (vyraonvif::OnvifEngine::Get().ReaderStats(id).pictures == 0) {
            if (Clock::now() > deadline || kill(peers.rtsp.pid, 0) != 0) {
                state.SkipWithError("a stream did not start (is the RTSP server alive?)");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::vector<uint8_t> tile(size_t(1280) * 720 * 3);
    std::vector<double> passes;
    long long handed = 0;
    auto pass = [&](bool measure) {
        const auto start = Clock::now();
        for (int id : ids) {
            VyraSite site;
            site.Object(id);
            if (!site.CurImageID(0))
                continue;
            int cookie = 0;
            if (!site.CurImageLock(0, cookie))
                continue;
            BITMAPINFO bmi;
            unsigned char* rows = nullptr;
            if (site.CurImageGet(0, &bmi, &rows, nullptr) == VYRA_IMAGE_NEW
                && site.GetH264RowImage(0, &rows, &bmi, cookie) && rows) {
                std::memcpy(tile.data(), rows,
                    std::min(
                        tile.size(), size_t(bmi.bmiHeader.biWidth) * bmi.bmiHeader.biHeight * 3));
                handed += measure;
            }
            site.CurImageUnLock(0, cookie);
        }
        const double spent = Ms(Clock::now() - start);
        if (measure)
            passes.push_back(spent);
        std::this_thread::sleep_for(
            std::chrono::microseconds(int64_t(std::max(0.0, 20 - spent) * 1000)));
    };
    std::vector<vyraonvif::RtspReader::Stats> before;
    Clock::time_point all;
    for (auto _ : state) {
        const auto warm = Clock::now();
        while (Clock::now() - warm < std::chrono::seconds(3))
            pass(false);
        all = Clock::now();
        for (int id : ids)
            before.push_back(vyraonvif::OnvifEngine::Get().ReaderStats(id));
        while (Clock::now() - all < std::chrono::seconds(kSeconds))
            pass(true);
    }
    const double wallUs = std::chrono::duration<double, std::micro>(Clock::now() - all).count();
    // Backlog growth: how much further the newest decoded picture lags the stream's own clock
    // at the end than at the start. A reader that keeps up stays near zero.
    double minFps = 1e9, decodeNs = 0, threadNs = 0, pictures = 0, backlogMs = -1e9;
    double convertNs = 0, conversions = 0, taken = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto now = vyraonvif::OnvifEngine::Get().ReaderStats(ids[i]);
        const double p = double(now.pictures - before[i].pictures);
        minFps = std::min(minFps, p / kSeconds);
        pictures += p;
        decodeNs += double(now.decodeNs - before[i].decodeNs);
        convertNs += double(now.convertNs - before[i].convertNs);
        conversions += double(now.conversions - before[i].conversions);
        taken += double(now.taken - before[i].taken);
        threadNs += double(now.threadCpuNs - before[i].threadCpuNs);
        const double streamUs = double(now.lastStreamUs - before[i].lastStreamUs);
        backlogMs = std::max(backlogMs, (wallUs - streamUs) / 1000.0);
    }
    std::sort(passes.begin(), passes.end());
    auto at = [&](double q) {
        return passes.empty() ? 0.0 : passes[size_t(q * double(passes.size() - 1))];
    };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = passes.empty() ? 0.0 : passes.back();
    state.counters["handed_per_s"] = double(handed) / kSeconds;
    state.counters["max_backlog_growth_ms"] = backlogMs;
    state.counters["min_stream_fps"] = minFps;
    // The engine's cost in two parts: the readers' per decoded picture (decode and hand-over),
    // and the conversions into rows per picture a client took (conversions of pictures
    // replaced before they were taken included); and all of it per shown picture.
    state.counters["reader_ms_per_picture"] = pictures ? decodeNs / pictures / 1e6 : 0.0;
    state.counters["convert_ms_per_taken"] = taken ? convertNs / taken / 1e6 : 0.0;
    state.counters["convert_ms_each"] = conversions ? convertNs / conversions / 1e6 : 0.0;
    state.counters["engine_ms_per_shown"] = taken ? (decodeNs + convertNs) / taken / 1e6 : 0.0;
    state.counters["taken_per_decoded"] = pictures ? taken / pictures : 0.0;
    state.counters["converted_per_taken"] = taken ? conversions / taken : 0.0;
    // Everything the readers' threads did (RTSP reading too), in processor time per picture.
    state.counters["thread_cpu_ms_per_frame"] = pictures ? threadNs / pictures / 1e6 : 0.0;
    VyraMonitor m;
    m.Object(CreateSiteConnectionMode("", 0));
    for (int id : ids)
        m.De_Si(id);
}

// Packets of the local server's H.264 stream, captured once.
struct Capture {
    Peer rtsp;
    AVFormatContext* format = nullptr;
    const AVCodecParameters* par = nullptr;
    std::vector<AVPacket*> packets;

    const char* Start(size_t count)
    {
        if (!rtsp.Start({ Script("rtsp_server.py"), "--port", "0", "--width", "1280", "--height",
                "720", "--fps", std::to_string(kFps) }))
            return "GStreamer's RTSP server did not start (scripts/deps.sh)";
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(rtsp.port) + "/h264";
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "rtsp_transport", "tcp", 0);
        const int r = avformat_open_input(&format, url.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        if (r < 0)
            return "cannot open the stream";
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0)
            return "no video in the stream";
        par = format->streams[index]->codecpar;
        AVPacket* pkt = av_packet_alloc();
        while (packets.size() < count && av_read_frame(format, pkt) >= 0) {
            if (pkt->stream_index == index)
                packets.push_back(av_packet_clone(pkt));
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        return nullptr;
    }
    // A decoder as the engine's: one thread, no frame threading.
    AVCodecContext* Decoder() const
    {
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, par);
        ctx->thread_count = 1;
        ctx->thread_type = 0;
        avcodec_open2(ctx, codec, nullptr);
        return ctx;
    }
    ~Capture()
    {
        for (AVPacket* p : packets)
            av_packet_free(&p);
        avformat_close_input(&format);
    }
};

// The same stream's packets decoded by libavcodec alone (one thread, as the engine decodes):
// the floor for the engine's decode, and with the engine's conversion the floor for both.
void BM_FFmpegDecodeOnly720p(benchmark::State& state)
{
    Capture capture;
    if (const char* why = capture.Start(250)) {
        state.SkipWithError(why);
        return;
    }
    AVFrame* frame = av_frame_alloc();
    // Argument bits: 1 also converts to 24-bit rows as the engine does; 2 decodes at the
    // stream's pace instead of in a tight loop.
    const bool convert = state.range(0) & 1, paced = state.range(0) & 2;
    vyraonvif::RowConverter converter;
    std::vector<uint8_t> rows;
    long long frames = 0;
    Clock::duration decoding {};
    for (auto _ : state) {
        AVCodecContext* ctx = capture.Decoder();
        for (AVPacket* p : capture.packets) {
            const auto start = Clock::now();
            avcodec_send_packet(ctx, p);
            while (avcodec_receive_frame(ctx, frame) >= 0) {
                ++frames;
                if (convert)
                    converter.Convert(*frame, rows);
                av_frame_unref(frame);
            }
            decoding += Clock::now() - start;
            if (paced) // as the pictures arrive: the caches go cold between them
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kFps));
        }
        avcodec_free_context(&ctx);
    }
    state.counters["decoded_per_s"]
        = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // Wall time per frame, as the engine's figure is taken.
    state.counters["ms_per_frame"] = frames ? Ms(decoding) / double(frames) : 0.0;
    av_frame_free(&frame);
}

// The engine's conversion of one decoded 1280 x 720 picture into 24-bit rows, alone: the
// argument is how many different decoded pictures it cycles through (1: always warm caches;
// 25: a second of the stream, each picture's planes cold as they are after decoding others).
void BM_RowConversion720p(benchmark::State& state)
{
    Capture capture;
    if (const char* why = capture.Start(60)) {
        state.SkipWithError(why);
        return;
    }
    AVCodecContext* ctx = capture.Decoder();
    std::vector<AVFrame*> frames;
    for (AVPacket* p : capture.packets) {
        avcodec_send_packet(ctx, p);
        for (;;) {
            AVFrame* f = av_frame_alloc();
            if (avcodec_receive_frame(ctx, f) < 0) {
                av_frame_free(&f);
                break;
            }
            frames.push_back(f);
        }
    }
    avcodec_free_context(&ctx);
    while (frames.size() > size_t(state.range(0))) {
        av_frame_free(&frames.back());
        frames.pop_back();
    }
    if (frames.empty()) {
        state.SkipWithError("nothing decoded");
        return;
    }
    vyraonvif::RowConverter converter;
    std::vector<uint8_t> rows;
    size_t next = 0;
    for (auto _ : state) {
        converter.Convert(*frames[next], rows);
        next = (next + 1) % frames.size();
        benchmark::DoNotOptimize(rows.data());
    }
    const auto stats = converter.GetStats();
    state.counters["ms_per_picture"]
        = stats.conversions ? double(stats.ns) / double(stats.conversions) / 1e6 : 0.0;
    for (AVFrame*& f : frames)
        av_frame_free(&f);
}

} // namespace

BENCHMARK(BM_OnvifStreams720p)->Arg(16)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegDecodeOnly720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegDecodeOnly720p)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowConversion720p)->Arg(1)->Arg(25)->Unit(benchmark::kMicrosecond);
