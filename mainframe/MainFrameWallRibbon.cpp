// The Video Wall tab's ribbon state: the enabling operations by the current user's rights, the
// Monitor combo (293) and the "Available Monitors" check boxes (431), and the Video Wall
// variants of the sequence controls (354 Sequence, 732 Layout, 352 interval, 440 Enable).
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "mainframe/CommandIds.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/WallSelection.h"

namespace vyra {

namespace {

constexpr int kIdentifyCaption = 433; // "Identify"

} // namespace

// The four sequence controls need both the caller's request and the user's seqSetting right; other
// ids follow the request alone. The right can turn a request down but never turns a control on:
// asked false gives false whatever the rights are. A new control that depends on a right needs its
// own case here and must also join the id test in SetWallControl, or it is judged with default
// rights.
bool CMainFrame::WallControlAllowed(int id, bool asked, const CFrameRights& rights)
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

// Common path for enabling Video Wall controls, so the rights rule applies wherever the request
// comes from. The current user's rights are fetched just for the four sequence ids; for the rest a
// default CFrameRights is enough, because WallControlAllowed does not read it for them.
void CMainFrame::SetWallControl(int id, bool on)
{
    if (!m_ribbon || !m_ribbon->FindControl(id))
        return; // not on the ribbon: nothing happens
    // The account is looked up once for this call.
    const bool allowed = WallControlAllowed(id, on,
        (id == cmd::kSequenceCombo || id == cmd::kSequenceLayoutCombo
            || id == cmd::kSequenceInterval || id == cmd::kEnableSequence)
            ? CFrameRights::OfCurrentUser()
            : CFrameRights());
    m_ribbon->SetEnabled(id, allowed);
    m_ribbon->SetManualUpdate(id, true);
}

void CMainFrame::EnableConnectButton(bool on)
{
    SetWallControl(cmd::kWallConnect, on);
}
void CMainFrame::EnableDisconnectButton(bool on)
{
    SetWallControl(cmd::kWallDisconnect, on);
}
void CMainFrame::EnableResetButton(bool on)
{
    SetWallControl(cmd::kWallReset, on);
}
void CMainFrame::EnableIdentifyButton(bool on)
{
    SetWallControl(cmd::kIdentifyMonitors, on);
}
void CMainFrame::EnableDirectConnectionCheck(bool on)
{
    SetWallControl(cmd::kDirectConnection, on);
}
// Passing true is a request, not a guarantee: without seqSetting the combo still ends up disabled.
// The same goes for the layout combo, the interval edit and the sequence check box below.
void CMainFrame::EnableSequenceCombo(bool on)
{
    SetWallControl(cmd::kSequenceCombo, on);
}
void CMainFrame::EnableLayoutCombo(bool on)
{
    SetWallControl(cmd::kSequenceLayoutCombo, on);
}
void CMainFrame::EnableIntervalEdit(bool on)
{
    SetWallControl(cmd::kSequenceInterval, on);
}
void CMainFrame::EnableSequenceCheck(bool on)
{
    SetWallControl(cmd::kEnableSequence, on);
}

// The clear flag counts only together with enable == false; enabling with clear set keeps the
// names and the selection. Disabling without clear greys the combo but leaves its selection
// readable for GetSelectedMonitorName.
void CMainFrame::EnableMonitorCombo(bool enable, bool clear)
{
    if (!m_ribbon || !m_ribbon->FindControl(cmd::kMonitorCombo))
        return;
    SetWallControl(cmd::kMonitorCombo, enable);
    if (!enable && clear) {
        m_ribbon->SetItems(cmd::kMonitorCombo, {});
        m_ribbon->SetCurrentIndex(cmd::kMonitorCombo, -1);
    }
}

void CMainFrame::EnableModeButtons(bool on)
{
    if (!m_ribbon || !m_ribbon->FindGroup(grp::kMonitorSettings, kRibbonTabVideoWall))
        return;
    for (int id : { cmd::kMonitorNormalMode, cmd::kMonitorSequenceMode, cmd::kMonitorEventMode })
        SetWallControl(id, on);
}

void CMainFrame::ShowModeGroup(bool on)
{
    if (RibbonGroup* group
        = m_ribbon ? m_ribbon->FindGroup(grp::kMonitorSettings, kRibbonTabVideoWall) : nullptr)
        group->SetVisible(on);
}

void CMainFrame::ShowMonitorsGroup(bool on)
{
    if (RibbonGroup* group
        = m_ribbon ? m_ribbon->FindGroup(grp::kMonitors, kRibbonTabVideoWall) : nullptr)
        group->SetVisible(on);
}

void CMainFrame::SetIdentifyText(const QString& text)
{
    if (!m_ribbon || !m_ribbon->FindControl(cmd::kIdentifyMonitors))
        return;
    m_ribbon->SetCaption(cmd::kIdentifyMonitors, text);
    m_ribbon->SetTooltip(cmd::kIdentifyMonitors, text);
}

// The monitor name follows a hyphen, so "Wall 2" gives "Identify-Wall 2" as both caption and
// tooltip.
void CMainFrame::SetIdentifyCaption(const QString& monitor)
{
    SetIdentifyText(StringTable::Load(kIdentifyCaption) + QLatin1Char('-') + monitor);
}

void CMainFrame::SetDirectConnectionCheck(bool on)
{
    if (m_ribbon && m_ribbon->FindControl(cmd::kDirectConnection))
        m_ribbon->SetChecked(cmd::kDirectConnection, on);
}

void CMainFrame::SetSequenceCheck(bool on)
{
    if (m_ribbon && m_ribbon->FindControl(cmd::kEnableSequence))
        m_ribbon->SetChecked(cmd::kEnableSequence, on);
}

// Empties what the sequence controls show without changing whether they are enabled. The
// remembered group and layout GUIDs are not touched here.
void CMainFrame::ClearSequenceControls()
{
    if (!m_ribbon)
        return;
    for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo }) {
        m_ribbon->SetItems(id, {});
        m_ribbon->SetCurrentIndex(id, -1);
    }
    m_ribbon->SetText(cmd::kSequenceInterval, QString());
}

