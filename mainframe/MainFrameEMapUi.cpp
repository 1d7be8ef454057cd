// The frame's part of the picture maps: the map tree pane (pane 61449), the picture-map canvas
// as view kind 2, their host (the document and the frame behind one interface), the E-map
// tab's commands and the forwarders the map store and the canvas call.
#include "mainframe/MainFrame.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devicemgmt/DeviceDlg.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "emap/EMapPanel.h"
#include "emap/EMapUiHost.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

#include <QLayout>
#include <QPointer>

#include <set>

namespace vyra {

namespace {

// The document and the frame as the map windows see them. It holds no pointer to either (the
// canvas may go after the frame's members): each call finds them anew.
class FrameEMapUiHost final : public IEMapUiHost {
public:
    // Either lookup may come back null, so the overrides that go through these two test the result
    // first and fall back to false, 0, nullptr or doing nothing.
    static CVyraClientDoc* Doc() { return CVyraClientDoc::Instance(); }
    static CMainFrame* Frame() { return GetMainFrame(); }

    bool HasDocument() const override { return Doc() != nullptr; }
    CEMapManager* MapStore() override { return Doc() ? &Doc()->GetEMapManager() : nullptr; }
    CDeviceManager* Devices() override { return Doc() ? &Doc()->GetDeviceManager() : nullptr; }
    void AddEMapView(IEMapView* view) override
    {
        if (Doc())
            Doc()->AddEMapView(view);
    }
    void RemoveEMapView(IEMapView* view) override
    {
        if (Doc())
            Doc()->RemoveEMapView(view);
    }
    bool AddCameraToEMap(const QString& key, int x, int y, int rotate, int style) override
    {
        return Doc() && Doc()->AddCameraToEMap(key, x, y, rotate, style);
    }
    void SaveSettings() override
    {
        if (Frame())
            Frame()->SaveSettings();
    }
    bool SelectMap(const QString& mapID) override
    {
        // False means there is no document or it refused the map. Once the document has taken the
        // map the answer is true, whether or not the view had to change as well.
        CVyraClientDoc* doc = Doc();
        if (!doc || !doc->SelectMap(mapID))
            return false;
        // A picture map chosen while the geographic page is shown brings the canvas.
        CMainFrame* frame = Frame();
        // The view changes only when all of this holds: the chosen map is of kind 2, the E-map tab
        // is current and the view on it is not the canvas yet. On another tab the map is still
        // selected, but the user's view stays as it is.
        if (frame && doc->GetCurrentMapKind() == 2 && frame->CurrentTab() == kRibbonTabEmap
            && !qobject_cast<CEMapView*>(frame->CurrentView())) {
            frame->OnChooseView(2);
            // SelectMap ran before the canvas was the current view, so the map views are loaded
            // once more now that it has been chosen.
            doc->ReloadEMapViews();
        }
        return true;
    }
    int GetCurrentMapKind() const override { return Doc() ? Doc()->GetCurrentMapKind() : 0; }
    void ShowMapView() override
    {
        if (Doc())
            Doc()->ShowMapView();
    }
    bool SelectSiteOnEMap(const QString& mapID, const QString& siteID) override
    {
        return Doc() && Doc()->SelectSiteOnEMap(mapID, siteID);
    }
    // Without a document newID keeps whatever the caller put in it, so the caller should set it to
    // a known value beforehand.
    void AddEMap(const QString& name, const QString& picture, const QString& parentID,
        QString& newID) override
    {
        if (Doc())
            Doc()->AddEMap(name, picture, parentID, newID);
    }
    void DeleteEMap(const QString& parentID, const QString& mapID) override
    {
        if (Doc())
            Doc()->DeleteEMap(parentID, mapID);
    }
    void RemoveSiteFromEMap(const QString& mapID, const QString& siteID) override
    {
        if (Doc())
            Doc()->RemoveSiteFromEMap(mapID, siteID);
    }
    void SetEMapSiteRotation(const QString& mapID, const QString& siteID, int rotate) override
    {
        if (Doc())
            Doc()->SetEMapSiteRotation(mapID, siteID, rotate);
    }
    void SetEMapSiteStyle(const QString& mapID, const QString& siteID, int style) override
    {
        if (Doc())
            Doc()->SetEMapSiteStyle(mapID, siteID, style);
    }
    void RefreshMapPanes() override
    {
        if (Doc())
            Doc()->RefreshMapPanes();
    }
    QString GetEMapFilePath(const QString& fileName) override
    {
        return CVyraClientDoc::GetEMapFilePath(fileName);
    }
    bool EMapTabShown() const override
    {
        return Frame() && Frame()->CurrentTab() == kRibbonTabEmap;
    }
    void ShowDeviceInfo(const QString& key) override
    {
        // FindChannel fills the pointer by reference, and both its result and the pointer are
        // tested. For an unknown key the information shown before stays; clearing it is the job of
        // ShowNoDeviceInfo.
        CSiteInfo* camera = nullptr;
        if (Frame() && Doc() && Doc()->GetDeviceManager().FindChannel(key, camera) && camera)
            Frame()->Links().Selection().ShowCameraInfo(camera);
    }
    void ShowNoDeviceInfo() override
    {
        if (Frame())
            Frame()->Links().Selection().ShowNoDeviceInfo();
    }
    void LocateEmapCamera(const QString& key, bool secondFamily) override
    {
        if (Frame())
            Frame()->LocateEmapCamera(key, secondFamily);
    }
    void NotifyEmapCameraChange(
        const QString& change, const QString& mapID, const QString& key) override
    {
        if (Frame())
            Frame()->NotifyEmapCameraChange(change, mapID, key);
    }
    void SetDeviceOnMapState(const QString& key, bool placed) override
    {
        if (Frame())
            Frame()->SetDeviceOnMapState(key, placed);
    }
    void MoveEmapTreeSelection(int how) override
    {
        if (Frame())
            Frame()->MoveEmapTreeSelection(how);
    }
    void ForgetEmapCameraItem(const QString& key) override
    {
        if (Frame())
            Frame()->ForgetEmapCameraItem(key);
    }
    void UnmapEmapCamera(const QString& key) override
    {
        if (Frame())
            Frame()->UnmapEmapCamera(key);
    }
    // The current user's account is looked up on each call and not kept, so a change of user
    // counts from the next question on.
    bool IsDeviceAllowed(const QString& key) const override
    {
        CAccount account; // an empty default account when the user has none
        g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
        return account.IsDeviceAllowed(key);
    }
    bool GetAutoPopEventWnd() const override { return Frame() && Frame()->GetAutoPopEventWnd(); }
    bool GetAutoPopDIWnd() const override { return Frame() && Frame()->GetAutoPopDIWnd(); }
    bool GetAutoPopNVRDIWnd() const override { return Frame() && Frame()->GetAutoPopNVRDIWnd(); }
    void ReloadEventDispatch() override
    {
        if (Frame())
            Frame()->ReloadEventDispatch();
    }
    bool BindPopupViewer(const QString& key, QWidget* window, int width, int height,
        const QString& osdName, bool flag) override
    {
        CVyraClientDoc* doc = Doc();
        if (!doc)
            return false;
        doc->GetViewerManager().AddViewer(
            -1, window, key, width, height, nullptr, false, 0, osdName, flag);
        // The pop-up starts its camera's stream only when none runs, and stops only that.
        CSiteInfo* camera = nullptr;
        // PlayDevice is reached only for a camera that is not playing, and the key is noted only
        // if the start succeeded. Example: a camera already running in a live cell never enters
        // m_started here, so closing its pop-up leaves that cell's stream running.
        if (doc->GetDeviceManager().FindChannel(key, camera) && camera && !camera->IsPlaying()
            && doc->GetDeviceManager().PlayDevice(key))
            m_started.insert(key);
        // True says that the viewer was added, not that a stream is running.
        return true;
    }
    void ResizePopupViewer(const QString& key, QWidget* window, int width, int height) override
    {
        if (CViewerInfo* viewer = ViewerOf(key, window))
            viewer->CreateMemoryDC(window, width, height);
    }
    void UnbindPopupViewer(const QString& key) override
    {
        CVyraClientDoc* doc = Doc();
        if (!doc)
            return;
        // The viewer goes before the stream it draws from is stopped. The erase below gives 1 only
        // for a stream started by BindPopupViewer, and removes the note at the same time, so a
        // second call for the same key does not stop the camera again.
        doc->GetViewerManager().RemoveDevice(key, false);
        if (m_started.erase(key))
            doc->GetDeviceManager().StopDevice(key);
    }
    // The picture stays the viewer's own, so the pointer must not be kept past UnbindPopupViewer.
    // It is null while the viewer has no surface, which the caller has to expect.
    const QImage* PopupPicture(const QString& key, QWidget* window) override
    {
        CViewerInfo* viewer = ViewerOf(key, window);
        return viewer && viewer->HasSurface() ? &viewer->Surface() : nullptr;
    }

private:
    // Finds the viewer by camera and window together, because the key alone does not tell a pop-up
    // from another cell showing the same camera. The first match wins, and null means that no such
    // pair is bound.
    static CViewerInfo* ViewerOf(const QString& key, QWidget* window)
    {
        CVyraClientDoc* doc = Doc();
        if (!doc)
            return nullptr;
        CViewerManager& viewers = doc->GetViewerManager();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* viewer = nullptr;
            if (viewers.GetAt(i, &viewer) && viewer && viewer->GetDeviceID() == key
                && viewer->GetWindow() == window)
                return viewer;
        }
        return nullptr;
    }
    // Keys of the cameras whose stream a pop-up started. BindPopupViewer adds them and
    // UnbindPopupViewer takes them out; a key found here is what permits stopping the stream.
    std::set<QString> m_started;
};

FrameEMapUiHost& UiHost()
{
    // Built on the first call and kept until the program ends, so the pointer given to the tree
    // and the canvas stays good even after the frame is gone.
    static FrameEMapUiHost host;
    return host;
}

} // namespace

