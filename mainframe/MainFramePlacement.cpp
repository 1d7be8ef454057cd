// Putting devices into live-view cells: the one way the frame, the device pane, the sequences
// and the video wall place cameras, NVR channels or every device, after the rights check.
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/FrameState.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LayoutCells.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/TileDrawer.h"
#include "liveview/ViewPageInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameSelection.h"
#include "platform/ui/MessageBox.h"
#include "runtime/Globals.h"

namespace vyra {

namespace {

// Placement works down to single cameras: a call for every device or for an NVR calls itself for
// the parts, and a camera is checked against the current user's account before a cell is chosen.
// The current tab, the layout and the split tree decide which cell is used and how the view is
// filled. The selected group decides whether the settings or the last profile are saved
// afterwards. This helper tells whether the root of the split tree has one column edge and one row
// edge; an empty tree gives false.
bool SingleCellTree()
{
    if (g_LayoutSplitTree.empty())
        return false;
    const CSplitNode& root = g_LayoutSplitTree.front();
    return root.ColumnEdges.size() == 1 && root.RowEdges.size() == 1;
}

} // namespace

int CMainFrame::GetFreeCellIndex()
{
    CVyraClientDoc* doc = Document();
    return doc ? doc->GetViewerManager().GetFreeCellIndex() : -1;
}

QString CMainFrame::GetViewerIdAtCell(int cell) const
{
    CVyraClientDoc* doc = Document();
    CViewerInfo* tile = nullptr;
    if (!doc || !doc->GetViewerManager().FindByCellIndex(cell, &tile) || !tile)
        return QString();
    return tile->GetViewerID();
}

// An empty key reaches every tile. Otherwise the key need only occur somewhere in the tile's
// device ID, so "12" matches both "12" and "312".
void CMainFrame::SetViewerFlagForDevice(const QString& key, bool allowed)
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    CViewerManager& viewers = doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (viewers.GetAt(i, &tile) && tile && (key.isEmpty() || tile->GetDeviceID().contains(key)))
            tile->SetLiveAllowed(allowed);
    }
}

void CMainFrame::GetOsdFontSize(int width, int height, int& fontHeight, int& fontWidth) const
{
    // The leading :: selects the free function; without it the name would find this member, which
    // hides it.
    const OsdFontSize s = ::GetOsdFontSize(width, height, m_bFullScreen);
    fontHeight = s.Height;
    fontWidth = s.Width;
}

// Gives the device to whatever view is in front, a grid or a lone cell. False means that there was
// no view, that the view is of neither kind, or that the grid refused the device.
bool CMainFrame::ShowKeyInView(int cell, const QString& key, bool replace, bool single)
{
    QWidget* view = CurrentView();
    if (!view) {
        MessageBox::Show(
            this, QStringLiteral("Problem: CMainFrame::OnChooseView can not find any views!"));
        return false;
    }
    if (auto* grid = qobject_cast<CSplitterView*>(view)) {
        // A grid called with single set passes this test and the lone-cell test, and is served by
        // the last branch.
        if (!single)
            return grid->ShowDeviceInCell(cell, key, replace);
    }
    if (auto* cellView = qobject_cast<CLiveviewView*>(view)) {
        // A lone cell outside the Liveview tab is numbered 0 before it gets its device, whatever
        // cell the caller asked for.
        if (m_nCurrentTab != kRibbonTabLiveview)
            cellView->SetCellIndex(0);
        cellView->AssignDevice(key, replace);
        return true;
    }
    if (auto* grid = qobject_cast<CSplitterView*>(view))
        return grid->ShowDeviceInCell(cell, key, replace);
    return false;
}

// With a group selected, the changed cells belong to that group's stored layout, which is saved
// with the settings; otherwise they belong to the last profile.
void CMainFrame::SaveAfterPlacement()
{
    if (g_hSelectedGroupItem)
        SaveSettings();
    else
        SaveLastProfile(false);
}