// ---------------------------------------------------------------------------------------------
// Monitors

void CMainFrame::RebuildMonitorsGroup(CMatrixInfo* server)
{
    RibbonGroup* group
        = m_ribbon ? m_ribbon->FindGroup(grp::kMonitors, kRibbonTabVideoWall) : nullptr;
    if (!group || !server)
        return;
    // The old check boxes go first, since the new ones reuse the same ids counted from
    // kFirstMonitorButton.
    for (int id : group->ControlIds())
        group->RemoveControl(id);
    const auto& monitors = server->GetConfig().Monitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        // The id encodes the position in the server's monitor list: the third monitor gets
        // kFirstMonitorButton + 2. Code that maps a button back to a monitor depends on this
        // order.
        const int id = cmd::kFirstMonitorButton + int(i);
        // Names come from the server: plain text, "&" is no mnemonic.
        QString caption = monitors[i].Name;
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        RibbonControlOptions options;
        options.manualUpdate = true;
        group->Add(RibbonControlKind::CheckBox, id, caption, options);
        // Any non-zero Shown ticks the box, while FillWallMonitors looks for exactly 1 when it
        // picks a monitor.
        m_ribbon->SetChecked(id, monitors[i].Shown != 0);
        m_ribbon->SetEnabled(id, true);
    }
    group->SetVisible(true);
}

