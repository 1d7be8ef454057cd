#pragma once

// The Playback tab and its time search: the Playback button's state (timer 9) and its launch
// of QXM-Playback, the tab's entry and leave, the time line pane 157, the drop-down of NVRs
// (62503) and the one time-search dialog, whose host this is.
//
// UI thread only.

#include "mainframe/PlaybackLaunch.h"
#include "mainframe/playbacktab/IPlaybackTab.h"
#include "playback/timesearch/TimeSearchHost.h"

#include <QPointer>
#include <QStringList>

namespace vyra {

class ControllerLinks;
class IFrameServices;

class PlaybackTabController final : public IPlaybackTab, public ITimeSearchHost {
public:
    PlaybackTabController(IFrameServices& frame, ControllerLinks& links);
    PlaybackTabController(const PlaybackTabController&) = delete;
    PlaybackTabController& operator=(const PlaybackTabController&) = delete;

    // 137, 62514, timer 9 (PlaybackTabController.cpp) and 61503-62502 (PlaybackTimeSearch.cpp).
    void RegisterCommands();

    // ---- Playback tab (PlaybackTabController.cpp)
    // Entering: the playback grid (view kind 4 unless first), "File" on pane 127, the tiles and
    // page reset, pane 157 shown without focus, the time line's timer 0. Leaving: the timer
    // stopped, pane 157 closed, the playback tiles gone and the time search's drivers removed.
    void EnterPlaybackTab(bool first) override;
    void LeavePlaybackTab() override;
    // Stops, disconnects and removes every playback driver ("MollNVRPB", "KestNVRPB") of the
    // device list; the number removed.
    int RemovePlaybackDrivers();
    // Pane 157's window (made on first use, then kept); null before.
    CPBTimeLineDlg* TimeLineDlg() const override;
    CPBTimeLineDlg* MakeTimeLineDlg();
    void ShowTimeLinePane();
    void CloseTimeLinePane();
    // Writes playback_info.ini into the data folder and starts QXM-Playback with it; a copy
    // that runs (or a start that fails) is told, and no list is left behind for it.
    void LaunchPlaybackProgram();
    // After a switch of user or a logout: the list file goes, and the copy started for the
    // former user is ended.
    void EndPlaybackProgramOfFormerUser();
    // Timer 9: the Playback button follows the user's right and the playback program.
    void RefreshPlaybackButton();

    // ---- time search (PlaybackTimeSearch.cpp)
    // The Playback tab's drop-down 62503: one entry (61503…) per top-level NVR.
    void FillTimeSearchMenu() override;
    // Prepares the one time-search dialog for the NVR and shows it (message 357 on failure).
    void PopupTimeSearchDialog(int id, const QString& nvrId);
    CTimeSearchDlg* TimeSearchDialog() const override;
    // After a change of user: a time search of an NVR the new user may not play back from goes
    // with the recorded video it plays, and of one the user may, the playback of each channel
    // the user may not use; the export follows the new user's right, and the Playback tab's
    // entries are the new user's NVRs.
    void OnUserChanged();
    // Opens a device's web page (http or https, see CheckedWebPageUrl) in the browser; false and
    // nothing opened for anything else.
    bool OpenNvrWebPage(const QString& url) override;

    // ---- ITimeSearchHost: what the time search asks when recorded video starts
    CDeviceManager* Devices() override;
    void RemoveAllTiles() override;
    void SelectLayoutForChannels(int count) override;
    bool ShowChannelInFreeCell(const QString& key) override;
    // The Playback tab's tree lists the playing driver and the channels its playback opened.
    void RebuildDeviceTree() override;
    // The time line drives the driver that now plays, over the span the search asked for.
    void SetPlaybackPanelPlaying() override;
    void RepaintLiveViews() override;
    QString DataFolder() override;
    bool TilesChanging() override;

private:
    // Whether the user the running copy was started for still has the Playback right (and the
    // Export right, when the copy was told it may export) and may still use every NVR it was
    // handed.
    bool LaunchUserMayKeepTheCopy() const;
    void RegisterPlaybackCommands();
    void RegisterTimeSearchCommands();
    static QString PlaybackListPath();
    void TellLaunchRefused(PlaybackLauncher::Outcome outcome, const QString& program);
    // The Playback tab's tiles of channels the user may not use go, and the tree lists them no
    // more.
    void RemoveRefusedPlaybackTiles();

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    QPointer<CTimeSearchDlg> m_timeSearch;
    QPointer<CPBTimeLineDlg> m_timeLine;
    QString m_launchUser; // who the running copy was started for
    QStringList m_launchNvrs; // the IDs of the NVRs it was handed
    bool m_launchExport = false; // whether it was told that the account may export
};

} // namespace vyra
