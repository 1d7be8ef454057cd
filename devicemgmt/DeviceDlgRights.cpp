// The device tab's colouring by the current account's rights, the rights its operations ask
// when they are used, and its refresh after a change of user.
#include "devicemgmt/DeviceDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DeviceKeySet.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeBuilder.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/FindControl.h"
#include "devicemgmt/GroupItemInfo.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devicemgmt/SearchDevicesDlg.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace {

// The right of the current user, who must be logged in.
bool CurrentUserHas(bool (CAccount::*right)() const)
{
    CAccount account;
    CDeviceDlg::CurrentAccount(account);
    return !g_bLoggedOut && (account.*right)();
}

} // namespace

bool CDeviceDlg::MayAdd()
{
    return CurrentUserHas(&CAccount::HasAuthority_DeviceSetting_Add);
}

bool CDeviceDlg::MaySearch()
{
    return CurrentUserHas(&CAccount::HasAuthority_DeviceSetting_Search);
}

bool CDeviceDlg::MayFind()
{
    return CurrentUserHas(&CAccount::HasAuthority_FindDevice);
}

bool CDeviceDlg::MayUseDevice(const QString& deviceKey)
{
    CAccount account;
    CurrentAccount(account);
    return !g_bLoggedOut && account.IsDeviceAllowed(deviceKey);
}

bool CDeviceDlg::MayReconnect(const QString& deviceKey)
{
    return CurrentUserHas(&CAccount::HasAuthority_DeviceSetting_Reconnect)
        && MayUseDevice(deviceKey);
}

bool CDeviceDlg::MayModify(const QString& deviceKey) const
{
    // The ribbon keeps the buttons of the last allowed selection when a refused device is
    // clicked: the right and the device are checked here, where its settings would be shown.
    CAccount account;
    CurrentAccount(account);
    return !g_bLoggedOut && account.HasAuthority_DeviceSetting_Modify()
        && account.IsDeviceAllowed(deviceKey);
}

bool CDeviceDlg::MayDelete(const QStringList& deviceKeys) const
{
    if (m_nTreeMode != CDeviceTreeBuilder::ModeLiveview)
        return false;
    CAccount account;
    CurrentAccount(account);
    if (g_bLoggedOut || !account.HasAuthority_DeviceSetting_Delete())
        return false;
    return std::all_of(deviceKeys.begin(), deviceKeys.end(),
        [&account](const QString& key) { return account.IsDeviceAllowed(key); });
}

void CDeviceDlg::ApplyUserRights()
{
    CAccount account;
    CurrentAccount(account);
    if (BlinkCount() > 0)
        StepBlink(); // what the account may not use stops blinking at once
    ColourDeviceItems(account);
    ColourGroupItems(account);
}

void CDeviceDlg::ColourDeviceItems(const CAccount& account)
{
    m_keyMemo.Begin(CDeviceKeySet::Of(m_host ? m_host->Devices() : nullptr), m_deviceItems.size());
    bool changed = false;
    {
        // A colour is no change of layout: one repaint afterwards serves every item instead
        // of a notice to the view per item.
        const QSignalBlocker quiet(m_tree->model());
        for (qsizetype i = 0; i < m_deviceItems.size(); ++i) {
            QTreeWidgetItem* item = m_deviceItems[i];
            CDeviceItemInfo* data = CDevicePanel::DeviceData(item);
            if (!data || data->m_strKey.isEmpty() || !m_keyMemo.Names(i, data->m_strKey))
                continue;
            changed |= CDevicePanel::ColourByRights(item, account.IsDeviceAllowed(data->m_strKey));
        }
    }
    if (changed)
        m_tree->viewport()->update();
}

void CDeviceDlg::ColourGroupItems(const CAccount& account)
{
    for (QTreeWidgetItem* item : std::as_const(m_groupItems)) {
        CGroupItemInfo* data = CDevicePanel::GroupData(item);
        if (!data)
            continue;
        QString key = data->m_strID;
        if (data->m_nKind == CGroupItemInfo::KindLayout) {
            CGroupItemInfo* group = CDevicePanel::GroupData(item->parent());
            key = (group ? group->m_strID : QString()) + QLatin1Char('/') + data->m_strID;
        }
        CDevicePanel::ColourByRights(item, account.IsNVRAllowed(key));
    }
}

bool CDeviceDlg::TreeMatchesLists(bool mainListOnly) const
{
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    return devices && m_treeStampValid && m_stampMode == m_nTreeMode
        && m_stampGroups == (m_host->CurrentTab() == 106)
        && m_treeStamp.Matches(*devices, mainListOnly) && GroupItemsMatch();
}

bool CDeviceDlg::GroupItemsMatch() const
{
    if (!m_stampGroups)
        return m_groupItems.isEmpty();
    // The order AddGroupItems puts them in: the root, then each group and its layouts.
    qsizetype at = 0;
    auto next = [&](const QString& id, const QString& name, int kind) {
        if (at >= m_groupItems.size())
            return false;
        QTreeWidgetItem* item = m_groupItems[at++];
        const CGroupItemInfo* data = CDevicePanel::GroupData(item);
        return data && data->m_strID == id && data->m_strName == name && data->m_nKind == kind
            && item->text(0) == name;
    };
    if (m_groupItems.isEmpty()
        || CDevicePanel::ItemSelectedIcon(m_groupItems[at++]) != devtree::kIconGroupRoot)
        return false;
    return ForEachGroupLayout(next) && at == m_groupItems.size();
}

void CDeviceDlg::RefreshForUser()
{
    // The dialogs left open for the previous user go when this one may not use them.
    if (!MayAdd())
        m_addDlg->hide();
    if (m_searchDlg && !MaySearch())
        m_searchDlg->hide();
    if (m_searchDlg)
        m_searchDlg->RefreshForUser();
    if (!MayFind())
        m_findBox->hide();
    if (m_modifyDlg->isVisible() && !MayModify(m_modifyDlg->Key()))
        m_modifyDlg->reject(); // as its Cancel: the interface comes back, the reconnect too
    // Rights only colour the items: while the tree still shows what the device lists hold,
    // it keeps its items, their icons and the operator's expansion and selection.
    const bool mainOnly = m_bMainListOnly;
    if (TreeMatchesLists(mainOnly)) {
        m_bMainListOnly = false;
        ApplyUserRights();
    } else {
        BuildDeviceTree();
    }
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        item = m_tree->topLevelItem(0);
    if (!item)
        return;
    if (m_tree->currentItem() != item)
        m_tree->SelectItem(item); // announces it
    else
        OnTreeSelectionChanged(item, false);
}
