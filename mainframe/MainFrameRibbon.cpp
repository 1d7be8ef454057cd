// The ribbon of the main frame: tabs, groups and controls with their ids, captions, initial
// states and the rights that enable them.
#include "mainframe/MainFrame.h"

#include "mainframe/PlaybackProgram.h"
#include "mainframe/RibbonIcons.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

#include "accounts/UACManager.h"

#include <QMenu>

namespace vyra {

namespace {

constexpr RibbonControlOptions kManual { .manualUpdate = true };

QString Str(int id)
{
    return StringTable::Load(id);
}

RibbonControlOptions Field(int width, int maxLength = 0)
{
    RibbonControlOptions o;
    o.width = width;
    o.maxLength = maxLength;
    o.manualUpdate = true;
    return o;
}

void Add(RibbonGroup* g, RibbonControlKind kind, int id, bool manual, int captionId = 0)
{
    g->Add(kind, id, Str(captionId ? captionId : id), manual ? kManual : RibbonControlOptions {});
}

// The panel toggles of group 312 (313 "Device Panel" ... 318 "Map Panel").
void AddPanelGroup(RibbonTab* tab, std::initializer_list<int> ids)
{
    RibbonGroup* g = tab->AddGroup(312, Str(312));
    for (int id : ids)
        Add(g, RibbonControlKind::CheckBox, id, false);
}

// Display modes 1X1 to 8X8 (a subset on the Playback tab), full screen and the user-defined
// layouts' drop-down.
void AddDisplayModeGroup(RibbonTab* tab, std::initializer_list<int> grids, bool fullScreen,
    bool userDefined, bool hiddenEdit)
{
    RibbonGroup* g = tab->AddGroup(120, Str(120));
    for (int id : grids)
        Add(g, RibbonControlKind::SmallButton, id, false);
    if (fullScreen)
        Add(g, RibbonControlKind::SmallButton, 151, false);
    if (hiddenEdit) // a field of width 0 that only carries state
        g->Add(RibbonControlKind::Edit, 441, QString(), Field(0));
    if (userDefined)
        Add(g, RibbonControlKind::PopupButton, 163, false);
}

void AddSequenceGroup(RibbonTab* tab)
{
    RibbonGroup* g = tab->AddGroup(350, Str(350));
    g->Add(RibbonControlKind::ComboBox, 354, Str(354), Field(180));
    g->Add(RibbonControlKind::ComboBox, 732, Str(732), Field(180));
    g->Add(RibbonControlKind::Edit, 352, Str(352), Field(180, 3));
    g->Add(RibbonControlKind::CheckBox, 440, Str(353), kManual);
}

void AddPlaybackGroup(RibbonTab* tab)
{
    Add(tab->AddGroup(137, Str(137)), RibbonControlKind::LargeButton, 137, true);
}

} // namespace

bool CMainFrame::CreateRibbonBar()
{
    // The window has no menu bar; the ribbon takes the top of the frame.
    auto* ribbon = new RibbonBar(QStringLiteral("The Ribbon"), this);
    setMenuWidget(ribbon);
    m_ribbon = ribbon;
    m_rights = CFrameRights::OfCurrentUser();
    const CFrameRights& r = m_rights;

    // ---- Liveview
    RibbonTab* live = ribbon->AddTab(kRibbonTabLiveview, Str(kRibbonTabLiveview));
    {
        RibbonGroup* g = live->AddGroup(127, Str(127));
        Add(g, RibbonControlKind::LargeButton, 61502, true, 124);
        Add(g, RibbonControlKind::LargeButton, 117, true);
        Add(g, RibbonControlKind::LargeButton, 309, true);
        Add(g, RibbonControlKind::LargeButton, 311, true);
        ribbon->SetEnabled(61502, false);
        ribbon->SetEnabled(117, false);
        ribbon->SetEnabled(309, false);
        ribbon->SetEnabled(311, r.deviceSearch);

        g = live->AddGroup(129, Str(129));
        Add(g, RibbonControlKind::LargeButton, 129, true);
        ribbon->SetEnabled(129, r.setting);

        g = live->AddGroup(561, Str(561));
        Add(g, RibbonControlKind::LargeButton, 609, true);
        ribbon->SetEnabled(609, r.disableLiveview);
        for (int id : { 341, 342, 343 }) {
            Add(g, RibbonControlKind::CheckBox, id, true);
            ribbon->SetEnabled(id, false);
        }
        RibbonControlOptions volume = kManual;
        volume.minimum = 0;
        volume.maximum = 100;
        g->Add(RibbonControlKind::Slider, 528, Str(530), volume);
        // Apply one on-screen text to every tile; icons only, the texts are their tooltips.
        const std::pair<int, int> applyAll[] = { { 541, 539 }, { 542, 540 }, { 543, 563 } };
        for (auto [id, tip] : applyAll) {
            g->Add(RibbonControlKind::SmallButton, id, QString(), kManual);
            ribbon->SetTooltip(id, Str(tip));
        }
        ribbon->SetEnabled(541, r.osdName);
        ribbon->SetEnabled(542, r.osdTime);
        ribbon->SetEnabled(543, r.recordState);

        AddSequenceGroup(live);
        AddPanelGroup(live, { 313, 314, 315, 316, 317 });
        AddDisplayModeGroup(live, { 130, 131, 132, 133, 134, 135, 160, 161, 162 }, true, true, false);
        AddPlaybackGroup(live);
    }

    // ---- E-map
    RibbonTab* map = ribbon->AddTab(kRibbonTabEmap, Str(kRibbonTabEmap));
    {
        RibbonGroup* g = map->AddGroup(148, Str(148));
        for (int id : { 121, 102, 136, 156 })
            Add(g, RibbonControlKind::SmallButton, id, false);
        AddPanelGroup(map, { 313, 314, 315, 316, 317, 318 });
        g = map->AddGroup(649, Str(649));
        for (int id : { 401, 647, 648, 643 })
            Add(g, RibbonControlKind::CheckBox, id, true);
        g = map->AddGroup(700, Str(700));
        g->Add(RibbonControlKind::ComboBox, 701, Str(701), Field(250));
        g->Add(RibbonControlKind::ComboBox, 702, Str(702), Field(250));
        AddPlaybackGroup(map);
    }

    // ---- Playback
    RibbonTab* playback = ribbon->AddTab(kRibbonTabPlayback, Str(kRibbonTabPlayback));
    {
        RibbonGroup* g = playback->AddGroup(61468, Str(137));
        // The time-search list: one entry per NVR, filled when the tab is entered.
        g->Add(RibbonControlKind::PopupButton, 62503, Str(153), kManual);
        ribbon->SetPopupMenu(62503, new QMenu(this));
        ribbon->SetEnabled(62503, false);
        AddPanelGroup(playback, { 313, 314, 315, 316, 317 });
        AddDisplayModeGroup(playback, { 130, 131, 132, 133 }, true, false, false);
    }

    // ---- Video Wall
    RibbonTab* wall = ribbon->AddTab(kRibbonTabVideoWall, Str(kRibbonTabVideoWall));
    {
        RibbonGroup* g = wall->AddGroup(321, Str(321));
        Add(g, RibbonControlKind::LargeButton, 146, true);
        Add(g, RibbonControlKind::LargeButton, 304, true);
        Add(g, RibbonControlKind::LargeButton, 295, true);
        Add(g, RibbonControlKind::SmallButton, 432, true);
        g->Add(RibbonControlKind::ComboBox, 293, Str(293), Field(150));
        Add(g, RibbonControlKind::CheckBox, 324, true);
        for (int id : { 304, 295, 432, 324 })
            ribbon->SetEnabled(id, false);

        // One check button per monitor of the selected server, ids 60001 upward, added later.
        wall->AddGroup(431, Str(431))->SetVisible(false);

        g = wall->AddGroup(336, Str(336));
        for (int id : { 337, 338, 339 }) {
            Add(g, RibbonControlKind::SmallButton, id, true);
            ribbon->SetEnabled(id, false);
        }

        AddSequenceGroup(wall);
        AddDisplayModeGroup(wall, { 130, 131, 132, 133, 134, 135, 160, 161, 162 }, false, true, true);
        AddPlaybackGroup(wall);
    }
    for (int id : { 354, 732, 352, 440, 441 })
        ribbon->SetEnabled(id, false);
    ribbon->SetTooltip(352, Str(355));
    ribbon->SetTooltip(163, Str(434));

    // The user-defined layouts' drop-down is filled by the layout menu.
    ribbon->SetPopupMenu(163, new QMenu(this));

    // ---- tab row: current user, switch user, about
    ribbon->AddTabRowControl(RibbonControlKind::Label, 62521, QString(), kManual);
    ribbon->AddTabRowControl(RibbonControlKind::SmallButton, 62510, Str(552), kManual);
    ribbon->AddTabRowControl(RibbonControlKind::SmallButton, 57664, QString(), kManual);
    ribbon->SetTooltip(57664, Str(259));
    UpdateCurrentUserLabel();

    // Icons: 32 x 32 for large buttons, 16 x 16 for the rest.
    for (int id : { 61502, 117, 309, 311, 129, 609, 137, 146, 304, 295 })
        ribbon->SetIcon(id, RibbonIcon(id, 32));
    for (int id : { 130, 131, 132, 133, 134, 135, 160, 161, 151, 163, 121, 102, 136, 156, 432, 541,
             542, 543, 62510, 57664 })
        ribbon->SetIcon(id, RibbonIcon(id, 16));

    // Tabs the user may not use are not shown.
    ribbon->SetTabVisible(kRibbonTabEmap, r.emap);
    ribbon->SetTabVisible(kRibbonTabPlayback, r.playback);
    ribbon->SetTabVisible(kRibbonTabVideoWall, r.matrix);

    // Playback needs the right and the installed playback program.
    ribbon->SetEnabled(137, r.playback && IsPlaybackProgramPresent());

    ribbon->SetUpdateHandler([this](RibbonCommandUpdate& u) {
        bool enabled = false;
        bool checked = false;
        if (!PaneToggleState(u.Id(), enabled, checked))
            return false;
        u.Enable(enabled);
        u.SetCheck(checked);
        return true;
    });
    ConnectRibbonSignals();
    return true;
}

void CMainFrame::UpdateCurrentUserLabel()
{
    if (!m_ribbon)
        return;
    QString caption = Str(711);
    if (!caption.contains(QLatin1Char(':')))
        caption += QLatin1Char(':');
    const QString name = g_bLoggedOut ? QString() : g_UACManager.GetCurrentUserName();
    m_ribbon->SetCaption(62521, caption + QLatin1Char(' ') + name);
    m_ribbon->SetTooltip(62521, name);
}

bool CMainFrame::PaneToggleState(int id, bool& enabled, bool& checked) const
{
    static const std::pair<int, int> toggles[] = { { 313, kPaneDevice }, { 314, kPaneTool },
        { 315, kPaneTimeLine }, { 316, kPaneEvent }, { 317, kPaneAdvEvent }, { 318, kPaneMap } };
    if (!m_ribbon || !m_paneManager)
        return false;
    for (auto [toggle, pane] : toggles) {
        if (toggle != id)
            continue;
        const int tab = m_ribbon->CurrentTabId();
        enabled = m_rights.showHide;
        if (id == 314)
            enabled = enabled && tab != kRibbonTabPlayback;
        if (id == 315)
            enabled = enabled && tab == kRibbonTabPlayback;
        checked = !m_paneManager->IsPaneClosed(pane);
        return true;
    }
    return false;
}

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
    connect(m_ribbon, &RibbonBar::CurrentTabChanged, this, [this](int tab) {
        m_nCurrentTab = tab;
        PublishCurrentTab();
        UpdatePaneToggles();
    });
}

void CMainFrame::EnableDisplayModeGroup(bool on)
{
    if (!m_ribbon)
        return;
    const CFrameRights r = CFrameRights::OfCurrentUser();
    for (int id : { 130, 131, 132, 133, 134, 135, 160, 161, 162 })
        m_ribbon->SetEnabled(id, on && r.splitterNormal);
    m_ribbon->SetEnabled(151, on && r.splitterFullScreen);
    m_ribbon->SetEnabled(163, on && r.splitterCustomLayout);
}

} // namespace vyra
