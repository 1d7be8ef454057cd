// The Video Wall tab's ribbon state: the enabling operations by the current user's rights, the
// Monitor combo (293) and the "Available Monitors" check boxes (431), and the Video Wall
// variants of the sequence controls (354 Sequence, 732 Layout, 352 interval, 440 Enable), and
// the tree's selection when tabs change.
#include "mainframe/wall/WallController.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "liveview/LayoutSelection.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameServices.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/users/IUsers.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"
#include "videowall/AddMatrixDlg.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallSelection.h"

namespace vyra {

namespace {

// A string-table id, not a command: SetIdentifyCaption loads the text and appends the monitor's
// name.
constexpr int kIdentifyCaption = 433; // "Identify"

} // namespace

bool WallController::MayUseWall() const
{
    // The logged-out test comes first, so no account is looked up while nobody is logged in.
    // Nothing is cached: a change of user shows in the next call.
    return !g_bLoggedOut && CFrameRights::OfCurrentUser().matrix;
}

// The step captures this, so the controller has to be alive whenever the step runs.
void WallController::RegisterUserRightsStep()
{
    // "Connect Video Wall" left open by the previous user goes when the new one may not use it.
    m_links.Users().AddUserRightsStep([this] {
        // The pane and its dialog are looked up when the step runs, because either may not exist
        // at registration.
        CAddMatrixDlg* dialog = m_wallPane ? m_wallPane->ConnectDialog() : nullptr;
        if (dialog && dialog->isVisible() && !MayUseWall())
            dialog->hide();
    });
}

// A right can turn a request down but cannot turn a control on: asked false stays false. Without
// seqSetting, asked true gives false for the sequence combo and true for the connect button.
bool WallController::WallControlAllowed(int id, bool asked, const CFrameRights& rights)
{
    switch (id) {
    case cmd::kSequenceCombo:
    case cmd::kSequenceLayoutCombo:
    case cmd::kSequenceInterval:
    case cmd::kEnableSequence:
        return asked && rights.seqSetting;
    default:
        return asked;
    }
}

// The Enable... methods below end here, so the rights are applied in one place. The ids tested for
// the account lookup must stay the same as the cases of WallControlAllowed: a sequence id missing
// from the test would be judged by a default CFrameRights instead of the user's.
void WallController::SetWallControl(int id, bool on)
{
    if (!m_frame.Ribbon() || !m_frame.Ribbon()->FindControl(id))
        return; // not on the ribbon: nothing happens
    // The account is looked up once for this call.
    const bool allowed = WallControlAllowed(id, on,
        (id == cmd::kSequenceCombo || id == cmd::kSequenceLayoutCombo
            || id == cmd::kSequenceInterval || id == cmd::kEnableSequence)
            ? CFrameRights::OfCurrentUser()
            : CFrameRights());
    m_frame.Ribbon()->SetEnabled(id, allowed);
    // Set with each state change, so a control is under manual update from its first call on. The
    // monitor check boxes get the same through their options.
    m_frame.Ribbon()->SetManualUpdate(id, true);
}

void WallController::EnableConnectButton(bool on)
{
    SetWallControl(cmd::kWallConnect, on);
}
void WallController::EnableDisconnectButton(bool on)
{
    SetWallControl(cmd::kWallDisconnect, on);
}
void WallController::EnableResetButton(bool on)
{
    SetWallControl(cmd::kWallReset, on);
}
void WallController::EnableIdentifyButton(bool on)
{
    SetWallControl(cmd::kIdentifyMonitors, on);
}
void WallController::EnableDirectConnectionCheck(bool on)
{
    SetWallControl(cmd::kDirectConnection, on);
}
// For the four sequence controls, on is a request: a user without seqSetting finds them disabled
// even after true.
void WallController::EnableSequenceCombo(bool on)
{
    SetWallControl(cmd::kSequenceCombo, on);
}
void WallController::EnableLayoutCombo(bool on)
{
    SetWallControl(cmd::kSequenceLayoutCombo, on);
}
void WallController::EnableIntervalEdit(bool on)
{
    SetWallControl(cmd::kSequenceInterval, on);
}
void WallController::EnableSequenceCheck(bool on)
{
    SetWallControl(cmd::kEnableSequence, on);
}

// The clear flag counts only together with enable false. EnterWallSelection disables the combo
// without it, so the names stay in the greyed combo.
void WallController::EnableMonitorCombo(bool enable, bool clear)
{
    if (!m_frame.Ribbon() || !m_frame.Ribbon()->FindControl(cmd::kMonitorCombo))
        return;
    SetWallControl(cmd::kMonitorCombo, enable);
    if (!enable && clear) {
        // With no items and index -1, GetSelectedMonitorName returns an empty name, and
        // GetCurrentMonitorInfo then leaves its outputs as the caller set them.
        m_frame.Ribbon()->SetItems(cmd::kMonitorCombo, {});
        m_frame.Ribbon()->SetCurrentIndex(cmd::kMonitorCombo, -1);
    }
}

void WallController::EnableModeButtons(bool on)
{
    if (!m_frame.Ribbon()
        || !m_frame.Ribbon()->FindGroup(grp::kMonitorSettings, kRibbonTabVideoWall))
        return;
    for (int id : { cmd::kMonitorNormalMode, cmd::kMonitorSequenceMode, cmd::kMonitorEventMode })
        SetWallControl(id, on);
}

void WallController::ShowModeGroup(bool on)
{
    if (RibbonGroup* group = m_frame.Ribbon()
            ? m_frame.Ribbon()->FindGroup(grp::kMonitorSettings, kRibbonTabVideoWall)
            : nullptr)
        group->SetVisible(on);
}

// Changes visibility alone; the check boxes stay in the group. RebuildMonitorsGroup shows the
// group again by itself.
void WallController::ShowMonitorsGroup(bool on)
{
    if (RibbonGroup* group = m_frame.Ribbon()
            ? m_frame.Ribbon()->FindGroup(grp::kMonitors, kRibbonTabVideoWall)
            : nullptr)
        group->SetVisible(on);
}

void WallController::SetIdentifyText(const QString& text)
{
    if (!m_frame.Ribbon() || !m_frame.Ribbon()->FindControl(cmd::kIdentifyMonitors))
        return;
    m_frame.Ribbon()->SetCaption(cmd::kIdentifyMonitors, text);
    m_frame.Ribbon()->SetTooltip(cmd::kIdentifyMonitors, text);
}

void WallController::SetIdentifyCaption(const QString& monitor)
{
    // "Identify" and a monitor "M1" give "Identify-M1", as caption and tooltip alike.
    SetIdentifyText(StringTable::Load(kIdentifyCaption) + QLatin1Char('-') + monitor);
}

void WallController::SetDirectConnectionCheck(bool on)
{
    if (m_frame.Ribbon() && m_frame.Ribbon()->FindControl(cmd::kDirectConnection))
        m_frame.Ribbon()->SetChecked(cmd::kDirectConnection, on);
}

void WallController::SetSequenceCheck(bool on)
{
    if (m_frame.Ribbon() && m_frame.Ribbon()->FindControl(cmd::kEnableSequence))
        m_frame.Ribbon()->SetChecked(cmd::kEnableSequence, on);
}

// Empties what the controls show, but leaves their enabling and the remembered sequence and layout
// GUIDs as they are.
void WallController::ClearSequenceControls()
{
    if (!m_frame.Ribbon())
        return;
    for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo }) {
        m_frame.Ribbon()->SetItems(id, {});
        m_frame.Ribbon()->SetCurrentIndex(id, -1);
    }
    m_frame.Ribbon()->SetText(cmd::kSequenceInterval, QString());
}

