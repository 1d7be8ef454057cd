// Sequence group layouts: the display of a stored layout (its grid and its cameras), the edits
// of the selected group layout from the cells, and the commands of the sequence trees.
#include "mainframe/layouts/SequenceController.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellGrid.h"
#include "liveview/CellRights.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutContent.h"
#include "liveview/LayoutSelection.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/placement/ISelection.h"
#include "mainframe/wall/IWall.h"
#include "platform/core/Trace.h"
#include "videowall/MatrixItemInfo.h"
#include "videowall/MatrixPanel.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace vyra {

// ---------------------------------------------------------------------------------------------
// Showing a stored layout

void SequenceController::ShowCellGrid(const CCellGrid& grid)
{
    CLayoutCells cells = grid.ToLayoutCells();
    QString why;
    if (!IsValidLayout(cells.cells, &why)) {
        // A damaged stored grid must never reach the views.
        Trace(QStringLiteral("CMainFrame::ShowCellGrid()--stored grid refused: ") + why);
        cells.MakeGrid(8);
    }
    cells.BuildLayoutSplitTree(g_LayoutSplitTree);
    const int count = cells.Count();
    CLayoutSelection& layouts = m_links.LiveGrid().LayoutSelection();
    layouts.m_nCellCount = count;
    // The layout is shown from its first cell whatever page the live view was on: its cameras
    // are bound to its cells by their numbers from 0.
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->GetPageInfo().ShowStoredLayout(count, m_frame.CurrentTab() == kRibbonTabLiveview);
    if (m_frame.CurrentTab() == kRibbonTabVideoWall) {
        layouts.m_nWallSequenceLayout = count == 1 ? 1 : 0;
    } else {
        layouts.m_nGroupLayout = count == 1 ? 1 : 0;
        layouts.m_bSequenceShown = true;
    }
}

bool SequenceController::MaySeeGroupLayout(const QString& groupGuid, const QString& layoutGuid)
{
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    return account.IsNVRAllowed(groupGuid + QLatin1Char('/') + layoutGuid);
}

void SequenceController::DisplayTourLayout(const QString& layoutGuid, CSeqLayoutInfo* layout)
{
    // A layout hidden from the account is passed over: the one before stays on screen for its
    // dwell time.
    if (m_frame.CurrentTab() == kRibbonTabVideoWall
        || MaySeeGroupLayout(Tour().GroupGUID(), layoutGuid))
        DisplayEachLayout(layoutGuid, layout);
}

void SequenceController::DisplayEachLayout(const QString& bindingKey, CSeqLayoutInfo* layout)
{
    // Once the exit is under way no layout is shown: its stops and plays would meet the exit's
    // disconnects.
    if (!layout || m_frame.IsClosing())
        return;
    ++m_displaying;
    const auto displayed = qScopeGuard([this] { --m_displaying; });
    // The layout may go while the waits below run events: work on what it holds now.
    const CCellGrid grid = layout->GetContent()->Grid;
    const std::vector<std::shared_ptr<CDevice>> devices = layout->GetContent()->Devices;
    // A click in those waits may end the tour ("Enable Sequence" off, another tab) and bring
    // the operator's tiles back: the layout is then no longer wanted on screen.
    // So may another layout's display (a click in the device pane, the tour started over), which
    // then owns the grid: this one places nothing into it.
    // A wall sequence layout selected in the wall tree is wanted while the tree selects it:
    // a click on the root, a server or a monitor (or the tab left) takes the grid from it.
    const auto wallLayoutSelected = [guid = layout->GetGUID()] {
        const CMatrixItemInfo* item = CMatrixPanel::Info(g_hSelectedWallLayoutItem);
        return item && item->groupId == guid;
    };
    const bool touring = m_bSequenceRunning;
    const int tab = m_frame.CurrentTab();
    const bool wallLayout = tab == kRibbonTabVideoWall && wallLayoutSelected();
    const uint64_t generation = ++m_showGeneration;
    const auto stillWanted = [this, touring, tab, wallLayout, wallLayoutSelected, generation] {
        return (!touring || m_bSequenceRunning) && m_frame.CurrentTab() == tab
            && m_showGeneration == generation && (!wallLayout || wallLayoutSelected());
    };
    ShowCellGrid(grid);
    m_links.LiveGrid().OnChooseView(tab == kRibbonTabVideoWall ? 5 : 1);
    if (!stillWanted())
        return;
    QElapsedTimer spent;
    spent.start();
    if (m_frame.Document())
        m_links.DeviceWorkers().DisableAllLiveview(false, {});
    Trace(QStringLiteral("CMainFrm::DisplayEachLayout()--disable all liveview. spend: %1 "
                         "millisecond\n")
              .arg(spent.elapsed()));
    if (!stillWanted())
        return;
    if (CVyraClientDoc* doc = m_frame.Document()) {
        // The previous step's devices lose their "shown" mark before its tiles go.
        m_links.LiveGrid().RefreshTileDeviceStates(true);
        doc->GetViewerManager().RemoveAll();
    }
    if (QWidget* view = m_frame.CurrentView())
        view->update();
    ShowLayoutDevices(bindingKey, devices, stillWanted);
}

