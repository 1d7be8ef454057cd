#include "events/EventDispatchThread.h"

#include "events/EventConfig.h"
#include "events/EventQueue.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"

#include <chrono>

namespace vyra {

CEventDispatchThread* g_eventDispatchThread = nullptr;

CEventDispatchThread::CEventDispatchThread(void* owner, int param)
    : CThread(owner, param)
{
    m_bNotificationEnabled = true;
}

CEventDispatchThread::~CEventDispatchThread()
{
    // The worker runs this object's handler: it must end before the object goes.
    m_bStop.store(true);
    m_napCv.notify_all();
    Kill(0, true);
    m_profiles.clear();
    m_alarms.clear();
    m_dispatches.clear();
}

bool CEventDispatchThread::Stop(uint32_t&, int)
{
    return Stop();
}

bool CEventDispatchThread::Stop()
{
    {
        std::lock_guard lock(m_napMutex);
        m_bStop.store(true);
    }
    m_napCv.notify_all();
    return true;
}

void CEventDispatchThread::Start()
{
    m_bStop.store(false);
    CThread::Start();
}

void CEventDispatchThread::Run()
{
    m_bStop.store(false);
    CThread::Run();
}

void CEventDispatchThread::Pause()
{
    Stop();
    CThread::Pause();
}

void CEventDispatchThread::Continue()
{
    m_bStop.store(false);
    CThread::Continue();
}

void CEventDispatchThread::Reset()
{
    m_bStop.store(false);
    CThread::Reset();
}

void CEventDispatchThread::Nap(int ms)
{
    std::unique_lock lock(m_napMutex);
    m_napCv.wait_for(lock, std::chrono::milliseconds(ms),
        [this] { return m_bStop.load() || IsKillRequested(); });
}

uint32_t CEventDispatchThread::ThreadHandler()
{
    for (;;) {
        unsigned command = CMD_NONE;
        WaitForCommand(command, INFINITE);
        switch (command) {
        case CMD_START:
            PostCommandFirst(CMD_RUN);
            break;
        case CMD_RUN:
            RunLoop();
            break;
        case CMD_PAUSE:
            if (GetActivityStatus() != STATUS_PAUSED)
                SetActivityStatus(STATUS_PAUSED);
            break;
        case CMD_CONTINUE:
            if (GetActivityStatus() == STATUS_PAUSED) {
                SetActivityStatus(STATUS_CONTINUING);
                PostCommandFirst(CMD_RUN);
            }
            break;
        case CMD_STOP:
        case CMD_NONE: // commands switched off: nothing more will come
            return 0;
        default:
            break;
        }
    }
}

void CEventDispatchThread::RunLoop()
{
    if (GetActivityStatus() == STATUS_PAUSED)
        return;
    SetActivityStatus(STATUS_BUSY);
    while (!m_bStop.load() && !IsKillRequested()) {
        if (std::unique_ptr<CEventObject> event = TakeFrontEvent()) {
            for (auto& [guid, dispatch] : m_dispatches)
                dispatch->Dispatch(event.get());
            event.reset();
            m_nDispatched.fetch_add(1);
        } else {
            Nap(kIdleSleepMs);
        }
        Nap(kPassSleepMs);
    }
    SetActivityStatus(STATUS_IDLE);
    uint32_t code = 0;
    CThread::Stop(code, 0); // ends the worker after this command
}

void CEventDispatchThread::StopAndWait()
{
    Stop();
    WaitPumping([this] { return GetActivityStatus() != STATUS_BUSY; }, -1);
    uint32_t code = 0;
    CThread::Stop(code, -1); // collects the worker (or tells an idle one to end)
}

void CEventDispatchThread::ClearCopies()
{
    m_profiles.clear();
    m_alarms.clear();
    m_dispatches.clear();
}

void CEventDispatchThread::CopyStore()
{
    ClearCopies();
    CsLock lock(g_eventConfigLock);
    for (const auto& [guid, alarm] : g_eventAlarms)
        m_alarms[guid] = alarm->Clone();
    for (const auto& [guid, profile] : g_eventProfiles) {
        std::shared_ptr<CProfile> clone = profile->Clone();
        for (const auto& [alarmGuid, alarm] : m_alarms)
            clone->RebindAlarm(alarm);
        m_profiles[guid] = std::move(clone);
    }
    for (const auto& [guid, dispatch] : g_eventDispatches) {
        std::shared_ptr<CDispatch> clone = dispatch->Clone();
        for (const auto& [profileGuid, profile] : m_profiles)
            clone->RebindProfile(profile);
        for (const auto& [alarmGuid, alarm] : m_alarms)
            clone->RebindAlarm(alarm);
        m_dispatches[guid] = std::move(clone);
    }
}

bool CEventDispatchThread::ReloadConfig()
{
    if (m_bReloading) {
        // Called again from an event handled while the outer call waits: it copies again.
        m_bReloadAgain = true;
        return true;
    }
    m_bReloading = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard { m_bReloading };
    do {
        m_bReloadAgain = false;
        StopAndWait();
        CopyStore();
    } while (m_bReloadAgain);
    Start();
    return true;
}

bool ReloadEventDispatch()
{
    if (!g_eventDispatchThread)
        return false;
    try {
        return g_eventDispatchThread->ReloadConfig();
    } catch (const CThreadException& e) {
        Trace(QStringLiteral("CEventDispatchThread::ReloadConfig()--the dispatch thread did "
                             "not start: %1")
                  .arg(e.m_strMessage));
        return false;
    }
}

} // namespace vyra