// ---------------------------------------------------------------------------------------------
// The tree's selection across tab changes

void WallController::ResetWallSelection()
{
    CMatrixPanel* tree = m_wallPane ? m_wallPane->Tree() : nullptr;
    QTreeWidgetItem* root = tree ? tree->Root() : nullptr;
    if (!root)
        return;
    // Quietly: the root's own handling would rebuild the wall's grid (a wait) only for the
    // next tab to replace it. What it leaves behind is set here; the controls follow on entry.
    const bool moved = tree->currentItem() != root;
    m_wallPane->ForgetPlaceBeforeLoss();
    // The current item had to be compared with the root before this call; afterwards the root is
    // current and no move could be seen.
    tree->SelectQuietly(root);
    tree->ResetState();
    SetWallLayoutItem(nullptr);
    // The grid layout goes back to 1 only when a server or monitor was left. If the root was
    // already current, the layout in use there is kept, and EnterWallSelection selects it again.
    if (moved)
        m_links.LiveGrid().LayoutSelection().m_nWallLayout = 1;
}

void WallController::EnterWallSelection()
{
    CMatrixPanel* tree = m_wallPane ? m_wallPane->Tree() : nullptr;
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    // No current item and the root count the same: neither belongs to a server, so the server
    // controls below are disabled.
    const bool chosen = item && item != tree->Root();
    if (!chosen) {
        // Without a monitor the grid is the tab's own, never the one the last tab left.
        CLayoutSelection& layouts = m_links.LiveGrid().LayoutSelection();
        m_links.LiveGrid().SelectLayout(kRibbonTabVideoWall, layouts.m_nWallLayout);
    }
    EnableDevicePane(true);
    EnableDisconnectButton(chosen);
    EnableResetButton(chosen);
    EnableMonitorCombo(chosen, false);
    EnableWallDisplayModeGroup(chosen);
    EnableDirectConnectionCheck(chosen);
    EnableIdentifyButton(chosen);
    EnableModeButtons(chosen);
    CMatrixInfo* server = nullptr;
    // Comes after the enabling, because it fills the combo and shows the picked monitor. Without a
    // server found for the item, the old names stay.
    if (chosen && GetSelectedWallDevice(server))
        FillWallMonitors(server);
}

