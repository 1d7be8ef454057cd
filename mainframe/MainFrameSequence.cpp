// Sequence groups in the frame: the ribbon's "Sequence", "Layout" and "Sequential Interval"
// controls, the "Enable Sequence" tour stepped inside timer 0's pass, the display of a stored
// layout (its grid and its cameras), and the commands of the sequence trees.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellGrid.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameSelection.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/ui/RibbonBar.h"

#include <QElapsedTimer>

#include <algorithm>

namespace vyra {

namespace {

// CheckSequenceTour and StepSequence both return at once while this is set. Without it a timer
// pass run by a step's waits could start a second step inside the first.
bool g_bStepping = false; // a step is showing its layout (its waits run timer passes)

} // namespace

CSequenceTour& CMainFrame::Tour()
{
    if (!m_tour)
        m_tour = std::make_unique<CSequenceTour>();
    return *m_tour;
}

void CMainFrame::RegisterSequenceCommands()
{
    RegisterCommand(cmd::kClearGroupLayoutCells,
        [this](int, const QVariant&) { UpdateGroupLayoutCell(-1, 3, nullptr); });
    RegisterCommand(cmd::kEnableSequence, [this](int, const QVariant&) { OnEnableSequence(); });
    // The Video Wall tab shares these controls with the group sequences, so each handler first
    // decides by m_nCurrentTab who gets the value.
    RegisterCommand(cmd::kSequenceCombo, [this](int, const QVariant& index) {
        if (m_nCurrentTab != kRibbonTabVideoWall)
            FillSequenceLayoutCombo(index.toInt());
        else
            m_links.Wall().WallSequenceChosen(index.toInt());
    });
    RegisterCommand(cmd::kSequenceLayoutCombo, [this](int, const QVariant& index) {
        if (m_nCurrentTab == kRibbonTabVideoWall)
            m_links.Wall().WallLayoutChosen(index.toInt());
        else if (m_nCurrentTab != kRibbonTabVideoWall && m_ribbon)
            ShowSequenceInterval(
                m_ribbon->State(cmd::kSequenceCombo).currentIndex, index.toInt(), 0);
    });
    RegisterCommand(cmd::kSequenceInterval, [this](int, const QVariant& text) {
        // An empty edit, as ShowSequenceInterval leaves it when no layout is found, must not be
        // stored as an interval.
        if (!m_ribbon || text.toString().isEmpty())
            return;
        if (m_nCurrentTab == kRibbonTabVideoWall) {
            bool rewritten = false;
            const int seconds = ClampSequenceInterval(text.toString(), &rewritten);
            m_links.Wall().WallIntervalChanged(seconds);
            return;
        }
        // The edit reports every key: a value above 600 is cut at once, one below 5 is stored
        // as 5 while the operator may still be typing.
        int seconds = AtoI(text.toString());
        // Typing 30 reports 3 first, which is stored as 5 with the edit left alone, then 30, which
        // is stored as it is. 700 is stored as 600 and the edit is rewritten to match.
        if (seconds > 600) {
            seconds = 600;
            m_ribbon->SetText(cmd::kSequenceInterval, QStringLiteral("600"));
        }
        seconds = std::max(seconds, 5);
        const RibbonCommandState& group = m_ribbon->State(cmd::kSequenceCombo);
        const RibbonCommandState& layout = m_ribbon->State(cmd::kSequenceLayoutCombo);
        CVyraClientDoc* doc = Document();
        QString guid;
        CSeqGroupInfo* g = nullptr;
        CSeqLayoutInfo* l = nullptr;
        // guid serves twice: first for the group, then for the layout. The && chain keeps that
        // order and stops at the first failed lookup, so g and l are used only after they were
        // found.
        if (doc && doc->GetSeqManager().GetGroupGUID(unsigned(group.currentIndex), guid)
            && doc->GetSeqManager().FindGroup(guid, &g)
            && g->GetLayoutGUID(unsigned(layout.currentIndex), guid) && g->FindLayout(guid, &l)) {
            l->SetTime(seconds);
            SaveSettings();
        }
    });
    RegisterCommand(cmd::kAddSequenceGroup, [this](int, const QVariant&) { OnAddSequenceGroup(); });
    RegisterCommand(cmd::kAddSequenceLayout, [this](int, const QVariant&) { OnAddLayout(); });
    RegisterCommand(cmd::kDelSequenceLayout, [this](int, const QVariant&) { OnDelLayout(); });
    CLayoutContent::SetCompareSequenceQuery([] { return g_hSelectedWallLayoutItem != nullptr; });
}

// ---------------------------------------------------------------------------------------------
// The ribbon's combos

void CMainFrame::FillSequenceCombos()
{
    CVyraClientDoc* doc = Document();
    if (!m_ribbon || !doc || !m_ribbon->HasCommand(cmd::kSequenceCombo))
        return;
    const CSeqManager& groups = doc->GetSeqManager();
    QStringList names;
    for (const auto& g : groups.Groups())
        names << g->GetName();
    // The selection is read before SetItems replaces the list and is kept by position, not by name
    // or GUID. With three groups, an index of 3 or -1 becomes 0.
    int index = m_ribbon->State(cmd::kSequenceCombo).currentIndex;
    if (index < 0 || index >= names.size())
        index = 0;
    m_ribbon->SetItems(cmd::kSequenceCombo, names);
    if (names.isEmpty()) {
        for (int id : { cmd::kSequenceCombo, cmd::kEnableSequence, cmd::kSequenceLayoutCombo,
                 cmd::kSequenceInterval })
            m_ribbon->SetEnabled(id, false);
        m_ribbon->SetItems(cmd::kSequenceLayoutCombo, {});
        m_ribbon->SetText(cmd::kSequenceInterval, QString());
        return;
    }
    m_ribbon->SetCurrentIndex(cmd::kSequenceCombo, index);
    // The combo is locked while a tour runs; kEnableSequence stays usable then, because it is also
    // the way to stop the tour. FillLayoutCombo comes last and may disable it again when the
    // chosen group has no layouts.
    m_ribbon->SetEnabled(
        cmd::kSequenceCombo, m_rights.Allows(FrameRight::SeqSetting) && !m_bSequenceRunning);
    m_ribbon->SetEnabled(cmd::kEnableSequence, m_rights.Allows(FrameRight::SeqSetting));
    FillLayoutCombo();
}

void CMainFrame::FillLayoutCombo()
{
    if (m_ribbon)
        FillSequenceLayoutCombo(m_ribbon->State(cmd::kSequenceCombo).currentIndex);
}

void CMainFrame::UpdateSequenceLayoutCombo()
{
    if (m_ribbon && !m_ribbon->State(cmd::kSequenceCombo).items.isEmpty())
        FillLayoutCombo();
}

void CMainFrame::FillSequenceLayoutCombo(int groupIndex)
{
    CVyraClientDoc* doc = Document();
    if (!m_ribbon || !doc || !m_ribbon->HasCommand(cmd::kSequenceLayoutCombo))
        return;
    QString guid;
    CSeqGroupInfo* group = nullptr;
    // groupIndex is tested before the cast, since -1 would become a huge unsigned number. A group
    // that is not found only empties the layout list; the enabled states and the interval stay.
    if (groupIndex < 0 || !doc->GetSeqManager().GetGroupGUID(unsigned(groupIndex), guid)
        || !doc->GetSeqManager().FindGroup(guid, &group)) {
        m_ribbon->SetItems(cmd::kSequenceLayoutCombo, {});
        return;
    }
    QStringList names;
    for (const auto& l : group->Layouts())
        names << l->GetName();
    int index = m_ribbon->State(cmd::kSequenceLayoutCombo).currentIndex;
    if (index < 0 || index >= names.size())
        index = 0;
    m_ribbon->SetItems(cmd::kSequenceLayoutCombo, names);
    const bool any = !names.isEmpty();
    const bool allowed = m_rights.Allows(FrameRight::SeqSetting);
    m_ribbon->SetEnabled(cmd::kEnableSequence, any && allowed);
    m_ribbon->SetEnabled(cmd::kSequenceLayoutCombo, any && allowed && !m_bSequenceRunning);
    m_ribbon->SetEnabled(cmd::kSequenceInterval, any && allowed && !m_bSequenceRunning);
    if (!any) {
        m_ribbon->SetText(cmd::kSequenceInterval, QString());
        return;
    }
    m_ribbon->SetCurrentIndex(cmd::kSequenceLayoutCombo, index);
    ShowSequenceInterval(groupIndex, index, 0);
}

// A seconds value other than 0 is stored in the layout before it is shown; with 0 the method only
// displays. The edit is emptied first, so a failed lookup leaves no interval of another layout
// behind.
void CMainFrame::ShowSequenceInterval(int groupIndex, int layoutIndex, int seconds)
{
    CVyraClientDoc* doc = Document();
    if (!m_ribbon || !doc)
        return;
    m_ribbon->SetText(cmd::kSequenceInterval, QString());
    QString guid;
    CSeqGroupInfo* group = nullptr;
    CSeqLayoutInfo* layout = nullptr;
    if (groupIndex < 0 || layoutIndex < 0
        || !doc->GetSeqManager().GetGroupGUID(unsigned(groupIndex), guid)
        || !doc->GetSeqManager().FindGroup(guid, &group)
        || !group->GetLayoutGUID(unsigned(layoutIndex), guid) || !group->FindLayout(guid, &layout))
        return;
    if (seconds != 0)
        layout->SetTime(seconds);
    m_ribbon->SetText(cmd::kSequenceInterval, QString::number(layout->GetTime()));
}

// ---------------------------------------------------------------------------------------------
// The tour

bool CMainFrame::IsSequenceChecked() const
{
    return m_ribbon && m_ribbon->HasCommand(cmd::kEnableSequence)
        && m_ribbon->State(cmd::kEnableSequence).checked;
}

// Works as a flip: the new state is the opposite of the check mark. CheckSequenceTour and
// StopTourForUserSwitch call it to end a tour, which works only while the box is checked.
void CMainFrame::OnEnableSequence()
{
    if (!m_ribbon)
        return;
    const bool on = !IsSequenceChecked();
    m_ribbon->SetChecked(cmd::kEnableSequence, on);
    if (m_nCurrentTab == kRibbonTabVideoWall) {
        m_links.Wall().OnWallEnableSequence(on);
        return;
    }
    // Set before the calls below, which read it: StartSequenceTour passes it to the device tab,
    // and FillSequenceCombos locks or unlocks the controls by it.
    m_bSequenceRunning = on;
    m_bSequenceParked = false;
    CVyraClientDoc* doc = Document();
    if (on) {
        // The operator's tiles come back when the tour stops.
        if (doc && !m_layouts.m_bSequenceShown)
            RefreshLiveviewLayouts();
        StartSequenceTour();
        return;
    }
    Tour().Stop();
    EnableDevicePane(1);
    const bool allowed = m_rights.Allows(FrameRight::SeqSetting);
    for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval })
        m_ribbon->SetEnabled(id, allowed);
    EnableDisplayModeGroup(true);
    m_links.DeviceTab().SelectGroupRoot(m_bSequenceRunning);
    ShowLiveviewProfile();
    // Runs last, with m_bSequenceRunning false: it corrects the plain enabling above when there is
    // no group or no layout.
    FillSequenceCombos();
}

