#include "sdk/vyrasite/SimProducers.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vyrasim {

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A producer nobody read for this long stops; the next read starts it again.
constexpr int64_t kIdleStopMs = 3000;
// The loop holds two seconds of frames, within this many bytes.
constexpr size_t kLoopBudget = 48u << 20;

// With the program's tracing on, producers starting and those still running at exit are told
// on standard error (what the exit tests look for).
bool Tracing()
{
    static const bool enabled = std::getenv("VYRA_TRACE") != nullptr;
    return enabled;
}

// Test hook: every frame is drawn anew instead of replaying the loop, so that producers are
// drawing (reading the frame makers' statics) whenever the program ends.
bool RenderEveryFrame()
{
    static const bool enabled = std::getenv("VYRA_SIM_RENDER_EVERY_FRAME") != nullptr;
    return enabled;
}

} // namespace

ProducedFrame Producers::Latest(
    const std::string& streamKey, const FrameSpec& spec, int fps, bool markRead)
{
    Producer* p;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (shutDown_)
            return {};
        std::unique_ptr<Producer>& slot = producers_[streamKey];
        if (!slot)
            slot = std::make_unique<Producer>();
        p = slot.get();
        if (!p->running.load()) {
            if (p->thread.joinable())
                p->thread.join();
            p->spec = spec;
            p->fps = std::max(fps, 1);
            p->stop = false;
            p->lastReadMs = SteadyMs();
            p->running = true;
            p->thread = std::thread([this, p] { Run(*p); });
            if (Tracing())
                std::fprintf(stderr, "vyrasite: frame producer started: %s\n", streamKey.c_str());
        }
    }
    std::lock_guard<std::mutex> lock(p->mutex);
    p->lastReadMs = SteadyMs();
    if (markRead)
        p->readSeq = p->seq;
    return { p->latest, p->seq };
}

bool Producers::HandOut(Producer& p, const std::shared_ptr<const SimFrame>& frame, int64_t n)
{
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.seq >= 0 && p.readSeq < p.seq)
        ++replacedUnread_;
    p.latest = frame;
    p.seq = p.base + n;
    return !p.stop && SteadyMs() - p.lastReadMs.load() <= kIdleStopMs;
}

void Producers::Run(Producer& p)
{
    // Named so that profiles and the benchmarks can tell the simulator's own work apart.
    pthread_setname_np(pthread_self(), "sim-producer");
    std::vector<std::shared_ptr<const SimFrame>> loop;
    size_t loopLength = size_t(2 * p.fps);
    const int64_t start = SteadyMs();
    const int64_t nowSec = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                               .count();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.base = p.seq + 1; // numbers keep growing across restarts
    }
    ++filling_;
    bool filling = true;
    const auto filled = [&] {
        if (filling)
            --filling_;
        filling = false;
    };
    for (int64_t n = 0;; ++n) {
        if (RenderEveryFrame())
            loop.clear();
        const size_t index = loop.empty() ? 0 : size_t(n) % loopLength;
        if (index >= loop.size()) {
            FrameSpec spec = p.spec;
            spec.frameNo = n;
            spec.timeSeconds = nowSec + n / p.fps;
            auto frame = std::make_shared<SimFrame>();
            if (!RenderFrame(spec, *frame))
                break;
            ++rendered_;
            loopBytes_ += (long long)frame->bytes.size();
            loop.push_back(std::move(frame));
            if (loop.size() == 1)
                loopLength = std::clamp<size_t>(
                    kLoopBudget / std::max<size_t>(loop.front()->bytes.size(), 1), 4, loopLength);
            if (loop.size() >= loopLength)
                filled();
        }
        if (!HandOut(p, loop[index], n))
            break;
        if (!filling && !RenderEveryFrame()) {
            // The loop is whole: the shared thread hands out the rest.
            std::lock_guard<std::mutex> lock(tickMutex_);
            bool stop;
            {
                std::lock_guard<std::mutex> plock(p.mutex);
                stop = p.stop;
            }
            if (stop)
                break;
            if (!tickStop_) {
                // Cameras do not send in step: each stream keeps a phase of its own within the
                // frame period, so the frames of all streams do not arrive in one burst.
                const int64_t period = std::max(1000 / p.fps, 1);
                const int64_t phase = int64_t(uint64_t(p.spec.seed) % uint64_t(period));
                p.loop = std::move(loop);
                p.start = start + phase;
                p.next = n + 1;
                ticking_.push_back(&p);
                if (!ticker_.joinable())
                    ticker_ = std::thread([this] { Tick(); });
                tickWake_.notify_one();
                return;
            }
        }
        std::unique_lock<std::mutex> lock(p.mutex);
        const auto due = std::chrono::steady_clock::time_point(
            std::chrono::milliseconds(start + (n + 1) * 1000 / p.fps));
        if (p.wake.wait_until(lock, due, [&] { return p.stop; }))
            break;
    }
    filled();
    for (const auto& frame : loop)
        loopBytes_ -= (long long)frame->bytes.size();
    p.running = false;
}

void Producers::ReleaseLoop(Producer& p)
{
    for (const auto& frame : p.loop)
        loopBytes_ -= (long long)frame->bytes.size();
    p.loop.clear();
    p.running = false;
}

void Producers::Tick()
{
    pthread_setname_np(pthread_self(), "sim-producer");
    // Streams due within this many milliseconds are served by the same wake.
    constexpr int64_t kSlackMs = 4;
    std::unique_lock<std::mutex> lock(tickMutex_);
    while (!tickStop_) {
        if (ticking_.empty()) {
            tickWake_.wait(lock);
            continue;
        }
        const int64_t now = SteadyMs();
        int64_t earliest = INT64_MAX;
        for (size_t i = 0; i < ticking_.size();) {
            Producer& p = *ticking_[i];
            int64_t due = p.start + p.next * 1000 / p.fps;
            if (due <= now + kSlackMs) {
                const bool goOn = HandOut(p, p.loop[size_t(p.next) % p.loop.size()], p.next);
                ++p.next;
                if (!goOn) {
                    ReleaseLoop(p);
                    ticking_[i] = ticking_.back();
                    ticking_.pop_back();
                    continue;
                }
                due = p.start + p.next * 1000 / p.fps;
            }
            earliest = std::min(earliest, due);
            ++i;
        }
        if (earliest != INT64_MAX)
            tickWake_.wait_until(
                lock, std::chrono::steady_clock::time_point(std::chrono::milliseconds(earliest)));
    }
}

void Producers::StopAll()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The filling threads end first: none hands its loop to the shared thread afterwards.
    for (auto& [key, p] : producers_) {
        {
            std::lock_guard<std::mutex> plock(p->mutex);
            p->stop = true;
        }
        p->wake.notify_all();
        if (p->thread.joinable())
            p->thread.join();
    }
    {
        std::lock_guard<std::mutex> tick(tickMutex_);
        for (Producer* p : ticking_)
            ReleaseLoop(*p);
        ticking_.clear();
    }
    producers_.clear();
}

void Producers::StopTicker()
{
    {
        std::lock_guard<std::mutex> lock(tickMutex_);
        tickStop_ = true;
    }
    tickWake_.notify_all();
    if (ticker_.joinable())
        ticker_.join();
}

void Producers::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutDown_ = true;
        if (Tracing()) {
            const auto running = std::count_if(producers_.begin(), producers_.end(),
                [](const auto& entry) { return entry.second->running.load(); });
            std::fprintf(stderr, "vyrasite: stopping %d running frame producers\n", int(running));
        }
    }
    StopAll();
    StopTicker();
}

} // namespace vyrasim