void SequenceController::ShowLayoutDevices(const QString& layoutGuid,
    const std::vector<std::shared_ptr<CDevice>>& devices, const std::function<bool()>& wanted)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    // On the Video Wall tab a layout's cameras that this client does not know are shown from
    // the device manager's wall list; elsewhere only the devices the program knows.
    const bool wall = m_frame.CurrentTab() == kRibbonTabVideoWall;
    if (wall)
        doc->GetDeviceManager().ClearWallDevices();
    for (const auto& entry : devices) {
        if (!entry)
            continue;
        // Every channel of an entry: one read from another writer's file may hold several.
        auto mark = [&layoutGuid](CSiteInfo* site) {
            site->ClearCellBindingFlags();
            site->MarkCellBinding(layoutGuid, true);
        };
        if (entry->GetType() == CDevice::TypeNVR) {
            // Held: a republish may free it.
            const auto channelList = static_cast<CNVSInfo*>(entry.get())->Channels();
            for (const auto& channel : *channelList)
                mark(channel.get());
        } else if (CSiteInfo* holder = CLayoutContent::BindingHolder(entry.get())) {
            mark(holder);
        }
        // Placing waits pumping: the document is looked up again for each entry, and a tour
        // ended meanwhile places nothing more.
        if (!(doc = m_frame.Document()) || (wanted && !wanted()))
            return;
        CDevice* live = nullptr;
        const bool known = doc->GetDeviceManager().FindDevice(entry->GetID(), live) && live;
        if (wall && !known)
            doc->GetDeviceManager().AddWallDevice(entry.get());
        if (wall || known)
            m_links.Selection().ShowDeviceInLiveview(entry.get(), true);
        m_links.DeviceTab().UpdateDeviceTreeState(entry.get(), false);
    }
}

void SequenceController::ShowLiveviewProfile()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    ++m_showGeneration; // a layout display still waiting is overtaken
    ILiveGrid& grid = m_links.LiveGrid();
    grid.LayoutSelection().m_bSequenceShown = false;
    // The cameras on screen now (a tour's or a favourite layout's step) stream until their
    // cells let them go; their tiles are replaced below, so they are kept by key.
    QSet<QString> leaving;
    CViewerManager* viewers = &doc->GetViewerManager();
    for (int i = 0; i < viewers->GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (viewers->GetAt(i, &tile) && tile && tile->GetCellIndex() != -1)
            leaving.insert(tile->GetDeviceID());
    }
    viewers->RestoreLayout(QStringLiteral("Liveview"));
    grid.SelectLayout(kRibbonTabLiveview, grid.LayoutSelection().m_nLiveviewLayout);
    // The page of the maximised cell, else the page the operator left for a stored layout.
    CViewPageInfo& pages = doc->GetPageInfo();
    const int operatorPage = pages.TakeOperatorPage();
    if (grid.SingleCellIndex() != -1)
        pages.SetPage(grid.SingleCellIndex());
    else if (operatorPage >= 0 && operatorPage * pages.GetCellsPerPage() < 64)
        pages.SetPage(operatorPage);
    grid.OnChooseView(1);
    // The view's wait ran events: the document is looked up again.
    if (!m_frame.Document())
        return;
    // The streams follow the tiles. Not while the shown streams stop for a command that called
    // this in their wait (a Delete All): that command goes on to remove the tiles, and a camera
    // played for one of them would stream on with no tile. They follow once the stops end.
    if (ForeignStopsRunning())
        m_links.DeviceWorkers().AfterStops([this, leaving] { FollowTilesWithStreams(leaving); });
    else
        FollowTilesWithStreams(leaving);
}

bool SequenceController::ForeignStopsRunning() const
{
    // A layout display gives way to a choice made in its waits (it shows nothing more then);
    // any other command that waits for the stops goes on to remove the tiles it stopped.
    return m_links.DeviceWorkers().StopsRunning() > 0 && m_displaying == 0;
}

