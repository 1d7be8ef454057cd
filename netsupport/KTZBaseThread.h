#pragma once

// Base of every network-support class that runs on a thread of its own. A derived class
// implements Run (the thread body, which polls IsRunning) and must call Close() in its own
// destructor, so that the thread has ended before the derived part is destroyed.
//
// Threads: Start, Wait, Close and the destructor belong to the owner's thread; Stop and
// IsRunning may be called from any thread, also from Run itself.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace CKTZ {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr uint32_t kWaitObject0 = 0; // the thread has ended
inline constexpr uint32_t kWaitTimeout = 258; // it still runs

class CKTZBaseThread {
public:
    CKTZBaseThread() = default;
    virtual ~CKTZBaseThread();
    CKTZBaseThread(const CKTZBaseThread&) = delete;
    CKTZBaseThread& operator=(const CKTZBaseThread&) = delete;

    // 2: a new thread runs Run; 1: a thread is already held or the running flag is set
    // (nothing started); 0: the thread could not be created.
    int Start();
    // Clears the running flag and returns at once.
    void Stop() { m_running.store(false); }
    bool IsRunning() const { return m_running.load(); }
    // Waits up to ms (kInfinite: no limit) for the thread to end: kWaitObject0 or
    // kWaitTimeout; kWaitObject0 at once when no thread is held.
    uint32_t Wait(uint32_t ms);
    // Clears the running flag, waits for the thread without limit and forgets it; the object
    // can then be started again. Called on the object's own thread (from a handler) it only
    // clears the running flag: the thread stays held until the owner's Close or the
    // destructor joins it, so no second thread can start on the object meanwhile.
    void Close();
    // True on the object's own thread while Run (or a handler it calls) runs.
    bool OnOwnThread() const { return m_ownThread.load() == std::this_thread::get_id(); }
    // True while a thread is held (from Start until Close), also after it has ended.
    bool HasThread() const { return m_thread.joinable(); }
    // Exit code of the last Run that ended.
    unsigned ExitCode() const { return m_exitCode.load(); }

protected:
    virtual unsigned Run() = 0;

private:
    void Body();

    std::thread m_thread;
    std::atomic<bool> m_running { false };
    std::atomic<unsigned> m_exitCode { 0 };
    std::atomic<std::thread::id> m_ownThread {};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_finished = false; // guarded by m_mutex
};

} // namespace CKTZ
