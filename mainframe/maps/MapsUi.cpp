// The map tree pane (pane 61449), the picture-map canvas as view kind 2, the E-map tab's
// commands of the pane and the canvas, and what the map store and the canvas ask of the tree.
#include "mainframe/maps/MapsController.h"

#include "app/VyraClientDoc.h"
#include "devicemgmt/DeviceDlg.h"
#include "emap/EMapPanel.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameServices.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/eventpanes/IEvents.h"
#include "mainframe/live/ILiveGrid.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

namespace vyra {

void MapsController::RegisterEMapUi()
{
    m_links.LiveGrid().RegisterViewFactory(2, [this](QWidget* parent) -> QWidget* {
        auto* view = new CEMapView(this, parent);
        view->SetAutoClearAlarm(m_links.Events().GetAutoRelieveAlarm());
        return view;
    });
}

void MapsController::OnEmap(int, const QVariant&)
{
    if (!CFrameRights::OfCurrentUser().emap)
        return;
    if (m_frame.CurrentTab() == kRibbonTabEmap)
        m_links.LiveGrid().SwitchToEmapView();
}

void MapsController::OnAddMap(int, const QVariant&)
{
    if (!CFrameRights::OfCurrentUser().emap)
        return;
    if (CEmapTreeDlg* tree = ShowEmapTreePane())
        tree->OnCommand(32789);
}

void MapsController::OnDeleteMap(int, const QVariant&)
{
    if (!CFrameRights::OfCurrentUser().emap)
        return;
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->OnCommand(32792);
}

void MapsController::OnMapPanel(int, const QVariant&)
{
    if (!CFrameRights::OfCurrentUser().showHide)
        return;
    // The 7th pane flag is what the settings store as "MapPanel".
    constexpr int kMapPaneFlag = 6;
    DockingPaneManager* panes = m_frame.Panes();
    if (panes && panes->HasPane(kPaneMap) && !panes->IsPaneClosed(kPaneMap)) {
        panes->ClosePane(kPaneMap);
        m_frame.SetPaneFlag(kMapPaneFlag, false);
    } else {
        ShowEmapTreePane();
        m_frame.SetPaneFlag(kMapPaneFlag, true);
    }
    m_frame.UpdatePaneToggles();
}

void MapsController::UpdateMapPanel(RibbonCommandUpdate& u)
{
    bool enabled = false;
    bool checked = false;
    if (m_frame.PaneToggleState(u.Id(), enabled, checked)) {
        u.Enable(enabled);
        u.SetCheck(checked);
    }
}

// The device messages the map tree follows: the cameras' connection, and devices
// reconnected (32897) or modified (32899).
void MapsController::UpdateMapCameraIcons(const QString& nvr)
{
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->UpdateCameraIcons(nvr);
}

void MapsController::OnMapDeviceMessage(int id, const QString&)
{
    if (CEmapTreeDlg* tree = EmapTreeDlg(); tree && (id == 32897 || id == 32899))
        tree->OnCommand(id);
}

CEmapTreeDlg* MapsController::EmapTreeDlg() const
{
    return qobject_cast<CEmapTreeDlg*>(m_frame.GetPaneDialog(kPaneMap));
}

CEMapView* MapsController::EMapCanvas() const
{
    return qobject_cast<CEMapView*>(m_frame.CurrentView());
}

CEmapTreeDlg* MapsController::ShowEmapTreePane()
{
    DockingPaneManager* panes = m_frame.Panes();
    // Once the close is under way the panes are gone for good: none is made again.
    if (!panes || !m_frame.Document() || m_frame.IsClosing())
        return nullptr;
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!tree) {
        if (!panes->HasPane(kPaneMap)) {
            // Below the device tree (and the tool pane when open), in the left column; a
            // first time gets its share of the column's height, a stored place is kept.
            const int above = panes->IsPaneClosed(kPaneTool) ? kPaneDevice : kPaneTool;
            panes->CreatePane(kPaneMap, StringTable::Load(kPaneMap), { 200, 120 },
                DockingPaneManager::Direction::Bottom, above);
            if (!panes->HasStoredPlace(kPaneMap))
                m_frame.SplitLeftColumn();
        }
        tree = new CEmapTreeDlg(this, m_frame.Window());
        tree->SetAutoClear(m_links.Events().GetAutoRelieveAlarm());
        QObject::connect(tree->Tree(), &CEMapPanel::CameraDoubleClicked, tree,
            [this](const QString& key) { PopupCameraView(key); });
        m_frame.SetPaneDialog(kPaneMap, tree);
        // Filled under the device lock, taken while events run: the reconnect thread may hold
        // it across a disconnect that waits for this thread.
        if (!tree->RefreshTree())
            return nullptr;
        panes = m_frame.Panes();
        if (!panes)
            return nullptr;
    }
    panes->ShowPane(kPaneMap);
    if (!panes->PaneWindow(kPaneMap))
        panes->AttachWindow(kPaneMap, tree);
    return tree;
}

