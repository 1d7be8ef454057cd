#pragma once

// The program's one main window: the ribbon, the docking panes with their pane windows, the
// client area, and the state that the command handlers of the frame share (current tab,
// per-tab layouts, pane flags, on-screen text switches, pop-up options). Other subsystems reach
// it through MainWindow()/MainCommandTarget() and the operations below.
//
// UI thread only, unless an operation says otherwise.

#include "liveview/LayoutSelection.h"
#include "liveview/LiveviewHost.h"
#include "mainframe/FrameRights.h"
#include "mainframe/IDialog.h"
#include "mainframe/IIDialog.h"
#include "platform/core/CriticalSection.h"
#include "platform/ui/Command.h"
#include "platform/ui/WindowTimers.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <map>
#include <memory>

class CDevice;
class QStatusBar;

namespace vyra {

class CVyraClientDoc;
class DockingPaneManager;
class RibbonBar;

// Ids of the ribbon tabs.
inline constexpr int kRibbonTabLiveview = 106;
inline constexpr int kRibbonTabEmap = 102;
inline constexpr int kRibbonTabPlayback = 137;
inline constexpr int kRibbonTabVideoWall = 294;

// Ids of the docking panes.
inline constexpr int kPaneDevice = 127;
inline constexpr int kPaneTool = 159;
inline constexpr int kPaneEvent = 402;
inline constexpr int kPaneAdvEvent = 429;
inline constexpr int kPaneMap = 61449;
inline constexpr int kPaneVideoWall = 322;
inline constexpr int kPaneTimeLine = 157;

// Name of the stored docking arrangement.
inline constexpr const char* kDockingLayoutName = "VyraLayout_201410";

class CMainFrame : public QMainWindow,
                   public CommandTarget,
                   public WindowTimers,
                   public IDialog,
                   public ILiveviewHost {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // The start-up's frame creation: makes the window (Create), then the document and its
    // new-document step (settings, devices connected). False when either fails.
    bool LoadFrame();
    // Makes the window: title and size, command bars, ribbon, docking panes, client area,
    // engine connection mode, pump frames, timer 2. False when the ribbon cannot be made
    // (start-up then fails). Call once, before the document loads its settings.
    bool Create();
    // The document the frame made in LoadFrame; null before.
    CVyraClientDoc* Document() const;

    // ---- ribbon and panes
    bool CreateRibbonBar();
    void CreateDockingPanes();
    // Pane notifications (1: a pane needs its window, 3: a pane closes, 4: kit option).
    int OnDockingPaneNotify(int code, int paneId);
    vyra::RibbonBar* GetRibbonBar() const { return m_ribbon; }
    vyra::DockingPaneManager* GetPaneManager() const { return m_paneManager; }
    // The window a pane shows; the frame owns it. Later subsystems hand in their pane dialogs
    // here; a pane without one stays empty.
    void SetPaneDialog(int paneId, QWidget* dialog);
    QWidget* GetPaneDialog(int paneId) const;
    // Ribbon check of the pane toggles 313 to 318: checked while the pane is open, enabled by
    // the show/hide right (314 not on the Playback tab, 315 only there).
    void UpdatePaneToggles();
    // Enables the display-mode commands (group 120) by the current user's rights, or
    // disables them all.
    void EnableDisplayModeGroup(bool on);
    // Writes the current user's name into the tab-row label 62521.
    void UpdateCurrentUserLabel();
    // The rights the ribbon was last built or refreshed with.
    const CFrameRights& Rights() const { return m_rights; }

    // ---- IDialog
    void ReloadString() override;

    // ---- commands (ribbon, panes, device workers)
    bool OnCommand(int id, const QVariant& arg) override;

    // ---- live view host
    int CurrentTab() const override { return m_nCurrentTab; }
    int GetTabLayout(int tab) const override { return m_layouts.GetTabLayout(tab); }
    // Rebuilds the client area for a view kind (1 live view). Only the live view's grid is
    // built so far; other kinds leave the client area as it is.
    void OnChooseView(int view) override;
    // Makes a layout current for a tab (layout numbers, cells, split tree, page state).
    void SelectLayout(int tab, int layout) { m_layouts.SelectLayout(tab, layout); }
    CLayoutSelection& LayoutSelection() { return m_layouts; }

    // ---- state read by other subsystems
    int m_nCurrentTab = -1;
    int m_nSingleCellIndex = -1;
    bool m_bFullScreen = false;
    bool m_bOsdName = true;
    bool m_bOsdTime = false;
    bool m_bOsdRecord = true;
    bool m_bHotKeysRegistered = false;
    QString m_strSelectedViewerID;
    QString m_strCurrentViewerID;
    // Pane shown flags of the pane toggles 313 to 318 and 319, in that order.
    std::array<bool, 7> m_paneVisible { true, true, true, false, false, false, true };
    bool GetAutoPopEventWnd() const { return m_bAutoPopEventWnd; }
    void SetAutoPopEventWnd(bool on) { m_bAutoPopEventWnd = on; }
    bool GetAutoPopDIWnd() const { return m_bAutoPopDIWnd; }
    void SetAutoPopDIWnd(bool on) { m_bAutoPopDIWnd = on; }
    bool GetAutoPopNVRDIWnd() const { return m_bAutoPopNVRDIWnd; }
    void SetAutoPopNVRDIWnd(bool on) { m_bAutoPopNVRDIWnd = on; }
    bool GetAutoRelieveAlarm() const { return m_bAutoRelieveAlarm; }
    void SetAutoRelieveAlarm(bool on) { m_bAutoRelieveAlarm = on; }

    // The dialog registry of the program (language changes).
    CIIDialog& DialogRegistry() { return m_dialogRegistry; }
    // The named mutex every codec open and close of the process takes.
    vyra::CriticalSection& CodecMutex() { return m_codecMutex; }
    // The engine's monitor id for this process, from its connection mode query.
    int MonitorID() const { return m_nMonitorID; }

    // ---- device workers
    // Connects every device of the document's device manager, one worker thread per device,
    // and returns when all have ended (the UI keeps running sends from the workers meanwhile).
    // False without a document.
    bool ConnectAllDevices();

    // ---- frame bridges
    void EnableUserInterface(bool on);
    void EnableAllViews(bool on);
    // Only exactly 1 enables (the pane and its window); any other value disables.
    void EnableDevicePane(int on);
    void EnableEmapTreePane(int on);
    void EnableEventPanel(int on);
    void EnableTaskPanel(int on);
    void EnableAdvEventPanel(int on);
    void EnableEventToolsPane(int on);
    void SaveLastProfile(bool fromStore);
    void SaveLastProfileOnLiveview();
    void SaveSettings();
    // Stores the current tiles under the layout key "Liveview".
    void RefreshLiveviewLayouts();
    void SetTabState(int tab, int value);
    int GetTabState(int tab) const;
    // Arms timer 1 at 3000 ms.
    void StartKeepAliveTimer();

    // ---- events engine (MainFrameEvents.cpp)
    // Builds the frame's event set-up from the device copies, replacing the one it built
    // before; the caller then reloads the dispatch thread.
    void SetupCameraEventDispatch();
    // ReloadConfig of the dispatch thread; a failed start is traced (thread left idle).
    bool ReloadEventDispatch();
    // The advanced event pane's device tree and row settings, when that pane exists.
    void RefreshAdvEventDeviceTree();
    void ApplyAdvEventSetting(int rowLimit, int eventTypes, bool skip);
    // Sounds the alarm file named by the registry value "AlarmSoundFile" (none by default:
    // silent) until now + seconds, making the master and wave output audible.
    void SoundAlarm(int seconds);
    // Timer 6 produces the camera events, timer 7 empties the trees' alarmed-site list.
    // True when the id is one of them.
    bool OnEventTimer(int id);

    // ---- client area
    // The widget in the client area; the live view replaces it with its grids.
    QWidget* ClientArea() const { return centralWidget(); }

    // Stores the pane arrangement under its name.
    void SaveDockingLayout();
    // The part of the shutdown that undoes what the frame started: timers, the stored pane
    // arrangement, the devices. Runs once; closing the window runs it.
    void OnDestroy();
    // Closing the window: the document saves its settings (when loaded), then OnDestroy.
    // Runs once; closing the window or destroying the frame runs it.
    void CloseDocumentAndFrame();

protected:
    void OnTimer(int id) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectRibbonSignals();
    bool PaneToggleState(int id, bool& enabled, bool& checked) const;
    // Tells the device code which tab is in front.
    void PublishCurrentTab();
    void OnRibbonCommand(int id);
    void RestoreDockingLayout();
    void EnablePane(int paneId, int on);

    vyra::CriticalSection& m_codecMutex;
    std::unique_ptr<CVyraClientDoc> m_document;
    vyra::RibbonBar* m_ribbon = nullptr; // child of the frame
    vyra::DockingPaneManager* m_paneManager = nullptr;
    QStatusBar* m_statusBar = nullptr;
    std::map<int, QPointer<QWidget>> m_paneDialogs;
    CIIDialog m_dialogRegistry;
    CFrameRights m_rights;
    std::map<int, int> m_tabStates;
    CLayoutSelection m_layouts;
    bool m_bAutoPopEventWnd = false;
    bool m_bAutoPopDIWnd = false;
    bool m_bAutoPopNVRDIWnd = false;
    bool m_bAutoRelieveAlarm = false;
    bool m_destroyed = false;
    bool m_documentClosed = false;
    int m_nMonitorID = -1;

    struct Pump; // FFmpeg frames of the image pump
    std::unique_ptr<Pump> m_pump;

    // The events engine: store, dispatch thread, the frame's set-up (MainFrameEvents.cpp).
    void CreateEventEngine();
    void DestroyEventEngine();
    struct EventEngine;
    struct EventEngineDeleter {
        void operator()(EventEngine* engine) const;
    };
    std::unique_ptr<EventEngine, EventEngineDeleter> m_events;
};

// The main frame while it exists (UI thread); null otherwise.
CMainFrame* GetMainFrame();

} // namespace vyra