IEMapUiHost* CMainFrame::EMapUiHost()
{
    return &UiHost();
}

void CMainFrame::RegisterEMapUi()
{
    // A new canvas does not know the current option, so it gets the flag here; SetAutoClearAlarm
    // reaches only a canvas that is the current view at that moment.
    RegisterViewFactory(2, [this](QWidget* parent) -> QWidget* {
        auto* view = new CEMapView(&UiHost(), parent);
        view->SetAutoClearAlarm(m_bAutoRelieveAlarm);
        return view;
    });
    // On any other tab this command does nothing.
    RegisterCommand(cmd::kEmap, [this](int, const QVariant&) {
        if (m_nCurrentTab == kRibbonTabEmap)
            SwitchToEmapView();
    });
    // Brings up the pane if it is not there yet, where kDeleteMap below works only with an
    // existing one.
    RegisterCommand(cmd::kAddMap, [this](int, const QVariant&) {
        if (CEmapTreeDlg* tree = ShowEmapTreePane())
            tree->OnCommand(32789);
    });
    // 156 deletes the map selected in the pane's tree; without the pane there is none.
    RegisterCommand(cmd::kDeleteMap, [this](int, const QVariant&) {
        if (CEmapTreeDlg* tree = EmapTreeDlg())
            tree->OnCommand(32792);
    });
    RegisterCommand(
        cmd::kMapPanel,
        [this](int, const QVariant&) {
            // Only a pane that exists and is open gets closed. One that was never made, or was
            // closed earlier, takes the other branch, where ShowEmapTreePane builds or reopens it.
            if (m_paneManager && m_paneManager->HasPane(kPaneMap)
                && !m_paneManager->IsPaneClosed(kPaneMap))
                m_paneManager->ClosePane(kPaneMap);
            else
                ShowEmapTreePane();
            // Needed after both branches, since the button's check mark follows the state of the
            // pane and not the click.
            UpdatePaneToggles();
        },
        [this](RibbonCommandUpdate& u) {
            bool enabled = false;
            bool checked = false;
            // When PaneToggleState gives no answer, the button keeps its present look; the two
            // false values are not applied.
            if (PaneToggleState(u.Id(), enabled, checked)) {
                u.Enable(enabled);
                u.SetCheck(checked);
            }
        });
}

