// The device tab in the main window: pane 127's page, the frame's side of the device tab host,
// the ribbon's device commands, the tree mode of each ribbon page, and the device-tree icons
// that many places refresh.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/FindControl.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LiveviewView.h"
#include "mainframe/FrameSelection.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"

#include <QUrl>

namespace vyra {

namespace {

// The NVR a device key (or a channel key) names; null when the device is unknown.
CDevice* NvrOfKey(CDeviceManager* devices, const QString& key)
{
    // Takes the part of the key before the first slash, so "A/3" and "A" both look up device "A".
    // A failed lookup gives null even if the out parameter was touched.
    CDevice* device = nullptr;
    return devices && devices->FindDevice(key.section(QLatin1Char('/'), 0, 0), device) ? device
                                                                                       : nullptr;
}

} // namespace

// MainFrameLanSearch.cpp
void RegisterLanSearch(CMainFrame* frame);

// The device tab's windows read their texts again after a language change.
struct DeviceTabTexts final : IDialog {
    explicit DeviceTabTexts(CDeviceDlg* page)
        : m_page(page)
    {
    }
    void ReloadString() override
    {
        // The page can be destroyed while this object is still registered; the QPointer is then
        // null and a language change does nothing here.
        if (!m_page)
            return;
        m_page->ReloadString();
        // The dialogs and the find box are reached through the page without a null check, so the
        // page must have them for as long as it exists.
        m_page->AddDialog()->ReloadString();
        m_page->ModifyDialog()->ReloadString();
        m_page->FindBox()->ReloadString();
    }
    QPointer<CDeviceDlg> m_page;
};

// The device tab calls the frame through this adapter instead of knowing CMainFrame. Calls go on
// to the frame, to its selection links or to the document's managers. It keeps no state of the tab
// itself, and it must outlive the page's use of it, because the page gets a plain pointer.
struct CMainFrame::DeviceTabHost final : IDeviceTabHost {
    explicit DeviceTabHost(CMainFrame* frame)
        : m_frame(frame)
    {
    }
    CDeviceManager* Devices() override { return m_frame->Devices(); }
    CViewerManager* Viewers() override { return m_frame->Viewers(); }
    int CurrentTab() const override { return m_frame->CurrentTab(); }
    QWidget* FrameWindow() override { return m_frame; }
    bool IsWallDeviceSelected() override { return m_frame->IsWallDeviceSelected(); }
    bool IsSiteOnEMap(const QString& key) override
    {
        // The document is fetched on each call because it may be absent; the answer is then false,
        // as for a site that is on no map.
        CVyraClientDoc* doc = m_frame->Document();
        return doc && doc->GetEMapManager().IsSiteOnEMap(key);
    }
    bool HasActiveMap() override
    {
        CVyraClientDoc* doc = m_frame->Document();
        // Needed only as the out parameter; the caller learns whether there is an active map, not
        // which one.
        CEMapInfo* map = nullptr;
        return doc && doc->GetEMapManager().GetActiveMap(map);
    }
    void RemoveMapSitesOfDevice(const QString& id) override
    {
        // Goes through the frame's command registry, with the device id as the argument, so the
        // work done is that of whichever handler is registered for this command.
        m_frame->OnCommand(cmd::kRemoveMapSitesOfDevice, id);
    }
    void ReconnectMapCameras() override { m_frame->OnCommand(cmd::kReconnectMapCameras, {}); }
    void OnDeviceTreeDrag(const QString& key) override { m_frame->OnDeviceTreeDrag(key); }
    void LocateCameraOnMap(const QString& key) override { m_frame->LocateCameraOnMap(key); }
    void SaveSettings() override { m_frame->SaveSettings(); }
    void SaveLastProfile(bool fromStore) override { m_frame->SaveLastProfile(fromStore); }
    void SaveLastProfileOnLiveview() override { m_frame->SaveLastProfileOnLiveview(); }
    void SetupCameraEventDispatch() override { m_frame->SetupCameraEventDispatch(); }
    void ReloadEventDispatch() override { m_frame->ReloadEventDispatch(); }
    void RefreshAdvEventDeviceTree() override { m_frame->RefreshAdvEventDeviceTree(); }
    void EnableUserInterface(bool on) override { m_frame->EnableUserInterface(on); }
    // Also drops a start request still waiting for its work, so a timer stopped before its work
    // was registered does not start later.
    void StopCameraEventTimer() override { m_frame->KillTimer(6); }
    // If no work is registered for timer 6 yet, the frame keeps the 1000 ms request and starts the
    // timer once RegisterTimerWork supplies it.
    void StartCameraEventTimer() override { m_frame->SetTimer(6, 1000); }
    void SetViewerFlagForDevice(const QString& key, bool on) override
    {
        m_frame->Links().Selection().SetViewerFlagForDevice(key, on);
    }
    void RedrawLiveViews() override
    {
        // update() only queues a paint, so several calls before the next pass of the event loop
        // merge into one.
        if (QWidget* client = m_frame->centralWidget())
            client->update();
    }
    void ShowDeviceInLiveview(CDevice* device, bool restore) override
    {
        m_frame->Links().Selection().ShowDeviceInLiveview(device, restore);
    }
    int CurrentCellCount() const override { return m_frame->CurrentCellCount(); }
    void SetLastShownKey(const QString& key) override
    {
        m_frame->Links().Selection().SetCurrentViewerID(key);
    }
    void ShowAbout() override { m_frame->ShowAbout(); }
    void ShowAccountManager() override { m_frame->ShowAccountManager(); }
    void OpenWebPage(const QString& url) override { m_frame->OpenNvrWebPage(url); }
    void EnableDisplayModeGroup(bool on) override { m_frame->EnableDisplayModeGroup(on); }
    void EnableAllViews(bool on) override { m_frame->EnableAllViews(on); }
    void DisableAllLiveview() override { m_frame->DisableAllLiveview(); }
    void OnDeviceChanged(CDevice* device) override { m_frame->OnDeviceChanged(device); }
    void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) override
    {
        m_frame->UpdateDeviceTreeState(device, ignoreTiles);
    }
    CSeqManager* Sequences() override
    {
        CVyraClientDoc* doc = m_frame->Document();
        return doc ? &doc->GetSeqManager() : nullptr;
    }
    void FillSequenceCombos() override { m_frame->FillSequenceCombos(); }
    void UpdateSequenceLayoutCombo() override { m_frame->UpdateSequenceLayoutCombo(); }
    void SetSelectedGroupLayout(QTreeWidgetItem* item) override
    {
        // The global is set before the layout is shown because other code reads it: the layout
        // hook groupItemSelected, and SaveLastProfileOnLiveview, which skips saving while a group
        // item is selected. Null clears the selection and shows nothing.
        g_hSelectedGroupItem = item;
        if (item)
            m_frame->ShowSelectedGroupLayout();
    }
    void RefreshLiveviewLayouts() override { m_frame->RefreshLiveviewLayouts(); }
    void ShowLiveviewProfile() override { m_frame->ShowLiveviewProfile(); }
    vyra::CVyraClientControl* ClientControl() override { return &m_frame->GetClientControl(); }
    void ShowNoDeviceInfo() override { m_frame->Links().Selection().ShowNoDeviceInfo(); }
    void ShowDeviceInfo(CDevice* nvr) override { m_frame->Links().Selection().ShowDeviceInfo(nvr); }
    void ShowCameraInfo(CDevice* device) override
    {
        m_frame->Links().Selection().ShowCameraInfo(device);
    }
    void EnableModifyNVRButton(bool on) override
    {
        m_frame->Links().Selection().EnableModifyNVRButton(on);
    }

