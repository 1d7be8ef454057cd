#pragma once

// The events engine and the event panes: the configuration store and the dispatch thread (made
// with the controller, stopped when it goes), the camera events of timer 6 and the alarmed-site
// list of timer 7, the frame's own event set-up, the event panel (pane 402), the advanced event
// pane (pane 429) with its people-counting window, and the pop-up options 401, 647, 648 and 643.
//
// UI thread only.

#include "mainframe/eventpanes/IEvents.h"

#include <memory>

namespace vyra {

class ControllerLinks;
class IFrameServices;

class EventsController : public IEvents {
public:
    // Makes the events engine and points the events link at itself.
    EventsController(IFrameServices& frame, ControllerLinks& links);
    // Stops the dispatch thread, then frees the store.
    ~EventsController() override;
    EventsController(const EventsController&) = delete;
    EventsController& operator=(const EventsController&) = delete;

    // The work of timers 6 and 7 and the commands 401, 647, 648 and 643.
    void RegisterCommands();
    // The event panes (CreateEventPanes).
    void CreateWindows();

    // ---- events engine (EventsController.cpp)
    // Builds the frame's event set-up from the device copies, replacing the one it built
    // before; the caller then reloads the dispatch thread.
    void SetupCameraEventDispatch() override;
    // ReloadConfig of the dispatch thread; a failed start is traced (thread left idle).
    bool ReloadEventDispatch() override;
    // The advanced event pane's device tree and row settings, when that pane exists.
    void RefreshAdvEventDeviceTree() override;
    void ApplyAdvEventSetting(int rowLimit, int eventTypes, bool skip) override;

    // ---- event panes (EventPanes.cpp)
    // Makes the event panel (pane 402) and the advanced event pane (pane 429).
    void CreateEventPanes();
    // Boxes 401, 647 and 648, and 643.
    void OnAutoPopCheck(int id);
    void OnAutoRelieveAlarm();
    // The people-counting window from the advanced event pane.
    void OpenPeopleCounting();
    void UpdateAdvEventIcons(const QString& key) override;
    void OnAdvEventDeviceMessage(int id, const QString& key) override;

    // ---- the pop-up options (the settings file keeps them with the maps)
    bool GetAutoPopEventWnd() const override { return m_bAutoPopEventWnd; }
    void SetAutoPopEventWnd(bool on) override { m_bAutoPopEventWnd = on; }
    bool GetAutoPopDIWnd() const override { return m_bAutoPopDIWnd; }
    void SetAutoPopDIWnd(bool on) override { m_bAutoPopDIWnd = on; }
    bool GetAutoPopNVRDIWnd() const override { return m_bAutoPopNVRDIWnd; }
    void SetAutoPopNVRDIWnd(bool on) override { m_bAutoPopNVRDIWnd = on; }
    bool GetAutoRelieveAlarm() const override { return m_bAutoRelieveAlarm; }
    void SetAutoRelieveAlarm(bool on) override { m_bAutoRelieveAlarm = on; }

private:
    void CreateEventEngine();
    void DestroyEventEngine();
    void RegisterEventTimers();
    void RegisterEventPaneCommands();

    IFrameServices& m_frame;
    ControllerLinks& m_links;

    // The events engine: store, dispatch thread, the frame's set-up (EventsController.cpp).
    struct EventEngine;
    struct EventEngineDeleter {
        void operator()(EventEngine* engine) const;
    };
    std::unique_ptr<EventEngine, EventEngineDeleter> m_events;

    // The event panes (EventPanes.cpp).
    struct EventPanes;
    struct EventPanesDeleter {
        void operator()(EventPanes* panes) const;
    };
    std::unique_ptr<EventPanes, EventPanesDeleter> m_eventPanes;

    bool m_bAutoPopEventWnd = false;
    bool m_bAutoPopDIWnd = false;
    bool m_bAutoPopNVRDIWnd = false;
    bool m_bAutoRelieveAlarm = false;
};

} // namespace vyra
