#pragma once

// The program's one main window: the ribbon, the docking panes with their pane windows, the
// client area, the timers, the command registry, and the ordered creation and shutdown of the
// controllers that carry out the concerns (FrameControllers.h). The controllers reach the
// window through IFrameServices and each other through ControllerLinks. UI thread only, unless
// an operation says otherwise.

#include "devicemgmt/VyraClientControl.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IDialog.h"
#include "mainframe/IIDialog.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/live/ILiveCells.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/maps/IMaps.h"
#include "mainframe/placement/ISelection.h"
#include "mainframe/playbacktab/IPlaybackTab.h"
#include "mainframe/wall/IWall.h"
#include "platform/core/CriticalSection.h"
#include "platform/ui/Command.h"
#include "platform/ui/CommandHandlers.h"
#include "platform/ui/WindowTimers.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QShortcut;
class QStatusBar;

namespace vyra {

class CSettingsFiles;
class CVyraClientDoc;
class DockingPaneManager;
class RibbonBar;
class FrameControllers;

// Name of the stored docking arrangement.
inline constexpr const char* kDockingLayoutName = "VyraLayout_201410";

class CMainFrame : public QMainWindow,
                   public CommandTarget,
                   public WindowTimers,
                   public IDialog,
                   public IFrameServices {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // The start-up's frame creation: the window (Create), then the document and its
    // new-document step (settings, devices connected). False when either fails.
    bool LoadFrame();
    // Makes the window: title and size, command bars, ribbon, docking panes, client area,
    // engine connection mode, timer 2. False when the ribbon cannot be made
    // (start-up then fails). Call once, before the document loads its settings.
    bool Create();
    // The document the frame made in LoadFrame; null before.
    CVyraClientDoc* Document() const override;

    // ---- ribbon and panes
    bool CreateRibbonBar();
    void CreateDockingPanes();
    // Pane notifications (1: a pane needs its window, 3: a pane closes, 4: kit option).
    int OnDockingPaneNotify(int code, int paneId);
    vyra::RibbonBar* GetRibbonBar() const { return m_ribbon; }
    vyra::DockingPaneManager* GetPaneManager() const { return m_paneManager; }
    // The window a pane shows (the frame owns it); a pane without one stays empty.
    void SetPaneDialog(int paneId, QWidget* dialog) override;
    QWidget* GetPaneDialog(int paneId) const override;
    // Ribbon check of the pane toggles 313 to 318: checked while the pane is open, enabled by
    // the show/hide right (314 not on the Playback tab, 315 only there).
    void UpdatePaneToggles() override;
    // The display-mode commands (group 120) enabled by the user's rights, or all disabled.
    void EnableDisplayModeGroup(bool on) override;
    // Enables every control of a ribbon group that a right governs (its row's right) by the
    // current user's rights, or disables them all; controls without a right stay as they are.
    void EnableRibbonRows(int group, bool on);
    // Writes the current user's name into the tab-row label 62521.
    void UpdateCurrentUserLabel() override;
    // The rights the ribbon was last built or refreshed with.
    const CFrameRights& Rights() const override { return m_rights; }

    // ---- frame services to the controllers (MainFrameServices.cpp; more with each concern)
    QWidget* Window() override;
    CommandTarget* Target() override;
    // Where each concern finds the others.
    ControllerLinks& Links() { return m_links; }
    // The controllers themselves (tests and the frame's own files; concerns use Links()).
    FrameControllers& Controllers() { return *m_controllers; }
    bool IsFrameActive() const override;
    RibbonBar* Ribbon() const override { return m_ribbon; }
    void RefreshRights() override;
    bool PaneToggleState(int id, bool& enabled, bool& checked) const override;
    DockingPaneManager* Panes() const override { return m_paneManager; }
    void EnablePane(int paneId, int on) override;
    bool PaneFlag(int index) const override;
    void SetPaneFlag(int index, bool shown) override;
    bool ExecuteCommand(int id, const QVariant& arg) override;
    void PostFrameCommand(int id, const QVariant& arg) override;
    int ShowMessage(const QString& text, int type) override;
    int ShowMessageId(int stringId, int type) override;
    CVyraClientControl& ClientControl() override { return m_clientControl; }

    // ---- IDialog: the language change, every caption of the ribbon and the panes
    void ReloadString() override;

    // ---- captions (MainFrameRibbon.cpp)
    // The ribbon's and the panes' captions and tooltips, and the remembered visibility of panes
    // 159, 402, 429 (not when restoring the stored arrangement). False without a ribbon.
    bool ReloadCaptions(bool reapplyPanes = true);

    // ---- commands (ribbon, panes, device workers)
    // Runs the handler registered for id (ribbon, posted and sent commands); false without one.
    bool OnCommand(int id, const QVariant& arg) override;
    // What a command does and, for controls the idle update keeps, its state. Each concern
    // registers its own ids once; an id has one owner, a second registration is refused.
    bool RegisterCommand(int id, CommandHandlers::Handler handler,
        CommandHandlers::UpdateHandler update = {}) override;
    // Ids made at run time (one button per NVR or monitor).
    bool RegisterCommandRange(int first, int last, CommandHandlers::Handler handler,
        CommandHandlers::UpdateHandler update = {}) override;
    const CommandHandlers& Commands() const { return m_commands; }

    // ---- timers
    // Arms frame timer id every ms milliseconds, but only once work is registered for it: a
    // request for a timer without work is remembered and armed when the work arrives.
    void SetTimer(int id, int ms) override;
    // Stops the timer and forgets a pending request.
    void KillTimer(int id) override;
    // The work of timer id (replacing earlier work); arms the timer when it was requested.
    void RegisterTimerWork(int id, std::function<void()> work) override;
    // Registers the work and arms the timer at once.
    void SetTimerWork(int id, int ms, std::function<void()> work);
    bool HasTimerWork(int id) const { return m_timerWork.count(id) != 0; }
    bool IsTimerSet(int id) const override { return WindowTimers::IsTimerSet(id); }

    // ---- the window's state the live view reads
    int CurrentTab() const override { return m_nCurrentTab; }
    bool IsTabChanging() const override { return m_bTabChanging; }
    bool IsFullScreen() const override { return m_bFullScreen; }
    CViewerManager* Viewers() override;
    CDeviceManager* Devices() override;
    CViewPageInfo* Pages() override;
    // The view in the client area; null before the first view is chosen.
    QWidget* CurrentView() const override;
    // Full screen (MainFrameWindow.cpp): the picture alone on the whole monitor; Esc comes back
    // to the window and the panes as they were.
    void OnFullScreen();
    void LeaveFullScreen();
    // A window as large as `wanted` (from the screen's corner), its frame inside free `available`.
    static QRect FitToScreen(const QRect& wanted, const QRect& available);

    // The ribbon's tab change (MainFrameTabs.cpp): leaves the old mode, enters the new one.
    void OnRibbonTabChanged(int tab);
    // The panes as a tab was left (Liveview, Video Wall): the tab takes them back on its return.
    std::map<int, QByteArray> m_tabPaneState;
    // ---- state read by other subsystems
    int m_nCurrentTab = -1;
    bool m_bFullScreen = false;
    // Pane shown flags: 1 device, 2 tool, 3 event, 4 time line, 5 event tools, 6 alarm
    // management, 7 map ("DockPanelSetting" stores all but the time line).
    std::array<bool, 7> m_paneVisible { true, true, true, false, false, false, true };

    // The dialog registry of the program (language changes).
    CIIDialog& DialogRegistry() override { return m_dialogRegistry; }
    // The client control: made with the frame, gone with it.
    CVyraClientControl& GetClientControl() { return m_clientControl; }
    // The named mutex every codec open and close of the process takes.
    vyra::CriticalSection& CodecMutex() { return m_codecMutex; }
    // The engine's monitor id for this process, from its connection mode query.
    int MonitorID() const { return m_nMonitorID; }

    // ---- panes and saves (MainFramePanes.cpp)
    void EnableUserInterface(bool on) override;
    bool IsUserInterfaceOn() const override;
    // Only exactly 1 enables (the pane and its window); any other value disables.
    void EnableDevicePane(int on);
    void EnableEmapTreePane(int on);
    void EnableEventPanel(int on);
    void EnableTaskPanel(int on);
    void EnableAdvEventPanel(int on);
    void EnableEventToolsPane(int on);
    void SaveLastProfile(bool fromStore) override;
    void SaveLastProfileOnLiveview();
    void SaveSettings() override;
    // Stores the current tiles under the layout key "Liveview".
    void RefreshLiveviewLayouts() override;

    // ---- the pane toggles (MainFrameRibbon.cpp)
    // Commands 313 to 319: show or close a pane and remember it (319 does nothing).
    void OnTogglePane(int id);

    // ---- client area: the live view replaces its widget with its grids
    QWidget* ClientArea() const override { return centralWidget(); }

    // The frame's own section of setting.xml: the pane flags ("DockPanelSetting").
    void RegisterPaneAndEventSections(CSettingsFiles& files) override;
    IDialog& FrameTexts() override { return *this; }
    // Set once the shutdown has begun.
    bool IsClosing() const override { return m_bClosing; }

    // Stores the pane arrangement under its name.
    void SaveDockingLayout();
    // The part of the shutdown that undoes what the frame started, as one ordered list of
    // steps (each traced as "Shutdown: <name>"). Runs once; closing the window runs it.
    void OnDestroy();
    // Adds a step; steps of the same order run in the order they were added.
    void AddShutdownStep(int order, const QString& name, std::function<void()> step) override;
    // Closing the window: the document saves its settings (when loaded), then OnDestroy.
    // Runs once; closing the window or destroying the frame runs it.
    void CloseDocumentAndFrame();

    QMenu* createPopupMenu() override; // none: panes open only where their rights are asked

protected:
    void OnTimer(int id) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One call per concern that owns frame commands (MainFrameCommands.cpp).
    void RegisterCommandHandlers();
    void AddFrameShutdownSteps();
    void RegisterPaneToggleUpdates();
    void ConnectRibbonSignals();
    // Tells the device code which tab is in front.
    void PublishCurrentTab();
    void OnRibbonCommand(int id);
    void RestoreDockingLayout();

    vyra::CriticalSection& m_codecMutex;
    std::unique_ptr<CVyraClientDoc> m_document;
    vyra::RibbonBar* m_ribbon = nullptr; // child of the frame
    vyra::DockingPaneManager* m_paneManager = nullptr;
    QStatusBar* m_statusBar = nullptr;
    std::map<int, QPointer<QWidget>> m_paneDialogs;
    CIIDialog m_dialogRegistry;
    CVyraClientControl m_clientControl;
    CFrameRights m_rights;
    CommandHandlers m_commands;
    std::map<int, std::function<void()>> m_timerWork;
    std::map<int, int> m_timerRequests; // id -> period of timers asked for before their work
    bool m_destroyed = false;
    bool m_dockingRestored = false;
    bool m_bClosing = false;
    bool m_closeConfirmed = false;
    bool m_bTabChanging = false; // tabs clicked meanwhile follow (OnRibbonTabChanged)
    struct ShutdownStep { int order; QString name; std::function<void()> run; };
    std::vector<ShutdownStep> m_shutdownSteps;
    bool m_documentClosed = false;
    int m_nMonitorID = -1;

    // ---- the window (MainFrameWindow.cpp); command 151, full screen
    void RegisterWindowCommands();
    // The first rectangle on the screen, or the stored placement of the last run.
    void PlaceWindow();
    // The left column's width and its split between the device and tool panes.
    void ApplyDefaultPaneSizes();
    void ApplyDefaultEventPaneHeight();
    // Shares the left column's height among its open panes, the device tree getting the most.
    void SplitLeftColumn() override;
    // The status bar's line about a snapshot: the files saved, or why none was (`folder`: the
    // folder of the snapshots; without files and folder, the configured one cannot be made).
    void ShowSnapshotStatus(const QStringList& files, const QString& folder) const override;
    // The event panes' remembered flags follow what is open now (in full screen: what was
    // open before), so the settings bring back the panes the operator had.
    void NoteEventPaneFlags();
    QRect m_savedGeometry;
    bool m_savedMaximized = false;
    // The panes full screen closed, and whether each was the one in front of its tabs.
    std::vector<std::pair<int, bool>> m_fullScreenPanes;
    QPointer<QShortcut> m_escShortcut;
    ControllerLinks m_links;
    // Made last, gone first (see FrameControllers.h).
    std::unique_ptr<FrameControllers> m_controllers;
};

// The main frame while it exists (UI thread); null otherwise.
CMainFrame* GetMainFrame();

} // namespace vyra
