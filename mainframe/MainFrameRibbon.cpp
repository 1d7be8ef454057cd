// The ribbon of the main frame, built from the tables of RibbonLayout.cpp, and the state the
// frame keeps on it (current user label, pane toggles, rights of the display modes).
#include "mainframe/MainFrame.h"

#include "mainframe/CommandIds.h"
#include "mainframe/RibbonLayout.h"
#include "mainframe/live/CellsController.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

#include "accounts/UACManager.h"

#include <QLabel>

#include <algorithm>

namespace vyra {

namespace {

QString RibbonText(int id)
{
    return StringTable::Load(id);
}

// The speaker slider's caption takes the percentage while the slider moves: it is as wide as
// its widest text from the start, so that the controls right of it stay under the pointer.
void FixSpeakerVolumeCaptionWidth(RibbonBar& ribbon)
{
    // The label is looked up through each control's parent widget; a control without a parent or
    // without a label named "caption" is skipped.
    for (QWidget* control : ribbon.FindControls(cmd::kSpeakerVolume)) {
        QWidget* box = control->parentWidget();
        auto* caption = box ? box->findChild<QLabel*>(QStringLiteral("caption")) : nullptr;
        if (!caption)
            continue;
        const QFontMetrics metrics = caption->fontMetrics();
        // Starts from string 530 and grows to the wider of the captions for positions 0 and 100;
        // the positions between are not measured.
        int widest = metrics.horizontalAdvance(RibbonText(530));
        for (int position : { 0, 100 })
            widest = std::max(
                widest, metrics.horizontalAdvance(CellsController::SpeakerVolumeCaption(position)));
        caption->setFixedWidth(widest + 2);
    }
}

} // namespace

// m_ribbon and m_rights are set before the rest because UpdateCurrentUserLabel returns at once
// without m_ribbon and the build takes the rights. The signals are connected last, so nothing
// emitted during the build reaches the frame through them.
bool CMainFrame::CreateRibbonBar()
{
    // The window has no menu bar; the ribbon takes the top of the frame.
    auto* ribbon = new RibbonBar(QStringLiteral("The Ribbon"), this);
    setMenuWidget(ribbon);
    m_ribbon = ribbon;
    m_rights = CFrameRights::OfCurrentUser();

    BuildRibbonBar(*ribbon, m_rights, this);
    FixSpeakerVolumeCaptionWidth(*ribbon);
    UpdateCurrentUserLabel();

    ribbon->SetUpdateHandler([this](RibbonCommandUpdate& u) { return m_commands.Update(u); });
    ConnectRibbonSignals();
    return true;
}

// Reads the rights afresh instead of using m_rights. Rows with FrameRight::None are passed over
// and keep their state; for the others, on = true still disables a row the user has no right to.
void CMainFrame::EnableRibbonRows(int group, bool on)
{
    if (!m_ribbon)
        return;
    const CFrameRights rights = CFrameRights::OfCurrentUser();
    for (const RibbonRow& row : RibbonRows()) {
        if (row.group == group && row.right != FrameRight::None && m_ribbon->HasCommand(row.id))
            m_ribbon->SetEnabled(row.id, on && rights.Allows(row.right));
    }
}

void CMainFrame::UpdateCurrentUserLabel()
{
    if (!m_ribbon)
        return;
    // A string without a colon gets one: "User" with the name "guest" gives "User: guest", and so
    // does "User:".
    QString caption = RibbonText(711);
    if (!caption.contains(QLatin1Char(':')))
        caption += QLatin1Char(':');
    // While logged out the name is empty, so the label ends after the colon and the space, and the
    // tooltip is empty.
    const QString name = g_bLoggedOut ? QString() : g_UACManager.GetCurrentUserName();
    m_ribbon->SetCaption(62521, caption + QLatin1Char(' ') + name);
    m_ribbon->SetTooltip(62521, name);
}

// Finds the pane that belongs to a toggle and reports through the two references. It returns
// false, with both left untouched, for an id outside the table or while the ribbon or the pane
// manager is missing; callers then leave the control alone.
bool CMainFrame::PaneToggleState(int id, bool& enabled, bool& checked) const
{
    static const std::pair<int, int> toggles[]
        = { { cmd::kDevicePanel, kPaneDevice }, { cmd::kToolPanel, kPaneTool },
              { cmd::kTimelinePanel, kPaneTimeLine }, { cmd::kEventPanel, kPaneEvent },
              { cmd::kEventPanelTools, kPaneAdvEvent }, { cmd::kMapPanel, kPaneMap } };
    if (!m_ribbon || !m_paneManager)
        return false;
    for (auto [toggle, pane] : toggles) {
        if (toggle != id)
            continue;
        const int tab = m_ribbon->CurrentTabId();
        enabled = m_rights.showHide;
        // The show/hide right applies to all toggles; in addition 314 is off on the Playback tab
        // and 315 is off on every other tab.
        if (id == 314)
            enabled = enabled && tab != kRibbonTabPlayback;
        if (id == 315)
            enabled = enabled && tab == kRibbonTabPlayback;
        checked = !m_paneManager->IsPaneClosed(pane);
        return true;
    }
    return false;
}

// Writes a state only where it differs from the ribbon's. m_ribbon needs no test here, since
// PaneToggleState returns true only with a ribbon.
void CMainFrame::UpdatePaneToggles()
{
    for (int id = 313; id <= 318; ++id) {
        bool enabled = false;
        bool checked = false;
        if (!PaneToggleState(id, enabled, checked))
            continue;
        if (m_ribbon->State(id).enabled != enabled)
            m_ribbon->SetEnabled(id, enabled);
        if (m_ribbon->State(id).checked != checked)
            m_ribbon->SetChecked(id, checked);
    }
}

void CMainFrame::ConnectRibbonSignals()
{
    connect(m_ribbon, &RibbonBar::CommandExecuted, this, &CMainFrame::OnRibbonCommand);
    connect(m_ribbon, &RibbonBar::ComboSelectionChanged, this,
        [this](int id, int index) { OnCommand(id, index); });
    connect(m_ribbon, &RibbonBar::EditTextChanged, this,
        [this](int id, const QString& text) { OnCommand(id, text); });
    connect(m_ribbon, &RibbonBar::SliderMoved, this,
        [this](int id, int position) { OnCommand(id, position); });
    connect(m_ribbon, &RibbonBar::CurrentTabChanged, this, &CMainFrame::OnRibbonTabChanged);
}

void CMainFrame::RegisterPaneToggleUpdates()
{
    // The map panel's toggle is registered with the map tree pane (maps/MapsUi.cpp).
    for (int id = cmd::kDevicePanel; id < cmd::kMapPanel; ++id) {
        // One pair of handlers serves the whole range, which relies on the toggle ids being
        // consecutive with kMapPanel as the end. The update part leaves the control as it is when
        // PaneToggleState has no answer.
        m_commands.Register(
            id, [this](int id, const QVariant&) { OnTogglePane(id); },
            [this](RibbonCommandUpdate& u) {
                bool enabled = false;
                bool checked = false;
                if (!PaneToggleState(u.Id(), enabled, checked))
                    return;
                u.Enable(enabled);
                u.SetCheck(checked);
            });
    }
    RegisterCommand(319, [](int, const QVariant&) {});
}

void CMainFrame::EnableDisplayModeGroup(bool on)
{
    EnableRibbonRows(grp::kDisplayMode, on);
}

// Loads the captions again: panes first, then tabs, groups and controls. Without a ribbon it
// returns false, though the panes have been handled by then. reapplyPanes also brings the event
// panes in line with m_paneVisible.
bool CMainFrame::ReloadCaptions(bool reapplyPanes)
{
    if (m_paneManager) {
        for (int id : m_paneManager->PaneIds())
            m_paneManager->SetCaption(id, StringTable::Load(id));
        if (reapplyPanes) {
            // Off the Playback tab the tool pane's flag follows the pane. On it the flag is left
            // alone, as EnterPlaybackTab closes that pane itself.
            const bool playback = m_ribbon && m_ribbon->CurrentTabId() == kRibbonTabPlayback;
            if (!playback && m_paneManager->HasPane(kPaneTool))
                m_paneVisible[1] = !m_paneManager->IsPaneClosed(kPaneTool);
            // The event panes follow their remembered flags, each on its own.
            const std::pair<int, int> remembered[] = { { kPaneEvent, 2 }, { kPaneAdvEvent, 4 } };
            for (auto [pane, flag] : remembered) {
                if (!m_paneManager->HasPane(pane))
                    continue;
                const bool closed = m_paneManager->IsPaneClosed(pane);
                if (m_paneVisible[flag] && closed)
                    m_paneManager->ShowPane(pane);
                else if (!m_paneVisible[flag] && !closed)
                    m_paneManager->ClosePane(pane);
            }
        }
    }
    if (!m_ribbon)
        return false;
    for (const auto& tab : m_ribbon->Tabs())
        tab->SetCaption(StringTable::Load(tab->Id()));
    for (const RibbonGroupRow& g : RibbonGroupRows()) {
        if (RibbonTab* tab = m_ribbon->FindTab(g.tab)) {
            if (RibbonGroup* group = tab->FindGroup(g.id))
                group->SetCaption(StringTable::Load(g.caption ? g.caption : g.id));
        }
    }
    // The controls' captions and tooltips as the ribbon was built with them.
    for (const RibbonRow& row : RibbonRows()) {
        if (!m_ribbon->HasCommand(row.id) || row.id == cmd::kCurrentUserLabel)
            continue;
        // kRibbonNoText means no caption is set; a caption of 0 falls back to the row's id as the
        // string id.
        if (row.caption != kRibbonNoText)
            m_ribbon->SetCaption(row.id, StringTable::Load(row.caption ? row.caption : row.id));
        if (row.tooltip > 0)
            m_ribbon->SetTooltip(row.id, StringTable::Load(row.tooltip));
    }
    // The loop skipped the user label because its text is put together from a string and the user
    // name. The volume caption is measured again because its texts may now have other widths.
    UpdateCurrentUserLabel();
    FixSpeakerVolumeCaptionWidth(*m_ribbon);
    // These come after the loop so that they win over whatever the table set for the two commands.
    m_ribbon->SetCaption(cmd::kSwitchUser, StringTable::Load(552));
    m_ribbon->SetTooltip(cmd::kSwitchUser, StringTable::Load(552));
    m_ribbon->SetTooltip(cmd::kAbout, StringTable::Load(259));
    return true;
}

// Flips one pane, records the new state in m_paneVisible and then brings the toggles in line. The
// flag indexes have to agree with kPaneAttributes, which stores the same positions in setting.xml,
// and with those EnterPlaybackTab uses.
void CMainFrame::OnTogglePane(int id)
{
    // The panel right is asked when the toggle runs, whatever brought it.
    if (!CFrameRights::OfCurrentUser().showHide)
        return;
    static const struct {
        int command;
        int pane;
        int flag;
    } toggles[] = { { cmd::kDevicePanel, kPaneDevice, 0 }, { cmd::kToolPanel, kPaneTool, 1 },
        { cmd::kTimelinePanel, kPaneTimeLine, 3 }, { cmd::kEventPanel, kPaneEvent, 2 },
        { cmd::kEventPanelTools, kPaneAdvEvent, 4 }, { cmd::kMapPanel, kPaneMap, 6 } };
    for (const auto& t : toggles) {
        if (t.command != id)
            continue;
        // A pane that does not exist counts as closed: showing it only sets its flag.
        const bool closed = !m_paneManager || m_paneManager->IsPaneClosed(t.pane);
        // closed is the state before the flip and so also the wanted new one: true means show. It
        // is read once, because the calls below change the pane.
        if (closed) {
            if (m_paneManager && m_paneManager->HasPane(t.pane)) {
                m_paneManager->ShowPane(t.pane);
                if (QWidget* window = m_paneManager->PaneWindow(t.pane))
                    window->setFocus();
            }
            m_paneVisible[t.flag] = true;
        } else {
            m_paneManager->ClosePane(t.pane);
            m_paneVisible[t.flag] = false;
        }
        if (id == cmd::kEventPanel)
            EnableEventPanel(closed ? 1 : 0);
        else if (id == cmd::kEventPanelTools)
            EnableEventToolsPane(closed ? 1 : 0);
        UpdatePaneToggles();
        return;
    }
}

} // namespace vyra
