// The ribbon's tab change: the mode that is left stores or drops its tiles and stops their
// streams, the mode that comes shows its view, panes and timers.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "liveview/LayoutSelection.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/instantplayback/IInstantPlayback.h"
#include "platform/core/Clock.h"
#include "platform/core/NetState.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

#include "playback/InstantPlaybackPopups.h"
#include <QScopedValueRollback>

namespace vyra {

namespace {

// Indices of the remembered pane flags (PaneFlag).
constexpr int kToolFlag = 1;
constexpr int kEventPanelFlag = 2;
constexpr int kTimeLineFlag = 3;
constexpr int kEventToolsFlag = 4;

void ClosePaneIfOpen(DockingPaneManager& panes, int pane)
{
    if (panes.HasPane(pane) && !panes.IsPaneClosed(pane))
        panes.ClosePane(pane);
}

// Open or close a pane to match its remembered flag; an opened pane takes the focus.
void FollowFlag(DockingPaneManager& panes, int pane, bool shown)
{
    if (!panes.HasPane(pane))
        return;
    const bool closed = panes.IsPaneClosed(pane);
    if (shown && closed) {
        panes.ShowPane(pane);
        if (QWidget* window = panes.PaneWindow(pane))
            window->setFocus();
    } else if (!shown && !closed)
        panes.ClosePane(pane);
}

// Which docking panes each mode shows. The Playback tab's own rules live with it. The
// remembered flags of the tool and event panes are kept on E-map and Video Wall, so Liveview
// brings them back.
void ApplyTabPanes(IFrameServices& frame, int tab)
{
    DockingPaneManager* panes = frame.Panes();
    if (!panes)
        return;
    auto closeTimeLine = [&] {
        ClosePaneIfOpen(*panes, kPaneTimeLine);
        frame.SetPaneFlag(kTimeLineFlag, false);
    };
    if (tab == kRibbonTabEmap) {
        ClosePaneIfOpen(*panes, kPaneTool);
        closeTimeLine();
        FollowFlag(*panes, kPaneEvent, frame.PaneFlag(kEventPanelFlag));
        FollowFlag(*panes, kPaneAdvEvent, frame.PaneFlag(kEventToolsFlag));
    } else if (tab == kRibbonTabVideoWall) {
        if (panes->HasPane(kPaneDevice) && panes->IsPaneClosed(kPaneDevice))
            FollowFlag(*panes, kPaneDevice, true);
        ClosePaneIfOpen(*panes, kPaneTool);
        closeTimeLine();
        ClosePaneIfOpen(*panes, kPaneEvent);
        ClosePaneIfOpen(*panes, kPaneAdvEvent);
    } else if (tab == kRibbonTabLiveview) {
        FollowFlag(*panes, kPaneTool, frame.PaneFlag(kToolFlag));
        FollowFlag(*panes, kPaneEvent, frame.PaneFlag(kEventPanelFlag));
        frame.EnablePane(kPaneEvent, frame.PaneFlag(kEventPanelFlag) ? 1 : 0);
        FollowFlag(*panes, kPaneAdvEvent, frame.PaneFlag(kEventToolsFlag));
        frame.EnablePane(kPaneAdvEvent, frame.PaneFlag(kEventToolsFlag) ? 1 : 0);
        closeTimeLine();
        ClosePaneIfOpen(*panes, kPaneMap);
    }
}

// The tiles on screen play (a device the user may not use keeps its tile blank).
void PlayTilesOnScreen(CVyraClientDoc* doc)
{
    if (!doc)
        return;
    CViewerManager& viewers = doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (viewers.GetAt(i, &tile) && tile && !tile->GetDeviceID().isEmpty()
            && tile->HasWindow() && tile->IsLiveAllowed())
            doc->GetDeviceManager().PlayDevice(tile->GetDeviceID());
    }
}

} // namespace