void SequenceController::FollowTilesWithStreams(const QSet<QString>& shownBefore)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    // The tiles are those on screen now, whoever placed them.
    CViewerManager* viewers = &doc->GetViewerManager();
    QSet<QString> leaving = shownBefore;
    for (int i = 0; i < viewers->GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (viewers->GetAt(i, &tile) && tile)
            leaving.remove(tile->GetDeviceID());
    }
    // A camera no tile holds any more stops, as it does when its cell is closed (the view
    // stopped those that only hidden cells hold).
    // Each camera is held across its stop and play, which block on the network while an NVR's
    // reconnect may rebuild its channels.
    for (const QString& key : std::as_const(leaving)) {
        const CDeviceManager::DevicePtr device
            = key.isEmpty() ? nullptr : doc->GetDeviceManager().FindDeviceShared(key);
        if (!device)
            continue;
        doc->GetDeviceManager().StopDevice(key);
        m_links.DeviceTab().UpdateDeviceTreeState(device.get(), false);
    }
    for (int i = 0; i < viewers->GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (!viewers->GetAt(i, &tile) || !tile)
            continue;
        const CDeviceManager::DevicePtr device
            = doc->GetDeviceManager().FindDeviceShared(tile->GetDeviceID());
        if (!device)
            continue;
        // The tour stopped every stream; the operator's cameras on screen play again, those the
        // user may use (the others stay bound, blank, until a user who may use them comes). A
        // cell beyond the grid or on another page keeps its tile, not its stream.
        if (tile->HasWindow() && tile->IsLiveAllowed())
            doc->GetDeviceManager().PlayDevice(tile->GetDeviceID());
        m_links.DeviceTab().UpdateDeviceTreeState(device.get(), false);
    }
}

void SequenceController::ShowSelectedGroupLayout()
{
    CVyraClientDoc* doc = m_frame.Document();
    QString groupGuid, layoutGuid;
    if (!doc || !m_links.DeviceTab().SelectedGroupLayout(groupGuid, layoutGuid))
        return;
    CSeqGroupInfo* group = nullptr;
    CSeqLayoutInfo* layout = nullptr;
    if (MaySeeGroupLayout(groupGuid, layoutGuid)
        && doc->GetSeqManager().FindGroup(groupGuid, &group)
        && group->FindLayout(layoutGuid, &layout)) {
        SelectInSequenceCombos(groupGuid, layoutGuid);
        DisplayEachLayout(layoutGuid, layout);
    }
}

bool SequenceController::IsKeyOutsideSequenceLayout(
    const QString& key, CSeqLayoutInfo* layout) const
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

// ---------------------------------------------------------------------------------------------
// Edits of the selected group layout

void SequenceController::UpdateGroupLayout(const CLayoutCells& cells)
{
    CVyraClientDoc* doc = m_frame.Document();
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

namespace {

// The stored content of the group layout selected in the device pane, with its GUID; null
// without one.
CLayoutContent* SelectedGroupContent(CVyraClientDoc* doc, IDeviceTab& tab, QString& layoutGuid)
{
    QString groupGuid;
    if (!doc || !tab.SelectedGroupLayout(groupGuid, layoutGuid))
        return nullptr;
    CSeqGroupInfo* group = nullptr;
    CSeqLayoutInfo* layout = nullptr;
    if (!doc->GetSeqManager().FindGroup(groupGuid, &group) || !group
        || !group->FindLayout(layoutGuid, &layout) || !layout)
        return nullptr;
    return layout->GetContent();
}

} // namespace

void SequenceController::UpdateGroupLayoutCell(int cell, int action, CSiteInfo* camera)
{
    CVyraClientDoc* doc = m_frame.Document();
    QString layoutGuid;
    CLayoutContent* content = SelectedGroupContent(doc, m_links.DeviceTab(), layoutGuid);
    if (!content)
        return;
    if (action == 1) {
        // Without a camera the device tree's selection is the one placed.
        CDevice* device = camera;
        if (!device) {
            const QString key = m_links.DeviceTab().SelectedDeviceKey();
            if (!doc->GetDeviceManager().FindDevice(key, device) || !device)
                return;
        }
        if (device->GetType() != CDevice::TypeCamera)
            return;
        auto* site = static_cast<CSiteInfo*>(device);
        site->SetViewContext(cell);
        // The camera takes the cell: what the layout stored there goes, also a camera whose
        // tile is not on screen (its NVR unreachable when the layout was shown). A camera this
        // user may not use keeps its cell, as its tile does.
        const CCellRights rights;
        content->ClearCellFor(layoutGuid, cell, site,
            [&rights](const CSiteInfo* stored) { return !rights.MayUse(stored->GetFullID()); });
        content->AddCellDevice(layoutGuid, site->GetFullID(), site, cell);
    } else if (action == 2) {
        CViewerInfo* tile = nullptr;
        CDevice* device = camera;
        if (!device
            && doc->GetViewerManager().FindByUUID(m_links.Selection().SelectedViewerId(), &tile)
            && tile)
            doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device);
        if (device)
            content->RemoveCellDevice(layoutGuid, cell, device);
    } else if (action == 3) {
        // The cells of a camera this user may not use are another account's: they stay, as
        // that camera's tile does.
        const CCellRights rights;
        std::erase_if(content->Devices, [&rights](const std::shared_ptr<CDevice>& entry) {
            if (entry->GetType() == CDevice::TypeCamera)
                return rights.MayUse(static_cast<CSiteInfo*>(entry.get())->GetFullID());
            if (entry->GetType() != CDevice::TypeNVR)
                return true;
            // An entry read with several channels keeps only those of another account.
            auto* nvr = static_cast<CNVSInfo*>(entry.get());
            const auto channels = nvr->Channels();
            CNVSInfo::ChannelList kept;
            std::copy_if(channels->begin(), channels->end(), std::back_inserter(kept),
                [&rights](const auto& c) { return !rights.MayUse(c->GetFullID()); });
            if (kept.empty())
                return true;
            if (kept.size() != channels->size())
                nvr->ReplaceChannels(std::move(kept));
            return false;
        });
    }
}

