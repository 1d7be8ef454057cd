// What the device tree's selection changes and double clicks set off in the frame.
#include "devicemgmt/DeviceDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"

#include <utility>

void CDeviceDlg::OnTreeSelectionChanged(QTreeWidgetItem* item, bool)
{
    if (!m_host || !item || m_tree->IsClearing())
        return;
    const int mode = m_nTreeMode;
    // A device the account may not use gives no follow-up on either page.
    auto allowed = [item] {
        CAccount account;
        CurrentAccount(account);
        return account.IsDeviceAllowed(CDevicePanel::DeviceData(item)->m_strKey);
    };
    if (mode == 0) {
        SetFindStartItem(item);
        QTreeWidgetItem* top = CDevicePanel::TopLevelOf(item);
        if (CDevicePanel::ItemSelectedIcon(top) == devtree::kIconGroupRoot) {
            // The group part: a selected layout is shown for editing.
            OnGroupItemSelected(item);
            return;
        }
        CDevice* device = DeviceOf(item);
        if (device) {
            if (!allowed())
                return;
            SetFindStartKey(CDevicePanel::DeviceData(item)->m_strKey);
            if (device->GetType() == CDevice::TypeNVR) {
                m_host->ShowDeviceInfo(device);
                // An NVR under an NVR is modified with its parent.
                m_host->EnableModifyNVRButton(m_tree->SelectedCount() < 2 && device->IsType(0));
            } else {
                m_host->ShowCameraInfo(device);
            }
            return;
        }
        if (item == m_tree->topLevelItem(0)) {
            m_host->ShowNoDeviceInfo();
            SetFindStartKey(QString());
            // Edits of the live view made while a group (or nothing) was selected are kept
            // first; the frame keeps only the operator's own tiles, never a group layout's.
            // Logged out, the tiles on screen are nobody's to keep or to bring back.
            if (!g_bLoggedOut)
                m_host->RefreshLiveviewLayouts();
            SetSelectedLayoutItem(nullptr);
            // Back from the group part: the operator's own live view returns, unless a camera
            // was just placed in a cell (the profile would take it away again).
            if (!m_host->TakeCellJustAssigned() && !std::exchange(m_bLiveviewReturn, true)
                && !g_bLoggedOut)
                m_host->ShowLiveviewProfile();
            m_host->EnableDisplayModeGroup(true);
            m_host->EnableAllViews(true);
        }
        return;
    }
    if (mode == 2) {
        if (CDevice* device = DeviceOf(item)) {
            if (!allowed())
                return;
            if (device->GetType() == CDevice::TypeNVR)
                m_host->ShowDeviceInfo(device);
            else
                m_host->ShowCameraInfo(device);
        }
    }
}

void CDeviceDlg::OnTreeDoubleClick()
{
    QTreeWidgetItem* item = m_tree->FirstSelectedItem();
    if (!m_host || m_nTreeMode == 1 || !item)
        return;
    CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
    CAccount account;
    CurrentAccount(account);
    if (m_nTreeMode == 2) {
        // The map's locate waits (its dispatch reload pumps) and the tree may be built again
        // meanwhile: the key goes as a copy of its own.
        if (data && account.IsDeviceAllowed(data->m_strKey) && data->m_bOnMap)
            m_host->LocateCameraOnMap(QString(data->m_strKey));
        return;
    }
    if (m_nTreeMode == 3 && !m_host->IsWallDeviceSelected())
        return;
    if (!data || !account.IsDeviceAllowed(data->m_strKey))
        return;
    // Held across the placement, which may connect the camera while the NVR's reconnect
    // rebuilds its channels.
    const std::shared_ptr<CDevice> held
        = m_host->Devices() ? m_host->Devices()->FindDeviceShared(data->m_strKey) : nullptr;
    CDevice* device = held.get();
    CViewerManager* viewers = m_host->Viewers();
    if (!device || device->GetType() != CDevice::TypeCamera || !viewers)
        return;
    const int cell = m_host->PlacementCell();
    if (cell < 0)
        return;
    m_host->ShowDeviceInLiveview(device, false);
    CViewerInfo* tile = nullptr;
    if (!viewers->FindByCellIndex(cell, &tile) || !tile || tile->GetDeviceID().isEmpty())
        return;
    m_host->SetLastShownKey(tile->GetDeviceID());
    // The Video Wall page's tiles are the wall's, never the operator's live view. A camera
    // placed into a group layout being edited belongs to that layout: back at the device root
    // the operator's own view returns.
    if (m_nTreeMode != 3) {
        if (m_selectedLayoutItem)
            m_host->TakeCellJustAssigned();
        m_host->SaveLastProfile(false);
    }
}
