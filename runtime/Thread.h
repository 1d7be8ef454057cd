#pragma once
// CThread: the base of the long-running worker threads steered by commands (the event
// dispatch thread, the instant-playback worker). A derived class supplies ThreadHandler; the
// base creates and ends the thread, queues numbered commands from the controlling thread to
// the worker, keeps the activity status and the exit code, and throws CThreadException.
//
// Threads are never killed from outside: Kill and the destructor ask the worker to end
// (WaitForCommand then answers CMD_STOP and IsKillRequested() turns true) and join it. A
// derived class must therefore stop its thread in its own destructor (Kill or Stop), while its
// ThreadHandler can still run; a work loop that runs long between commands polls
// IsKillRequested().
//
// Controlling thread (usually the UI thread): Start, Stop, Run, Pause, Continue, Reset, Kill,
// SetPriority. Waits of the UI thread keep its events and the workers' sent commands running.
// Worker: WaitForCommand, GetNextCommand, PostCommandFirst, SetActivityStatus, Stop on itself
// with 0 polls. All of them are serialised by one class-wide lock that is never held while
// waiting.

#include "runtime/ThreadException.h"
#include "platform/core/CriticalSection.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace vyra {

class CThread {
public:
    enum Command : unsigned {
        CMD_NONE = 0,
        CMD_TIMEOUT = 1,
        CMD_START = 2,
        CMD_RUN = 3,
        CMD_PAUSE = 4,
        CMD_CONTINUE = 5,
        CMD_RESET = 6,
        CMD_STOP = 7,
    };
    enum Status {
        STATUS_STARTED = 0,
        STATUS_IDLE = 1,
        STATUS_BUSY = 2,
        STATUS_PAUSED = 3,
        STATUS_CONTINUING = 4,
    };
    static constexpr uint32_t STILL_ACTIVE = 259;
    static constexpr uint32_t INFINITE = 0xFFFFFFFFu;

    // One entry of the process-wide list of synchronisation names: threads of one name share
    // a critical section while any of them runs.
    struct _THREAD_SYNCHRONICITY_TAG {
        QString name;
        std::unique_ptr<CriticalSection> lock;
        int count = 0;
    };

    CThread(void* owner, int param);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Throws CThreadException: AlreadyStarted when running, CreateFailed, PostFailed.
    void Start();
    // Queues CMD_STOP and waits up to polls x 100 ms (-1: until the thread ended; 0: not at
    // all). exitCode gets the thread's result, or STILL_ACTIVE when it still runs (then false).
    bool Stop(uint32_t& exitCode, int polls = -1);
    void Run();
    void Pause();
    void Continue();
    void Reset();
    // Ends the thread (cooperatively, see above) and waits for it; the exit code becomes
    // exitCode, then OnKill runs. Never throws with noThrow.
    void Kill(uint32_t exitCode = 0, bool noThrow = false);

    // The caller may hold the class-wide lock. A repeat of the last queued command is dropped.
    bool PostCommand(unsigned command, QString& error);
    bool PostCommandFirst(unsigned command);
    bool GetNextCommand(unsigned& command);
    // CMD_TIMEOUT after ms without a command (INFINITE waits without limit); CMD_NONE when
    // commands are switched off; CMD_STOP when the thread is asked to end.
    void WaitForCommand(unsigned& command, uint32_t ms);

    void SetActivityStatus(int status) { m_nActivityStatus.store(status); }
    int GetActivityStatus() const { return m_nActivityStatus.load(); }

    // True while the thread runs; the stored exit code is then STILL_ACTIVE.
    bool IsAlive();
    // Remembers the priority for a running thread (scheduling is left to the system); false
    // when there is no thread.
    bool SetPriority(int priority);
    int GetPriority() const { return m_nPriority; }
    uint32_t GetExitCode() const;
    bool IsKillRequested() const { return m_bKillRequested.load(); }
    // The critical section shared by running threads of this one's synchronisation name;
    // nullptr when synchronisation is off or the thread does not run.
    CriticalSection* GetSynchronizationLock() const;

    // The process-wide list of synchronisation names (for tests).
    static int SynchronizationCount(const QString& name);

protected:
    virtual uint32_t ThreadHandler() = 0;
    virtual void OnKill() { }

    bool m_bNotificationEnabled = false;
    bool m_bSynchronizationEnabled = false;
    QString m_strSynchronizationName;
    void* m_pOwner;
    int m_nParam;

private:
    void Entry();
    void ResetObject();
    void ReleaseSynchronization();
    void SignalEvent();
    void GuardedPost(unsigned command);
    void JoinFinished();
    bool WaitUntilEnded(int timeoutMs);
    // Whether the caller is this object's worker. Only the worker sets its ID, so the check
    // never reads m_thread, which Kill may hand to a joiner while the worker still runs.
    bool OnWorker() const { return m_workerId.load() == std::this_thread::get_id(); }

    std::thread m_thread;
    std::atomic<std::thread::id> m_workerId {};
    bool m_bHasHandle = false;
    std::atomic<bool> m_bRunning { false };
    std::atomic<bool> m_bKillRequested { false };
    bool m_bEventCreated = false;
    std::mutex m_eventMutex;
    std::condition_variable m_eventCv;
    bool m_bEventSignaled = false;
    uint32_t m_dwExitCode;
    std::atomic<int> m_nActivityStatus { STATUS_IDLE };
    int m_nPriority = 0;
    std::deque<unsigned> m_commands;
    std::list<_THREAD_SYNCHRONICITY_TAG>::iterator m_syncTag;
    bool m_bHasSyncTag = false;
};

} // namespace vyra
