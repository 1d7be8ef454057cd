#include "sdk/vyrasite/SimProducers.h"

#include <pthread.h>
#include <sched.h>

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
// Pictures made a second by each producer (at most the stream's frame rate): the clock in the
// picture needs one a second, and each is an encode.
constexpr int kPicturesPerSecond = 2;

// With the program's tracing on, producers starting and those still running at exit are told
// on standard error (what the exit tests look for).
bool Tracing()
{
    static const bool enabled = std::getenv("VYRA_TRACE") != nullptr;
    return enabled;
}

// Test hook: every frame is drawn anew, so that producers are drawing (reading the frame
// makers' statics) whenever the program ends.
bool RenderEveryFrame()
{
    static const bool enabled = std::getenv("VYRA_SIM_RENDER_EVERY_FRAME") != nullptr;
    return enabled;
}

std::mutex g_coresMutex;
std::vector<int> g_cores; // guarded by g_coresMutex

// Names the calling producer thread (so profiles and the benchmarks can tell the simulator's own
// work apart) and moves it to the producers' cores.
void EnterProducerThread()
{
    pthread_setname_np(pthread_self(), "sim-producer");
    std::lock_guard<std::mutex> lock(g_coresMutex);
    if (g_cores.empty())
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core : g_cores)
        if (core >= 0 && core < CPU_SETSIZE)
            CPU_SET(core, &set);
    if (CPU_COUNT(&set) > 0)
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

} // namespace

void Producers::SetCores(const std::vector<int>& cores)
{
    std::lock_guard<std::mutex> lock(g_coresMutex);
    g_cores = cores;
}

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

bool Producers::HandOut(Producer& p, int64_t n)
{
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.current)
        return !p.stop;
    if (p.seq >= 0 && p.readSeq < p.seq)
        ++replacedUnread_;
    p.latest = p.current;
    p.seq = p.base + n;
    return !p.stop && SteadyMs() - p.lastReadMs.load() <= kIdleStopMs;
}

void Producers::Run(Producer& p)
{
    EnterProducerThread();
    using namespace std::chrono;
    // A few pictures a second, each stamped with the second it is made in: the burnt-in clock
    // runs, and a stream costs a few encodes a second however high its frame rate.
    const int perSecond = RenderEveryFrame() ? p.fps : std::min(p.fps, kPicturesPerSecond);
    const int64_t step = std::max<int64_t>(1000 / perSecond, 1);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.base = p.seq + 1; // numbers keep growing across restarts
        p.current.reset();
    }
    ++filling_;
    bool filling = true;
    size_t bytes = 0;
    for (int64_t k = 0;; ++k) {
        const int64_t wallMs
            = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        FrameSpec spec = p.spec;
        spec.frameNo = k;
        spec.timeSeconds = wallMs / 1000;
        auto frame = std::make_shared<SimFrame>();
        if (!RenderFrame(spec, *frame))
            break;
        ++rendered_;
        loopBytes_ += (long long)frame->bytes.size() - (long long)bytes;
        bytes = frame->bytes.size();
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            p.current = std::move(frame);
        }
        if (filling) {
            filling = false;
            --filling_;
            // The shared thread hands the newest picture out at the stream's frame rate.
            std::lock_guard<std::mutex> lock(tickMutex_);
            if (tickStop_)
                break;
            // Cameras do not send in step: each stream keeps a phase of its own within the
            // frame period, so the frames of all streams do not arrive in one burst.
            const int64_t period = std::max(1000 / p.fps, 1);
            const int64_t phase = int64_t(uint64_t(p.spec.seed) % uint64_t(period));
            p.start = SteadyMs() + phase;
            p.next = 0;
            ticking_.push_back(&p);
            if (!ticker_.joinable())
                ticker_ = std::thread([this] { Tick(); });
            tickWake_.notify_one();
        }
        // The next picture at the next step of the wall clock, so that a new second is shown
        // as it begins.
        const auto due = system_clock::time_point(milliseconds((wallMs / step + 1) * step));
        std::unique_lock<std::mutex> lock(p.mutex);
        if (p.wake.wait_until(lock, due, [&] { return p.stop; }))
            break;
        if (SteadyMs() - p.lastReadMs.load() > kIdleStopMs)
            break;
    }
    if (filling)
        --filling_;
    {
        std::lock_guard<std::mutex> lock(tickMutex_);
        ticking_.erase(std::remove(ticking_.begin(), ticking_.end(), &p), ticking_.end());
    }
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.current.reset();
    }
    loopBytes_ -= (long long)bytes;
    p.running = false;
}

void Producers::Tick()
{
    EnterProducerThread();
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
        for (Producer* p : ticking_) {
            int64_t due = p->start + p->next * 1000 / p->fps;
            if (due <= now + kSlackMs) {
                // A stream nobody reads any more is left to its producer, which ends it.
                HandOut(*p, p->next);
                ++p->next;
                due = p->start + p->next * 1000 / p->fps;
            }
            earliest = std::min(earliest, due);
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
        ticking_.clear(); // each producer took itself off as it ended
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
