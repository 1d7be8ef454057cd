// The device tab: pane 127's page and its host, the ribbon's device commands, the tree mode
// of each ribbon page, and the device-tree icons that many places refresh.
#include "mainframe/devicetab/DeviceTabController.h"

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
#include "liveview/LayoutSelection.h"
#include "liveview/LiveviewView.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IIDialog.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/eventpanes/IEvents.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/maps/IMaps.h"
#include "mainframe/placement/ISelection.h"
#include "mainframe/playbacktab/IPlaybackTab.h"
#include "mainframe/settingsheet/ISettingsSheet.h"
#include "mainframe/users/IUsers.h"
#include "mainframe/wall/IWall.h"
#include "platform/ui/DockingPaneManager.h"

#include <QUrl>

#include <utility>

namespace vyra {

namespace {

// The NVR a device key (or a channel key) names; null when the device is unknown.
CDevice* NvrOfKey(CDeviceManager* devices, const QString& key)
{
    CDevice* device = nullptr;
    return devices && devices->FindDevice(key.section(QLatin1Char('/'), 0, 0), device) ? device
                                                                                       : nullptr;
}

} // namespace

// The device tab's windows read their texts again after a language change.
struct DeviceTabTexts final : IDialog {
    explicit DeviceTabTexts(CDeviceDlg* page)
        : m_page(page)
    {
    }
    void ReloadString() override
    {
        if (!m_page)
            return;
        m_page->ReloadString();
        m_page->AddDialog()->ReloadString();
        m_page->ModifyDialog()->ReloadString();
        m_page->FindBox()->ReloadString();
    }
    QPointer<CDeviceDlg> m_page;
};

DeviceTabController::DeviceTabController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<IDeviceTab&>(*this));
}

DeviceTabController::~DeviceTabController() = default;

void DeviceTabController::RegisterCommands()
{
    RegisterDeviceTabCommands();
}

void DeviceTabController::CreateWindows()
{
    CreateDeviceTab();
}

// ---- the page's host: what the device tab asks of the rest of the program

CDeviceManager* DeviceTabController::Devices()
{
    return m_frame.Devices();
}

CViewerManager* DeviceTabController::Viewers()
{
    return m_frame.Viewers();
}

int DeviceTabController::CurrentTab() const
{
    return m_frame.CurrentTab();
}

QWidget* DeviceTabController::FrameWindow()
{
    return m_frame.Window();
}

bool DeviceTabController::IsClosing() const
{
    return m_frame.IsClosing();
}

bool DeviceTabController::IsWallDeviceSelected()
{
    return m_links.Wall().IsWallDeviceSelected();
}

bool DeviceTabController::IsSiteOnEMap(const QString& key)
{
    CVyraClientDoc* doc = m_frame.Document();
    return doc && doc->GetEMapManager().IsSiteOnEMap(key);
}

bool DeviceTabController::HasActiveMap()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return false;
    // The geographic map shown by Google Map is the active map then: a camera dragged onto it
    // is offered to its page, which places it where the operator clicks.
    CEMapInfo* map = nullptr;
    CGoogleMapInfo* webMap = nullptr;
    return doc->GetEMapManager().GetActiveMap(map)
        || doc->GetEMapManager().GetActiveGoogleMap(webMap);
}

void DeviceTabController::RemoveMapSitesOfDevice(const QString& id)
{
    m_frame.ExecuteCommand(cmd::kRemoveMapSitesOfDevice, id);
}

void DeviceTabController::ReconnectMapCameras()
{
    m_frame.ExecuteCommand(cmd::kReconnectMapCameras, {});
}

void DeviceTabController::OnDeviceTreeDrag(const QString& key)
{
    m_links.Maps().OnDeviceTreeDrag(key);
}

void DeviceTabController::LocateCameraOnMap(const QString& key)
{
    m_links.Maps().LocateCameraOnMap(key);
}

void DeviceTabController::SaveSettings()
{
    m_frame.SaveSettings();
}

void DeviceTabController::SaveLastProfile(bool fromStore)
{
    m_frame.SaveLastProfile(fromStore);
}

void DeviceTabController::SaveLastProfileOnLiveview()
{
    if (m_frame.CurrentTab() != kRibbonTabLiveview || g_hSelectedGroupItem)
        return;
    m_frame.SaveLastProfile(false);
}