// Fills the combo and the check boxes from the server, then selects a monitor and switches the
// wall view to it. Use FillMonitorCombo or SelectMonitorInCombo where just the list has to be
// refreshed, as those do not change the layout or reapply streams.
void CMainFrame::FillWallMonitors(CMatrixInfo* server)
{
    if (!m_ribbon || !m_ribbon->FindControl(cmd::kMonitorCombo) || !server)
        return;
    const auto& monitors = server->GetConfig().Monitors();
    QStringList names;
    for (const WALL_MONITOR_INFO& m : monitors)
        names << m.Name;
    m_ribbon->SetItems(cmd::kMonitorCombo, names);
    RebuildMonitorsGroup(server);
    // With no monitors the combo and the group are already emptied, and there is no name to switch
    // the layout to.
    if (names.isEmpty())
        return;
    // The first monitor whose Shown is 1 wins, and the first in the list is the fallback. Shown
    // values 0, 0, 1 pick index 2; 0, 0, 0 pick index 0.
    int pick = 0;
    if (monitors.front().Shown != 1 && monitors.size() > 1) {
        for (size_t i = 1; i < monitors.size(); ++i) {
            if (monitors[i].Shown == 1) {
                pick = int(i);
                break;
            }
        }
    }
    // The selection is set before the calls below, so GetSelectedMonitorName already answers with
    // the new monitor while they run.
    m_ribbon->SetCurrentIndex(cmd::kMonitorCombo, pick);
    const QString name = names.at(pick);
    ChangeMatrixLayout(name);
    ShowWallMonitorDevices(name);
    OnCommand(cmd::kReapplyStreams, {});
}

// Reloads the names and settles the selection. Without select the old position is kept if it still
// exists: position 3 in a list that now has two names falls back to 0. It is the position that is
// kept, not the name, so a reordered list can select another monitor.
static void RefillMonitorCombo(RibbonBar* ribbon, CMatrixInfo* server, const QString* select)
{
    if (!ribbon || !ribbon->FindControl(cmd::kMonitorCombo) || !server)
        return;
    // Read before SetItems replaces the list this index belongs to.
    const int kept = ribbon->State(cmd::kMonitorCombo).currentIndex;
    QStringList names;
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors())
        names << m.Name;
    ribbon->SetItems(cmd::kMonitorCombo, names);
    int index = kept >= 0 && kept < names.size() ? kept : 0;
    // An unknown name makes indexOf return -1, which becomes 0, the first monitor.
    if (select)
        index = std::max(0, int(names.indexOf(*select)));
    ribbon->SetCurrentIndex(cmd::kMonitorCombo, names.isEmpty() ? -1 : index);
}

void CMainFrame::FillMonitorCombo(CMatrixInfo* server)
{
    RefillMonitorCombo(m_ribbon, server, nullptr);
}

void CMainFrame::SelectMonitorInCombo(CMatrixInfo* server, const QString& name)
{
    RefillMonitorCombo(m_ribbon, server, &name);
}

QString CMainFrame::GetSelectedMonitorName() const
{
    if (!m_ribbon || !m_ribbon->FindControl(cmd::kMonitorCombo))
        return {};
    const RibbonCommandState& combo = m_ribbon->State(cmd::kMonitorCombo);
    return combo.currentIndex >= 0 && combo.currentIndex < combo.items.size()
        ? combo.items.at(combo.currentIndex)
        : QString();
}

// Callers must initialise the outputs. With no wall device or no selected name nothing is written;
// if the name is no longer in the configuration, name alone is written. That is why the callers
// here start with mode 0 and shown 1. The combo holds names only, so the match is by name and the
// first of two equal names wins.
void CMainFrame::GetCurrentMonitorInfo(
    QString& name, QString& id, QString& guid, int& mode, int& shown) const
{
    CMatrixInfo* server = nullptr;
    const QString selected = GetSelectedMonitorName();
    if (!GetSelectedWallDevice(server) || selected.isEmpty())
        return;
    name = selected;
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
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
    if (!server)
        return nullptr;
    // The result points into the configuration's own list, so it must not be kept across a change
    // to the monitors.
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
        if (m.GUID == guid)
            return &m;
    }
    return nullptr;
}