// The device messages the map tree follows: the cameras' connection, and devices
// reconnected (32897) or modified (32899).
void CMainFrame::UpdateMapCameraIcons(const QString& nvr)
{
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->UpdateCameraIcons(nvr);
}

void CMainFrame::OnMapDeviceMessage(int id, const QString&)
{
    // The message number is passed on unchanged as the tree's command. Other numbers are dropped,
    // and the device key that comes along is not used.
    if (CEmapTreeDlg* tree = EmapTreeDlg(); tree && (id == 32897 || id == 32899))
        tree->OnCommand(id);
}

CEmapTreeDlg* CMainFrame::EmapTreeDlg() const
{
    // Null while the pane has no dialog, which is normal until ShowEmapTreePane has run; callers
    // must test for it.
    return qobject_cast<CEmapTreeDlg*>(GetPaneDialog(kPaneMap));
}

CEMapView* CMainFrame::EMapCanvas() const
{
    // Null whenever another kind of view is current, so the functions that go through here leave
    // the canvas alone then.
    return qobject_cast<CEMapView*>(CurrentView());
}

// May be called repeatedly: the pane and its tree are built once, and later calls only show them.
// Null means that the docking manager or the document is not there, so callers test the result
// even though they asked for the pane.
CEmapTreeDlg* CMainFrame::ShowEmapTreePane()
{
    if (!m_paneManager || !Document())
        return nullptr;
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!tree) {
        // Tested apart from the tree, because a pane may exist before a dialog has been given to
        // it; then only the tree is made.
        if (!m_paneManager->HasPane(kPaneMap)) {
            // Below the device tree (and the tool pane when open), in the left column; a
            // first time gets its share of the column's height, a stored place is kept.
            const int above = m_paneManager->IsPaneClosed(kPaneTool) ? kPaneDevice : kPaneTool;
            m_paneManager->CreatePane(kPaneMap, StringTable::Load(kPaneMap), { 200, 120 },
                DockingPaneManager::Direction::Bottom, above);
            if (!m_paneManager->HasStoredPlace(kPaneMap))
                SplitLeftColumn();
        }
        tree = new CEmapTreeDlg(&UiHost(), this);
        tree->SetAutoClear(m_bAutoRelieveAlarm);
        connect(tree->Tree(), &CEMapPanel::CameraDoubleClicked, this,
            [this](const QString& key) { PopupCameraView(key); });
        SetPaneDialog(kPaneMap, tree);
        // The device lock covers FillTree and is released at the end of this block, before the
        // pane is shown.
        CsLock lock(g_csDevices);
        tree->FillTree();
    }
    m_paneManager->ShowPane(kPaneMap);
    // The tree is attached only while the pane has no window, so showing the pane again does not
    // attach it twice.
    if (!m_paneManager->PaneWindow(kPaneMap))
        m_paneManager->AttachWindow(kPaneMap, tree);
    return tree;
}

