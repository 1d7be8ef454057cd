/*
 * Feeds queued events to private clones of the dispatches on a worker thread, and swaps those
 * clones when the configuration changes. A reload stops the worker and waits for it, clones
 * alarms, profiles and dispatches in that order, and starts a new worker. The clone maps have no
 * lock of their own, so that order of stop, copy and start is what protects them.
 */
#include "events/EventDispatchThread.h"

#include "events/EventConfig.h"
#include "events/EventQueue.h"
#include "platform/core/Trace.h"

namespace vyra {

CEventDispatchThread* g_eventDispatchThread = nullptr;

CEventDispatchThread::CEventDispatchThread(void* owner, int param)
    : CLoopThread(owner, param)
{
    m_bSynchronizationEnabled = true;
    m_strSynchronizationName = QStringLiteral("CEventDispatchThread");
}

CEventDispatchThread::~CEventDispatchThread()
{
    // The worker runs this object's loop: it must end before the object goes.
    EndForDestruction();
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
    // Only raises the flag. RunLoop tests it between passes, so an event already taken still
    // reaches every dispatch.
    RequestStop();
    return true;
}

void CEventDispatchThread::Start()
{
    StartLoop();
}

void CEventDispatchThread::Run()
{
    // A flag left over from Stop would end RunLoop at its first test.
    ClearStop();
    CThread::Run();
}

void CEventDispatchThread::Pause()
{
    Stop();
    CThread::Pause();
}

void CEventDispatchThread::Continue()
{
    ClearStop();
    CThread::Continue();
}

void CEventDispatchThread::Reset()
{
    ClearStop();
    CThread::Reset();
}

void CEventDispatchThread::RunLoop()
{
    while (!StopRequested()) {
        if (std::unique_ptr<CEventObject> event = TakeFrontEvent()) {
            for (auto& [guid, dispatch] : m_dispatches)
                dispatch->Dispatch(event.get());
            event.reset();
            // Counted after the event is dispatched and deleted, whether or not a dispatch
            // accepted it.
            m_nDispatched.fetch_add(1);
        } else {
            // An empty queue asks for both naps, 200 + 2 = 202 ms, before the next look.
            Nap(kIdleSleepMs);
        }
        Nap(kPassSleepMs);
    }
}

void CEventDispatchThread::ClearCopies()
{
    m_profiles.clear();
    m_alarms.clear();
    m_dispatches.clear();
}

void CEventDispatchThread::CopyStore()
{
    // Done before the lock is taken, so old clones are not destroyed under it.
    ClearCopies();
    CsLock lock(g_eventConfigLock);
    for (const auto& [guid, alarm] : g_eventAlarms)
        m_alarms[guid] = alarm->Clone();
    // Profiles follow the alarms because each profile clone is rebound to the alarm clones made
    // above; dispatches then need both.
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
    // Clears the flag even when Start throws; otherwise each later reload would return early and
    // copy nothing.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard { m_bReloading };
    do {
        // Reset before the wait, so a call that arrives during StopAndWait is seen by the loop
        // test and causes one more copy. Start comes after the loop, so the repeat finds no new
        // worker.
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
