#pragma once

// Live frames made ahead of the readers: one producer thread per playing stream renders a few
// pictures a second, each with the wall clock's second burnt in; one shared thread hands the
// newest picture of every stream out at the streams' frame rates (one wake serves every stream
// that is due, so 64 streams at 25 fps do not wake 64 threads 25 times a second each). Image calls
// take the newest produced frame and never wait for an encode. Frames that no reader took before
// the next one replaced them are counted.
//
// Threads: every function may be called from any thread; the producers never take the
// engine's lock.

#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/SimFrames.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vyrasim {

struct ProducedFrame {
    std::shared_ptr<const SimFrame> frame;
    int64_t seq = -1; // counts the frames the producer handed out; -1 before the first
};

class Producers {
public:
    ~Producers()
    {
        StopAll();
        StopTicker();
    }

    // The newest frame of the stream described by the frame parameters (their frameNo is
    // ignored); starts the stream's producer when it is not running. markRead: the caller
    // takes the frame.
    ProducedFrame Latest(
        const std::string& streamKey, const FrameSpec& spec, int fps, bool markRead);
    void StopAll();
    // StopAll for good: no producer starts again (Latest then gives no frame). For the
    // process's exit, before the statics that the producers read are destroyed.
    void Shutdown();
    long long ReplacedUnread() const { return replacedUnread_.load(); }
    // Producers that have not made their first picture yet.
    int Filling() const { return filling_.load(); }
    // Bytes of the pictures the running producers hold.
    long long LoopBytes() const { return loopBytes_.load(); }
    // Frames the producers rendered so far.
    long long Rendered() const { return rendered_.load(); }
    void ResetCounters() { replacedUnread_ = 0; }
    // The cores every producer thread (and the shared one) moves to when it starts; empty:
    // wherever the process runs.
    static void SetCores(const std::vector<int>& cores);

private:
    struct Producer {
        FrameSpec spec;
        int fps = 25;
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
        std::atomic<bool> running { false };
        std::shared_ptr<const SimFrame> latest;
        int64_t seq = -1;
        int64_t readSeq = -1;
        std::atomic<int64_t> lastReadMs { 0 };
        std::shared_ptr<const SimFrame> current; // the newest picture made (under mutex)
        // Read by the shared thread (guarded by tickMutex_).
        int64_t start = 0; // steady ms of frame 0
        int64_t base = 0; // seq of frame 0
        int64_t next = 0; // the next frame to hand out
    };
    void Run(Producer& p);
    // Hands out the newest picture of p as frame n and tells whether p goes on (false: stopped
    // or idle too long).
    bool HandOut(Producer& p, int64_t n);
    void Tick();
    void StopTicker();
    // The shared thread serves the producers that made a picture; guarded by tickMutex_.
    std::mutex tickMutex_;
    std::condition_variable tickWake_;
    std::vector<Producer*> ticking_;
    std::thread ticker_;
    bool tickStop_ = false;

    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Producer>> producers_;
    bool shutDown_ = false;
    std::atomic<long long> replacedUnread_ { 0 };
    std::atomic<int> filling_ { 0 };
    std::atomic<long long> loopBytes_ { 0 };
    std::atomic<long long> rendered_ { 0 };
};

} // namespace vyrasim