void CMainFrame::SelectActiveMapInTree(CEmapTreeDlg& tree)
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    // The id has to reach the tree before the selection below. With the order reversed, the
    // selection would look like a change of map.
    const QString active = doc->GetEMapManager().GetActiveMapID();
    // The canvas shows that map already: the selection only marks it.
    tree.Tree()->SetCurrentMapID(active);
    // The root is not selected as a map item but through a call of its own.
    if (active == QLatin1String("EMAP_ROOT"))
        tree.SelectRoot();
    else
        tree.SelectMapItem(active);
}

void CMainFrame::OnEmapTabChanged(bool entered)
{
    if (entered && m_ribbon) {
        // The pop-up flags may have come from the settings file since the tab was last shown.
        m_ribbon->SetChecked(cmd::kAutoPopEvent, m_bAutoPopEventWnd);
        m_ribbon->SetChecked(cmd::kAutoPopDI, m_bAutoPopDIWnd);
        m_ribbon->SetChecked(cmd::kAutoPopNVRDI, m_bAutoPopNVRDIWnd);
        m_ribbon->SetChecked(cmd::kAutoRelieveAlarm, m_bAutoRelieveAlarm);
    }
    // Entering the tab creates the pane if need be. Leaving it takes only an existing tree, so
    // that a tab change does not open a pane just to stop its timers.
    CEmapTreeDlg* tree = entered ? ShowEmapTreePane() : EmapTreeDlg();
    if (!tree)
        return;
    if (entered) {
        tree->SetAutoClear(m_bAutoRelieveAlarm);
        // Both timers run at 500 ms, twice a second, and are stopped on leaving so that the tree
        // does no periodic work behind another tab.
        tree->SetTimer(1, 500);
        tree->SetTimer(2, 500);
    } else {
        tree->KillTimer(1);
        tree->KillTimer(2);
    }
}

