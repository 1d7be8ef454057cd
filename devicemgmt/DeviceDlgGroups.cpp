// The group-management part of the device tree (live-view page): the sequence groups of the
// document and their layouts, with add, delete and rename, and the layout shown for editing
// while its item is selected.
#include "devicemgmt/DeviceDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/DeviceTreeItem.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SeqRenameDlg.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/StringTable.h"

#include <QPointer>
#include <QStringList>

#include <utility>
#include <vector>

namespace {

CDeviceTreeItem* InsertGroupItem(
    CDevicePanel* tree, QTreeWidgetItem* parent, const QString& id, const QString& name, int kind)
{
    CDeviceTreeItem* item = tree->InsertItem(name,
        kind == CGroupItemInfo::KindGroup ? devtree::kIconGroup : devtree::kIconLayout, parent);
    item->m_group = std::make_unique<CGroupItemInfo>();
    item->m_group->m_strID = id;
    item->m_group->m_strName = name;
    item->m_group->m_nKind = kind;
    return item;
}

// The current account holds the right and does not have the group or layout key hidden from it
// (an empty key names nothing hidden).
bool MayChange(bool (CAccount::*right)() const, const QString& key = QString())
{
    CAccount account;
    CDeviceDlg::CurrentAccount(account);
    return !g_bLoggedOut && (account.*right)() && (key.isEmpty() || account.IsNVRAllowed(key));
}

} // namespace

bool CDeviceDlg::ForEachGroupLayout(const GroupLayoutVisitor& visit) const
{
    CSeqManager* sequences = m_host ? m_host->Sequences() : nullptr;
    for (int g = 0; sequences && g < sequences->GetGroupCount(); ++g) {
        QString guid;
        CSeqGroupInfo* group = nullptr;
        if (!sequences->GetGroupGUID(unsigned(g), guid) || !sequences->FindGroup(guid, &group))
            continue;
        if (!visit(guid, group->GetName(), CGroupItemInfo::KindGroup))
            return false;
        for (int l = 0; l < group->GetLayoutCount(); ++l) {
            QString layoutGuid;
            CSeqLayoutInfo* layout = nullptr;
            if (!group->GetLayoutGUID(unsigned(l), layoutGuid)
                || !group->FindLayout(layoutGuid, &layout))
                continue;
            if (!visit(layoutGuid, layout->GetName(), CGroupItemInfo::KindLayout))
                return false;
        }
    }
    return true;
}

void CDeviceDlg::AddGroupItems()
{
    CDeviceTreeItem* root
        = m_tree->InsertItem(vyra::StringTable::Load(344), devtree::kIconGroupRoot, nullptr);
    m_groupItems.append(root);
    CDeviceTreeItem* groupItem = nullptr;
    ForEachGroupLayout([&](const QString& guid, const QString& name, int kind) {
        if (kind == CGroupItemInfo::KindLayout) {
            m_groupItems.append(InsertGroupItem(m_tree, groupItem, guid, name, kind));
            return true;
        }
        QTreeWidgetItem* parent = FindGroupRootItem();
        if (!parent)
            return false;
        groupItem = InsertGroupItem(m_tree, parent, guid, name, kind);
        m_groupItems.append(groupItem);
        return true;
    });
}

bool CDeviceDlg::AddSequenceGroup()
{
    CSeqManager* sequences = m_host ? m_host->Sequences() : nullptr;
    if (!sequences || !FindGroupRootItem()
        || !MayChange(&CAccount::HasAuthority_SeqManager_GroupSetting_Add))
        return false;
    QString guid;
    if (!sequences->AddGroup(guid))
        return false;
    BuildDeviceTree();
    m_host->SaveSettings();
    m_host->FillSequenceCombos();
    return true;
}