// ---------------------------------------------------------------------------------------------
// Monitors

void WallController::RebuildMonitorsGroup(CMatrixInfo* server)
{
    RibbonGroup* group = m_frame.Ribbon()
        ? m_frame.Ribbon()->FindGroup(grp::kMonitors, kRibbonTabVideoWall)
        : nullptr;
    // Without a server the old check boxes stay; they are removed only when a new set can take
    // their place.
    if (!group || !server)
        return;
    for (int id : group->ControlIds())
        group->RemoveControl(id);
    const auto& monitors = server->GetConfig().Monitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        // The id carries the position in the server's list: the third monitor gets
        // kFirstMonitorButton + 2. When the list changes order or length, the group must be
        // rebuilt, or a box stands for another monitor.
        const int id = cmd::kFirstMonitorButton + int(i);
        // Names come from the server: plain text, "&" is no mnemonic.
        QString caption = monitors[i].Name;
        // A monitor "A&B" is passed as "A&&B" and reads "A&B" on the ribbon.
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        RibbonControlOptions options;
        options.manualUpdate = true;
        group->Add(RibbonControlKind::CheckBox, id, caption, options);
        // Any value other than 0 ticks the box, while the pick in FillWallMonitors looks for
        // exactly 1.
        m_frame.Ribbon()->SetChecked(id, monitors[i].Shown != 0);
        m_frame.Ribbon()->SetEnabled(id, true);
    }
    group->SetVisible(true);
}

void WallController::FillWallMonitors(CMatrixInfo* server)
{
    // Only on its tab: the view switch below would take another tab's grid.
    if (!IsWallTabActive() || !m_frame.Ribbon()
        || !m_frame.Ribbon()->FindControl(cmd::kMonitorCombo) || !server)
        return;
    const auto& monitors = server->GetConfig().Monitors();
    QStringList names;
    for (const WALL_MONITOR_INFO& m : monitors)
        names << m.Name;
    // The combo has the order of Monitors(), so one index serves the names, the monitors and the
    // combo below.
    m_frame.Ribbon()->SetItems(cmd::kMonitorCombo, names);
    RebuildMonitorsGroup(server);
    // A server without monitors still empties the combo and the check boxes, so nothing of the
    // previous server remains; there is just no choice to show.
    if (names.isEmpty())
        return;
    // The first monitor with Shown 1 is picked, otherwise the first of the list. Shown values 0,
    // 0, 1 give index 2; 0, 0, 0 give index 0.
    int pick = 0;
    if (monitors.front().Shown != 1 && monitors.size() > 1) {
        for (size_t i = 1; i < monitors.size(); ++i) {
            if (monitors[i].Shown == 1) {
                pick = int(i);
                break;
            }
        }
    }
    m_frame.Ribbon()->SetCurrentIndex(cmd::kMonitorCombo, pick);
    // The name comes from the local list, so it stays valid even if the call changes the server's
    // monitors.
    ShowMonitorChoice(names.at(pick), true);
}