void DeviceTabController::SetupCameraEventDispatch()
{
    m_links.Events().SetupCameraEventDispatch();
}

void DeviceTabController::ReloadEventDispatch()
{
    m_links.Events().ReloadEventDispatch();
}

void DeviceTabController::RefreshAdvEventDeviceTree()
{
    m_links.Events().RefreshAdvEventDeviceTree();
}

void DeviceTabController::EnableUserInterface(bool on)
{
    m_frame.EnableUserInterface(on);
}

void DeviceTabController::StopCameraEventTimer()
{
    m_frame.KillTimer(6);
}

void DeviceTabController::StartCameraEventTimer()
{
    m_frame.SetTimer(6, 1000);
}

void DeviceTabController::SetViewerFlagForDevice(const QString& key, bool on)
{
    m_links.Selection().SetViewerFlagForDevice(key, on);
}

void DeviceTabController::RedrawLiveViews()
{
    if (QWidget* client = m_frame.ClientArea())
        client->update();
}

void DeviceTabController::ShowDeviceInLiveview(CDevice* device, bool restore)
{
    // Refused while the tab changes: a tile placed then would outlive the stop of the tab's
    // streams and miss the copy the tab keeps of its tiles. Refused too while the shown streams
    // stop (a smaller grid, Delete All, a layout or monitor shown), as a drop is: the camera
    // would play beside the stops, and the command that waits for them goes on to remove tiles
    // it never stopped.
    if (m_frame.IsTabChanging() || m_links.DeviceWorkers().StopsRunning() > 0)
        return;
    m_links.Selection().ShowDeviceInLiveview(device, restore);
}

int DeviceTabController::PlacementCell()
{
    return m_links.Selection().PlacementCell();
}

void DeviceTabController::SetLastShownKey(const QString& key)
{
    m_links.Selection().SetCurrentViewerID(key);
}

bool DeviceTabController::TakeCellJustAssigned()
{
    return std::exchange(g_bCellJustAssigned, false);
}

void DeviceTabController::ShowAbout()
{
    m_links.SettingsSheet().ShowAbout();
}

void DeviceTabController::ShowAccountManager()
{
    m_links.Users().ShowAccountManager();
}

void DeviceTabController::OpenWebPage(const QString& url)
{
    m_links.PlaybackTab().OpenNvrWebPage(url);
}

void DeviceTabController::EnableDisplayModeGroup(bool on)
{
    m_frame.EnableDisplayModeGroup(on);
}

void DeviceTabController::EnableAllViews(bool on)
{
    m_links.LiveGrid().EnableAllViews(on);
}

void DeviceTabController::DisableAllLiveview()
{
    m_links.DeviceWorkers().DisableAllLiveview();
}

CSeqManager* DeviceTabController::Sequences()
{
    CVyraClientDoc* doc = m_frame.Document();
    return doc ? &doc->GetSeqManager() : nullptr;
}

void DeviceTabController::FillSequenceCombos()
{
    m_links.Sequences().FillSequenceCombos();
}

void DeviceTabController::UpdateSequenceLayoutCombo()
{
    m_links.Sequences().UpdateSequenceLayoutCombo();
}

void DeviceTabController::SetSelectedGroupLayout(QTreeWidgetItem* item)
{
    // Refused while the tab changes, as a placed camera is: the layout's cameras would outlive
    // the stop of the tab's streams. The tree is built anew for the tab entered. Refused too
    // once the exit is under way: the exit has let the selection go, and the tree goes with
    // the pane.
    if (item && (m_frame.IsTabChanging() || m_frame.IsClosing()))
        return;
    g_hSelectedGroupItem = item;
    if (item)
        m_links.Sequences().ShowSelectedGroupLayout();
}

void DeviceTabController::RefreshLiveviewLayouts()
{
    m_frame.RefreshLiveviewLayouts();
}

void DeviceTabController::ShowLiveviewProfile()
{
    m_links.Sequences().ShowLiveviewProfile();
}

vyra::CVyraClientControl* DeviceTabController::ClientControl()
{
    return &m_frame.ClientControl();
}

void DeviceTabController::ShowNoDeviceInfo()
{
    m_links.Selection().ShowNoDeviceInfo();
}

