// The pane's deletes of a server and its commands on sequence layouts: add, delete (one or the
// selected ones under the busy box) and rename.
#include "videowall/MatrixDeviceDlg.h"

#include "controls/ProgressBarDlg.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallHost.h"

#include <QPointer>

using vyra::StringTable;

namespace {

constexpr int kDeleteQuestion = 158; // "Are you sure to delete this %1?"
constexpr int kVideoWall = 294;

// A connect of the server (the operator's or a lost link's retry) waits further up this thread:
// the entry stays until it is over.
bool ServerBusy(QWidget* parent, const QString& name)
{
    vyra::MessageBox::Show(parent,
        QStringLiteral("The video wall server \"%1\" is connecting and was not deleted. Try again "
                       "once the connect is over.")
            .arg(name),
        vyra::MB_OK | vyra::MB_ICONWARNING);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Servers

bool CMatrixDeviceDlg::DeleteSelectedServer()
{
    const CMatrixItemInfo* info = SelectedInfo();
    CMatrixInfo* server = info ? FindServer(info->serverId) : nullptr;
    if (!server)
        return false;
    const QString id = info->serverId, name = server->GetName();
    if (server->IsConnecting())
        return ServerBusy(this, name);
    QString question = StringTable::Load(kDeleteQuestion);
    question.replace(QStringLiteral("%1"), StringTable::Load(kVideoWall));
    const QPointer<CMatrixDeviceDlg> self(this);
    if (vyra::MessageBox::Show(this, question, vyra::MB_OKCANCEL) != vyra::IDOK || !self)
        return true;
    server = FindServer(id); // the question ran events
    if (!server)
        return true;
    if (server->IsConnecting())
        return ServerBusy(this, name);
    ResetWallLiveView(false);
    IWallHost& h = *m_host;
    if (!server->IsConnected()) {
        h.SetWallSend(false);
        DisableWallControls();
        h.SetWallSend(true);
    } else {
        server->Disconnect();
    }
    if (!self)
        return true;
    // Refused while a connect started in those waits runs: the entry and the file stay.
    const bool removed = h.WallServers()->Remove(id);
    // The item goes with the rebuild (the question ran events: it may be gone already).
    RebuildTree();
    if (!removed) {
        SelectServerById(id);
        return ServerBusy(this, name);
    }
    SelectRoot();
    h.SaveMatrixSettings();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sequence layouts

int CMatrixDeviceDlg::AddLayout()
{
    QTreeWidgetItem* groupItem = m_tree->currentItem();
    const CMatrixItemInfo* info = CMatrixPanel::Info(groupItem);
    if (!info || info->groupKind != 1)
        return 0;
    CMatrixInfo* server = FindServer(info->serverId);
    if (!server)
        return 0;
    for (const WALL_MONITOR_INFO& monitor : server->GetConfig().Monitors()) {
        CSeqGroupInfo* group = nullptr;
        if (monitor.GUID != info->monitorGuid || monitor.Name != info->monitorName
            || !monitor.Groups || !monitor.Groups->FindGroup(info->groupId, &group))
            continue;
        QString guid;
        CSeqLayoutInfo* layout = group->AddLayout(guid);
        auto record = std::make_unique<CMatrixItemInfo>(*info);
        record->kind = CMatrixItemInfo::Layout;
        record->groupId = guid;
        record->groupName = layout->GetName();
        record->groupKind = 2;
        QTreeWidgetItem* item
            = m_tree->AddItem(groupItem, layout->GetName(), 10, std::move(record));
        m_host->SetWallLayoutItem(item);
        ExpandAll();
        // The monitor's copy shares its groups: it sees the new layout too.
        const QString groupGuid = info->groupId;
        m_host->SelectWallLayout(8);
        m_host->SetWallSend(false);
        m_host->FillWallLayoutCombo(server, groupGuid);
        m_host->SetWallSend(true);
        // The new layout's grid now counts as the grid: it is what the tab shows, empty, and
        // where a camera dropped next goes.
        m_host->ShowSelectedWallLayout();
        break;
    }
    return 1;
}

bool CMatrixDeviceDlg::DeleteLayoutItem(QTreeWidgetItem* item, bool remember, Remembered& out)
{
    const CMatrixItemInfo* info = CMatrixPanel::Info(item);
    const CMatrixItemInfo* parent = item ? CMatrixPanel::Info(item->parent()) : nullptr;
    if (!info || !parent || info->kind != CMatrixItemInfo::Layout)
        return false;
    QTreeWidgetItem* serverItem = m_tree->GetTopItem(item);
    QTreeWidgetItem* group = item->parent();
    const int at = group->indexOfChild(item);
    if (remember && at == group->childCount() - 1 && at > 0) {
        if (const CMatrixItemInfo* previous = CMatrixPanel::Info(group->child(at - 1))) {
            out.set = true;
            out.serverId = previous->serverId;
            out.kind = previous->kind;
            out.groupKind = previous->groupKind;
            out.key = previous->groupId;
        }
    }
    // Copies of what the steps below need: a selection handling may rebuild nothing, but the
    // item is not touched after the server was told.
    const QString serverId = info->serverId, monitorGuid = info->monitorGuid;
    const QString layoutGuid = info->groupId, groupGuid = parent->groupId;
    CMatrixInfo* server = FindServer(serverId);
    if (!server)
        return false;
    CMatrixConfig& config = server->GetConfig();
    for (const WALL_MONITOR_INFO& monitor : config.Monitors()) {
        if (monitor.GUID != monitorGuid || !monitor.Groups)
            continue;
        bool found = false;
        for (const auto& g : monitor.Groups->Groups()) {
            CSeqLayoutInfo* layout = nullptr;
            if (g->FindLayout(layoutGuid, &layout)) {
                found = true;
                break;
            }
        }
        if (found) {
            const WALL_MONITOR_INFO copy = monitor;
            m_host->SendMonitorSequences(server, copy, layoutGuid, 2);
        }
        break;
    }
    config.RemoveSequenceLayout(monitorGuid, groupGuid, layoutGuid);
    if (config.GetSequenceLayoutCount(monitorGuid) == 0) {
        // Turning the sequence off and the selection handling may wait: a close meanwhile takes
        // the pane down (the callers look at their own pointer).
        const QPointer<CMatrixDeviceDlg> self(this);
        if (m_host->IsSequenceEnabled())
            m_host->OnEnableSequence();
        if (!self)
            return true;
        m_host->FillWallSequenceCombo(server);
        if (self && serverItem)
            m_tree->setCurrentItem(serverItem);
    }
    return true;
}

int CMatrixDeviceDlg::DeleteLayout()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || item == m_tree->Root())
        return 0;
    Remembered remembered;
    const QPointer<CMatrixDeviceDlg> self(this);
    if (!DeleteLayoutItem(item, true, remembered))
        return 0;
    if (!self)
        return 1;
    m_host->SetWallLayoutItem(nullptr);
    RebuildTree();
    if (remembered.set)
        ReselectItem(remembered.serverId, remembered.kind, remembered.groupKind, remembered.key);
    return 1;
}

int CMatrixDeviceDlg::DeleteSelectedLayouts()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return 0;
    // The items may go while events run: keep what identifies them.
    struct Key {
        QString serverId, monitorGuid, layoutGuid;
    };
    std::vector<Key> keys;
    for (QTreeWidgetItem* item : selected) {
        if (const CMatrixItemInfo* info = CMatrixPanel::Info(item))
            keys.push_back({ info->serverId, info->monitorGuid, info->groupId });
    }
    vyra::Trace(QStringLiteral(
        "====(Start) Delete Matrix Sequence Multi-Layouts Show ProgressDlg()====\r\n"));
    const CProgressBarDlg::Handle box = CProgressBarDlg::Start(nullptr);
    // The box is not modal: the pane takes no input until the deletion is done. A close of the
    // frame still may take the pane down during the waits: the box then closes and nothing of
    // the pane is touched again.
    const QPointer<CMatrixDeviceDlg> self(this);
    m_host->EnableWallDevicePane(false);
    vyra::PumpMessages(100);
    if (!self) {
        box.SetDone();
        return 0;
    }
    Remembered remembered;
    for (size_t i = 0; i < keys.size(); ++i) {
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItem* candidate : m_index) {
            const CMatrixItemInfo* info = CMatrixPanel::Info(candidate);
            if (info && info->kind == CMatrixItemInfo::Layout && info->serverId == keys[i].serverId
                && info->monitorGuid == keys[i].monitorGuid
                && info->groupId == keys[i].layoutGuid) {
                item = candidate;
                break;
            }
        }
        if (item)
            DeleteLayoutItem(item, i + 1 == keys.size(), remembered);
        if (!self) {
            box.SetDone();
            return 0;
        }
    }
    m_host->SetWallLayoutItem(nullptr);
    RebuildTree();
    if (remembered.set)
        ReselectItem(remembered.serverId, remembered.kind, remembered.groupKind, remembered.key);
    vyra::Trace(QStringLiteral(
        "====(Done) Delete Matrix Sequence Multi-Layouts Stop ProgressDlg()====\r\n"));
    if (self)
        m_host->EnableWallDevicePane(true);
    box.SetDone();
    vyra::PumpMessages(100);
    return 1;
}

int CMatrixDeviceDlg::RenameSelectedLayout()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const CMatrixItemInfo* info
        = item && item != m_tree->Root() ? CMatrixPanel::Info(item) : nullptr;
    if (!info || info->kind != CMatrixItemInfo::Layout)
        return 0;
    m_host->RunWallRename(item);
    return 1;
}