bool CDeviceDlg::AddSequenceLayout()
{
    CSeqManager* sequences = m_host ? m_host->Sequences() : nullptr;
    CGroupItemInfo* data = CDevicePanel::GroupData(m_tree->FirstSelectedItem());
    CSeqGroupInfo* group = nullptr;
    if (!sequences || !data || data->m_nKind != CGroupItemInfo::KindGroup
        || !sequences->FindGroup(data->m_strID, &group)
        || !MayChange(&CAccount::HasAuthority_SeqManager_LayoutSetting_Add, data->m_strID))
        return false;
    QString guid;
    if (!group->AddLayout(guid))
        return false;
    BuildDeviceTree();
    m_host->SaveSettings();
    m_host->UpdateSequenceLayoutCombo();
    return true;
}

bool CDeviceDlg::DeleteSelectedGroup()
{
    CSeqManager* sequences = m_host ? m_host->Sequences() : nullptr;
    CGroupItemInfo* data = CDevicePanel::GroupData(m_tree->FirstSelectedItem());
    // A layout's GUID names no group: nothing happens.
    if (!sequences || !data
        || !MayChange(&CAccount::HasAuthority_SeqManager_GroupSetting_Del, data->m_strID)
        || !sequences->RemoveGroup(data->m_strID))
        return false;
    BuildDeviceTree();
    m_host->SaveSettings();
    m_host->FillSequenceCombos();
    return true;
}

bool CDeviceDlg::DeleteSelectedGroupLayouts()
{
    CSeqManager* sequences = m_host ? m_host->Sequences() : nullptr;
    if (!sequences || !MayChange(&CAccount::HasAuthority_SeqManager_LayoutSetting_Del))
        return false;
    // Stopping the streams pumps messages, and the tree may be rebuilt meanwhile (a modeless
    // dialog's OK): the layouts are carried by their own and their group's ID and their items
    // found again after each stop.
    const QList<QTreeWidgetItem*> selected = m_tree->SelectedItemsInOrder();
    if (selected.isEmpty())
        return false;
    std::vector<std::pair<QString, QString>> targets;
    for (QTreeWidgetItem* item : selected) {
        const CGroupItemInfo* data = CDevicePanel::GroupData(item);
        const CGroupItemInfo* group = CDevicePanel::GroupData(item->parent());
        // A layout hidden from the account is left alone.
        if (data && data->m_nKind == CGroupItemInfo::KindLayout && group
            && MayChange(&CAccount::HasAuthority_SeqManager_LayoutSetting_Del,
                group->m_strID + QLatin1Char('/') + data->m_strID))
            targets.emplace_back(group->m_strID, data->m_strID);
    }
    const QPointer<CDeviceDlg> self(this);
    m_host->EnableUserInterface(false);
    bool lastOfGroup = false;
    bool alsoFirst = false;
    bool deletedAny = false;
    std::pair<QString, QString> previous; // the layout to select afterwards, by IDs
    for (const auto& [groupId, layoutId] : targets) {
        QTreeWidgetItem* item = FindGroupTreeItem(groupId, layoutId);
        if (!item)
            continue;
        QTreeWidgetItem* parent = item->parent();
        const int index = parent->indexOfChild(item);
        if (index == parent->childCount() - 1) {
            lastOfGroup = true;
            const CGroupItemInfo* before
                = index > 0 ? CDevicePanel::GroupData(parent->child(index - 1)) : nullptr;
            previous
                = before ? std::make_pair(groupId, before->m_strID) : std::pair<QString, QString>();
            alsoFirst = alsoFirst || index == 0;
        }
        sequences->RemoveLayout(groupId, layoutId);
        deletedAny = true;
        // The cells may show the layout being edited: every stream stops, every tile goes.
        QStringList stopped;
        if (CViewerManager* viewers = m_host->Viewers()) {
            for (int i = 0; i < viewers->GetCount(); ++i) {
                CViewerInfo* tile = nullptr;
                if (viewers->GetAt(i, &tile) && tile)
                    stopped << tile->GetViewerID();
            }
        }
        m_host->DisableAllLiveview();
        if (!self)
            return false;
        // The stop waits with events running: tiles shown meanwhile (a change of user bringing
        // back the operator's own, a camera placed) play on and stay; the stopped ones go.
        if (CViewerManager* viewers = m_host->Viewers()) {
            for (int i = viewers->GetCount() - 1; i >= 0; --i) {
                CViewerInfo* tile = nullptr;
                if (!viewers->GetAt(i, &tile) || !tile || !stopped.contains(tile->GetViewerID()))
                    continue;
                if (CDevice* device = FindDevice(tile->GetDeviceID()))
                    m_host->UpdateDeviceTreeState(device, true);
                viewers->RemoveViewer(QString(tile->GetViewerID()));
            }
        }
        m_host->RedrawLiveViews();
        // A rebuild during the stop has taken the item away already.
        if (QTreeWidgetItem* gone = FindGroupTreeItem(groupId, layoutId))
            DeleteItemWithChildren(gone);
    }
    // The deleted items went unannounced and the tree moved its current item on its own (to
    // a neighbour): unless the last of a group went, that neighbour is the one chosen.
    QTreeWidgetItem* next = deletedAny ? m_tree->currentItem() : nullptr;
    if (lastOfGroup) {
        QTreeWidgetItem* before = previous.second.isEmpty()
            ? nullptr
            : FindGroupTreeItem(previous.first, previous.second);
        next = alsoFirst || !before ? m_tree->topLevelItem(0) : before;
    }
    if (next) {
        // Selecting the current item again reports nothing, and a click on it neither: the
        // choice is reported here, as a selection change would.
        const bool alreadyCurrent = m_tree->currentItem() == next;
        m_tree->SelectItem(next);
        if (alreadyCurrent)
            OnTreeSelectionChanged(next, false);
    }
    m_host->EnableUserInterface(true);
    m_host->SaveSettings();
    m_host->UpdateSequenceLayoutCombo();
    return true;
}