void DeviceTabController::ShowDeviceInfo(CDevice* nvr)
{
    m_links.Selection().ShowDeviceInfo(nvr);
}

void DeviceTabController::ShowCameraInfo(CDevice* device)
{
    m_links.Selection().ShowCameraInfo(device);
}

void DeviceTabController::EnableModifyNVRButton(bool on)
{
    m_links.Selection().EnableModifyNVRButton(on);
}

// ---- the page

CDeviceDlg* DeviceTabController::DeviceTab() const
{
    return m_deviceTab;
}

void DeviceTabController::CreateDeviceTab()
{
    m_deviceTab = new CDeviceDlg(this, m_frame.Window());
    m_deviceTab->hide();
    m_frame.SetPaneDialog(kPaneDevice, m_deviceTab);
    m_texts = std::make_unique<DeviceTabTexts>(m_deviceTab);
    m_frame.DialogRegistry().Register(m_texts.get());
    // The Liveview grid follows the group part: a grid picked there belongs to the group layout.
    LayoutSelectionHooks& layouts = m_links.LiveGrid().LayoutHooks();
    layouts.devicePaneExists = [this] { return m_deviceTab != nullptr; };
    layouts.selectionInDeviceTree
        = [this] { return m_links.DeviceTab().IsSelectionInDeviceTree(); };
    layouts.groupItemSelected = [] { return g_hSelectedGroupItem != nullptr; };
    layouts.wallLayoutItemSelected = [] { return g_hSelectedWallLayoutItem != nullptr; };
    layouts.updateGroupLayout
        = [this](const CLayoutCells& cells) { m_links.Sequences().UpdateGroupLayout(cells); };
    m_links.Users().AddUserRightsStep([this] {
        if (m_deviceTab)
            m_deviceTab->RefreshForUser();
    });
    // The pane windows go at kShutdownPaneDialogs; the texts' entry goes before them.
    m_frame.AddShutdownStep(
        IFrameServices::kShutdownPanes, QStringLiteral("device tab texts"), [this] {
            if (m_texts)
                m_frame.DialogRegistry().Unregister(m_texts.get());
            g_hSelectedGroupItem = nullptr;
        });
}

void DeviceTabController::FollowTab(int tab)
{
    if (!m_deviceTab)
        return;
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
}

// The device messages (devicemsg/DeviceWorkersController.cpp) reach the page through these;
// the workers' reports arrive after the sending worker went on.
void DeviceTabController::UpdateNvrItemIcons(const QString& key)
{
    if (CDevice* device = NvrOfKey(Devices(), key); device && m_deviceTab)
        m_deviceTab->UpdateNVRItemIcons(device->GetID());
}

void DeviceTabController::RefreshNvrItem(const QString& key)
{
    if (CDevice* nvr = NvrOfKey(Devices(), key); nvr && m_deviceTab)
        m_deviceTab->RefreshNVRItem(nvr);
}

void DeviceTabController::RemoveDeviceItems(const QString& key)
{
    if (CDevice* nvr = NvrOfKey(Devices(), key); nvr && m_deviceTab)
        m_deviceTab->RemoveDeviceItems(nvr);
}

void DeviceTabController::OnTreeDeviceMessage(int id, const QString& key)
{
    if (m_deviceTab)
        m_deviceTab->OnCommand(id, key);
}

void DeviceTabController::RegisterDeviceTabCommands()
{
    auto page = [this]() -> CDeviceDlg* { return m_deviceTab; };
    m_frame.RegisterCommand(cmd::kAddNvr,
        [page](int, const QVariant&) {
            if (CDeviceDlg* tab = page())
                tab->ShowAddNVRDialog();
        },
        {});
    // "Add Camera" is the frame's own command too (the device menu shows the dialog itself).
    m_frame.RegisterCommand(cmd::kAddCamera,
        [page](int, const QVariant&) {
            if (CDeviceDlg* tab = page())
                tab->ShowAddCameraDialog();
        },
        {});
    m_frame.RegisterCommand(cmd::kModifyDevice,
        [page](int, const QVariant&) {
            if (CDeviceDlg* tab = page())
                tab->ShowModifyDialog();
        },
        {});
    m_frame.RegisterCommand(cmd::kDeleteDevice,
        [page](int, const QVariant&) {
            CDeviceDlg* tab = page();
            if (!tab)
                return;
            if (tab->Tree()->SelectedCount() < 2)
                tab->DeleteSelectedDevice();
            else
                tab->DeleteSelectedDevices();
        },
        {});
    m_frame.RegisterCommand(cmd::kReconnectDevice,
        [page](int, const QVariant&) {
            if (CDeviceDlg* tab = page())
                tab->ReconnectSelectedDevice();
        },
        {});
    RegisterLanSearch(); // DeviceTabLanSearch.cpp
}

