#include "runtime/Thread.h"

#include "platform/core/Waits.h"

#include <chrono>
#include <system_error>

namespace vyra {

namespace {

// The class-wide lock, the list of synchronisation names and the start text; they live until
// the process ends, so a worker finishing during static destruction still finds them.
CriticalSection& ThreadLock()
{
    static auto* lock = new CriticalSection();
    return *lock;
}

std::list<CThread::_THREAD_SYNCHRONICITY_TAG>& ThreadTags()
{
    static auto* tags = new std::list<CThread::_THREAD_SYNCHRONICITY_TAG>();
    return *tags;
}

const char kAlreadyStarted[] = "Thread is already started!";

} // namespace

CThread::CThread(void* owner, int param)
    : m_pOwner(owner)
    , m_nParam(param)
    , m_dwExitCode(static_cast<uint32_t>(-2))
{
    ResetObject();
}

CThread::~CThread()
{
    // A derived class should have stopped its thread already (its handler is gone by now);
    // this only makes sure no thread outlives the object.
    try {
        if (m_bRunning.load() || m_thread.joinable())
            Kill(0, true);
        CsLock lock(ThreadLock());
        m_bEventCreated = false;
        ResetObject();
    } catch (...) {
    }
    if (m_thread.joinable()) {
        if (!OnWorker())
            m_thread.join();
        else
            m_thread.detach(); // destroyed by its own thread: nothing left to wait for
    }
}

void CThread::ResetObject()
{
    m_bHasHandle = false;
    m_nActivityStatus.store(STATUS_IDLE);
    m_commands.clear();
    ReleaseSynchronization();
}

void CThread::ReleaseSynchronization()
{
    if (!m_bHasSyncTag)
        return;
    m_bHasSyncTag = false;
    if (--m_syncTag->count <= 0)
        ThreadTags().erase(m_syncTag);
}

void CThread::SignalEvent()
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_bEventSignaled = true;
    m_eventCv.notify_all();
}

void CThread::JoinFinished()
{
    // A thread whose handler has returned only has to leave its entry function.
    if (!OnWorker() && m_thread.joinable() && !m_bRunning.load())
        m_thread.join();
}

bool CThread::WaitUntilEnded(int timeoutMs)
{
    // On the UI thread this keeps events and the worker's sent commands running.
    return WaitPumping([this] { return !m_bRunning.load(); }, timeoutMs);
}

bool CThread::IsAlive()
{
    CsLock lock(ThreadLock());
    if (m_bHasHandle && m_bRunning.load()) {
        m_dwExitCode = STILL_ACTIVE;
        return true;
    }
    return false;
}

uint32_t CThread::GetExitCode() const
{
    CsLock lock(ThreadLock());
    return m_dwExitCode;
}

void CThread::Start()
{
    CsLock lock(ThreadLock());
    if (IsAlive())
        throw CThreadException(
            this, QString::fromLatin1(kAlreadyStarted), CThreadException::AlreadyStarted);
    JoinFinished(); // a restart first collects the previous thread
    ResetObject();
    m_bKillRequested.store(false);
    if (m_bNotificationEnabled && !m_bEventCreated) {
        m_bEventCreated = true;
        std::lock_guard<std::mutex> ev(m_eventMutex);
        m_bEventSignaled = false;
    }
    if (m_bSynchronizationEnabled) {
        auto& tags = ThreadTags();
        auto it = tags.begin();
        for (; it != tags.end(); ++it) {
            if (it->name == m_strSynchronizationName)
                break;
        }
        if (it == tags.end()) {
            tags.push_back({ m_strSynchronizationName, std::make_unique<CriticalSection>(), 0 });
            it = std::prev(tags.end());
        }
        ++it->count;
        m_syncTag = it;
        m_bHasSyncTag = true;
    }
    m_bRunning.store(true);
    m_bHasHandle = true;
    try {
        m_thread = std::thread(&CThread::Entry, this);
    } catch (const std::system_error& e) {
        m_bRunning.store(false);
        ResetObject();
        throw CThreadException(
            this, QString::fromLocal8Bit(e.what()), CThreadException::CreateFailed);
    }
    QString error;
    if (!PostCommand(CMD_START, error)) {
        // The new thread is told to end and collected before the failure is reported.
        m_bKillRequested.store(true);
        SignalEvent();
        ThreadLock().unlock();
        WaitUntilEnded(-1);
        ThreadLock().lock();
        JoinFinished();
        ResetObject();
        throw CThreadException(this, error, CThreadException::PostFailed);
    }
    m_nActivityStatus.store(STATUS_STARTED);
}

void CThread::Entry()
{
    m_workerId.store(std::this_thread::get_id());
    uint32_t result = static_cast<uint32_t>(-1);
    try {
        result = ThreadHandler();
    } catch (...) {
        // A handler must not take the process down; its thread simply ends.
    }
    CsLock lock(ThreadLock());
    ReleaseSynchronization();
    m_bHasHandle = false;
    m_nActivityStatus.store(STATUS_IDLE);
    m_commands.clear();
    m_dwExitCode = result;
    // Cleared before the object may go: an ID the system gives a later thread is not taken
    // for this worker's.
    m_workerId.store(std::thread::id());
    m_bRunning.store(false);
}