void MapsController::SelectActiveMapInTree(CEmapTreeDlg& tree)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    const QString active = doc->GetEMapManager().GetActiveMapID();
    // The canvas shows that map already: the selection only marks it.
    tree.Tree()->SetCurrentMapID(active);
    if (active == QLatin1String("EMAP_ROOT"))
        tree.SelectRoot();
    else
        tree.SelectMapItem(active);
}

void MapsController::OnEmapTabChanged(bool entered)
{
    const IEvents& events = m_links.Events();
    if (RibbonBar* ribbon = m_frame.Ribbon(); entered && ribbon) {
        // The pop-up flags may have come from the settings file since the tab was last shown.
        ribbon->SetChecked(cmd::kAutoPopEvent, events.GetAutoPopEventWnd());
        ribbon->SetChecked(cmd::kAutoPopDI, events.GetAutoPopDIWnd());
        ribbon->SetChecked(cmd::kAutoPopNVRDI, events.GetAutoPopNVRDIWnd());
        ribbon->SetChecked(cmd::kAutoRelieveAlarm, events.GetAutoRelieveAlarm());
    }
    CEmapTreeDlg* tree = entered ? ShowEmapTreePane() : EmapTreeDlg();
    if (!tree)
        return;
    if (entered) {
        tree->SetAutoClear(events.GetAutoRelieveAlarm());
        tree->SetTimer(1, 500);
        tree->SetTimer(2, 500);
    } else {
        tree->KillTimer(1);
        tree->KillTimer(2);
    }
}

void MapsController::SetAutoClearAlarm(bool on)
{
    if (RibbonBar* ribbon = m_frame.Ribbon())
        ribbon->SetChecked(cmd::kAutoRelieveAlarm, on);
    if (CEmapTreeDlg* tree = EmapTreeDlg()) {
        tree->SetAutoClear(on);
        if (on)
            tree->RefreshAllCameraIcons();
    }
    if (CEMapView* canvas = EMapCanvas()) {
        canvas->SetAutoClearAlarm(on);
        canvas->update();
    }
}

// After the canvas came: the active picture map (or the root) in the canvas and the tree.
void MapsController::SelectActiveMapAfterSwitch()
{
    // The canvas's making and the dispatch's reload wait: once the operator has gone to another
    // tab meanwhile, that tab change has closed the map tree, which stays closed.
    const auto stillOnTheMap = [this] {
        return m_frame.Document() && !m_frame.IsClosing()
            && m_frame.CurrentTab() == kRibbonTabEmap;
    };
    if (!stillOnTheMap())
        return;
    CVyraClientDoc* doc = m_frame.Document();
    CEMapManager& store = doc->GetEMapManager();
    if (store.GetActiveMapType() != 2)
        store.SetActiveMap(QStringLiteral("EMAP_ROOT"));
    doc->ReloadEMapViews();
    // The map's cameras in the dispatch thread's configuration (a wait: a close may come in it).
    m_links.Events().ReloadEventDispatch();
    if (!stillOnTheMap())
        return;
    if (CEmapTreeDlg* tree = ShowEmapTreePane()) {
        // The tree heard nothing of the devices while another tab was in front: rebuilt with
        // their present names and states (a wait: the pane may go meanwhile).
        if (tree->RefreshTree())
            SelectActiveMapInTree(*tree);
    }
}