// Ends a running or parked tour; with neither it does nothing. On Liveview it takes the check
// box's own path, which also restores the view. Elsewhere only the state and the controls are
// reset, so that the current tab's view is not replaced.
void CMainFrame::StopTourForUserSwitch()
{
    const bool running = m_bSequenceRunning;
    if (!running && !m_bSequenceParked)
        return;
    m_bSequenceParked = false;
    if (running && m_nCurrentTab == kRibbonTabLiveview && IsSequenceChecked()) {
        // As the check box ends it: the device pane, the ribbon controls and the operator's
        // own live view come back.
        OnEnableSequence();
        return;
    }
    // Parked on another tab: nothing of it is on screen; Liveview comes back without it.
    m_bSequenceRunning = false;
    Tour().Stop();
    if (!m_ribbon)
        return;
    if (m_ribbon->HasCommand(cmd::kEnableSequence))
        m_ribbon->SetChecked(cmd::kEnableSequence, false);
    const bool allowed = m_rights.Allows(FrameRight::SeqSetting);
    for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval })
        m_ribbon->SetEnabled(id, allowed);
    FillSequenceCombos();
}

// Locks the controls first, then starts the tour on the group chosen in the combo. The tour shows
// its layouts through the callback to DisplayEachLayout, whose key ends up as the binding mark in
// ShowLayoutDevices.
void CMainFrame::StartSequenceTour()
{
    EnableDevicePane(0);
    EnableDisplayModeGroup(false);
    EnableAllViews(true);
    if (m_ribbon)
        for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval })
            m_ribbon->SetEnabled(id, false);
    m_links.DeviceTab().SelectGroupRoot(m_bSequenceRunning);
    CVyraClientDoc* doc = Document();
    if (!doc || !m_ribbon)
        return;
    QString guid;
    doc->GetSeqManager().GetGroupGUID(
        unsigned(m_ribbon->State(cmd::kSequenceCombo).currentIndex), guid);
    Tour().Start(doc->GetSeqManager(), guid,
        [this](const QString& key, CSeqLayoutInfo* layout) { DisplayEachLayout(key, layout); });
}

