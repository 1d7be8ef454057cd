// The device operations of the device tab: show the dialogs, add a new device's item, and the
// reconnect, modify and delete workers (one std::thread per device, waited for under the busy
// box, which is application-modal so nothing starts a second operation meanwhile).
#include "devicemgmt/DeviceDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "controls/ProgressBarDlg.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceAddressUse.h"
#include "devicemgmt/CameraInfoProbe.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/DeviceTreeItem.h"
#include "devicemgmt/FindControl.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devicemgmt/SearchDevicesDlg.h"
#include "devices/DeviceClock.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/SystemHelpers.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <thread>

using vyra::StringTable;
using vyra::WithColon;

namespace {

std::atomic<int> g_reconnectIdleTimeoutMs { 30000 };

// Commands of the frame that run map work on the UI thread for a worker.
constexpr int kRemoveMapSitesOfDevice = 32960;
constexpr int kReconnectMapCameras = 32961;

// Waits (device clock, 50 ms steps) until the background reconnect of the device is idle; after
// the time-out the worker goes on all the same, so the frame is never left disabled.
void WaitReconnectIdle(CDevice& device)
{
    const uint64_t start = CDeviceClock::NowMs();
    auto* nvr = dynamic_cast<CNVSInfo*>(&device);
    while (!device.IsReconnectIdle()) {
        // The operator's command supersedes an NVR's own attempt: its connects (dead cameras on
        // connections of their own among them) end now; again each time, one may begin.
        if (nvr)
            nvr->AbortReconnectAttempt();
        if (CDeviceClock::NowMs() - start >= uint64_t(g_reconnectIdleTimeoutMs.load())) {
            vyra::Trace(QStringLiteral("Device tab: the reconnect of %1 stayed busy; going on\r\n")
                            .arg(device.GetName()));
            return;
        }
        CDeviceClock::SleepMs(50);
    }
}

vyra::CommandTarget* ReportTarget(vyra::CommandTarget* page)
{
    vyra::CommandTarget* main = vyra::MainCommandTarget();
    return main ? main : page;
}

// The tiles of a deleted device go, also from the layouts stored per key: all of them, as a
// camera may show in several cells.
void RemoveDeviceTiles(CViewerManager* viewers, const std::shared_ptr<CDevice>& device)
{
    if (!viewers || !device)
        return;
    if (device->GetType() != CDevice::TypeNVR) {
        viewers->RemoveDeviceEverywhere(static_cast<CSiteInfo*>(device.get())->GetFullID());
        return;
    }
    const auto channels = static_cast<CNVSInfo*>(device.get())->Channels();
    for (const auto& channel : *channels)
        viewers->RemoveDeviceEverywhere(channel->GetFullID());
    // And the tiles kept for channels it lists no more (or lists not yet).
    viewers->RemoveDeviceTilesOf(device->GetID());
}

int ConnectionIdOf(CDevice* device)
{
    if (!device)
        return -1;
    if (device->GetType() == CDevice::TypeNVR)
        return static_cast<CNVSInfo*>(device)->GetConnectionID();
    return static_cast<CSiteInfo*>(device)->GetConnectionID();
}

} // namespace

int CDeviceDlg::ReconnectIdleTimeoutMs()
{
    return g_reconnectIdleTimeoutMs.load();
}

void CDeviceDlg::SetReconnectIdleTimeoutMs(int ms)
{
    g_reconnectIdleTimeoutMs = ms;
}

bool CDeviceDlg::BeginOperation()
{
    // Once the exit is under way (its waits run events) nothing new starts: the settings are
    // saved already, and the exit is taking the devices down.
    if (m_bBusy || (m_host && m_host->IsClosing()))
        return false;
    m_bBusy = true;
    return true;
}

void CDeviceDlg::EndOperation()
{
    m_bBusy = false;
}

// ---------------------------------------------------------------------------------------------
// Dialogs

bool CDeviceDlg::ShowAddNVRDialog()
{
    if (!MayAdd())
        return false;
    m_addDlg->setWindowTitle(StringTable::Load(124));
    m_addDlg->SetNameLabel(WithColon(StringTable::Load(107)));
    m_addDlg->SetMode(0);
    m_addDlg->show();
    m_addDlg->raise();
    m_addDlg->activateWindow();
    return true;
}

bool CDeviceDlg::ShowAddCameraDialog()
{
    if (!MayAdd())
        return false;
    m_addDlg->setWindowTitle(StringTable::Load(308));
    m_addDlg->SetNameLabel(WithColon(StringTable::Load(203)));
    m_addDlg->SetMode(1);
    m_addDlg->show();
    m_addDlg->raise();
    return true;
}

