// Small operations through which panes, dialogs and device workers act on each other via the
// frame: switching the interface off during long work, saving, tab states, and the device
// connect launcher.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "cameractl/TasklPanelDlg.h"
#include "devices/DeviceManager.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameSelection.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"

namespace vyra {

void CMainFrame::EnableUserInterface(bool on)
{
    if (m_ribbon)
        m_ribbon->setEnabled(on);
    EnableDevicePane(on);
    EnableEmapTreePane(on);
    EnableEventPanel(on);
    EnableTaskPanel(on);
    EnableAdvEventPanel(on);
    EnableAllViews(on);
}

void CMainFrame::EnableAllViews(bool on)
{
    // The views of the client area: live-view cells and picture maps mark themselves with
    // this property; other views are left alone.
    if (!centralWidget())
        return;
    for (QWidget* w : centralWidget()->findChildren<QWidget*>()) {
        if (w->property("vyraDocumentView").toBool())
            w->setEnabled(on);
    }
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
    if (CTasklPanelDlg* pane = TaskPane())
        pane->EnableAllGroups(on != 0);
}

void CMainFrame::EnableAdvEventPanel(int on)
{
    if (QWidget* dialog = GetPaneDialog(kPaneAdvEvent))
        dialog->setEnabled(on != 0);
}

void CMainFrame::SaveLastProfile(bool fromStore)
{
    if (CVyraClientDoc* doc = Document())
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
    if (CVyraClientDoc* doc = Document())
        doc->GetViewerManager().StoreLayout(QStringLiteral("Liveview"));
}

void CMainFrame::ShowTileDevicesAsUnshown()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    CViewerManager& viewers = doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        CDevice* device = nullptr;
        if (viewers.GetAt(i, &tile) && tile
            && doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device) && device)
            UpdateDeviceTreeState(device, true);
    }
}

void CMainFrame::RefreshDeviceTreeFromList()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    // The tree's icons as if no tile showed the devices, then the tiles go.
    ShowTileDevicesAsUnshown();
    doc->GetViewerManager().RemoveAll();
}

void CMainFrame::SetTabState(int tab, int value)
{
    if (tab == kRibbonTabPlayback || tab == kRibbonTabVideoWall || tab == kRibbonTabLiveview)
        m_tabStates[tab] = value;
}

int CMainFrame::GetTabState(int tab) const
{
    auto it = m_tabStates.find(tab);
    return it == m_tabStates.end() ? 0 : it->second;
}

bool CMainFrame::ConnectAllDevices()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return false;
    doc->ConnectAllDevices();
    return true;
}

} // namespace vyra