// The check mark is set directly, as OnEnableSequence would flip it. m_bSequenceRunning is not set
// here and is expected to be true already, because StartSequenceTour passes it on to the device
// tab.
void CMainFrame::ResumeSequenceTour()
{
    if (m_ribbon && m_ribbon->HasCommand(cmd::kEnableSequence))
        m_ribbon->SetChecked(cmd::kEnableSequence, true);
    StartSequenceTour();
    // The device tree is rebuilt for the tab after this; its group root is selected then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested again because the tour may have ended before this queued call runs.
            if (m_bSequenceRunning)
                m_links.DeviceTab().SelectGroupRoot(m_bSequenceRunning);
        },
        Qt::QueuedConnection);
}

void CMainFrame::CheckSequenceTour()
{
    // A tour left running while the Video Wall tab is open must not replace that tab's view, hence
    // the last test.
    if (!m_bSequenceRunning || g_bStepping || !m_tour || m_nCurrentTab == kRibbonTabVideoWall)
        return;
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    g_bStepping = true;
    const auto result = m_tour->Check(doc->GetSeqManager(),
        [this](const QString& key, CSeqLayoutInfo* layout) { DisplayEachLayout(key, layout); });
    g_bStepping = false;
    if (result == CSequenceTour::StepResult::GroupGone) {
        Trace(QStringLiteral("CMainFrame: the toured group is gone; the tour stops"));
        OnEnableSequence(); // the check box clears and the live view comes back
    }
}