// 401, 647, 648 are the event panes' commands; the canvas looks for cameras to pop up while
// any of them is on. With all of them off its timer keeps running and throws the pop-up
// requests away, so none piles up for an option switched on later.
void MapsController::SetPopupTimers(bool on)
{
    if (CEMapView* canvas = EMapCanvas(); canvas && on)
        canvas->SetTimer(0, 3000);
}

void MapsController::RemoveEmapCamera(const QString& siteID)
{
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->RemoveCamera(siteID);
}

void MapsController::SetDeviceOnMapState(const QString& siteKey, bool placed)
{
    if (CDeviceDlg* tab = m_links.DeviceTab().DeviceTab())
        tab->SetCameraItemOnMap(siteKey, placed);
}

void MapsController::RefreshEmapTree()
{
    if (!m_frame.Document())
        return;
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->KillTimer(1);
    PumpMessages(100);
    // Looked up again: the wait runs the frame's events. A close confirmed in it has stored
    // the maps as they are; their pictures stay with them.
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || m_frame.IsClosing())
        return;
    // A map picked in the tree during the wait is among those deleted: the canvas goes back to
    // the root before they go, and shows none of them afterwards.
    if (doc->GetEMapManager().GetActiveMapID() != QLatin1String("EMAP_ROOT")) {
        SelectMap(QStringLiteral("EMAP_ROOT"));
        doc = m_frame.Document();
        if (!doc || m_frame.IsClosing())
            return;
    }
    doc->GetEMapManager().DeleteAllMaps();
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!tree)
        return;
    if (!tree->RefreshTree())
        return;
    SelectActiveMapInTree(*tree);
    tree->SetTimer(1, 500);
}

void MapsController::LocateEmapCamera(const QString& siteID, bool secondFamily)
{
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->LocateCamera(siteID, secondFamily);
    ShowDeviceInfo(siteID);
}

void MapsController::NotifyEmapCameraChange(
    const QString& change, const QString& mapID, const QString& key)
{
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!tree)
        return;
    if (change == QLatin1String("ADD"))
        tree->AddCameraItem(mapID, key);
    else if (change == QLatin1String("DEL"))
        tree->RemoveCameraItem(mapID, key);
}

void MapsController::MoveEmapTreeSelection(int how)
{
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!tree)
        return;
    if (how == 1)
        tree->SelectFirstChild();
    else if (how == 2)
        tree->SelectParent();
}

void MapsController::ForgetEmapCameraItem(const QString& key)
{
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!tree)
        return;
    for (QTreeWidgetItem* item : tree->CameraItems()) {
        const EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
        if (data && CEMapPanel::SitePart(data->ID) == key) {
            tree->ForgetCameraItem(item);
            return;
        }
    }
}

void MapsController::UnmapEmapCamera(const QString& key)
{
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->UnmapCameraItem(key);
}

void MapsController::LocateCameraOnMap(const QString& key)
{
    if (!CFrameRights::OfCurrentUser().emap || !IsDeviceAllowed(key))
        return;
    // A copy: the item's selection below waits, and the caller's text may go meanwhile.
    const QString siteID = key;
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    CEmapTreeDlg* tree
        = m_frame.CurrentTab() == kRibbonTabEmap ? ShowEmapTreePane() : EmapTreeDlg();
    if (tree) {
        for (QTreeWidgetItem* item : tree->CameraItems()) {
            const EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
            if (!data || CEMapPanel::SitePart(data->ID) != siteID)
                continue;
            // The item's selection makes its map current and marks the camera.
            tree->Tree()->setCurrentItem(item);
            if (!(m_frame.Ribbon() && m_frame.Ribbon()->State(cmd::kAutoPopEvent).checked))
                PopupCameraView(siteID);
            return;
        }
    }
    // Only on a geographic map: the page shows it (and a live cell, when there is one).
    int flags = 0;
    if (doc->GetEMapManager().GetSitePlacement(siteID, flags) && (flags & 1))
        ShowSiteOnGoogleMap(siteID);
}

void MapsController::PopupCameraView(const QString& key)
{
    if (CEMapView* canvas = EMapCanvas())
        canvas->PopupCameraView(key);
}

} // namespace vyra
