// The main window's part in the events engine: it owns the configuration store and the
// dispatch thread, produces the camera events on timer 6, empties the trees' alarmed-site list
// on timer 7, builds its own event set-up and plays the sound alarm.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "events/AdvEventPane.h"
#include "events/AlarmEventList.h"
#include "events/AlsaSoundPlayer.h"
#include "events/CameraEventSetup.h"
#include "events/DLMixer.h"
#include "events/EventConfig.h"
#include "events/EventDispatchThread.h"
#include "events/EventQueue.h"
#include "events/SoundAlarmThread.h"
#include "platform/core/Registry.h"
#include "runtime/Globals.h"

namespace vyra {

struct CMainFrame::EventEngine {
    std::unique_ptr<CEventConfig> store;
    std::unique_ptr<CEventDispatchThread> thread;
    CCameraEventSetup setup;
    // The sound alarm, made on first use.
    std::unique_ptr<CDLMixer> mixer;
    std::unique_ptr<CAlsaSoundPlayer> player;
    std::unique_ptr<CSoundAlarmThread> sound;
};

void CMainFrame::EventEngineDeleter::operator()(EventEngine* engine) const
{
    delete engine;
}

void CMainFrame::CreateEventEngine()
{
    m_events.reset(new EventEngine);
    m_events->store = std::make_unique<CEventConfig>();
    g_eventConfig = m_events->store.get();
    m_events->thread = std::make_unique<CEventDispatchThread>(this, 0);
    g_eventDispatchThread = m_events->thread.get();
}

void CMainFrame::DestroyEventEngine()
{
    if (!m_events)
        return;
    if (m_events->sound)
        m_events->sound->StopAndWait();
    // The thread first (its copies may run stored objects), then the store with the queue.
    if (m_events->thread) {
        m_events->thread->StopAndWait();
        if (g_eventDispatchThread == m_events->thread.get())
            g_eventDispatchThread = nullptr;
        m_events->thread.reset();
    }
    if (g_eventConfig == m_events->store.get())
        g_eventConfig = nullptr;
    m_events.reset();
}

void CMainFrame::RegisterEventTimers()
{
    // Timer 6 produces the camera events, timer 7 empties the trees' alarmed-site list; the
    // document arms both once it has loaded.
    RegisterTimerWork(6, [] { ProduceCameraEvents(); });
    RegisterTimerWork(7, [] { ClearAlarmedSitesForTrees(); });
}

void CMainFrame::SetupCameraEventDispatch()
{
    CVyraClientDoc* doc = Document();
    if (!doc || !m_events)
        return;
    m_events->setup.Build(m_events->store.get(), doc->GetDeviceManager().GetDeviceCopies());
}

bool CMainFrame::ReloadEventDispatch()
{
    return vyra::ReloadEventDispatch();
}

void CMainFrame::RefreshAdvEventDeviceTree()
{
    if (auto* pane = dynamic_cast<IAdvEventPane*>(GetPaneDialog(kPaneAdvEvent)))
        pane->FillDeviceTree();
}

void CMainFrame::ApplyAdvEventSetting(int rowLimit, int eventTypes, bool skip)
{
    if (skip)
        return;
    if (auto* pane = dynamic_cast<IAdvEventPane*>(GetPaneDialog(kPaneAdvEvent)))
        pane->SetRowsLimit(rowLimit, eventTypes);
}

void CMainFrame::SoundAlarm(int seconds)
{
    if (!m_events)
        return;
    const QString file
        = Registry::GetValue(Hive::CurrentUser, UserProductKey(), QStringLiteral("AlarmSoundFile"))
              .value_or(QString());
    if (file.isEmpty())
        return; // no sound chosen: the alarm stays silent
    if (!m_events->sound) {
        m_events->mixer = std::make_unique<CDLMixer>();
        m_events->player = std::make_unique<CAlsaSoundPlayer>();
        m_events->sound
            = std::make_unique<CSoundAlarmThread>(this, *m_events->mixer, *m_events->player);
    }
    m_events->sound->SetSoundFile(file);
    m_events->sound->SoundFor(seconds);
}

} // namespace vyra