// Takes one step at once, with the same guard as CheckSequenceTour. It does not ask whether a tour
// is running; that is up to the caller.
void CMainFrame::StepSequence()
{
    CVyraClientDoc* doc = Document();
    if (!doc || g_bStepping)
        return;
    g_bStepping = true;
    Tour().Step(doc->GetSeqManager(),
        [this](const QString& key, CSeqLayoutInfo* layout) { DisplayEachLayout(key, layout); });
    g_bStepping = false;
}

// ---------------------------------------------------------------------------------------------
// Showing a stored layout

void CMainFrame::ShowCellGrid(const CCellGrid& grid)
{
    CLayoutCells cells = grid.ToLayoutCells();
    QString why;
    if (!IsValidLayout(cells.cells, &why)) {
        // A damaged stored grid must never reach the views.
        Trace(QStringLiteral("CMainFrame::ShowCellGrid()--stored grid refused: ") + why);
        // cells is a local copy, so the replacement changes only what is shown and leaves the
        // stored grid as it is.
        cells.MakeGrid(8);
    }
    cells.BuildLayoutSplitTree(g_LayoutSplitTree);
    // Counted after a possible replacement, so the page size fits the grid that is really shown.
    // The live page goes back to 0, since the old page may not exist with the new number of cells.
    const int count = cells.Count();
    m_layouts.m_nCellCount = count;
    if (CVyraClientDoc* doc = Document()) {
        doc->GetPageInfo().SetCellsPerPage(count);
        doc->GetPageInfo().SetLivePage(0);
    }
    if (m_nCurrentTab == kRibbonTabVideoWall) {
        m_layouts.m_nWallSequenceLayout = count == 1 ? 1 : 0;
    } else {
        // The value is 1 for a single cell and 0 for any larger grid, so a 2x2 layout gives 0.
        // ShowLiveviewProfile clears m_bSequenceShown again.
        m_layouts.m_nGroupLayout = count == 1 ? 1 : 0;
        m_layouts.m_bSequenceShown = true;
    }
}