// Lists the sequence groups of the selected monitor, remembers the chosen group's GUID and passes
// it on to FillWallLayoutCombo, which in turn shows the interval. The monitor is found through the
// selected wall device and then looked up in server by GUID, so both should be the same device.
void CMainFrame::FillWallSequenceCombo(CMatrixInfo* server)
{
    if (!m_ribbon || !m_ribbon->FindControl(cmd::kSequenceCombo) || !server)
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const int kept = m_ribbon->State(cmd::kSequenceCombo).currentIndex;
    const WALL_MONITOR_INFO* monitor = MonitorByGuid(server, guid);
    QStringList names;
    QStringList guids;
    if (monitor && monitor->Groups) {
        for (const auto& g : monitor->Groups->Groups()) {
            names << g->GetName();
            guids << g->GetGUID();
        }
    }
    m_ribbon->SetItems(cmd::kSequenceCombo, names);
    // No monitor, no groups object and an empty group list all end here, and the layout list is
    // emptied too so that it shows nothing from an earlier group.
    if (names.isEmpty()) {
        const WallSelection::SequenceStates off = WallSelection::WallSequenceStates(0, 0, false);
        EnableSequenceCombo(off.sequenceCombo);
        EnableSequenceCheck(off.enableSequence);
        EnableLayoutCombo(off.layoutCombo);
        EnableIntervalEdit(off.interval);
        m_ribbon->SetItems(cmd::kSequenceLayoutCombo, {});
        return;
    }
    const int index = kept >= 0 && kept < names.size() ? kept : 0;
    m_ribbon->SetCurrentIndex(cmd::kSequenceCombo, index);
    m_strWallGroupGuid = guids.at(index);
    // Mode 1 is what OnWallEnableSequence stores when the sequence is switched on; the group
    // cannot be changed then. A single group leaves nothing to choose, so the combo is disabled
    // for that as well.
    EnableSequenceCombo(mode != 1 && names.size() != 1);
    // Must come before FillWallLayoutCombo, which disables the check box again when the group has
    // no layouts.
    EnableSequenceCheck(true);
    FillWallLayoutCombo(server, m_strWallGroupGuid);
}

void CMainFrame::FillWallLayoutCombo(CMatrixInfo* server, const QString& groupGuid)
{
    if (!m_ribbon || !m_ribbon->FindControl(cmd::kSequenceLayoutCombo) || !server)
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const int kept = m_ribbon->State(cmd::kSequenceLayoutCombo).currentIndex;
    // Emptied before the lookup, so a group that is not found leaves no layouts of another group
    // on display.
    m_ribbon->SetItems(cmd::kSequenceLayoutCombo, {});
    const WALL_MONITOR_INFO* monitor = MonitorByGuid(server, guid);
    CSeqGroupInfo* group = nullptr;
    if (!monitor || !monitor->Groups || !monitor->Groups->FindGroup(groupGuid, &group))
        return;
    QStringList names;
    for (const auto& l : group->Layouts())
        names << l->GetName();
    m_ribbon->SetItems(cmd::kSequenceLayoutCombo, names);
    if (names.isEmpty()) {
        EnableSequenceCheck(false);
        EnableLayoutCombo(false);
        EnableIntervalEdit(false);
        return;
    }
    EnableSequenceCheck(true);
    const int index = kept >= 0 && kept < names.size() ? kept : 0;
    m_ribbon->SetCurrentIndex(cmd::kSequenceLayoutCombo, index);
    m_strWallLayoutGuid = group->Layouts()[size_t(index)]->GetGUID();
    EnableLayoutCombo(mode != 1);
    EnableIntervalEdit(mode != 1);
    // Zero seconds shows the stored interval without changing it.
    ShowWallInterval(server, groupGuid, m_strWallLayoutGuid, 0);
}

void CMainFrame::WallSequenceCounts(int& groups, int& layouts) const
{
    groups = m_ribbon ? int(m_ribbon->State(cmd::kSequenceCombo).items.size()) : 0;
    layouts = m_ribbon ? int(m_ribbon->State(cmd::kSequenceLayoutCombo).items.size()) : 0;
}

