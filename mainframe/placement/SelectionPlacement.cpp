// Putting devices into live-view cells: the one way the frame, the device pane, the sequences
// and the video wall place cameras, NVR channels or every device, after the rights check.
#include "mainframe/placement/SelectionController.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceKeys.h"
#include "devices/FrameState.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellRights.h"
#include "liveview/LayoutCells.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/TileDrawer.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/wall/IWall.h"
#include "platform/ui/MessageBox.h"
#include "runtime/Globals.h"

#include <algorithm>

namespace vyra {

namespace {

bool PlacedInSingleCellTree()
{
    if (g_LayoutSplitTree.empty())
        return false;
    const CSplitNode& root = g_LayoutSplitTree.front();
    return root.ColumnEdges.size() == 1 && root.RowEdges.size() == 1;
}

} // namespace

int SelectionController::GetFreeCellIndex()
{
    CVyraClientDoc* doc = m_frame.Document();
    const ShownCells shown = CellsShown();
    return doc ? doc->GetViewerManager().GetFreeCellIndex(shown.count, shown.first) : -1;
}

int SelectionController::PlacementCell()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return -1;
    // The camera goes to a free cell of the cells shown: a later page of the grid begins past
    // cell 0, and the single view shows its own cell only. The tiles of the other cells (no
    // window while their page is away) stay theirs, and a cell shown with a tile is not free.
    // The live view shows 64 cells at most; the cells of a 9 x 9 grid past them stay empty.
    const ShownCells shown = CellsShown();
    const int cell = doc->GetViewerManager().GetFreeCellIndex(shown.count, shown.first);
    const int end = std::min(shown.first + shown.count, CLiveviewView::kMaxCells);
    return cell >= shown.first && cell < end ? cell : -1;
}

SelectionController::ShownCells SelectionController::CellsShown() const
{
    QWidget* view = m_frame.CurrentView();
    if (auto* single = qobject_cast<CLiveviewView*>(view)) {
        const bool live = m_frame.CurrentTab() == kRibbonTabLiveview;
        return { live ? std::max(single->GetCellIndex(), 0) : 0, 1 };
    }
    auto* grid = qobject_cast<CSplitterView*>(view);
    if (!grid)
        return { 0, m_links.LiveGrid().CurrentCellCount() };
    int first = -1;
    for (CCellPane* cell : grid->CellsInReadingOrder())
        if (cell && (first < 0 || cell->GetCellIndex() < first))
            first = cell->GetCellIndex();
    return { std::max(first, 0), m_links.LiveGrid().CurrentCellCount() };
}

QString SelectionController::GetViewerIdAtCell(int cell) const
{
    CVyraClientDoc* doc = m_frame.Document();
    CViewerInfo* tile = nullptr;
    if (!doc || !doc->GetViewerManager().FindByCellIndex(cell, &tile) || !tile)
        return QString();
    return tile->GetViewerID();
}

void SelectionController::SetViewerFlagForDevice(const QString& key, bool allowed)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    CViewerManager& viewers = doc->GetViewerManager();
    const CCellRights rights;
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        // Given back after a device operation, a tile plays again only when the account of
        // the moment may use its device (a refused tile stays blank).
        if (viewers.GetAt(i, &tile) && tile
            && (key.isEmpty() || IsKeyOfDevice(tile->GetDeviceID(), key)))
            tile->SetLiveAllowed(allowed && rights.MayUse(tile->GetDeviceID()));
    }
}

void SelectionController::GetOsdFontSize(
    int width, int height, int& fontHeight, int& fontWidth) const
{
    const OsdFontSize s = ::GetOsdFontSize(width, height, m_frame.IsFullScreen());
    fontHeight = s.Height;
    fontWidth = s.Width;
}

bool SelectionController::ShowKeyInView(int cell, const QString& key, bool replace, bool single)
{
    QWidget* view = m_frame.CurrentView();
    if (!view) {
        MessageBox::Show(m_frame.Window(),
            QStringLiteral("Problem: CMainFrame::OnChooseView can not find any views!"));
        return false;
    }
    if (auto* grid = qobject_cast<CSplitterView*>(view)) {
        if (!single)
            return grid->ShowDeviceInCell(cell, key, replace);
    }
    if (auto* cellView = qobject_cast<CLiveviewView*>(view)) {
        if (m_frame.CurrentTab() != kRibbonTabLiveview)
            cellView->SetCellIndex(0);
        cellView->AssignDevice(key, replace);
        return true;
    }
    if (auto* grid = qobject_cast<CSplitterView*>(view))
        return grid->ShowDeviceInCell(cell, key, replace);
    return false;
}

void SelectionController::SaveAfterPlacement()
{
    if (g_hSelectedGroupItem)
        m_frame.SaveSettings();
    else
        m_frame.SaveLastProfile(false);
}