    CMainFrame* m_frame;
    // Owned here while the dialog registry refers to it by plain pointer, so it has to be
    // unregistered before the host is deleted.
    std::unique_ptr<DeviceTabTexts> m_texts;
};

void CMainFrame::DeviceTabHostDeleter::operator()(DeviceTabHost* host) const
{
    // The delete stands after the full definition of DeviceTabHost, so its destructor runs; code
    // that sees only the declaration can still hold the owning pointer.
    delete host;
}

CDeviceDlg* CMainFrame::DeviceTab() const
{
    return m_deviceTab;
}

void CMainFrame::CreateDeviceTab()
{
    // The order matters: the page takes the host in its constructor, and the texts object takes
    // the page, so host, page and texts are made in that sequence.
    m_deviceTabHost.reset(new DeviceTabHost(this));
    m_deviceTab = new CDeviceDlg(m_deviceTabHost.get(), this);
    m_deviceTab->hide();
    SetPaneDialog(kPaneDevice, m_deviceTab);
    m_deviceTabHost->m_texts = std::make_unique<DeviceTabTexts>(m_deviceTab);
    m_dialogRegistry.Register(m_deviceTabHost->m_texts.get());
    // The Liveview grid follows the group part: a grid picked there belongs to the group layout.
    LayoutSelectionHooks& layouts = m_layouts.Hooks();
    // The hooks read the member or the global when they are called, not now, so they follow later
    // changes of the selection without being set again.
    layouts.devicePaneExists = [this] { return m_deviceTab != nullptr; };
    layouts.selectionInDeviceTree
        = [this] { return m_links.DeviceTab().IsSelectionInDeviceTree(); };
    layouts.groupItemSelected = [] { return g_hSelectedGroupItem != nullptr; };
    layouts.wallLayoutItemSelected = [] { return g_hSelectedWallLayoutItem != nullptr; };
    layouts.updateGroupLayout = [this](const CLayoutCells& cells) { UpdateGroupLayout(cells); };
    // Every ribbon page has its tree (after the frame noted the new tab).
    connect(m_ribbon, &RibbonBar::CurrentTabChanged, this, [this](int tab) {
        if (!m_deviceTab)
            return;
        // Each known tab sets its mode first and then falls out to the rebuild below, so the tree
        // is built for the new mode. Any other tab returns early and keeps the present mode and
        // tree.
        switch (tab) {
        case kRibbonTabLiveview:
            m_deviceTab->SetTreeMode(0);
            break;
        case kRibbonTabPlayback:
            m_deviceTab->SetTreeMode(1);
            break;
        case kRibbonTabEmap:
            m_deviceTab->SetTreeMode(2);
            break;
        case kRibbonTabVideoWall:
            m_deviceTab->SetTreeMode(3);
            m_deviceTab->SetMainListOnly(true);
            break;
        default:
            return;
        }
        m_deviceTab->BuildDeviceTree();
    });
    AddUserRightsStep([this] {
        if (m_deviceTab)
            m_deviceTab->RefreshForUser();
    });
    // The pane windows go at kShutdownPaneDialogs; the texts' entry goes before them.
    AddShutdownStep(kShutdownPanes, QStringLiteral("device tab texts"), [this] {
        if (m_deviceTabHost && m_deviceTabHost->m_texts)
            m_dialogRegistry.Unregister(m_deviceTabHost->m_texts.get());
        // The tree's items go with the tree, so the global pointer is cleared while the pane
        // windows still exist; code that tests it later in the shutdown then finds no group
        // selected.
        g_hSelectedGroupItem = nullptr;
    });
}

