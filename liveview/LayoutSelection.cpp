/*
 * Turns a tab and a layout number into the current split tree, cell count, page state and layout
 * key. SelectLayout stores the number for the tab and mode, then takes an n x n grid or, for 0 on
 * the video wall and Liveview tabs, the cells that TakeUserDefined copies from the shared list.
 * Apply makes the cells current before the hooks pass them to the panes. An unset hook is skipped,
 * or counts as false where it answers a question.
 */
#include "liveview/LayoutSelection.h"

#include "liveview/CustomLayout.h"
#include "liveview/LiveviewHost.h"
#include "liveview/ViewPageInfo.h"
#include "platform/core/Trace.h"

namespace {

CLayoutCells MakeGrid(int n)
{
    CLayoutCells cells;
    cells.MakeGrid(n);
    return cells;
}

} // namespace

void CLayoutSelection::Apply(const CLayoutCells& cells)
{
    cells.BuildLayoutSplitTree(g_LayoutSplitTree);
    m_nCellCount = cells.Count();
}

void CLayoutSelection::PageReset(int count)
{
    if (!m_pages)
        return;
    m_pages->SetCellsPerPage(count);
    m_pages->SetLivePage(0);
}

bool CLayoutSelection::TakeUserDefined(const QString& key, CLayoutCells& cells)
{
    // The key changes before the lookup and stays changed when this returns false; cells is then
    // untouched.
    g_strLayoutKey = key;
    // Held until the cells are copied, because layout points into the shared list.
    vyra::CsLock lock(g_csCustomLayouts);
    const CCustomLayout* layout = FindCustomLayout(g_CustomLayouts, g_strLayoutKey);
    if (!layout)
        return false;
    QString why;
    if (!IsValidLayout(layout->Cells.cells, &why)) {
        // A damaged layout must never reach the views (it could divide by a zero grid size).
        vyra::Trace(QStringLiteral("CLayoutSelection::SelectLayout()--layout %1 refused: %2\n")
                        .arg(layout->Name, why));
        return false;
    }
    cells.Assign(layout->Cells);
    return true;
}

bool CLayoutSelection::LiveGroupMode() const
{
    // With a pane but no selection hook this is true: the unset hook reads as false and is
    // negated.
    return Call(m_hooks.devicePaneExists) && !Call(m_hooks.selectionInDeviceTree);
}

void CLayoutSelection::SelectLayout(int tab, int n)
{
    if (tab == kTabPlayback) {
        m_nPlaybackLayout = n;
        Apply(MakeGrid(n));
        if (m_pages) {
            m_pages->SetCellsPerPage(n * n);
            // In a 1 x 1 grid the page number picks the camera, so it stays.
            if (n != 1) {
                m_pages->SetPlaybackPage(0);
                g_strLayoutKey = QString::number(n);
            }
        }
        return;
    }
    if (tab == kTabVideoWall) {
        const bool sequenceMode = Call(m_hooks.wallLayoutItemSelected);
        (sequenceMode ? m_nWallSequenceLayout : m_nWallLayout) = n;
        if (n != 0) {
            const CLayoutCells cells = MakeGrid(n);
            Apply(cells);
            if (sequenceMode) {
                if (m_hooks.updateWallSequenceLayout)
                    m_hooks.updateWallSequenceLayout(cells);
            } else if (m_bNotifyWall) {
                if (m_hooks.sendMonitorLayout)
                    m_hooks.sendMonitorLayout(cells);
                if (m_hooks.storeMonitorCells)
                    m_hooks.storeMonitorCells(cells);
            }
            return;
        }
        CLayoutCells cells;
        if (!sequenceMode) {
            if (TakeUserDefined(g_strWallCustomLayout, cells)) {
                Apply(cells);
                PageReset(cells.Count());
                if (m_hooks.sendMonitorLayout)
                    m_hooks.sendMonitorLayout(cells);
                if (m_hooks.storeMonitorCells)
                    m_hooks.storeMonitorCells(cells);
            } else if (m_hooks.showCurrentMonitor) {
                // Nothing was applied on this path: the split tree and cell count are still those
                // of the previous layout, while m_nWallLayout is 0.
                m_hooks.showCurrentMonitor();
            }
        } else if (TakeUserDefined(g_strWallSequenceCustomLayout, cells)) {
            Apply(cells);
            PageReset(cells.Count());
            if (m_hooks.updateWallSequenceLayout)
                m_hooks.updateWallSequenceLayout(cells);
        }
        return;
    }
    if (tab != kTabLiveview)
        return;

    if (!LiveGroupMode()) {
        m_nLiveviewLayout = n;
        if (n != 0) {
            Apply(MakeGrid(n));
            if (m_pages) {
                // For n = 4 this gives 16 cells per page, page 0 and the key "4"; a 1 x 1 grid
                // keeps its page and key.
                m_pages->SetCellsPerPage(n * n);
                if (n != 1) {
                    m_pages->SetLivePage(0);
                    g_strLayoutKey = QString::number(n);
                }
            }
            return;
        }
        CLayoutCells cells;
        if (TakeUserDefined(g_strLiveviewCustomLayout, cells)) {
            Apply(cells);
            PageReset(cells.Count());
        } else {
            // No usable layout: the 0 stored above is replaced by 8, so that m_nLiveviewLayout
            // matches the 8 x 8 grid applied here, with 64 cells per page.
            g_strLayoutKey = QStringLiteral("8");
            m_nLiveviewLayout = 8;
            Apply(MakeGrid(8));
            PageReset(64);
        }
        return;
    }

    m_nGroupLayout = n;
    if (n != 0) {
        const CLayoutCells cells = MakeGrid(n);
        Apply(cells);
        if (m_hooks.updateGroupLayout)
            m_hooks.updateGroupLayout(cells);
        return;
    }
    CLayoutCells cells;
    // A missing or refused layout leaves the current cells and the stored group layout as they
    // were, with m_nGroupLayout at 0.
    if (TakeUserDefined(g_strGroupCustomLayout, cells)) {
        Apply(cells);
        PageReset(cells.Count());
        if (m_hooks.updateGroupLayout)
            m_hooks.updateGroupLayout(cells);
    }
}

int CLayoutSelection::GetTabLayout(int tab) const
{
    if (tab == kTabPlayback)
        return m_nPlaybackLayout;
    if (tab == kTabVideoWall)
        return Call(m_hooks.wallLayoutItemSelected) ? m_nWallSequenceLayout : m_nWallLayout;
    // Wider than the test in SelectLayout: a selected group item or a shown sequence also reads
    // the group number.
    if (tab == kTabLiveview)
        return (LiveGroupMode() || Call(m_hooks.groupItemSelected) || m_bSequenceShown)
            ? m_nGroupLayout
            : m_nLiveviewLayout;
    return 0;
}