// Refills the names without showing a monitor, unlike FillWallMonitors. A null select keeps the
// position in the combo; otherwise the named monitor is selected.
static void RefillMonitorCombo(RibbonBar* ribbon, CMatrixInfo* server, const QString* select)
{
    if (!ribbon || !ribbon->FindControl(cmd::kMonitorCombo) || !server)
        return;
    // Read before SetItems, while the index still belongs to the old list.
    const int kept = ribbon->State(cmd::kMonitorCombo).currentIndex;
    QStringList names;
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors())
        names << m.Name;
    ribbon->SetItems(cmd::kMonitorCombo, names);
    // The position is kept, not the name: index 2 stays 2 with three names left, and becomes 0
    // with two.
    int index = kept >= 0 && kept < names.size() ? kept : 0;
    // indexOf gives -1 for an unknown name, which max turns into the first entry.
    if (select)
        index = std::max(0, int(names.indexOf(*select)));
    ribbon->SetCurrentIndex(cmd::kMonitorCombo, names.isEmpty() ? -1 : index);
}

void WallController::FillMonitorCombo(CMatrixInfo* server)
{
    RefillMonitorCombo(m_frame.Ribbon(), server, nullptr);
}

void WallController::SelectMonitorInCombo(CMatrixInfo* server, const QString& name)
{
    RefillMonitorCombo(m_frame.Ribbon(), server, &name);
}

QString WallController::GetSelectedMonitorName() const
{
    // The name is taken from the combo's items, not from the server's configuration, so it can be
    // older than the configuration.
    if (!m_frame.Ribbon() || !m_frame.Ribbon()->FindControl(cmd::kMonitorCombo))
        return {};
    const RibbonCommandState& combo = m_frame.Ribbon()->State(cmd::kMonitorCombo);
    return combo.currentIndex >= 0 && combo.currentIndex < combo.items.size()
        ? combo.items.at(combo.currentIndex)
        : QString();
}