// The frame's device messages (MainFrameDeviceMessages.cpp) reach the page through these;
// the workers' reports arrive after the sending worker went on.
void CMainFrame::UpdateNvrItemIcons(const QString& key)
{
    // The device is looked up again by key because it may be gone by the time a report arrives;
    // then nothing is refreshed. A channel key such as "A/3" refreshes the icons of NVR "A".
    if (CDevice* device = NvrOfKey(Devices(), key); device && m_deviceTab)
        m_deviceTab->UpdateNVRItemIcons(device->GetID());
}

void CMainFrame::RefreshNvrItem(const QString& key)
{
    if (CDevice* nvr = NvrOfKey(Devices(), key); nvr && m_deviceTab)
        m_deviceTab->RefreshNVRItem(nvr);
}

void CMainFrame::RemoveDeviceItems(const QString& key)
{
    // Works only while the device manager still knows the device: once it has been removed there,
    // the lookup gives null and the tree items are left as they are. Call this before the device
    // leaves the manager.
    if (CDevice* nvr = NvrOfKey(Devices(), key); nvr && m_deviceTab)
        m_deviceTab->RemoveDeviceItems(nvr);
}

void CMainFrame::OnTreeDeviceMessage(int id, const QString& key)
{
    // Here the key is passed on unresolved, so the page also gets messages for devices the manager
    // doesn't know.
    if (m_deviceTab)
        m_deviceTab->OnCommand(id, key);
}

void CMainFrame::RegisterDeviceTabCommands()
{
    // Reads the member each time a command runs, so the handlers may be registered before the tab
    // is created and do nothing until it exists.
    auto page = [this]() -> CDeviceDlg* { return m_deviceTab; };
    RegisterCommand(cmd::kAddNvr, [page](int, const QVariant&) {
        if (CDeviceDlg* tab = page())
            tab->ShowAddNVRDialog();
    });
    RegisterCommand(cmd::kModifyDevice, [page](int, const QVariant&) {
        if (CDeviceDlg* tab = page())
            tab->ShowModifyDialog();
    });
    RegisterCommand(cmd::kDeleteDevice, [page](int, const QVariant&) {
        CDeviceDlg* tab = page();
        if (!tab)
            return;
        // Zero or one selected item takes the single-device path, two or more the path for
        // several.
        if (tab->Tree()->SelectedCount() < 2)
            tab->DeleteSelectedDevice();
        else
            tab->DeleteSelectedDevices();
    });
    RegisterCommand(cmd::kReconnectDevice, [page](int, const QVariant&) {
        if (CDeviceDlg* tab = page())
            tab->ReconnectSelectedDevice();
    });
    RegisterLanSearch(this);
}

