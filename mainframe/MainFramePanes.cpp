// The frame's panes as the concerns use them: switching the interface and single panes off
// during long work, and the saves the panes and the cells ask for.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "cameractl/TasklPanelDlg.h"
#include "devices/DeviceManager.h"
#include "events/EventTaskPanelAdvDlg.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameSelection.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"

namespace vyra {

void CMainFrame::EnableUserInterface(bool on)
{
    if (m_ribbon)
        m_ribbon->setEnabled(on);
    // A running tour keeps the device pane off: a group layout picked there would be edited
    // while the tour shows another.
    EnableDevicePane(on && !m_links.Sequences().SequenceBusy());
    EnableEmapTreePane(on);
    EnableEventPanel(on);
    EnableTaskPanel(on);
    EnableAdvEventPanel(on);
    m_links.LiveGrid().EnableAllViews(on);
}

bool CMainFrame::IsUserInterfaceOn() const
{
    // Only EnableUserInterface turns the ribbon off itself (a modal dialog or a disabled
    // window above it does not).
    return !m_ribbon || !m_ribbon->testAttribute(Qt::WA_ForceDisabled);
}

void CMainFrame::EnablePane(int paneId, int on)
{
    if (!m_paneManager || !m_paneManager->HasPane(paneId))
        return;
    if (QWidget* dialog = GetPaneDialog(paneId))
        dialog->setEnabled(on != 0);
    m_paneManager->SetPaneEnabled(paneId, on ? DockingPaneManager::PaneEnabled : 0);
}

void CMainFrame::EnableDevicePane(int on)
{
    // Only exactly TRUE enables; callers pass flags that may hold other values.
    EnablePane(kPaneDevice, on == 1 ? 1 : 0);
}

void CMainFrame::EnableEmapTreePane(int on)
{
    EnablePane(kPaneMap, on);
}

void CMainFrame::EnableEventPanel(int on)
{
    EnablePane(kPaneEvent, on);
}

void CMainFrame::EnableEventToolsPane(int on)
{
    EnablePane(kPaneAdvEvent, on);
}

void CMainFrame::EnableTaskPanel(int on)
{
    // The tool panel's items follow its window; its groups keep their rights.
    if (QWidget* dialog = GetPaneDialog(kPaneTool))
        dialog->setEnabled(on != 0);
    if (CTasklPanelDlg* pane = m_links.CameraControl().TaskPane())
        pane->EnableAllGroups(on != 0);
}

void CMainFrame::EnableAdvEventPanel(int on)
{
    // The pane's groups keep the advanced event right when the interface comes back.
    if (auto* pane = qobject_cast<CEventTaskPanelAdvDlg*>(GetPaneDialog(kPaneAdvEvent)))
        pane->EnablePanel(on != 0);
    else if (QWidget* dialog = GetPaneDialog(kPaneAdvEvent))
        dialog->setEnabled(on != 0);
}

void CMainFrame::SaveLastProfile(bool fromStore)
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    // The profile is the operator's own live view: while a tour, a favourite layout or another
    // tab is in front, the tiles kept for it are written (and nothing while none are kept).
    if (!fromStore && !m_links.Sequences().LiveviewShowsOwnTiles()) {
        if (!doc->GetViewerManager().HasStoredLayout(QStringLiteral("Liveview")))
            return;
        fromStore = true;
    }
    doc->SaveLastProfile(fromStore);
}

void CMainFrame::SaveLastProfileOnLiveview()
{
    if (m_nCurrentTab != kRibbonTabLiveview || g_hSelectedGroupItem)
        return;
    SaveLastProfile(false);
}

void CMainFrame::SaveSettings()
{
    if (CVyraClientDoc* doc = Document())
        doc->SaveSettings();
}

void CMainFrame::RefreshLiveviewLayouts()
{
    // Only the operator's own tiles are kept: never a tour's step nor a stored group layout.
    if (CVyraClientDoc* doc = Document();
        doc && !g_hSelectedGroupItem && m_links.Sequences().LiveviewShowsOwnTiles())
        doc->GetViewerManager().StoreLayout(QStringLiteral("Liveview"));
}

} // namespace vyra