void WallController::GetCurrentMonitorInfo(
    QString& name, QString& id, QString& guid, int& mode, int& shown) const
{
    // The outputs are written only as far as something is found, so callers must preset them, as
    // they do with mode 0 and shown 1. If the combo's name is no longer among the monitors, name
    // is set but guid stays as it was.
    CMatrixInfo* server = nullptr;
    const QString selected = GetSelectedMonitorName();
    if (!GetSelectedWallDevice(server) || selected.isEmpty())
        return;
    name = selected;
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
        // The match is by name, because the combo holds nothing else; of two monitors with one
        // name the first is reported.
        if (m.Name == name) {
            id = m.ID;
            guid = m.GUID;
            mode = m.Mode;
            shown = m.Shown;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The sequence controls on the Video Wall tab

static const WALL_MONITOR_INFO* MonitorByGuid(CMatrixInfo* server, const QString& guid)
{
    // The result points into the server's configuration: use it at once and look it up again after
    // anything that may change the monitor list.
    if (!server)
        return nullptr;
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
        if (m.GUID == guid)
            return &m;
    }
    return nullptr;
}

void WallController::FillWallSequenceCombo(CMatrixInfo* server)
{
    if (!m_frame.Ribbon() || !m_frame.Ribbon()->FindControl(cmd::kSequenceCombo) || !server)
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    // Taken before the items are replaced, so that a refill after a rename leaves the same
    // sequence selected.
    const int kept = m_frame.Ribbon()->State(cmd::kSequenceCombo).currentIndex;
    const WALL_MONITOR_INFO* monitor = MonitorByGuid(server, guid);
    QStringList names;
    QStringList guids;
    if (monitor && monitor->Groups) {
        // The two lists grow together, so the combo's index also finds the GUID.
        for (const auto& g : monitor->Groups->Groups()) {
            names << g->GetName();
            guids << g->GetGUID();
        }
    }
    m_frame.Ribbon()->SetItems(cmd::kSequenceCombo, names);
    if (names.isEmpty()) {
        const WallSelection::SequenceStates off = WallSelection::WallSequenceStates(0, 0, false);
        EnableSequenceCombo(off.sequenceCombo);
        EnableSequenceCheck(off.enableSequence);
        EnableLayoutCombo(off.layoutCombo);
        EnableIntervalEdit(off.interval);
        // The layouts listed belonged to a sequence that is no longer offered.
        m_frame.Ribbon()->SetItems(cmd::kSequenceLayoutCombo, {});
        return;
    }
    const int index = kept >= 0 && kept < names.size() ? kept : 0;
    m_frame.Ribbon()->SetCurrentIndex(cmd::kSequenceCombo, index);
    m_strWallGroupGuid = guids.at(index);
    // A single sequence leaves nothing to choose, and mode 1, which OnWallEnableSequence sets when
    // switched on, locks the choice. Three sequences in mode 0 enable the combo; one sequence, or
    // mode 1, disables it.
    EnableSequenceCombo(mode != 1 && names.size() != 1);
    // Must come before the layouts are filled: FillWallLayoutCombo disables the check again for a
    // sequence without layouts.
    EnableSequenceCheck(true);
    FillWallLayoutCombo(server, m_strWallGroupGuid);
}

void WallController::FillWallLayoutCombo(CMatrixInfo* server, const QString& groupGuid)
{
    if (!m_frame.Ribbon() || !m_frame.Ribbon()->FindControl(cmd::kSequenceLayoutCombo) || !server)
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const int kept = m_frame.Ribbon()->State(cmd::kSequenceLayoutCombo).currentIndex;
    // Emptied before the sequence is looked up, so an unknown one leaves an empty combo instead of
    // another sequence's layouts. The old index was read just above for that reason.
    m_frame.Ribbon()->SetItems(cmd::kSequenceLayoutCombo, {});
    const WALL_MONITOR_INFO* monitor = MonitorByGuid(server, guid);
    CSeqGroupInfo* group = nullptr;
    if (!monitor || !monitor->Groups || !monitor->Groups->FindGroup(groupGuid, &group))
        return;
    QStringList names;
    for (const auto& l : group->Layouts())
        names << l->GetName();
    m_frame.Ribbon()->SetItems(cmd::kSequenceLayoutCombo, names);
    if (names.isEmpty()) {
        EnableSequenceCheck(false);
        EnableLayoutCombo(false);
        EnableIntervalEdit(false);
        return;
    }
    EnableSequenceCheck(true);
    const int index = kept >= 0 && kept < names.size() ? kept : 0;
    m_frame.Ribbon()->SetCurrentIndex(cmd::kSequenceLayoutCombo, index);
    m_strWallLayoutGuid = group->Layouts()[size_t(index)]->GetGUID();
    EnableLayoutCombo(mode != 1);
    EnableIntervalEdit(mode != 1);
    // Seconds 0 means show the stored interval and do not change it. The call can also send to the
    // wall, which is why WallSequenceChosen and RenameWallLayoutItem put SetWallSend(false) and
    // SetWallSend(true) around the refill.
    ShowWallInterval(server, groupGuid, m_strWallLayoutGuid, 0);
}

void WallController::WallSequenceCounts(int& groups, int& layouts) const
{
    // Counts what the combos show, not what the server's configuration holds; both are 0 without a
    // ribbon.
    groups = m_frame.Ribbon() ? int(m_frame.Ribbon()->State(cmd::kSequenceCombo).items.size()) : 0;
    layouts = m_frame.Ribbon()
        ? int(m_frame.Ribbon()->State(cmd::kSequenceLayoutCombo).items.size())
        : 0;
}

void WallController::OnWallComboNotify(int groupIndex, int layoutIndex, int seconds)
{
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server))
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const WALL_MONITOR_INFO* monitor = MonitorByGuid(server, guid);
    // Both indexes are checked before a member is written, so the sequence and layout GUIDs change
    // together or not at all. An index of -1, a combo without a choice, ends here or at the next
    // check.
    if (!monitor || !monitor->Groups || groupIndex < 0
        || groupIndex >= monitor->Groups->GetGroupCount())
        return;
    CSeqGroupInfo* group = monitor->Groups->Groups()[size_t(groupIndex)].get();
    if (layoutIndex < 0 || layoutIndex >= group->GetLayoutCount())
        return;
    m_strWallGroupGuid = group->GetGUID();
    m_strWallLayoutGuid = group->Layouts()[size_t(layoutIndex)]->GetGUID();
    ShowWallInterval(server, m_strWallGroupGuid, m_strWallLayoutGuid, seconds);
}

