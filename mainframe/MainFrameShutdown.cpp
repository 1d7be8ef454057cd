// The frame's shutdown: the close of the document, then one ordered list of steps that takes
// down what the frame started. Concerns that start something the shutdown must stop add their
// own step at their place in the order (AddShutdownStep).
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "liveview/LayoutCells.h"
#include "liveview/ViewerManager.h"
#include "mainframe/ExitInputGuard.h"
#include "platform/core/Trace.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/StringTable.h"

#include <QElapsedTimer>

#include <algorithm>

namespace vyra {

void CMainFrame::AddShutdownStep(int order, const QString& name, std::function<void()> step)
{
    ShutdownStep entry { order, name, std::move(step) };
    const auto at = std::upper_bound(m_shutdownSteps.begin(), m_shutdownSteps.end(), entry,
        [](const ShutdownStep& a, const ShutdownStep& b) { return a.order < b.order; });
    m_shutdownSteps.insert(at, std::move(entry));
}

void CMainFrame::AddFrameShutdownSteps()
{
    AddShutdownStep(kShutdownClosingFlag, QStringLiteral("closing"), [this] {
        m_bClosing = true;
        // The window stays shown through the steps' waits: from here on the operator's input
        // reaches nothing but the exit's own message boxes (removed with the frame).
        new ExitInputGuard(this);
        // The steps' waits take clicks, drops and the maps' pop-ups: none of them connects or
        // plays a device beside the disconnects below.
        if (CVyraClientDoc* doc = Document())
            doc->GetDeviceManager().RefusePlays(true);
    });
    // No pass of any timer may run on what the next steps take down; the waits below run
    // events.
    AddShutdownStep(kShutdownTimers, QStringLiteral("timers"), [this] {
        m_timerRequests.clear();
        KillAllTimers();
    });
    AddShutdownStep(kShutdownPanes, QStringLiteral("panes"), [this] {
        // The stored placement and panes are those of the window, never of full screen.
        LeaveFullScreen();
        if (!m_paneManager)
            return;
        // The next start shows Liveview: its arrangement is stored, not that of the tab in front
        // (the map, the wall and playback put the Tool pane away, which Liveview would then lose).
        const auto liveview = m_tabPaneState.find(kRibbonTabLiveview);
        if (m_nCurrentTab != kRibbonTabLiveview && liveview != m_tabPaneState.end())
            restoreState(liveview->second);
        for (int pane : { kPaneTimeLine, kPaneVideoWall }) {
            if (m_paneManager->HasPane(pane) && !m_paneManager->IsPaneClosed(pane))
                m_paneManager->ClosePane(pane);
        }
        if (m_paneManager->HasPane(kPaneDevice))
            m_paneManager->SetCaption(kPaneDevice, StringTable::Load(kPaneDevice));
        // The arrangement stored is the same whether or not a pane was shown in this run (the
        // next start's restore shows the event panes' tabs, and so gives them their windows).
        m_paneManager->RequestAllWindows();
        // The next start opens the event panes again after restoring: the sizes seen now are
        // the ones it gives back then.
        m_paneManager->NoteShownSizes();
        for (int pane : { kPaneEvent, kPaneAdvEvent }) {
            if (m_paneManager->HasPane(pane))
                m_paneManager->ClosePane(pane);
        }
    });
    AddShutdownStep(
        kShutdownDockingLayout, QStringLiteral("docking layout"), [this] { SaveDockingLayout(); });
    AddShutdownStep(kShutdownDevices, QStringLiteral("devices"), [this] {
        CVyraClientDoc* doc = Document();
        if (!doc)
            return;
        QElapsedTimer spent;
        spent.start();
        doc->GetDeviceManager().DisconnectAll();
        TraceTiming("CVyraClientDoc::OnCloseDocument()", QStringLiteral("Disconnect Device"),
            spent.elapsed());
    });
    AddShutdownStep(kShutdownTiles, QStringLiteral("tiles"), [this] {
        if (CVyraClientDoc* doc = Document())
            doc->GetViewerManager().RemoveAll();
    });
    AddShutdownStep(kShutdownPaneDialogs, QStringLiteral("pane dialogs"), [this] {
        for (int pane :
            { kPaneDevice, kPaneTool, kPaneEvent, kPaneAdvEvent, kPaneMap, kPaneVideoWall }) {
            auto it = m_paneDialogs.find(pane);
            if (it == m_paneDialogs.end())
                continue;
            delete it->second.data();
            m_paneDialogs.erase(it);
        }
    });
    AddShutdownStep(
        kShutdownSplitTree, QStringLiteral("split tree"), [] { g_LayoutSplitTree.clear(); });
}

void CMainFrame::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    for (const ShutdownStep& step : m_shutdownSteps) {
        Trace(QStringLiteral("Shutdown: ") + step.name);
        if (step.run)
            step.run();
    }
}

void CMainFrame::CloseDocumentAndFrame()
{
    // The document saves while its devices still exist; then the frame takes them down.
    if (!m_documentClosed) {
        m_documentClosed = true;
        if (CVyraClientDoc* doc = Document())
            doc->OnCloseDocument();
    }
    OnDestroy();
}

} // namespace vyra