// Replaces what is on screen in a fixed order: grid and view, then the old streams off, the device
// states refreshed and the old tiles removed, and only then the new cameras. Removing the tiles
// after ShowLayoutDevices would take the new ones away.
void CMainFrame::DisplayEachLayout(const QString& bindingKey, CSeqLayoutInfo* layout)
{
    if (!layout)
        return;
    // The layout may go while the waits below run events: work on what it holds now.
    const CCellGrid grid = layout->GetContent()->Grid;
    // Copying the shared_ptrs keeps the devices alive even when the layout is deleted meanwhile.
    const std::vector<std::shared_ptr<CDevice>> devices = layout->GetContent()->Devices;
    ShowCellGrid(grid);
    OnChooseView(m_nCurrentTab == kRibbonTabVideoWall ? 5 : 1);
    CVyraClientDoc* doc = Document();
    QElapsedTimer spent;
    spent.start();
    if (doc)
        DisableAllLiveview();
    Trace(QStringLiteral("CMainFrm::DisplayEachLayout()--disable all liveview. spend: %1 "
                         "millisecond\n")
              .arg(spent.elapsed()));
    if (doc) {
        RefreshTileDeviceStates(false);
        doc->GetViewerManager().RemoveAll();
    }
    if (QWidget* view = CurrentView())
        view->update();
    ShowLayoutDevices(bindingKey, devices);
}

void CMainFrame::ShowLayoutDevices(
    const QString& layoutGuid, const std::vector<std::shared_ptr<CDevice>>& devices)
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    for (const auto& entry : devices) {
        if (!entry)
            continue;
        // Old marks are cleared first, so that the holder ends up marked for this layout. An entry
        // without a holder can still be shown.
        if (CSiteInfo* holder = CLayoutContent::BindingHolder(entry.get())) {
            holder->ClearCellBindingFlags();
            holder->MarkCellBinding(layoutGuid, true);
        }
        // Only devices the program knows are shown; their streams are the live devices'.
        CDevice* live = nullptr;
        // The lookup only checks that the device is known; what is handed on is the layout's own
        // entry, not live. The tree state below is updated in either case.
        if (doc->GetDeviceManager().FindDevice(entry->GetID(), live) && live)
            m_links.Selection().ShowDeviceInLiveview(entry.get(), true);
        m_links.DeviceTab().UpdateDeviceTreeState(entry.get(), false);
    }
}

