// The events engine: the configuration store and the dispatch thread, the camera events of
// timer 6, the trees' alarmed-site list emptied on timer 7 and the frame's own event set-up.
#include "mainframe/eventpanes/EventsController.h"

#include "app/VyraClientDoc.h"
#include "events/AdvEventPane.h"
#include "events/AlarmEventList.h"
#include "events/CameraEventSetup.h"
#include "events/EventConfig.h"
#include "events/EventDispatchThread.h"
#include "events/EventQueue.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "runtime/Globals.h"

namespace vyra {

EventsController::EventsController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<IEvents&>(*this));
    CreateEventEngine();
}

EventsController::~EventsController()
{
    DestroyEventEngine();
}

void EventsController::RegisterCommands()
{
    RegisterEventTimers();
    RegisterEventPaneCommands();
}

void EventsController::CreateWindows()
{
    CreateEventPanes();
}

struct EventsController::EventEngine {
    std::unique_ptr<CEventConfig> store;
    std::unique_ptr<CEventDispatchThread> thread;
    CCameraEventSetup setup;
};

void EventsController::EventEngineDeleter::operator()(EventEngine* engine) const
{
    delete engine;
}

void EventsController::CreateEventEngine()
{
    m_events.reset(new EventEngine);
    m_events->store = std::make_unique<CEventConfig>();
    g_eventConfig = m_events->store.get();
    m_events->thread = std::make_unique<CEventDispatchThread>(m_frame.Window(), 0);
    g_eventDispatchThread = m_events->thread.get();
}

void EventsController::DestroyEventEngine()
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

void EventsController::RegisterEventTimers()
{
    // Timer 6 produces the camera events, timer 7 empties the trees' alarmed-site list; the
    // document arms both once it has loaded.
    m_frame.RegisterTimerWork(6, [] { ProduceCameraEvents(); });
    m_frame.RegisterTimerWork(7, [] { ClearAlarmedSitesForTrees(); });
}

void EventsController::SetupCameraEventDispatch()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || !m_events)
        return;
    m_events->setup.Build(m_events->store.get(), doc->GetDeviceManager().GetDeviceCopies());
    // The dispatch thread works on its own copy of the store: it takes the new set-up (the
    // channels of an NVR modified or added) only when it reloads.
    ReloadEventDispatch();
}

bool EventsController::ReloadEventDispatch()
{
    return vyra::ReloadEventDispatch();
}

void EventsController::RefreshAdvEventDeviceTree()
{
    if (auto* pane = dynamic_cast<IAdvEventPane*>(m_frame.GetPaneDialog(kPaneAdvEvent)))
        pane->FillDeviceTree();
}

void EventsController::ApplyAdvEventSetting(int rowLimit, int eventTypes, bool skip)
{
    if (skip)
        return;
    if (auto* pane = dynamic_cast<IAdvEventPane*>(m_frame.GetPaneDialog(kPaneAdvEvent)))
        pane->SetRowsLimit(rowLimit, eventTypes);
}

} // namespace vyra
