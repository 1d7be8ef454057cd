#pragma once

#include <QString>

// What the device classes need to know of the main window, without including it: the ribbon tab
// in front and the view shown. The main window sets these values; any thread may read them.
class CFrameState {
public:
    enum Tab {
        TabNone = -1,
        TabEMap = 102,
        TabLiveView = 106,
        TabPlayback = 137,
        TabVideoWall = 294
    };
    enum { ViewPlayback = 137 };

    // Tab id in front (106, 102, 137, 294), -1 before the main window sets it.
    static int CurrentTab();
    static void SetCurrentTab(int tab);
    // Current view id of the main window (137 while the Playback view is shown).
    static int CurrentView();
    static void SetCurrentView(int view);

    // Device key of the camera shown in the selected cell (empty when none), set by the main
    // window when a cell is selected.
    static QString SelectedDeviceKey();
    static void SetSelectedDeviceKey(const QString& key);

    // The engine's monitor id of the process (CreateSiteConnectionMode), set by the main window
    // when it is created; every VyraMonitor handle is bound to it.
    static int MonitorID();
    static void SetMonitorID(int id);

    // The main-window lookup as the device code uses it: true only on the user-interface thread
    // while the main window exists. Worker and engine threads see no main window and behave as
    // on a tab other than the video-wall and e-map tabs.
    static bool MainWindowHere();
    // The tab as seen from the calling thread: CurrentTab() on the user-interface thread while
    // the main window exists, TabNone elsewhere.
    static int TabSeenHere();
};