// Brings the operator's own live view back after a tour: the stored tiles first, then the grid,
// the page and the view, and at the end the streams, which are started by walking the restored
// tiles.
void CMainFrame::ShowLiveviewProfile()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    m_layouts.m_bSequenceShown = false;
    CViewerManager& viewers = doc->GetViewerManager();
    viewers.RestoreLayout(QStringLiteral("Liveview"));
    SelectLayout(kRibbonTabLiveview, m_layouts.m_nLiveviewLayout);
    // -1 leaves the page as it is; any other value is used as the page number, so cell index 4
    // goes to page 4. This follows SelectLayout, as the page depends on the grid.
    if (m_nSingleCellIndex != -1)
        doc->GetPageInfo().SetPage(m_nSingleCellIndex);
    OnChooseView(1);
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        CDevice* device = nullptr;
        if (!viewers.GetAt(i, &tile) || !tile
            || !doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device) || !device)
            continue;
        // The tour stopped every stream; the operator's cameras play again.
        doc->GetDeviceManager().PlayDevice(tile->GetDeviceID());
        m_links.DeviceTab().UpdateDeviceTreeState(device, false);
    }
}

void CMainFrame::ShowSelectedGroupLayout()
{
    CVyraClientDoc* doc = Document();
    QString groupGuid, layoutGuid;
    if (!doc || !m_links.DeviceTab().SelectedGroupLayout(groupGuid, layoutGuid))
        return;
    CSeqGroupInfo* group = nullptr;
    CSeqLayoutInfo* layout = nullptr;
    if (doc->GetSeqManager().FindGroup(groupGuid, &group) && group->FindLayout(layoutGuid, &layout))
        DisplayEachLayout(layoutGuid, layout);
}

// Writes the edited cells into the stored layout itself, as grid is a reference. UpdateTime
// follows the change; the settings are not saved here.
void CMainFrame::UpdateGroupLayout(const CLayoutCells& cells)
{
    CVyraClientDoc* doc = Document();
    QString groupGuid, layoutGuid;
    CSeqGroupInfo* group = nullptr;
    CSeqLayoutInfo* layout = nullptr;
    if (!doc || !m_links.DeviceTab().SelectedGroupLayout(groupGuid, layoutGuid)
        || !doc->GetSeqManager().FindGroup(groupGuid, &group)
        || !group->FindLayout(layoutGuid, &layout))
        return;
    CCellGrid& grid = layout->GetContent()->Grid;
    grid.SetCells(CCellGrid::FromLayoutCells(cells));
    grid.UpdateTime();
}

// True when the key is not among the layout's devices, which includes a null layout. A camera
// entry matches by its full ID. An NVR entry stands for all its channels, but these are searched
// only for a key with a slash; without one the entry is skipped.
bool CMainFrame::IsKeyOutsideSequenceLayout(const QString& key, CSeqLayoutInfo* layout) const
{
    if (!layout)
        return true;
    const bool channelKey = key.contains(QLatin1Char('/'));
    for (const auto& entry : layout->GetContent()->Devices) {
        if (entry->GetType() == CDevice::TypeCamera) {
            if (static_cast<CSiteInfo*>(entry.get())->GetFullID() == key)
                return false;
        } else if (channelKey && entry->GetType() == CDevice::TypeNVR) {
            const auto channels = static_cast<CNVSInfo*>(entry.get())->Channels();
            for (const auto& c : *channels)
                if (c->GetFullID() == key)
                    return false;
        }
    }
    return true;
}

// Edits the layout selected in the group tree: action 1 places a camera in the cell, 2 removes a
// device from it, 3 clears all devices. Another action changes nothing, and neither does a call
// without a selected layout.
void CMainFrame::UpdateGroupLayoutCell(int cell, int action, CSiteInfo* camera)
{
    CVyraClientDoc* doc = Document();
    QString groupGuid, layoutGuid;
    if (!doc || !m_links.DeviceTab().SelectedGroupLayout(groupGuid, layoutGuid))
        return;
    CSeqGroupInfo* group = nullptr;
    CSeqLayoutInfo* layout = nullptr;
    if (!doc->GetSeqManager().FindGroup(groupGuid, &group)
        || !group->FindLayout(layoutGuid, &layout))
        return;
    CLayoutContent* content = layout->GetContent();
    if (action == 1) {
        // Without a camera the device tree's selection is the one placed.
        CDevice* device = camera;
        if (!device) {
            const QString key = m_links.DeviceTab().SelectedDeviceKey();
            if (!doc->GetDeviceManager().FindDevice(key, device) || !device)
                return;
        }
        // The tree selection may be an NVR; only a camera can fill a cell, and the cast below
        // depends on this test.
        if (device->GetType() != CDevice::TypeCamera)
            return;
        auto* site = static_cast<CSiteInfo*>(device);
        site->SetViewContext(cell);
        content->AddCellDevice(layoutGuid, site->GetFullID(), site, cell);
    } else if (action == 2) {
        CViewerInfo* tile = nullptr;
        CDevice* device = camera;
        // Without a camera the device of the selected tile is removed instead. If that lookup
        // fails too, nothing is removed.
        if (!device
            && doc->GetViewerManager().FindByUUID(m_links.Selection().SelectedViewerId(), &tile)
            && tile)
            doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device);
        if (device)
            content->RemoveCellDevice(layoutGuid, cell, device);
    } else if (action == 3) {
        content->ClearDevices();
    }
}