void SelectionController::ShowDeviceInLiveview(CDevice* device, bool restore)
{
    CVyraClientDoc* doc = m_frame.Document();
    // Once the exit is under way nothing is placed: the profile is saved already, and the
    // devices are being disconnected.
    if (!doc || m_frame.IsClosing())
        return;
    CDeviceManager& devices = doc->GetDeviceManager();
    if (!device) {
        QString id;
        for (int i = 0; i < devices.GetDeviceCount(false); ++i) {
            CDevice* d = nullptr;
            if (devices.GetDeviceID(i, id, false) && devices.FindDevice(id, d) && d)
                ShowDeviceInLiveview(d, false);
        }
        if (m_frame.CurrentTab() != kRibbonTabVideoWall && !m_links.Sequences().SequenceBusy())
            SaveAfterPlacement();
        return;
    }
    if (device->GetType() == CDevice::TypeCamera) {
        auto* camera = static_cast<CSiteInfo*>(device);
        const QString key = camera->GetFullID();
        CAccount account;
        g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
        // A wall or group layout cell bound to a camera this user may not use stays that
        // camera's: its tile is bound hidden and never played, so no placement or drop of this
        // user takes the cell (pushing the camera off the wall, or writing another camera into
        // another account's layout).
        const bool layoutCell = restore
            && (m_frame.CurrentTab() == kRibbonTabVideoWall
                || m_frame.CurrentTab() == kRibbonTabLiveview);
        if (!account.IsDeviceAllowed(key) && !layoutCell)
            return;
        CViewerManager& viewers = doc->GetViewerManager();
        if (restore) {
            for (int i = 0; i < camera->GetCellBindingCount(); ++i) {
                int cell = -1;
                if (!camera->GetMarkedCellID(i, cell) || cell >= CLiveviewView::kMaxCells)
                    continue;
                camera->SetViewContext(cell);
                const int tab = m_frame.CurrentTab() == kRibbonTabLiveview ? kRibbonTabLiveview
                                                                           : kRibbonTabVideoWall;
                const bool single = tab == kRibbonTabLiveview
                    ? m_links.LiveGrid().CurrentCellCount() == 1
                    : m_links.LiveGrid().GetTabLayout(kRibbonTabVideoWall) == 1;
                if (!ShowKeyInView(cell, key, true, single))
                    return;
            }
            return;
        }
        if (viewers.HasDevice(key) || camera->IsConnectionLost())
            return;
        // A camera placed into the group layout being edited belongs to that layout: back at
        // the device root the operator's own view returns, whichever gesture placed it.
        if (m_frame.CurrentTab() != kRibbonTabLiveview || !g_hSelectedGroupItem)
            g_bCellJustAssigned = true;
        const int cell = PlacementCell();
        if (cell < 0)
            return;
        if (m_frame.CurrentTab() == kRibbonTabLiveview) {
            const bool single = m_links.LiveGrid().GetTabLayout(kRibbonTabLiveview) == 1
                || PlacedInSingleCellTree();
            QWidget* view = m_frame.CurrentView();
            if (single) {
                if (auto* cellView = qobject_cast<CLiveviewView*>(view))
                    cellView->AssignDevice(key, false);
            } else if (!ShowKeyInView(cell, key, false, false)) {
                return;
            }
            // A camera placed while a group layout is selected is recorded in that layout.
            if (g_hSelectedGroupItem)
                m_links.Sequences().UpdateGroupLayoutCell(cell, 1,
                    camera && camera->GetType() == CDevice::TypeCamera
                        ? static_cast<CSiteInfo*>(camera)
                        : nullptr);
        } else {
            const bool single = m_links.LiveGrid().GetTabLayout(kRibbonTabVideoWall) == 1
                || PlacedInSingleCellTree();
            if (!ShowKeyInView(cell, key, true, single))
                return;
            m_strSelectedViewerID = GetViewerIdAtCell(cell);
            m_links.Wall().PlaceOnWall(cell, camera);
        }
        m_links.DeviceTab().UpdateDeviceTreeState(camera, false);
        return;
    }
    if (device->GetType() != CDevice::TypeNVR)
        return;
    auto* nvr = static_cast<CNVSInfo*>(device);
    const auto channels = nvr->Channels();
    if (restore || nvr->IsConnected()) {
        for (const auto& channel : *channels)
            if (channel && !channel->IsConnectionLost())
                ShowDeviceInLiveview(channel.get(), restore);
    }
    if (!restore && nvr->IsConnected()) {
        QString id;
        for (int i = 0; i < nvr->GetChildCount(); ++i) {
            CNVSInfo* child = nullptr;
            if (nvr->GetChildID(i, id) && nvr->FindChild(id, child) && child)
                ShowDeviceInLiveview(child, false);
        }
    }
    if (m_frame.CurrentTab() == kRibbonTabLiveview && !m_links.Sequences().SequenceBusy())
        SaveAfterPlacement();
}

void SelectionController::SetSelectedDeviceKey(const QString& viewerId)
{
    // The pump frames the tile with this viewer ID; the playback driver wants its device; the
    // on-screen text boxes and the speaker volume act on it.
    g_selectedViewerID = viewerId;
    m_strSelectedViewerID = viewerId;
    QString key;
    if (CViewerManager* viewers = m_frame.Viewers()) {
        CViewerInfo* tile = nullptr;
        if (viewers->FindByUUID(viewerId, &tile) && tile)
            key = tile->GetDeviceID();
    }
    g_strSelectedDeviceKey = key;
    CFrameState::SetSelectedDeviceKey(key);
}

} // namespace vyra