// The frame's sequence-tree commands act on the group part of the device tab.
bool CMainFrame::AddSequenceGroup()
{
    return m_deviceTab && m_deviceTab->AddSequenceGroup();
}

bool CMainFrame::DeleteSelectedTreeGroup()
{
    return m_deviceTab && m_deviceTab->DeleteSelectedGroup();
}

void CMainFrame::RenameSelectedGroupItem()
{
    if (m_deviceTab)
        m_deviceTab->RenameSelectedGroupItem();
}

void CMainFrame::AddSequenceLayout()
{
    if (m_deviceTab)
        m_deviceTab->AddSequenceLayout();
}

void CMainFrame::DeleteSelectedGroupLayouts()
{
    if (m_deviceTab)
        m_deviceTab->DeleteSelectedGroupLayouts();
}

void CMainFrame::SelectGroupRoot(bool tourRunning)
{
    if (!m_deviceTab)
        return;
    // While a tour runs, the group root is preferred; if it isn't found, or no tour runs, the
    // first top-level item is used instead.
    QTreeWidgetItem* item = tourRunning ? m_deviceTab->FindGroupRootItem() : nullptr;
    if (!item)
        item = m_deviceTab->Tree()->topLevelItem(0);
    // An empty tree has no top-level item 0, and the selection is then left alone.
    if (item)
        m_deviceTab->Tree()->SelectItem(item);
}

bool CMainFrame::SelectedGroupLayout(QString& groupGuid, QString& layoutGuid) const
{
    return m_deviceTab && m_deviceTab->SelectedGroupLayout(groupGuid, layoutGuid);
}

QString CMainFrame::SelectedDeviceKey() const
{
    // With several items selected, only the first one counts. No tab, or an item without device
    // data, gives an empty key.
    CDeviceItemInfo* data = m_deviceTab
        ? CDevicePanel::DeviceData(m_deviceTab->Tree()->FirstSelectedItem())
        : nullptr;
    return data ? data->m_strKey : QString();
}

// Without a device pane the selection counts as lying in the device tree.
bool CMainFrame::IsSelectionInDeviceTree() const
{
    return !m_deviceTab || m_deviceTab->IsSelectionInDeviceTree();
}

// A click on a cell selects its device in the device tree.
void CMainFrame::SelectDeviceOfCell(const QString& key)
{
    // An empty key, as from a cell without a device, leaves the tree's selection unchanged.
    if (CDeviceDlg* tree = DeviceTab(); tree && !key.isEmpty())
        tree->SelectDeviceItem(key);
}

int CMainFrame::GetTreeMode() const
{
    // Without a tab the answer is 0, the same mode the Liveview tab sets.
    return m_deviceTab ? m_deviceTab->GetTreeMode() : 0;
}

void CMainFrame::SetFindStartKey(const QString& key)
{
    if (m_deviceTab)
        m_deviceTab->SetFindStartKey(key);
}

void CMainFrame::UpdateDeviceTreeState(CDevice* device, bool ignoreTiles)
{
    // With ignoreTiles true the icon is drawn as if no tile showed the device;
    // ShowTileDevicesAsUnshown uses this just before the tiles are removed.
    if (m_deviceTab && Document())
        m_deviceTab->UpdateDeviceTreeState(device, ignoreTiles);
}

void CMainFrame::OnDeviceChanged(CDevice* device)
{
    CVyraClientDoc* doc = Document();
    if (!doc || !device)
        return;
    CViewerManager& viewers = doc->GetViewerManager();
    // Tiles are tied to channels, so an NVR is cleared channel by channel by full ID, while a
    // camera clears just its own. Other device types remove no tile but still reach the repaint
    // and the save below.
    if (device->GetType() == CDevice::TypeNVR) {
        const auto channels = static_cast<CNVSInfo*>(device)->Channels();
        for (const auto& channel : *channels)
            viewers.RemoveDevice(channel->GetFullID(), true);
    } else if (device->GetType() == CDevice::TypeCamera) {
        viewers.RemoveDevice(static_cast<CSiteInfo*>(device)->GetFullID(), true);
    }
    // repaint() draws at once, unlike update(), so the cells already show the removal before the
    // profile is saved.
    if (centralWidget())
        for (CLiveviewView* cell : centralWidget()->findChildren<CLiveviewView*>())
            cell->repaint();
    // Comes last so that the profile is saved after the device's tiles have been removed.
    SaveLastProfile(false);
}

void CMainFrame::RebuildDeviceTree()
{
    if (m_deviceTab)
        m_deviceTab->BuildDeviceTree();
}

} // namespace vyra