void WallController::ShowWallInterval(
    CMatrixInfo* server, const QString& groupGuid, const QString& layoutGuid, int seconds)
{
    if (!server || !m_frame.Ribbon())
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    for (const WALL_MONITOR_INFO& monitor : server->GetConfig().Monitors()) {
        CSeqGroupInfo* group = nullptr;
        CSeqLayoutInfo* layout = nullptr;
        if (monitor.GUID != guid || monitor.Name != name || !monitor.Groups
            || !monitor.Groups->FindGroup(groupGuid, &group)
            || !group->FindLayout(layoutGuid, &layout))
            continue;
        // Stored in the server's configuration first, so the ribbon text and the message to the
        // wall both carry the new interval: 15 stores 15 seconds, 0 keeps the stored value.
        if (seconds != 0)
            layout->SetTime(seconds);
        m_frame.Ribbon()->SetText(cmd::kSequenceInterval, QString::number(layout->GetTime()));
        if (m_links.LiveGrid().LayoutSelection().m_bNotifyWall)
            SendMonitorSequences(server, monitor, layoutGuid, 3);
        // Leaving right after the send also means that the loop does not go on over a list the
        // call may have changed.
        break;
    }
}

void WallController::OnWallEnableSequence(bool on)
{
    // The check is disabled while the change is made and enabled again at the end. Without a
    // selected server it stays disabled.
    EnableSequenceCheck(false);
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server))
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    // The mode is stored before the flag is sent. An empty guid means that no monitor was found,
    // and the stored modes are left alone.
    if (!guid.isEmpty())
        server->GetConfig().SetMonitorMode(guid, on ? 1 : 0);
    SendMonitorSequenceFlag(server, on ? 1 : 0);
    EnableSequenceCheck(true);
}

// 354, 732 and 352 on the Video Wall tab (the Liveview branches are the sequence concern's).
void WallController::WallSequenceChosen(int index)
{
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server) || !m_frame.Ribbon())
        return;
    // Without this, FillWallLayoutCombo would keep the position from the previous sequence. Index
    // -1 makes it fall back to the first layout of the new one.
    m_frame.Ribbon()->SetCurrentIndex(cmd::kSequenceLayoutCombo, -1);
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const WALL_MONITOR_INFO* monitor = MonitorByGuid(server, guid);
    QString groupGuid;
    // When no sequence is found, the remembered GUID stays, though the layout combo has already
    // lost its choice.
    if (!monitor || !monitor->Groups || !monitor->Groups->GetGroupGUID(unsigned(index), groupGuid))
        return;
    m_strWallGroupGuid = groupGuid;
    SetWallSend(false);
    FillWallLayoutCombo(server, groupGuid);
    SetWallSend(true);
}

void WallController::WallLayoutChosen(int index)
{
    if (!m_frame.Ribbon())
        return;
    SetWallSend(false);
    // The 0 keeps the layout's own interval: choosing a layout displays its time and does not
    // overwrite it.
    OnWallComboNotify(m_frame.Ribbon()->State(cmd::kSequenceCombo).currentIndex, index, 0);
    SetWallSend(true);
}

void WallController::WallIntervalChanged(int seconds)
{
    if (!m_frame.Ribbon())
        return;
    // No SetWallSend(false) here, unlike in WallLayoutChosen: a new interval is a change meant for
    // the wall, so ShowWallInterval may send it.
    OnWallComboNotify(m_frame.Ribbon()->State(cmd::kSequenceCombo).currentIndex,
        m_frame.Ribbon()->State(cmd::kSequenceLayoutCombo).currentIndex, seconds);
}

} // namespace vyra