bool CDeviceDlg::RenameSelectedGroupItem()
{
    QTreeWidgetItem* item = m_tree->FirstSelectedItem();
    CGroupItemInfo* data = CDevicePanel::GroupData(item);
    if (!item || item == m_tree->topLevelItem(0)
        || CDevicePanel::ItemSelectedIcon(item) == devtree::kIconGroupRoot || !data)
        return false;
    // The dialog is modal: the tree may be rebuilt, or the pane closed, while it is open. The
    // item is found again by its own and its group's ID when the name is given.
    const bool isGroup = data->m_nKind == CGroupItemInfo::KindGroup;
    const QString id = data->m_strID;
    const CGroupItemInfo* ownerData = isGroup ? nullptr : CDevicePanel::GroupData(item->parent());
    const QString groupId = isGroup ? id : ownerData ? ownerData->m_strID : QString();
    const auto right = isGroup ? &CAccount::HasAuthority_SeqManager_GroupSetting_Rename
                               : &CAccount::HasAuthority_SeqManager_LayoutSetting_Rename;
    const QString key = isGroup ? id : groupId + QLatin1Char('/') + id;
    if (!MayChange(right, key))
        return false;
    const QPointer<CDeviceDlg> self(this);
    SeqRenameHooks hooks;
    hooks.isWallTab = [self] { return self && self->m_host && self->m_host->CurrentTab() == 294; };
    hooks.renameGroupItem = [self, isGroup, id, groupId](QTreeWidgetItem*, const QString& name) {
        CSeqManager* sequences = self && self->m_host ? self->m_host->Sequences() : nullptr;
        CSeqGroupInfo* group = nullptr;
        if (!sequences || groupId.isEmpty() || !sequences->FindGroup(groupId, &group))
            return;
        CSeqLayoutInfo* layout = nullptr;
        if (isGroup)
            group->SetName(name);
        else if (group->FindLayout(id, &layout))
            layout->SetName(name);
        else
            return;
        if (QTreeWidgetItem* target = self->FindGroupTreeItem(groupId, isGroup ? QString() : id)) {
            CDevicePanel::GroupData(target)->m_strName = name;
            target->setText(0, name);
        }
        self->m_host->FillSequenceCombos();
    };
    hooks.saveSettings = [self] {
        if (self && self->m_host)
            self->m_host->SaveSettings();
    };
    CSeqRenameDlg dialog(hooks, nullptr);
    dialog.SetItem(item);
    dialog.SetKind(data->m_nKind);
    dialog.exec();
    return true;
}