// Passes the option to the ribbon, the tree and the canvas but does not store it. The caller sets
// m_bAutoRelieveAlarm itself, as OnAutoRelieveAlarm does, and windows made later read that flag.
void CMainFrame::SetAutoClearAlarm(bool on)
{
    if (m_ribbon)
        m_ribbon->SetChecked(cmd::kAutoRelieveAlarm, on);
    if (CEmapTreeDlg* tree = EmapTreeDlg()) {
        tree->SetAutoClear(on);
        // Only switching on redraws the icons at once; switching off leaves them as they are for
        // now.
        if (on)
            tree->RefreshAllCameraIcons();
    }
    if (CEMapView* canvas = EMapCanvas()) {
        canvas->SetAutoClearAlarm(on);
        canvas->update();
    }
}

// After the canvas came: the active picture map (or the root) in the canvas and the tree.
void CMainFrame::SelectActiveMapAfterSwitch()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    CEMapManager& store = doc->GetEMapManager();
    // Type 2 is a picture map. If the active map is of another type, the root takes its place, and
    // this must come before the reload so that the views load the right map.
    if (store.GetActiveMapType() != 2)
        store.SetActiveMap(QStringLiteral("EMAP_ROOT"));
    doc->ReloadEMapViews();
    ReloadEventDispatch(); // the map's cameras in the dispatch thread's configuration
    if (CEmapTreeDlg* tree = ShowEmapTreePane())
        SelectActiveMapInTree(*tree);
}

// 401, 647, 648 are the event panes' commands; the canvas looks for cameras to pop up while
// any of them is on.
void CMainFrame::SetPopupTimers(bool on)
{
    // Looks every 3 seconds while on. OnAutoPopCheck asks for off only when the last of the three
    // options goes: clearing 401 while 647 is still set leaves the timer running.
    if (CEMapView* canvas = EMapCanvas()) {
        if (on)
            canvas->SetTimer(0, 3000);
        else
            canvas->KillTimer(0);
    }
}

void CMainFrame::RemoveEmapCamera(const QString& siteID)
{
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->RemoveCamera(siteID);
}

void CMainFrame::SetDeviceOnMapState(const QString& siteKey, bool placed)
{
    if (CDeviceDlg* tab = DeviceTab())
        tab->SetCameraItemOnMap(siteKey, placed);
}

