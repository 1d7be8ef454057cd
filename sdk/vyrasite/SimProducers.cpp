#include "sdk/vyrasite/SimProducers.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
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
    int64_t base;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        base = p.seq + 1; // numbers keep growing across restarts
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
        {
            std::unique_lock<std::mutex> lock(p.mutex);
            if (p.seq >= 0 && p.readSeq < p.seq)
                ++replacedUnread_;
            p.latest = loop[index];
            p.seq = base + n;
            if (SteadyMs() - p.lastReadMs.load() > kIdleStopMs)
                break;
            const auto due = std::chrono::steady_clock::time_point(
                std::chrono::milliseconds(start + (n + 1) * 1000 / p.fps));
            if (p.wake.wait_until(lock, due, [&] { return p.stop; }))
                break;
        }
    }
    filled();
    for (const auto& frame : loop)
        loopBytes_ -= (long long)frame->bytes.size();
    p.running = false;
}

void Producers::StopAll()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, p] : producers_) {
        {
            std::lock_guard<std::mutex> plock(p->mutex);
            p->stop = true;
        }
        p->wake.notify_all();
        if (p->thread.joinable())
            p->thread.join();
    }
    producers_.clear();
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
}

} // namespace vyrasim