bool CThread::PostCommand(unsigned command, QString& error)
{
    CsLock lock(ThreadLock());
    error.clear();
    if (!m_bNotificationEnabled || !m_bEventCreated || command == CMD_NONE)
        return true;
    if (!m_commands.empty() && m_commands.back() == command)
        return true;
    try {
        m_commands.push_back(command);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Not enough memory to queue the command.");
        return false;
    }
    SignalEvent();
    return true;
}

void CThread::GuardedPost(unsigned command)
{
    CsLock lock(ThreadLock());
    QString error;
    if (m_bHasHandle && !PostCommand(command, error))
        throw CThreadException(this, error, CThreadException::PostFailed);
}

void CThread::Run()
{
    GuardedPost(CMD_RUN);
}

void CThread::Pause()
{
    GuardedPost(CMD_PAUSE);
}

void CThread::Continue()
{
    GuardedPost(CMD_CONTINUE);
}

void CThread::Reset()
{
    GuardedPost(CMD_RESET);
}

bool CThread::PostCommandFirst(unsigned command)
{
    CsLock lock(ThreadLock());
    if (!m_bHasHandle || !m_bNotificationEnabled || command == CMD_NONE)
        return false;
    m_commands.push_front(command);
    return true;
}

bool CThread::GetNextCommand(unsigned& command)
{
    CsLock lock(ThreadLock());
    command = CMD_NONE;
    if (!m_bNotificationEnabled || !m_bEventCreated || m_commands.empty())
        return false;
    command = m_commands.front();
    m_commands.pop_front();
    return true;
}

void CThread::WaitForCommand(unsigned& command, uint32_t ms)
{
    {
        CsLock lock(ThreadLock());
        if (!m_bNotificationEnabled || !m_bEventCreated) {
            command = CMD_NONE;
            return;
        }
    }
    for (;;) {
        if (GetNextCommand(command))
            return;
        if (m_bKillRequested.load()) {
            command = CMD_STOP;
            return;
        }
        std::unique_lock<std::mutex> lock(m_eventMutex);
        const auto signaled = [this] { return m_bEventSignaled || m_bKillRequested.load(); };
        if (ms == INFINITE) {
            m_eventCv.wait(lock, signaled);
        } else if (!m_eventCv.wait_for(lock, std::chrono::milliseconds(ms), signaled)) {
            command = CMD_TIMEOUT;
            return;
        }
        m_bEventSignaled = false; // auto-reset
    }
}

bool CThread::Stop(uint32_t& exitCode, int polls)
{
    {
        CsLock lock(ThreadLock());
        if (!IsAlive()) {
            JoinFinished();
            exitCode = m_dwExitCode;
            ResetObject();
            return true;
        }
        QString error;
        if (!PostCommand(CMD_STOP, error)) {
            exitCode = m_dwExitCode;
            throw CThreadException(this, error, CThreadException::PostFailed);
        }
    }
    const bool self = OnWorker();
    if (polls != 0 && !self)
        WaitUntilEnded(polls < 0 ? -1 : polls * 100);
    CsLock lock(ThreadLock());
    if (IsAlive()) {
        exitCode = STILL_ACTIVE;
        return false;
    }
    JoinFinished();
    exitCode = m_dwExitCode;
    return true;
}

void CThread::Kill(uint32_t exitCode, bool noThrow)
{
    (void)noThrow; // asking a thread to end cannot fail
    {
        CsLock lock(ThreadLock());
        if (!m_bRunning.load() && !m_thread.joinable()) {
            m_dwExitCode = exitCode;
            ResetObject();
            return;
        }
        m_bKillRequested.store(true);
    }
    {
        std::lock_guard<std::mutex> ev(m_eventMutex);
        m_eventCv.notify_all();
    }
    if (OnWorker())
        return; // the thread ends when its handler returns
    WaitUntilEnded(-1);
    // A quit of the event loop ends that pumped wait early; the object must not go while its
    // worker still runs, so the worker is joined (events keep running meanwhile).
    if (m_bRunning.load() && m_thread.joinable())
        WaitForThread(m_thread);
    {
        CsLock lock(ThreadLock());
        JoinFinished();
        m_dwExitCode = exitCode;
        ResetObject();
    }
    OnKill();
}

bool CThread::SetPriority(int priority)
{
    CsLock lock(ThreadLock());
    if (!m_bHasHandle)
        return false;
    m_nPriority = priority;
    return true;
}

CriticalSection* CThread::GetSynchronizationLock() const
{
    CsLock lock(ThreadLock());
    return m_bHasSyncTag ? m_syncTag->lock.get() : nullptr;
}

int CThread::SynchronizationCount(const QString& name)
{
    CsLock lock(ThreadLock());
    for (const auto& tag : ThreadTags()) {
        if (tag.name == name)
            return tag.count;
    }
    return 0;
}

} // namespace vyra
