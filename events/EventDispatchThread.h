#pragma once
// The one worker thread of the events engine. It takes the queued events one at a time and
// hands each to every dispatch of its private copy of the configuration; the alarms run on
// this thread. ReloadConfig (user-interface thread) stops the run loop, waits for the worker
// to end while the user-interface thread keeps handling events, replaces the copies with fresh
// clones of the store and starts a new worker.
//
// The copies are read only by the worker and replaced only while no worker runs. The worker
// takes g_eventQueueLock only around taking one event, never while it dispatches.

#include "events/Alarm.h"
#include "events/Dispatch.h"
#include "events/LoopThread.h"
#include "events/Profile.h"

#include <QString>

#include <atomic>
#include <map>
#include <memory>

namespace vyra {

class CEventDispatchThread : public CLoopThread {
public:
    // Idle sleep when the queue is empty, and the pause after every pass.
    static constexpr int kIdleSleepMs = 200;
    static constexpr int kPassSleepMs = 2;

    CEventDispatchThread(void* owner, int param);
    ~CEventDispatchThread() override;

    // Replaces the copies with fresh copies of the store and (re)starts the worker. Always
    // true. Throws CThreadException when the worker cannot be started (the thread then stays
    // idle with the new copies). User-interface thread; a call made while one is waiting (from
    // an event handled meanwhile) is folded into the waiting one.
    bool ReloadConfig();
    // Sets the stop flag and returns at once (neither posts nor waits). Any thread.
    bool Stop(uint32_t& exitCode, int polls = -1);
    bool Stop();
    // Clears the stop flag, then starts the worker (CThread::Start).
    void Start();
    // Stop flag 0, 1, 0, 0, then the thread commands run, pause, continue and reset.
    void Run();
    void Pause();
    void Continue();
    void Reset();

    // StopAndWait (CLoopThread) is used before the object is deleted and by ReloadConfig.

    // Copies, for tests: read only while no worker runs.
    const std::map<QString, std::shared_ptr<CProfile>>& ProfileCopies() const { return m_profiles; }
    const std::map<QString, std::shared_ptr<CAlarm>>& AlarmCopies() const { return m_alarms; }
    const std::map<QString, std::shared_ptr<CDispatch>>& DispatchCopies() const
    {
        return m_dispatches;
    }
    // Events taken and dispatched since construction. Any thread.
    uint64_t DispatchedCount() const { return m_nDispatched.load(); }

protected:
    void RunLoop() override;

private:
    void CopyStore();
    void ClearCopies();

    std::map<QString, std::shared_ptr<CProfile>> m_profiles;
    std::map<QString, std::shared_ptr<CAlarm>> m_alarms;
    std::map<QString, std::shared_ptr<CDispatch>> m_dispatches;
    std::atomic<uint64_t> m_nDispatched { 0 };
    bool m_bReloading = false;
    bool m_bReloadAgain = false;
};

// The thread while the main window exists; null before and after.
extern CEventDispatchThread* g_eventDispatchThread;

// ReloadConfig of g_eventDispatchThread when it exists, for callers on the user-interface
// thread that cannot let an exception through (slots, handlers): a failed start is traced and
// the thread is left idle. False when there is no thread or the start failed.
bool ReloadEventDispatch();

} // namespace vyra
