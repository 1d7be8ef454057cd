#pragma once
// The command handling both long-running workers of the events engine share (the dispatch
// thread and the sound alarm): start puts run at the head of the queue, run does the worker's
// loop unless paused, pause and continue switch the paused status, stop ends the thread. The
// loop runs until its own end condition or until a stop is asked for; its naps wake at once on
// a stop, and after the loop the worker sets itself idle and ends (unless the derived class has
// it run again, RunAgainAfterEnd).
//
// Controlling thread (usually the user-interface thread): StartLoop, RequestStop, StopAndWait,
// EndForDestruction. Worker: RunLoop (the derived class's), Nap, StopRequested.

#include "runtime/Thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vyra {

class CLoopThread : public CThread {
public:
    // Sets the stop flag and wakes a napping loop; returns at once. Any thread.
    void RequestStop();
    bool StopRequested() const { return m_bStop.load() || IsKillRequested(); }
    // Stops the loop and waits, handling events on the user-interface thread, until the
    // worker has ended. The stop flag is clear again afterwards.
    void StopAndWait();

protected:
    // pauseAfterCommandMs: a pause after every command the worker takes (0: none).
    CLoopThread(void* owner, int param, int pauseAfterCommandMs = 0);

    // Clears the stop flag and starts the worker (CThread::Start; may throw).
    void StartLoop();
    void ClearStop() { m_bStop.store(false); }
    // The derived class's destructor calls this while its RunLoop can still run: the worker
    // is woken and joined.
    void EndForDestruction();

    // The work of one run command; returns when done or when StopRequested(). Worker.
    virtual void RunLoop() = 0;
    // Runs on the worker when it ends by a stop command. Worker.
    virtual void OnLoopThreadEnd() { }
    // Asked on the worker after OnLoopThreadEnd, the last moment before it ends: true runs the
    // loop once more instead (work was asked for while the worker was ending). Worker.
    virtual bool RunAgainAfterEnd() { return false; }
    // Sleeps up to ms on the real clock, waking at once on a stop. Worker.
    void Nap(int ms);

    uint32_t ThreadHandler() final;

private:
    const int m_pauseAfterCommandMs;
    std::atomic<bool> m_bStop { false };
    std::mutex m_napMutex;
    std::condition_variable m_napCv;
};

} // namespace vyra