// With restore set, a camera returns to the cells recorded in its own bindings; without it, the
// camera takes one new cell. A camera call does not save, so saving is left to the NVR and
// every-device paths or to the caller.
void CMainFrame::ShowDeviceInLiveview(CDevice* device, bool restore)
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    CDeviceManager& devices = doc->GetDeviceManager();
    // Null means every device, each placed afresh: restore is not passed on.
    if (!device) {
        QString id;
        for (int i = 0; i < devices.GetDeviceCount(false); ++i) {
            CDevice* d = nullptr;
            if (devices.GetDeviceID(i, id, false) && devices.FindDevice(id, d) && d)
                ShowDeviceInLiveview(d, false);
        }
        if (m_nCurrentTab != kRibbonTabVideoWall && !m_links.Sequences().SequenceBusy())
            SaveAfterPlacement();
        return;
    }
    if (device->GetType() == CDevice::TypeCamera) {
        auto* camera = static_cast<CSiteInfo*>(device);
        const QString key = camera->GetFullID();
        CAccount account;
        g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
        if (!account.IsDeviceAllowed(key))
            return;
        CViewerManager& viewers = doc->GetViewerManager();
        if (restore) {
            for (int i = 0; i < camera->GetCellBindingCount(); ++i) {
                int cell = -1;
                if (!camera->GetMarkedCellID(i, cell))
                    continue;
                camera->SetViewContext(cell);
                // Any tab other than Liveview is treated as the video wall here.
                const int tab = m_nCurrentTab == kRibbonTabLiveview ? kRibbonTabLiveview
                                                                    : kRibbonTabVideoWall;
                const bool single = tab == kRibbonTabLiveview
                    ? m_layouts.m_nCellCount == 1
                    : GetTabLayout(kRibbonTabVideoWall) == 1;
                // The first cell that cannot be filled ends the restore, and the remaining
                // bindings are not tried.
                if (!ShowKeyInView(cell, key, true, single))
                    return;
            }
            return;
        }
        // A camera that already has a tile is skipped, so placing every device twice does not
        // duplicate it.
        if (viewers.HasDevice(key) || camera->IsConnectionLost())
            return;
        g_bCellJustAssigned = true;
        CViewPageInfo& pages = doc->GetPageInfo();
        // In a paged 1x1 live view the page number serves as the cell index: on page 3 the camera
        // goes to cell 3, unless that cell is already showing something. Otherwise the first free
        // cell is used, and an index of 4 in a four-cell layout means the grid is full.
        const bool pagedSingle = m_layouts.m_nLiveviewLayout == 1 && pages.GetLivePage() != 0;
        const int cell = pagedSingle ? pages.GetCurrentPage() : viewers.GetFreeCellIndex();
        if (pagedSingle ? viewers.IsCellShowing(cell) : cell >= m_layouts.m_nCellCount)
            return;
        if (m_nCurrentTab == kRibbonTabLiveview) {
            const bool single = GetTabLayout(kRibbonTabLiveview) == 1 || SingleCellTree();
            QWidget* view = CurrentView();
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
            const bool single = GetTabLayout(kRibbonTabVideoWall) == 1 || SingleCellTree();
            if (!ShowKeyInView(cell, key, true, single))
                return;
            // The viewer ID is read back from the cell, so this must follow the placement;
            // earlier, the lookup could return nothing or the previous tile.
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
    // A restore goes through the channels even when the NVR is not connected, but a channel that
    // has lost its connection is skipped either way.
    if (restore || nvr->IsConnected()) {
        for (const auto& channel : *channels)
            if (channel && !channel->IsConnectionLost())
                ShowDeviceInLiveview(channel.get(), restore);
    }
    // Child recorders are visited only for a fresh placement, never for a restore.
    if (!restore && nvr->IsConnected()) {
        QString id;
        for (int i = 0; i < nvr->GetChildCount(); ++i) {
            CNVSInfo* child = nullptr;
            if (nvr->GetChildID(i, id) && nvr->FindChild(id, child) && child)
                ShowDeviceInLiveview(child, false);
        }
    }
    // Nested calls that get this far save for themselves, so an NVR with two child recorders can
    // save three times.
    if (m_nCurrentTab == kRibbonTabLiveview && !m_links.Sequences().SequenceBusy())
        SaveAfterPlacement();
}

void CMainFrame::SetSelectedDeviceKey(const QString& viewerId)
{
    // The pump frames the tile with this viewer ID; the playback driver wants its device; the
    // on-screen text boxes and the speaker volume act on it.
    g_selectedViewerID = viewerId;
    m_strSelectedViewerID = viewerId;
    // The key stays empty when the viewer ID is unknown or there is no document. It is still
    // published below, which clears the previous device instead of leaving it selected.
    QString key;
    if (CViewerManager* viewers = Viewers()) {
        CViewerInfo* tile = nullptr;
        if (viewers->FindByUUID(viewerId, &tile) && tile)
            key = tile->GetDeviceID();
    }
    g_strSelectedDeviceKey = key;
    CFrameState::SetSelectedDeviceKey(key);
}

} // namespace vyra
