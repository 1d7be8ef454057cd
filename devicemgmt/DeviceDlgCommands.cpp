// The device tab's commands: the completion messages of the device workers and the commands of
// the tree's menus.
#include "devicemgmt/DeviceDlg.h"

#include "accounts/Account.h"
#include "controls/ProgressBarDlg.h"
#include "devicemgmt/DeviceAddressUse.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devices/DeviceManager.h"
#include "platform/core/Waits.h"

#include <QPointer>
#include <QUrl>

// ---------------------------------------------------------------------------------------------
// Completion messages

bool CDeviceDlg::OnCommand(int id, const QVariant& arg)
{
    if (id != kDeviceReconnected && id != kDeviceDeleted && id != kDeviceModified)
        return false;
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    if (!devices)
        return true;
    const QString key = arg.toString();
    if (id == kDeviceDeleted) {
        CDevice* device = FindDevice(key);
        if (!device)
            return true;
        const QString deviceId = device->GetID();
        // The search list frees the address when no other device of the list shares it.
        if (DevicesAtAddress(*devices, device->GetIP()) <= 1)
            SyncSearchList(device->GetIP(), nullptr, true);
        ForgetDeviceItems(deviceId, true);
        devices->RemoveDevice(deviceId);
        m_host->RedrawLiveViews();
        m_host->SaveSettings();
        return true;
    }
    if (id == kDeviceModified) {
        m_host->ReconnectMapCameras();
        BuildDeviceTree();
        if (CDevice* device = FindDevice(key))
            devices->UpdateDeviceCopy(device->GetID(), device, 1);
    } else {
        BuildDeviceTree();
    }
    // The selection's follow-up and the reload wait with events running: a close confirmed
    // there takes the pane along, and the close saves.
    const QPointer<CDeviceDlg> self(this);
    m_tree->SelectItem(m_tree->topLevelItem(0));
    if (!self)
        return true;
    m_host->ReloadEventDispatch();
    if (!self)
        return true;
    m_host->SaveSettings();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Commands of the tree's menus

void CDeviceDlg::OnPanelCommand(int id)
{
    switch (id) {
    case 32776:
        ShowAddNVRDialog();
        return;
    case 32782:
        ShowAddCameraDialog();
        return;
    case 32862:
        ReconnectSelectedDevice();
        return;
    case 61458:
        ShowModifyDialog();
        return;
    case 61459:
        if (m_tree->SelectedCount() < 2)
            DeleteSelectedDevice();
        else
            DeleteSelectedDevices();
        return;
    case 32786: {
        QTreeWidgetItem* item = m_tree->FirstSelectedItem();
        if (!item || !m_host)
            return;
        CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
        const QString key = data ? data->m_strKey : QString();
        m_host->EnableUserInterface(false);
        m_busyBox->ShowBox();
        // Each pause and the placement run events: a close confirmed in them takes the pane
        // along, and nothing of it is used then.
        const QPointer<CDeviceDlg> self(this);
        vyra::PumpMessages(100);
        if (!self)
            return;
        // The tree may be rebuilt in the pause: the device is found again by its key. A device
        // deleted meanwhile shows nothing (null would show every device). Held across the
        // placement, which may connect the camera while its NVR's reconnect rebuilds channels.
        const std::shared_ptr<CDevice> device = key.isEmpty() || !m_host->Devices()
            ? nullptr
            : m_host->Devices()->FindDeviceShared(key);
        if (key.isEmpty() || device)
            m_host->ShowDeviceInLiveview(device.get(), false);
        if (!self)
            return;
        m_busyBox->SetDone();
        vyra::PumpMessages(100);
        if (!self)
            return;
        m_host->EnableUserInterface(true);
        return;
    }
    case 32885: {
        QTreeWidgetItem* item = m_tree->FirstSelectedItem();
        CDevice* device = DeviceOf(item);
        // Not the web page of a device the user may not use.
        if (!device || !m_host || !MayUseDevice(CDevicePanel::DeviceData(item)->m_strKey))
            return;
        // Only a URL made of a valid host and port is opened.
        bool ok = false;
        const int port = device->GetPort(0).toInt(&ok);
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(device->GetIP(), QUrl::StrictMode);
        url.setPort(port);
        if (ok && port >= 1 && port <= 65535 && url.isValid() && !url.host().isEmpty())
            m_host->OpenWebPage(url.toString());
        return;
    }
    case 32818:
        AddSequenceGroup();
        return;
    case 32819:
        AddSequenceLayout();
        return;
    case 32826:
        DeleteSelectedGroup();
        return;
    case 32817: // "Delete" of several group items: the selected layouts go
    case 32827: {
        // Layouts go only with the right to delete layouts, whichever menu offered it.
        CAccount account;
        CurrentAccount(account);
        if (account.HasAuthority_SeqManager_LayoutSetting_Del())
            DeleteSelectedGroupLayouts();
        return;
    }
    case 32829:
    case 32831:
        RenameSelectedGroupItem();
        return;
    case 32832:
        ShowFindDialog();
        return;
    case 32871:
        if (m_host)
            m_host->ShowAccountManager();
        return;
    default:
        return;
    }
}