QTreeWidgetItem* CDeviceDlg::FindGroupTreeItem(
    const QString& groupId, const QString& layoutId) const
{
    QTreeWidgetItem* root = FindGroupRootItem();
    for (int g = 0; root && g < root->childCount(); ++g) {
        QTreeWidgetItem* group = root->child(g);
        const CGroupItemInfo* info = CDevicePanel::GroupData(group);
        if (!info || info->m_nKind != CGroupItemInfo::KindGroup || info->m_strID != groupId)
            continue;
        if (layoutId.isEmpty())
            return group;
        for (int l = 0; l < group->childCount(); ++l) {
            const CGroupItemInfo* at = CDevicePanel::GroupData(group->child(l));
            if (at && at->m_nKind == CGroupItemInfo::KindLayout && at->m_strID == layoutId)
                return group->child(l);
        }
    }
    return nullptr;
}

bool CDeviceDlg::SelectedGroupLayout(QString& groupGuid, QString& layoutGuid) const
{
    CGroupItemInfo* layout = CDevicePanel::GroupData(m_selectedLayoutItem);
    CGroupItemInfo* group
        = CDevicePanel::GroupData(m_selectedLayoutItem ? m_selectedLayoutItem->parent() : nullptr);
    if (!layout || !group)
        return false;
    groupGuid = group->m_strID;
    layoutGuid = layout->m_strID;
    return true;
}

void CDeviceDlg::SetSelectedLayoutItem(QTreeWidgetItem* item)
{
    if (item == m_selectedLayoutItem)
        return;
    m_selectedLayoutItem = item;
    if (m_host)
        m_host->SetSelectedGroupLayout(item);
}

void CDeviceDlg::OnGroupItemSelected(QTreeWidgetItem* item)
{
    // Before a group layout takes the live view, the operator's tiles are kept: also when they
    // were changed while a group (or nothing, after a rebuild) was selected. The frame keeps
    // only tiles of the operator's own view.
    // A camera placed before belongs to the view that is left now.
    m_host->TakeCellJustAssigned();
    // Logged out, no layout is shown or edited and the live view stays as it is.
    if (g_bLoggedOut)
        return;
    if (std::exchange(m_bLiveviewReturn, false) || !m_selectedLayoutItem)
        m_host->RefreshLiveviewLayouts();
    m_host->ShowNoDeviceInfo();
    CGroupItemInfo* data = CDevicePanel::GroupData(item);
    if (data) {
        QString key = data->m_strID;
        if (data->m_nKind == CGroupItemInfo::KindLayout) {
            CGroupItemInfo* group = CDevicePanel::GroupData(item->parent());
            key = (group ? group->m_strID : QString()) + QLatin1Char('/') + data->m_strID;
        }
        CAccount account;
        CurrentAccount(account);
        if (!account.IsNVRAllowed(key))
            return;
    }
    if (data && data->m_nKind == CGroupItemInfo::KindLayout) {
        m_host->EnableDisplayModeGroup(true);
        m_host->EnableAllViews(true);
        SetSelectedLayoutItem(item);
        return;
    }
    // While the window is destroyed the ribbon's groups are left as they are.
    if (!m_host->IsClosing())
        m_host->EnableDisplayModeGroup(false);
    m_host->EnableAllViews(true);
    m_host->UpdateSequenceLayoutCombo();
    SetSelectedLayoutItem(nullptr);
}