void CMainFrame::RefreshEmapTree()
{
    CVyraClientDoc* doc = Document();
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!doc)
        return;
    // Stopped before PumpMessages, which handles waiting events; otherwise the timer could fire
    // there or while the store is being emptied.
    if (tree)
        tree->KillTimer(1);
    PumpMessages(100);
    // The store is emptied even when there is no tree. With one, RefreshTree then rebuilds it, the
    // active map is selected anew and timer 1 starts again at its usual 500 ms.
    doc->GetEMapManager().DeleteAllMaps();
    if (!tree)
        return;
    tree->RefreshTree();
    SelectActiveMapInTree(*tree);
    tree->SetTimer(1, 500);
}

void CMainFrame::LocateEmapCamera(const QString& siteID, bool secondFamily)
{
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->LocateCamera(siteID, secondFamily);
    // Outside the test for the tree, so the camera's information appears even when the map pane
    // was never opened.
    UiHost().ShowDeviceInfo(siteID);
}

void CMainFrame::NotifyEmapCameraChange(
    const QString& change, const QString& mapID, const QString& key)
{
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!tree)
        return;
    // Only these two words are acted on, and they must match exactly, including case; any other
    // change is ignored.
    if (change == QLatin1String("ADD"))
        tree->AddCameraItem(mapID, key);
    else if (change == QLatin1String("DEL"))
        tree->RemoveCameraItem(mapID, key);
}

void CMainFrame::MoveEmapTreeSelection(int how)
{
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!tree)
        return;
    // 1 goes down to the first child and 2 goes up to the parent; other values leave the selection
    // alone.
    if (how == 1)
        tree->SelectFirstChild();
    else if (how == 2)
        tree->SelectParent();
}

void CMainFrame::ForgetEmapCameraItem(const QString& key)
{
    CEmapTreeDlg* tree = EmapTreeDlg();
    if (!tree)
        return;
    for (QTreeWidgetItem* item : tree->CameraItems()) {
        const EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
        // An item's ID holds more than the camera key, so only its site part is compared. The
        // function returns right after the first match, and neither the item nor the list is
        // touched once ForgetCameraItem has run.
        if (data && CEMapPanel::SitePart(data->ID) == key) {
            tree->ForgetCameraItem(item);
            return;
        }
    }
}

void CMainFrame::UnmapEmapCamera(const QString& key)
{
    if (CEmapTreeDlg* tree = EmapTreeDlg())
        tree->UnmapCameraItem(key);
}

void CMainFrame::LocateCameraOnMap(const QString& siteID)
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    // On the E-map tab the pane is opened for the search; on other tabs a tree is used only if it
    // already exists.
    CEmapTreeDlg* tree = m_nCurrentTab == kRibbonTabEmap ? ShowEmapTreePane() : EmapTreeDlg();
    if (tree) {
        for (QTreeWidgetItem* item : tree->CameraItems()) {
            const EMAP_TREE_ITEM* data = CEMapPanel::Data(item);
            if (!data || CEMapPanel::SitePart(data->ID) != siteID)
                continue;
            // The item's selection makes its map current and marks the camera.
            tree->Tree()->setCurrentItem(item);
            // The pop-up comes after the selection, when the camera's map is already current. It
            // is left out while option 401 is checked; 647 and 648 play no part here.
            if (!(m_ribbon && m_ribbon->State(cmd::kAutoPopEvent).checked))
                PopupCameraView(siteID);
            // A camera found in the tree ends the search, so the geographic map below is tried
            // only for one that is not there.
            return;
        }
    }
    // Only on a geographic map: the page shows it (and a live cell, when there is one).
    int flags = 0;
    // Only the lowest bit of the flags counts: 1 or 3 leads to the geographic page, 2 does not. A
    // camera without a placement is passed over silently.
    if (doc->GetEMapManager().GetSitePlacement(siteID, flags) && (flags & 1))
        ShowSiteOnGoogleMap(siteID);
}

// Serves both a double click in the tree and LocateCameraOnMap. Nothing opens unless the canvas is
// the current view.
void CMainFrame::PopupCameraView(const QString& key)
{
    if (CEMapView* canvas = EMapCanvas())
        canvas->PopupCameraView(key);
}

} // namespace vyra
