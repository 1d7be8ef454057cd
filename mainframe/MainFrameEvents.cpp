// The main window's part in the events engine: it owns the configuration store and the
// dispatch thread, produces the camera events on timer 6, empties the trees' alarmed-site list
// on timer 7, builds its own event set-up and plays the sound alarm.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "events/AdvEventPane.h"
#include "events/AlarmEventList.h"
#include "events/CameraEventSetup.h"
#include "events/EventConfig.h"
#include "events/EventDispatchThread.h"
#include "events/EventQueue.h"

namespace vyra {

struct CMainFrame::EventEngine {
    std::unique_ptr<CEventConfig> store;
    std::unique_ptr<CEventDispatchThread> thread;
    CCameraEventSetup setup;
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

bool CMainFrame::OnEventTimer(int id)
{
    switch (id) {
    case 6:
        ProduceCameraEvents();
        return true;
    case 7:
        ClearAlarmedSitesForTrees();
        return true;
    default:
        return false;
    }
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

} // namespace vyra