// ---------------------------------------------------------------------------------------------
// Commands of the sequence trees

void CMainFrame::OnAddSequenceGroup()
{
    if (m_links.DeviceTab().AddSequenceGroup())
        FillSequenceCombos();
}

void CMainFrame::OnAddLayout()
{
    if (m_nCurrentTab == kRibbonTabVideoWall) {
        m_links.Wall().WallAddLayout();
        return;
    }
    m_links.DeviceTab().AddSequenceLayout();
    UpdateSequenceLayoutCombo();
}

void CMainFrame::OnDelLayout()
{
    DeleteSelectedLayouts();
}

void CMainFrame::DeleteSelectedLayouts()
{
    if (m_nCurrentTab == kRibbonTabVideoWall) {
        m_links.Wall().WallDeleteSelectedLayouts();
        return;
    }
    // Layouts behind a deleted one move up; the refill keeps the old position in the combo, or
    // goes to 0 when that is now past the end.
    m_links.DeviceTab().DeleteSelectedGroupLayouts();
    UpdateSequenceLayoutCombo();
}

void CMainFrame::DeleteSelectedGroup()
{
    // Filling the combos also renews the layout list and the interval, which may have belonged to
    // the deleted group.
    if (m_links.DeviceTab().DeleteSelectedTreeGroup())
        FillSequenceCombos();
}

void CMainFrame::RenameSelectedItem()
{
    if (m_nCurrentTab == kRibbonTabVideoWall) {
        m_links.Wall().WallRenameSelected();
    } else {
        m_links.DeviceTab().RenameSelectedGroupItem();
    }
}

// ---------------------------------------------------------------------------------------------
// The cells of an edited group layout

void CMainFrame::SwapGroupLayoutCells(
    const QString& keyA, const QString& keyB, int cellA, int cellB, int tab)
{
    // The wall's cells are not group cells, so its tab is refused, as is a call without a selected
    // group layout. The swap is made in the layout's stored content, not on the screen.
    CVyraClientDoc* doc = Document();
    if (tab == kRibbonTabVideoWall || !doc || !g_hSelectedGroupItem)
        return;
    QString groupGuid, layoutGuid;
    if (!m_links.DeviceTab().SelectedGroupLayout(groupGuid, layoutGuid) || groupGuid.isEmpty()
        || layoutGuid.isEmpty())
        return;
    CSeqGroupInfo* group = nullptr;
    CSeqLayoutInfo* layout = nullptr;
    if (!doc->GetSeqManager().FindGroup(groupGuid, &group) || !group
        || !group->FindLayout(layoutGuid, &layout) || !layout || !layout->GetContent())
        return;
    layout->GetContent()->SwapCells(keyA, keyB, cellA, cellB);
}

// Hands the move on as a swap on the current tab: key is paired with fromCell, and oldKey with the
// target cell.
void CMainFrame::MoveSequenceCell(const QString& key, const QString& oldKey, int fromCell, int cell)
{
    SwapGroupLayoutCells(key, oldKey, fromCell, cell, m_nCurrentTab);
}

} // namespace vyra
