#pragma once

// What the frame's controllers may ask of the window that holds them: the document and its
// managers, the window's state, the ribbon, the docking panes, the command registry and the
// timers, message boxes, the ordered shutdown and the services every concern shares. The main
// frame implements it; tests hand controllers the recording fake of tests/common.
//
// UI thread only.

#include "platform/ui/CommandHandlers.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class CDeviceManager;
class CFrameRights;
class CIIDialog;
class CViewerManager;
class CViewPageInfo;
class IDialog;
class QWidget;

namespace vyra {

class CVyraClientControl;
class CVyraClientDoc;
class CSettingsFiles;
class CommandTarget;
class DockingPaneManager;
class RibbonBar;

class IFrameServices {
public:
    virtual ~IFrameServices() = default;

    // Places of the steps in the shutdown order (AddShutdownStep). Steps of the same order run
    // in the order they were added.
    enum ShutdownOrder {
        kShutdownClosingFlag = 10,
        kShutdownTimers = 20, // every frame timer off
        kShutdownHotKeys = 25,
        kShutdownTimeSearch = 30,
        kShutdownPanes = 40, // time line, wall, event panes closed; device pane retitled
        kShutdownDockingLayout = 50, // the pane arrangement saved
        kShutdownInstantPopups = 55, // the instant-playback pop-ups closed
        kShutdownDevices = 60, // every device disconnected
        kShutdownTiles = 70, // every tile removed
        kShutdownWallServers = 80,
        kShutdownPaneDialogs = 90, // pane windows destroyed
        kShutdownLayoutDatabase = 100,
        kShutdownSplitTree = 110,
        kShutdownFilesSaved = 1000, // every file saved: what the program does then at its end
    };

    // ---- window and document
    virtual QWidget* Window() = 0;
    // Where posted commands go (the frame's OnCommand).
    virtual CommandTarget* Target() = 0;
    // The program's document; null before it is made.
    virtual CVyraClientDoc* Document() const = 0;
    virtual CDeviceManager* Devices() = 0;
    virtual CViewerManager* Viewers() = 0;
    virtual CViewPageInfo* Pages() = 0;
    virtual void SaveSettings() = 0;
    virtual void SaveLastProfile(bool fromStore) = 0;
    virtual void RefreshLiveviewLayouts() = 0;

    // ---- state of the window and the client area
    virtual int CurrentTab() const = 0;
    // A ribbon tab change is in progress (it waits while the tab left stops its streams).
    virtual bool IsTabChanging() const = 0;
    virtual bool IsFullScreen() const = 0;
    // The frame is the active window (the hot keys act only then).
    virtual bool IsFrameActive() const = 0;
    virtual bool IsClosing() const = 0;
    virtual QWidget* ClientArea() const = 0;
    // The view in the client area; null before the first view is chosen.
    virtual QWidget* CurrentView() const = 0;

    // ---- ribbon
    virtual RibbonBar* Ribbon() const = 0;
    // The rights the ribbon was last built or refreshed with.
    virtual const CFrameRights& Rights() const = 0;
    // Takes the current user's rights.
    virtual void RefreshRights() = 0;
    virtual void EnableDisplayModeGroup(bool on) = 0;
    virtual void UpdateCurrentUserLabel() = 0;
    virtual void UpdatePaneToggles() = 0;
    virtual bool PaneToggleState(int id, bool& enabled, bool& checked) const = 0;

    // ---- docking panes
    virtual DockingPaneManager* Panes() const = 0;
    virtual void SetPaneDialog(int paneId, QWidget* dialog) = 0;
    virtual QWidget* GetPaneDialog(int paneId) const = 0;
    // Only exactly 1 enables (the pane and its window); any other value disables.
    virtual void EnablePane(int paneId, int on) = 0;
    virtual void EnableUserInterface(bool on) = 0;
    // False from EnableUserInterface(false) until EnableUserInterface(true): views made or
    // enabled meanwhile stay off, and the joystick's buttons do nothing.
    virtual bool IsUserInterfaceOn() const = 0;
    // The remembered shown flag of pane index (0 device, 1 tool, 2 event, 3 time line, 4 event
    // tools, 5 alarm management, 6 map).
    virtual bool PaneFlag(int index) const = 0;
    virtual void SetPaneFlag(int index, bool shown) = 0;
    // Shares the left column's height between its open panes (a pane placed there the first
    // time gets its share).
    virtual void SplitLeftColumn() = 0;

    // ---- commands and timers
    virtual bool RegisterCommand(
        int id, CommandHandlers::Handler run, CommandHandlers::UpdateHandler update)
        = 0;
    virtual bool RegisterCommandRange(
        int first, int last, CommandHandlers::Handler run, CommandHandlers::UpdateHandler update)
        = 0;
    // Runs the command now; false when no one handles it.
    virtual bool ExecuteCommand(int id, const QVariant& arg) = 0;
    // Queues the command to the frame.
    virtual void PostFrameCommand(int id, const QVariant& arg) = 0;
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    virtual bool IsTimerSet(int id) const = 0;
    virtual void RegisterTimerWork(int id, std::function<void()> work) = 0;

    // ---- message boxes (the answer, IDOK ...)
    virtual int ShowMessage(const QString& text, int type) = 0;
    virtual int ShowMessageId(int stringId, int type) = 0;
    // The status bar's line about a snapshot: the files saved, or why none was (`folder`: the
    // folder of the snapshots; without files and folder, the configured one cannot be made).
    virtual void ShowSnapshotStatus(const QStringList& files, const QString& folder) const = 0;

    // ---- lifecycle, language, shared services
    virtual void AddShutdownStep(int order, const QString& name, std::function<void()> step) = 0;
    virtual CIIDialog& DialogRegistry() = 0;
    // The frame's own reload of its texts (ribbon and pane captions) for the dialog registry.
    virtual IDialog& FrameTexts() = 0;
    // The frame's own sections of setting.xml (the pane flags).
    virtual void RegisterPaneAndEventSections(CSettingsFiles& files) = 0;
    virtual CVyraClientControl& ClientControl() = 0;
};

} // namespace vyra