bool SequenceController::SequenceLayoutSelected() const
{
    return g_hSelectedGroupItem != nullptr;
}

void SequenceController::DropCameraOnViewer(int cell, int action, CSiteInfo* camera)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    if (!camera) {
        CViewerInfo* tile = nullptr;
        if (!doc->GetViewerManager().FindByUUID(m_links.Selection().CurrentViewerId(), &tile)
            || !tile)
            return;
        if (const std::shared_ptr<CSiteInfo> shown
            = doc->GetDeviceManager().FindChannelShared(tile->GetDeviceID()))
            return UpdateGroupLayoutCell(cell, action, shown.get());
        // No live channel under the tile's key (its NVR lost, or unreachable since the start):
        // the cell's entry goes by that key, or it would come back with the layout.
        QString layoutGuid;
        if (action == 2)
            if (CLayoutContent* content
                = SelectedGroupContent(doc, m_links.DeviceTab(), layoutGuid))
                content->RemoveCellKey(layoutGuid, cell, tile->GetDeviceID());
        return;
    }
    UpdateGroupLayoutCell(cell, action, camera);
}

void SequenceController::SwapGroupLayoutCells(
    const QString& keyA, const QString& keyB, int cellA, int cellB, int tab)
{
    CVyraClientDoc* doc = m_frame.Document();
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
    CLayoutContent* content = layout->GetContent();
    CDevice* moved = nullptr;
    if (keyB.isEmpty() && doc->GetDeviceManager().FindDevice(keyA, moved) && moved) {
        // A cell without a tile may still hold a camera the layout stored (its NVR unreachable
        // when the layout was shown): the moved tile takes the cell as a dropped camera does.
        const CCellRights rights;
        content->ClearCellFor(layoutGuid, cellB, moved,
            [&rights](const CSiteInfo* stored) { return !rights.MayUse(stored->GetFullID()); });
    }
    content->SwapCells(keyA, keyB, cellA, cellB);
}

void SequenceController::MoveSequenceCell(
    const QString& key, const QString& oldKey, int fromCell, int cell)
{
    SwapGroupLayoutCells(key, oldKey, fromCell, cell, m_frame.CurrentTab());
}

// ---------------------------------------------------------------------------------------------
// Commands of the sequence trees

void SequenceController::OnAddSequenceGroup()
{
    if (m_links.DeviceTab().AddSequenceGroup())
        FillSequenceCombos();
}

void SequenceController::OnAddLayout()
{
    if (m_frame.CurrentTab() == kRibbonTabVideoWall) {
        m_links.Wall().WallAddLayout();
        return;
    }
    m_links.DeviceTab().AddSequenceLayout();
    UpdateSequenceLayoutCombo();
}

void SequenceController::OnDelLayout()
{
    DeleteSelectedLayouts();
}

void SequenceController::DeleteSelectedLayouts()
{
    if (m_frame.CurrentTab() == kRibbonTabVideoWall) {
        m_links.Wall().WallDeleteLayouts();
        return;
    }
    m_links.DeviceTab().DeleteSelectedGroupLayouts();
    UpdateSequenceLayoutCombo();
}

void SequenceController::DeleteSelectedGroup()
{
    if (m_links.DeviceTab().DeleteSelectedTreeGroup())
        FillSequenceCombos();
}

void SequenceController::RenameSelectedItem()
{
    if (m_frame.CurrentTab() == kRibbonTabVideoWall) {
        m_links.Wall().WallRenameSelected();
    } else {
        m_links.DeviceTab().RenameSelectedGroupItem();
    }
}

} // namespace vyra