// Turns combo positions into GUIDs. This relies on the combos being filled in the same order as
// Groups() and Layouts(). An index of -1, meaning no selection, is turned away before anything is
// remembered.
void CMainFrame::OnWallComboNotify(int groupIndex, int layoutIndex, int seconds)
{
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server))
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const WALL_MONITOR_INFO* monitor = MonitorByGuid(server, guid);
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

void CMainFrame::ShowWallInterval(
    CMatrixInfo* server, const QString& groupGuid, const QString& layoutGuid, int seconds)
{
    if (!server || !m_ribbon)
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
        // Zero means "show only". With 15 the layout's time becomes 15, and the text is then read
        // back from the layout, so the edit shows the value it holds.
        if (seconds != 0)
            layout->SetTime(seconds);
        m_ribbon->SetText(cmd::kSequenceInterval, QString::number(layout->GetTime()));
        // The server is told only while m_bNotifyWall is set. WallSequenceChosen and
        // WallLayoutChosen clear it around their calls, because picking an entry changes no stored
        // time.
        if (m_layouts.m_bNotifyWall)
            SendMonitorSequences(server, monitor, layoutGuid, 3);
        break;
    }
}

void CMainFrame::OnWallEnableSequence(bool on)
{
    EnableSequenceCheck(false);
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server))
        return;
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    // The configuration takes the new mode before the flag is sent, and later fills of the combos
    // read that mode to decide what can be edited.
    if (!guid.isEmpty())
        server->GetConfig().SetMonitorMode(guid, on ? 1 : 0);
    SendMonitorSequenceFlag(server, on ? 1 : 0);
    EnableSequenceCheck(true);
}

// 354, 732 and 352 on the Video Wall tab (the Liveview branches are the sequence concern's).
void CMainFrame::WallSequenceChosen(int index)
{
    CMatrixInfo* server = nullptr;
    if (!GetSelectedWallDevice(server) || !m_ribbon)
        return;
    // Drops the old layout position so that FillWallLayoutCombo does not keep it: after layout 3
    // of the previous group, the new group starts at its first layout.
    m_ribbon->SetCurrentIndex(cmd::kSequenceLayoutCombo, -1);
    QString name, id, guid;
    int mode = 0, shown = 1;
    GetCurrentMonitorInfo(name, id, guid, mode, shown);
    const WALL_MONITOR_INFO* monitor = MonitorByGuid(server, guid);
    QString groupGuid;
    if (!monitor || !monitor->Groups || !monitor->Groups->GetGroupGUID(unsigned(index), groupGuid))
        return;
    m_strWallGroupGuid = groupGuid;
    // Filling the layouts ends in ShowWallInterval, which would otherwise send the sequences to
    // the server. The flag is set to true afterwards, not to its earlier value, so these calls
    // should not be nested inside another muted section.
    m_layouts.m_bNotifyWall = false;
    FillWallLayoutCombo(server, groupGuid);
    m_layouts.m_bNotifyWall = true;
}

void CMainFrame::WallLayoutChosen(int index)
{
    if (!m_ribbon)
        return;
    m_layouts.m_bNotifyWall = false;
    OnWallComboNotify(m_ribbon->State(cmd::kSequenceCombo).currentIndex, index, 0);
    m_layouts.m_bNotifyWall = true;
}

// Leaves m_bNotifyWall alone, so unlike choosing a group or a layout, a new interval is stored in
// the layout and normally sent to the server.
void CMainFrame::WallIntervalChanged(int seconds)
{
    if (!m_ribbon)
        return;
    OnWallComboNotify(m_ribbon->State(cmd::kSequenceCombo).currentIndex,
        m_ribbon->State(cmd::kSequenceLayoutCombo).currentIndex, seconds);
}

} // namespace vyra