// The frame's sequence-tree commands act on the group part of the device tab.
bool DeviceTabController::AddSequenceGroup()
{
    return m_deviceTab && m_deviceTab->AddSequenceGroup();
}

bool DeviceTabController::DeleteSelectedTreeGroup()
{
    return m_deviceTab && m_deviceTab->DeleteSelectedGroup();
}

void DeviceTabController::RenameSelectedGroupItem()
{
    if (m_deviceTab)
        m_deviceTab->RenameSelectedGroupItem();
}

void DeviceTabController::AddSequenceLayout()
{
    if (m_deviceTab)
        m_deviceTab->AddSequenceLayout();
}

void DeviceTabController::DeleteSelectedGroupLayouts()
{
    if (m_deviceTab)
        m_deviceTab->DeleteSelectedGroupLayouts();
}

void DeviceTabController::SelectGroupRoot(bool tourRunning)
{
    if (!m_deviceTab)
        return;
    QTreeWidgetItem* item = tourRunning ? m_deviceTab->FindGroupRootItem() : nullptr;
    if (!item)
        item = m_deviceTab->Tree()->topLevelItem(0);
    if (item)
        m_deviceTab->Tree()->SelectItem(item);
}

bool DeviceTabController::SelectedGroupLayout(QString& groupGuid, QString& layoutGuid) const
{
    return m_deviceTab && m_deviceTab->SelectedGroupLayout(groupGuid, layoutGuid);
}

QString DeviceTabController::SelectedDeviceKey() const
{
    CDeviceItemInfo* data = m_deviceTab
        ? CDevicePanel::DeviceData(m_deviceTab->Tree()->FirstSelectedItem())
        : nullptr;
    return data ? data->m_strKey : QString();
}

// Without a device pane the selection counts as lying in the device tree.
bool DeviceTabController::IsSelectionInDeviceTree() const
{
    return !m_deviceTab || m_deviceTab->IsSelectionInDeviceTree();
}

// A click on a cell selects its device in the device tree.
void DeviceTabController::SelectDeviceOfCell(const QString& key)
{
    if (CDeviceDlg* tree = DeviceTab(); tree && !key.isEmpty())
        tree->SelectDeviceItem(key);
}

int DeviceTabController::GetTreeMode() const
{
    return m_deviceTab ? m_deviceTab->GetTreeMode() : 0;
}

void DeviceTabController::SetFindStartKey(const QString& key)
{
    if (m_deviceTab)
        m_deviceTab->SetFindStartKey(key);
}

void DeviceTabController::UpdateDeviceTreeState(CDevice* device, bool ignoreTiles)
{
    if (m_deviceTab && m_frame.Document())
        m_deviceTab->UpdateDeviceTreeState(device, ignoreTiles);
}

void DeviceTabController::OnDeviceChanged(CDevice* device)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || !device)
        return;
    CViewerManager& viewers = doc->GetViewerManager();
    if (device->GetType() == CDevice::TypeNVR) {
        const auto channels = static_cast<CNVSInfo*>(device)->Channels();
        for (const auto& channel : *channels)
            viewers.RemoveDeviceEverywhere(channel->GetFullID());
    } else if (device->GetType() == CDevice::TypeCamera) {
        // Every cell of it: a camera dropped on a second cell shows there too.
        viewers.RemoveDeviceEverywhere(static_cast<CSiteInfo*>(device)->GetFullID());
    }
    if (QWidget* client = m_frame.ClientArea())
        for (CLiveviewView* cell : client->findChildren<CLiveviewView*>())
            cell->repaint();
    m_frame.SaveLastProfile(false);
}

void DeviceTabController::RebuildDeviceTree()
{
    if (m_deviceTab)
        m_deviceTab->BuildDeviceTree();
}

} // namespace vyra