void CMainFrame::OnRibbonTabChanged(int tab)
{
    // Leaving a mode waits for its streams to stop and runs events meanwhile: a click on
    // another tab then only moves the ribbon, and the frame follows it once the change in
    // progress is done, so that every mode it enters is also left.
    // Once the exit is under way (its waits take clicks) no mode is left or entered: a mass
    // stop would call the engine beside the exit's own disconnects.
    if (m_bTabChanging || m_bClosing)
        return;
    const QScopedValueRollback<bool> changing(m_bTabChanging, true);
    for (bool again = false;; again = true) {
        if (again && (m_bClosing || !m_ribbon || m_ribbon->CurrentTabId() < 0))
            return;
        if (again)
            tab = m_ribbon->CurrentTabId();
        if (tab == 0)
            tab = kRibbonTabLiveview;
        const int old = m_nCurrentTab;
        if (old == tab)
            return;
        CVyraClientDoc* doc = Document();
        // Changes before the document exists come with the window's creation: the start-up makes
        // the view.
        const bool first = doc == nullptr;
        // Liveview and the Video Wall tab each keep their own arrangement of the panes: the
        // other tabs' panes take room that these give back on their return.
        const auto ownsArrangement
            = [](int t) { return t == kRibbonTabLiveview || t == kRibbonTabVideoWall; };
        if (ownsArrangement(old) && !first && !m_bFullScreen)
            m_tabPaneState[old] = saveState();
        for (int pane : { kPaneMap, kPaneVideoWall })
            if (m_paneManager && m_paneManager->HasPane(pane) && !m_paneManager->IsPaneClosed(pane))
                m_paneManager->ClosePane(pane);

        if (m_links.InstantPlayback().HasInstantPlaybackPopups()) {
            m_links.InstantPlayback().CloseAllInstantPlaybackPopups();
            // The wait ran events: a close confirmed meanwhile has torn the frame down.
            if (m_bClosing)
                return;
        }

        // Leave the old tab.
        if (old == kRibbonTabLiveview && doc) {
            const bool inTree = m_links.DeviceTab().IsSelectionInDeviceTree();
            if (m_links.Sequences().LiveviewShowsOwnTiles() && !g_hSelectedGroupItem && inTree)
                doc->GetViewerManager().StoreLayout(QStringLiteral("Liveview"));
            const uint64_t start = SystemClock().NowMs();
            m_links.DeviceWorkers().DisableAllLiveview();
            Trace(
                QStringLiteral("CMainFrm::OnRibbonTabChanged()--disable all liveview(IDS_NVR_MGT). "
                               "spend: %1 millisecond\n")
                    .arg(SystemClock().NowMs() - start));
            // The wait ran events: a close confirmed meanwhile has torn the frame down.
            if (m_bClosing)
                return;
            doc->GetViewerManager().RemoveAll();
            // The tour waits for Liveview to come back; meanwhile it shows and starts nothing.
            m_links.Sequences().ParkSequenceTour();
            // A group layout's grid is not the next tab's; the wall's device list is made anew
            // by the Video Wall tab.
            m_links.LiveGrid().LayoutSelection().m_nGroupLayout = 1;
            doc->GetDeviceManager().ClearWallDevices();
        } else if (old == kRibbonTabEmap && doc) {
            doc->GetViewerManager().RemoveAll();
        } else if (old == kRibbonTabVideoWall && doc) {
            // The wall grid's cameras stop with their tiles, as Liveview's do when it is left.
            m_links.DeviceWorkers().DisableAllLiveview();
            if (m_bClosing)
                return;
            m_links.LiveGrid().RefreshDeviceTreeFromList();
        } else if (old == kRibbonTabPlayback) {
            if (m_links.LiveGrid().GetTabLayout(kRibbonTabPlayback) == 1)
                m_links.LiveGrid().SetSingleCellIndex(-1);
            m_links.PlaybackTab().LeavePlaybackTab();
        }

        // Enter the new one.
        m_nCurrentTab = tab;
        PublishCurrentTab();
        if (!first && (tab == kRibbonTabEmap || old == kRibbonTabEmap))
            m_links.Maps().OnEmapTabChanged(tab == kRibbonTabEmap);
        if (m_bClosing)
            return;
        m_links.Wall().ResetWallSelection();
        if (tab == kRibbonTabEmap) {
            KillTimer(7);
            EnableDevicePane(1);
            if (!first)
                m_links.LiveGrid().SwitchToEmapView();
            if (m_bClosing)
                return;
            m_links.Maps().FillPopoutLimitCombo();
            m_links.Maps().FillPopoutDurationCombo();
        } else if (tab == kRibbonTabVideoWall) {
            SetTimer(6, 1000);
            m_links.Wall().ShowWallPane();
            m_links.Wall().EnterWallSelection();
            if (doc && doc->GetViewerManager().GetCount() > 0) {
                const uint64_t start = SystemClock().NowMs();
                m_links.DeviceWorkers().DisableAllLiveview();
                Trace(QStringLiteral("CMainFrm::OnRibbonTabChanged()--disable all liveview. "
                                     "spend(IDS_MATRIX): %1 millisecond\n")
                          .arg(SystemClock().NowMs() - start));
                if (m_bClosing)
                    return;
                doc->GetViewerManager().RemoveAll();
            }
            if (!first) {
                if (CViewPageInfo* pages = Pages())
                    pages->ResetCurrentPage(kRibbonTabVideoWall, false);
                m_links.LiveGrid().OnChooseView(5);
                if (m_bClosing)
                    return;
            }
            m_links.LiveGrid().LayoutSelection().m_nWallSequenceLayout = 1;
            SetTimer(7, 1000);
        } else if (tab == kRibbonTabLiveview) {
            m_links.LiveCells().EnableOsdChecks(false); // until a cell is clicked
            ILiveGrid& grid = m_links.LiveGrid();
            // The operator's own grid: a group layout or the tour shown before leaving has its own.
            grid.SelectLayout(kRibbonTabLiveview, grid.LayoutSelection().m_nLiveviewLayout);
            if (doc) {
                doc->GetViewerManager().RestoreLayout(QStringLiteral("Liveview"));
                grid.LayoutSelection().m_bSequenceShown = false; // the operator's tiles again
                const bool inTree = m_links.DeviceTab().IsSelectionInDeviceTree();
                if (CViewPageInfo* pages = Pages())
                    pages->ResetCurrentPage(kRibbonTabLiveview, !inTree);
            }
            if (!first)
                grid.OnChooseView(1);
            if (m_bClosing)
                return;
            if (m_paneManager && m_paneManager->HasPane(kPaneDevice))
                m_paneManager->SetCaption(kPaneDevice, StringTable::Load(kPaneDevice));
            EnableDevicePane(1);
            EnableDisplayModeGroup(true);
            SetTimer(7, 1000);
            // The restored tiles on screen play again with the stream each camera had (a cell
            // beyond the grid or on another page keeps its tile, not its stream); a running tour
            // (parked meanwhile) replaces them with its first layout instead.
            if (m_links.Sequences().UnparkSequenceTour()) {
                m_links.Sequences().ResumeSequenceTour();
                // Showing its first layout waits: a close confirmed meanwhile ends the change.
                if (m_bClosing)
                    return;
            } else if (doc && m_links.DeviceWorkers().StopsRunning() > 0) {
                // Back in the wait of the shown streams' stops (a Delete All): that command
                // goes on to remove the tiles it stopped, and a camera played now would stream
                // on with no tile. The tiles still on screen once the stops end play then.
                m_links.DeviceWorkers().AfterStops([this] {
                    if (CurrentTab() == kRibbonTabLiveview)
                        PlayTilesOnScreen(Document());
                });
            } else {
                PlayTilesOnScreen(doc);
            }
            PostCommand(this, cmd::kReapplyStreams, {});
        } else if (tab == kRibbonTabPlayback) {
            m_links.PlaybackTab().EnterPlaybackTab(first);
            m_links.PlaybackTab().FillTimeSearchMenu();
        }
        // The arrangement first, then the remembered flags decide which panes are open.
        if (!first && ownsArrangement(tab) && !m_bFullScreen && m_tabPaneState.count(tab))
            restoreState(m_tabPaneState[tab]);
        if (!first)
            ApplyTabPanes(*this, tab);
        UpdatePaneToggles();
        // The device tree follows each tab entered here, not the ribbon's clicks: a tab clicked
        // during the wait above is entered after this one, and its tree with it.
        m_links.DeviceTab().FollowTab(tab);
        // On the map's entry, with a network to fetch web maps from, what the map has started
        // is given half a second to come in.
        if (tab == kRibbonTabEmap && !first && IsInternetConnected()) {
            PumpMessages(500);
            if (m_bClosing)
                return;
        }
    }
}

} // namespace vyra