bool CDeviceDlg::ShowFindDialog()
{
    if (!MayFind())
        return false;
    m_findBox->show();
    m_findBox->raise();
    return true;
}

bool CDeviceDlg::ShowAboutDialog()
{
    if (m_host)
        m_host->ShowAbout();
    return true;
}

bool CDeviceDlg::ShowSearchDevicesDialog()
{
    vyra::CVyraClientControl* control = m_host ? m_host->ClientControl() : nullptr;
    if (!control || !MaySearch())
        return false;
    if (!m_searchDlg) {
        m_searchDlg = new CSearchDevicesDlg(this, control, this);
        m_searchDlg->setWindowFlag(Qt::Dialog);
    }
    m_searchDlg->show();
    m_searchDlg->raise();
    return true;
}

void CDeviceDlg::SyncSearchList(const QString& address, CDevice* device, bool released)
{
    if (m_searchDlg)
        m_searchDlg->SyncDevice(address, device, released);
}

bool CDeviceDlg::ShowModifyDialog()
{
    QTreeWidgetItem* item = m_tree->FirstSelectedItem();
    CDevice* device = DeviceOf(item);
    // Only a top-level device has a connection of its own to modify: a channel (or an NVR
    // under an NVR) lives on its NVR's, and reconnecting it alone would cut its video off.
    if (!device || !device->IsType(0) || !m_host || m_bBusy || !MayModify(device->GetID()))
        return false;
    if (!device->IsReconnectPaused())
        device->SetReconnectPaused(true);
    const bool nvr = device->GetType() == CDevice::TypeNVR && device->IsType(0);
    const QString label = WithColon(StringTable::Load(nvr ? 107 : 203));
    m_host->EnableUserInterface(false);
    m_modifyDlg->SetValues(device->GetID(), device->GetName(), device->GetIP(), device->GetPort(0),
        device->GetUsername(), device->GetPassword(), label);
    m_modifyDlg->show();
    m_modifyDlg->raise();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Adding

int CDeviceDlg::AddDeviceItem(const QString& id)
{
    CDevice* device = FindDevice(id);
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!device || !root)
        return -1;
    // The device goes into the tree as the page's own build would put it: the Playback page
    // lists only the playback NVRs, the other pages every device but those.
    const bool playbackNvr = device->GetType() == CDevice::TypeNVR
        && CDeviceTreeBuilder::IsPlaybackPlugin(device->GetPluginName());
    const bool playbackPage = m_nTreeMode == CDeviceTreeBuilder::ModePlayback;
    CDeviceTreeItem* item = nullptr;
    if (!playbackNvr && !playbackPage) {
        int icon = device->GetNVRFamily() == 4 ? devtree::kIconKestNvr : devtree::kIconMollNvr;
        if (device->GetType() == CDevice::TypeCamera)
            icon = static_cast<CSiteInfo*>(device)->GetConnectionID() >= 0 ? devtree::kIconCamera
                                                                           : devtree::kIconLost;
        item = m_tree->InsertItem(device->GetName(), icon, root);
        item->m_device = std::make_unique<CDeviceItemInfo>();
        item->m_device->m_strKey = id;
        ListDeviceItem(item);
        m_keyMap[id] = item;
    }
    SyncSearchList(device->GetIP(), device, false);
    m_host->Devices()->UpdateDeviceCopy(id, device, 1);
    if (item)
        AddNVRChildren(device, item);
    else if (playbackNvr && playbackPage)
        BuildDeviceTree();
    // The event set-up over the copies, handed to the dispatch thread: its reload pumps
    // messages, so nothing of the tree or the device is used after it.
    IDeviceTabHost* host = m_host;
    host->SetupCameraEventDispatch();
    host->SaveSettings();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Reconnect

bool CDeviceDlg::ReconnectSelectedDevice()
{
    QTreeWidgetItem* item = m_tree->FirstSelectedItem();
    if (!item || item == m_tree->topLevelItem(0) || !m_host || !m_host->Devices())
        return false;
    CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
    return data && ReconnectDevice(data->m_strKey);
}

bool CDeviceDlg::ReconnectDevice(const QString& key)
{
    if (!m_host || !m_host->Devices())
        return false;
    std::shared_ptr<CDevice> device = m_host->Devices()->FindDeviceShared(key);
    if (!device || !MayReconnect(key) || !BeginOperation())
        return false;
    m_busyBox->ShowBox();
    m_host->EnableUserInterface(false);
    m_host->SetViewerFlagForDevice(device->GetID(), false);
    vyra::CommandTarget* target = ReportTarget(this);
    std::thread worker([device, key, target] {
        if (!device->IsLinkUp())
            device->SetLinkUp(true);
        WaitReconnectIdle(*device);
        {
            vyra::CsLock lock(g_csDevices);
            device->Disconnect(true);
        }
        const bool ok = device->Connect(-1);
        if (!ok) {
            device->SetLinkUp(false);
            return;
        }
        device->SetConnectionLost(false);
        // A camera of the list that was down at the start was not asked for its streams then.
        if (auto* camera = dynamic_cast<CSiteInfo*>(device.get()); camera && !camera->GetParent())
            vyra::CompleteStoredCameraStreams(*camera);
        vyra::SendCommand(target, kReconnectMapCameras);
        vyra::SendCommand(target, kDeviceReconnected, key);
        vyra::Trace(QStringLiteral("==== Manual Reconnect Device : Reconnect NVR[%1]!!====\r\n")
                        .arg(ConnectionIdOf(device.get())));
    });
    // A close confirmed in the wait takes the pane along: nothing of it is used then.
    const QPointer<CDeviceDlg> self(this);
    vyra::WaitForThread(worker);
    if (!self)
        return false;
    m_host->SetViewerFlagForDevice(device->GetID(), true);
    m_host->EnableUserInterface(true);
    m_busyBox->SetDone();
    EndOperation();
    return ConnectionIdOf(device.get()) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Modify

void CDeviceDlg::CancelModify(const QString& key)
{
    // The pause the modify question set must not outlive it: the NVR would never reconnect by
    // itself again.
    if (CDevice* device = FindDevice(key))
        device->SetReconnectPaused(false);
    if (m_host)
        m_host->EnableUserInterface(true);
}

void CDeviceDlg::ModifyDevice(const MODIFY_DEVICE_PARAM& p)
{
    if (!m_host || !m_host->Devices())
        return;
    std::shared_ptr<CDevice> device = m_host->Devices()->FindDeviceShared(p.key);
    if (!device || !device->IsType(0) || !MayModify(device->GetID()) || !BeginOperation()) {
        if (device && device->IsReconnectPaused())
            device->SetReconnectPaused(false);
        m_host->EnableUserInterface(true);
        return;
    }
    m_busyBox->ShowBox();
    device->SetName(p.name);
    device->SetIP(p.address);
    device->SetPort(p.port, 0);
    device->SetUsername(p.username);
    device->SetPassword(p.password);
    const QString id = device->GetID();
    m_host->SetViewerFlagForDevice(id, false);
    m_host->OnDeviceChanged(device.get());
    CDeviceManager* devices = m_host->Devices();
    vyra::CommandTarget* target = ReportTarget(this);
    std::thread worker([device, id, devices, target] {
        if (!device->IsLinkUp())
            device->SetLinkUp(true);
        WaitReconnectIdle(*device);
        {
            vyra::CsLock lock(g_csDevices);
            device->Disconnect(true);
        }
        vyra::CallOnUiThread([&] {
            devices->UpdateDeviceCopy(id, nullptr, 2);
            devices->ClearNVRChannels(id);
        });
        const bool ok = device->Connect(-1);
        if (ok) {
            device->SetConnectionLost(false);
        } else {
            device->SetLinkUp(false);
            device->SetConnectionLost(true);
        }
        vyra::SendCommand(target, kDeviceModified, id);
        vyra::Trace(QStringLiteral("==== Manual Modify Device : Modify NVR[%1]!!====\r\n")
                        .arg(ConnectionIdOf(device.get())));
    });
    const QPointer<CDeviceDlg> self(this); // as in ReconnectDevice
    vyra::WaitForThread(worker);
    if (!self)
        return;
    m_host->SetViewerFlagForDevice(id, true);
    if (device->IsReconnectPaused())
        device->SetReconnectPaused(false);
    m_host->SetupCameraEventDispatch();
    if (!self) // its reload runs events
        return;
    m_host->EnableUserInterface(true);
    m_busyBox->SetDone();
    EndOperation();
    // A refused connection is said: the device stays, marked lost, with the new values.
    const int code = ConnectionIdOf(device.get());
    const QString text = code < 0 ? CAddNVRDlg::RefusalText(code, device->GetName()) : QString();
    if (!text.isEmpty())
        vyra::MessageBox::Show(this, text, vyra::MB_OK);
}

// ---------------------------------------------------------------------------------------------
// Delete

bool CDeviceDlg::DeleteSelectedDevice()
{
    QTreeWidgetItem* item = m_tree->FirstSelectedItem();
    CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
    if (!data || !m_host || !m_host->Devices() || m_bBusy || !MayDelete({ data->m_strKey }))
        return false;
    std::shared_ptr<CDevice> device = m_host->Devices()->FindDeviceShared(data->m_strKey);
    if (!device || !device->IsType(0))
        return false;
    if (!device->IsReconnectPaused())
        device->SetReconnectPaused(true);
    if (!device->IsLinkUp())
        device->SetLinkUp(true);
    const bool nvr = device->GetType() == CDevice::TypeNVR;
    // The question's loop may rebuild the tree: the item's data is not read after it.
    const QString key = data->m_strKey;
    QString question = StringTable::Load(158);
    // The kind and the name of the device, so that the operator sees which one goes.
    question.replace(QStringLiteral("%1"),
        QStringLiteral("%1 \"%2\"")
            .arg(nvr ? QStringLiteral("NVR") : StringTable::Load(330), device->GetName()));
    // The question waits: the user who answers it is the one asked again.
    if (vyra::MessageBox::Show(this, question, vyra::MB_OKCANCEL) != vyra::IDOK
        || !MayDelete({ key }) || !BeginOperation()) {
        if (device->IsReconnectPaused())
            device->SetReconnectPaused(false);
        vyra::PumpMessages(200);
        return true;
    }
    const QString id = device->GetID();
    m_host->StopCameraEventTimer();
    m_busyBox->ShowBox();
    m_host->EnableUserInterface(false);
    m_host->SetViewerFlagForDevice(id, false);
    CViewerManager* viewers = m_host->Viewers();
    CDeviceManager* devices = m_host->Devices();
    vyra::CommandTarget* target = ReportTarget(this);
    std::thread worker([device, id, key, viewers, devices, target] {
        if (device->IsReconnectActive())
            device->SetReconnectActive(false);
        WaitReconnectIdle(*device);
        {
            vyra::CsLock lock(g_csDevices);
            device->Disconnect(true);
        }
        vyra::SendCommand(target, kRemoveMapSitesOfDevice, id);
        vyra::CallOnUiThread([&] {
            devices->UpdateDeviceCopy(id, nullptr, 2);
            RemoveDeviceTiles(viewers, device);
        });
        vyra::SendCommand(target, kDeviceDeleted, key);
        vyra::Trace(QStringLiteral("==== Manual Delete Device : Delete NVR!!====\r\n"));
    });
    const QPointer<CDeviceDlg> self(this); // as in ReconnectDevice
    vyra::WaitForThread(worker);
    if (!self)
        return true;
    m_host->EnableUserInterface(true);
    // The 32898 handling may have rebuilt nothing yet: find the item again by its key.
    if (QTreeWidgetItem* gone = FindDeviceItem(key))
        DeleteItemWithChildren(gone);
    else if (QTreeWidgetItem* root = m_tree->topLevelItem(0)) {
        for (int i = 0; i < root->childCount(); ++i) {
            CDeviceItemInfo* d = CDevicePanel::DeviceData(root->child(i));
            if (d && d->m_strKey == key) {
                DeleteItemWithChildren(root->child(i));
                break;
            }
        }
    }
    ShowRootAfterDelete();
    m_busyBox->SetDone();
    m_host->StartCameraEventTimer();
    EndOperation();
    vyra::PumpMessages(200);
    return true;
}

void CDeviceDlg::ShowRootAfterDelete()
{
    // The items went without their selection being reported: the task pane would go on
    // showing a device that is no more.
    if (QTreeWidgetItem* root = m_tree->topLevelItem(0))
        m_tree->SelectItem(root);
    if (m_host)
        m_host->ShowNoDeviceInfo();
}

void CDeviceDlg::BatchDisconnect(const std::map<QString, std::shared_ptr<CDevice>>& devices)
{
    // Every device is disconnected on its own thread, once its own reconnect is idle (a busy one
    // holds back no other), under the device lock as in the single Delete: a stop of the shown
    // streams never meets a disconnect on a connection. Each takes the lock only after its wait,
    // as an NVR's attempt takes it too; none is removed before its disconnect has returned.
    vyra::Trace(QStringLiteral("==========Start Disconnect Device==========\r\n"));
    std::vector<std::thread> workers;
    workers.reserve(devices.size());
    for (const auto& entry : devices)
        workers.emplace_back([device = entry.second] {
            device->SetReconnectActive(false);
            WaitReconnectIdle(*device);
            vyra::CsLock lock(g_csDevices);
            device->DisconnectFor(device.get());
        });
    vyra::WaitForThreads(workers);
    vyra::Trace(QStringLiteral("==========All Device Disconnect done!!=========="));
}

bool CDeviceDlg::DeleteSelectedDevices()
{
    QList<QTreeWidgetItem*> selected = m_tree->SelectedItemsInOrder();
    if (selected.isEmpty() || m_bBusy)
        return false;
    for (QTreeWidgetItem* item : std::as_const(selected)) {
        if (CDevicePanel::ItemIcon(CDevicePanel::TopLevelOf(item)) == devtree::kIconGroupRoot)
            return false;
    }
    if (!m_host || !m_host->Devices())
        return false;
    // The question's loop may rebuild the tree (an NVR's reconnect replaces its channel
    // items): the selection is kept by key and its items are found again after it.
    QStringList keys;
    QStringList deleted; // the top-level devices among them: these go
    for (QTreeWidgetItem* item : std::as_const(selected)) {
        if (CDeviceItemInfo* data = CDevicePanel::DeviceData(item)) {
            keys << data->m_strKey;
            if (CDevice* device = FindDevice(data->m_strKey); device && device->IsType(0))
                deleted << data->m_strKey;
        }
    }
    if (!MayDelete(deleted))
        return false;
    QString question = StringTable::Load(227);
    question.replace(QStringLiteral("%1"), QString::number(selected.size()));
    if (vyra::MessageBox::Show(this, question, vyra::MB_OKCANCEL) != vyra::IDOK
        || !MayDelete(deleted))
        return false;
    selected.clear();
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    for (const QString& key : std::as_const(keys)) {
        QTreeWidgetItem* item = FindDeviceItem(key);
        for (int i = 0; !item && root && i < root->childCount(); ++i) {
            CDeviceItemInfo* d = CDevicePanel::DeviceData(root->child(i));
            if (d && d->m_strKey == key)
                item = root->child(i);
        }
        // One gone meanwhile is skipped.
        if (item && !selected.contains(item))
            selected.append(item);
    }
    if (!BeginOperation())
        return false;
    m_host->StopCameraEventTimer();
    m_busyBox->ShowBox();
    m_host->EnableUserInterface(false);
    CDeviceManager* devices = m_host->Devices();
    std::map<QString, std::shared_ptr<CDevice>> deletion;
    for (int i = 0; i < selected.size(); ++i) {
        QTreeWidgetItem* item = selected[i];
        if (item == root)
            continue;
        // Channels and child NVRs selected with their NVR go with it.
        for (int j = selected.size() - 1; j > i; --j) {
            for (QTreeWidgetItem* p = selected[j]->parent(); p; p = p->parent()) {
                if (p == item) {
                    selected.removeAt(j);
                    break;
                }
            }
        }
        CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
        std::shared_ptr<CDevice> device
            = data ? devices->FindDeviceShared(data->m_strKey) : nullptr;
        if (!device || !device->IsType(0))
            continue;
        device->SetReconnectPaused(true);
        device->SetLinkUp(true);
        deletion[device->GetID()] = device;
        ForgetDeviceItems(device->GetID(), true);
        DeleteItemWithChildren(item);
    }
    const QPointer<CDeviceDlg> self(this); // as in ReconnectDevice
    BatchDisconnect(deletion);
    if (!self)
        return true;
    m_host->EnableUserInterface(true);
    CViewerManager* viewers = m_host->Viewers();
    for (const auto& [id, device] : deletion) {
        // Freed once no other device left in the list (nor one deleted later) has the address.
        if (DevicesAtAddress(*devices, device->GetIP()) <= 1)
            SyncSearchList(device->GetIP(), nullptr, true);
        m_host->RemoveMapSitesOfDevice(id);
        devices->UpdateDeviceCopy(id, nullptr, 2);
        RemoveDeviceTiles(viewers, device);
        devices->RemoveDevice(id);
    }
    m_host->RedrawLiveViews();
    m_host->RefreshAdvEventDeviceTree();
    m_host->SaveSettings();
    m_host->SaveLastProfileOnLiveview();
    ShowRootAfterDelete();
    m_busyBox->SetDone();
    m_host->StartCameraEventTimer();
    EndOperation();
    return true;
}
