/*
 * Keeps track of which page of cells a tab shows and turns a position on the page into a cell
 * number. m_nCurrentPage is the page in use; live view and playback also have a remembered page
 * that the paging calls keep in step with it. The layout comes from the host, where a size of 0
 * means a stored layout whose cells are counted instead. ShowStoredLayout sets the operator's page
 * aside, and ResetCurrentPage brings it back.
 */
#include "liveview/ViewPageInfo.h"

#include "liveview/CustomLayout.h"
#include "liveview/LiveviewHost.h"

int CViewPageInfo::CurrentTab() const
{
    return m_host ? m_host->CurrentTab() : 0;
}

int* CViewPageInfo::SavedPageOfTab(int tab)
{
    if (tab == kTabPlayback)
        return &m_nPlaybackPage;
    if (tab == kTabLiveview)
        return &m_nLivePage;
    // Null tells the callers that the tab has no remembered page.
    return nullptr;
}

int CViewPageInfo::SetPage(int page)
{
    // On a tab without a remembered page the request is ignored and the page in use comes back.
    // The number is not checked against a range.
    if (int* saved = SavedPageOfTab(CurrentTab())) {
        *saved = page;
        m_nCurrentPage = page;
    }
    return m_nCurrentPage;
}

int CViewPageInfo::CurrentLayoutCells() const
{
    const int n = m_host ? m_host->GetTabLayout(m_host->CurrentTab()) : 0;
    if (n != 0)
        return n * n;
    // Held until the count is read, because a Commit of the layout editor destroys the listed
    // layouts.
    vyra::CsLock lock(g_csCustomLayouts);
    if (const CCustomLayout* l = FindCustomLayout(g_CustomLayouts, g_strLayoutKey))
        return l->Cells.Count();
    return -1;
}

int CViewPageInfo::NextPage()
{
    const int tab = CurrentTab();
    int* saved = SavedPageOfTab(tab);
    const int cells = CurrentLayoutCells();
    if (cells < 0) {
        if (saved)
            m_nCurrentPage = *saved;
        return m_nCurrentPage;
    }
    const int limit = tab == kTabPlayback ? 16 : 64;
    // The next page is allowed when its first cell is below the limit, so the last page may be
    // partly filled. Live view with 9 cells goes up to page 7 (7 * 9 = 63); playback with 16 stays
    // on page 0.
    if ((m_nCurrentPage + 1) * cells < limit) {
        ++m_nCurrentPage;
        if (saved) {
            *saved = m_nCurrentPage;
            if (m_host)
                m_host->OnChooseView(tab == kTabPlayback ? 4 : 1);
        }
        return m_nCurrentPage;
    }
    // At the end the page falls back to the remembered one, and the host is not asked to change
    // the view.
    if (saved)
        m_nCurrentPage = *saved;
    return m_nCurrentPage;
}

int CViewPageInfo::PreviousPage()
{
    if (m_nCurrentPage <= 0)
        return m_nCurrentPage;
    --m_nCurrentPage;
    const int tab = CurrentTab();
    if (int* saved = SavedPageOfTab(tab)) {
        *saved = m_nCurrentPage;
        if (m_host)
            m_host->OnChooseView(tab == kTabPlayback ? 4 : 1);
    }
    return m_nCurrentPage;
}

int CViewPageInfo::GetCellsPerPage() const
{
    if (!m_host)
        return 0;
    const int n = m_host->GetTabLayout(m_host->CurrentTab());
    // For a stored layout the answer is the count last given to SetCellsPerPage.
    return n != 0 ? n * n : m_nCellsPerPage;
}

void CViewPageInfo::SetCellsPerPage(int cells)
{
    // The first count is taken without moving the page, and a count of 0 changes nothing.
    if (m_nCellsPerPage == 0)
        m_nCellsPerPage = cells;
    // Page 2 of 16 cells starts at cell 32; with 9 cells 32 / 9 gives page 3, cells 27 to 35.
    // Multiplying first keeps the division from losing the position.
    if (cells != 0 && cells != m_nCellsPerPage) {
        // Keep the first cell shown on screen.
        m_nCurrentPage = m_nCellsPerPage * m_nCurrentPage / cells;
        m_nCellsPerPage = cells;
    }
}

void CViewPageInfo::ResetCurrentPage(int tab, bool firstPage)
{
    if (tab == kTabPlayback)
        m_nCurrentPage = m_nPlaybackPage;
    else if (tab == kTabLiveview) {
        // The operator's tiles come back on the page they were left on when a stored layout
        // took the grid.
        if (!firstPage && m_nOperatorPage >= 0)
            m_nLivePage = TakeOperatorPage();
        // firstPage shows page 0 but leaves m_nLivePage and a set-aside operator page as they are.
        // Playback ignores firstPage.
        m_nCurrentPage = firstPage ? 0 : m_nLivePage;
    }
    else if (tab == kTabVideoWall)
        m_nCurrentPage = 0;
}

void CViewPageInfo::ShowStoredLayout(int cells, bool operatorView)
{
    // Only the first stored layout in a row saves the page; a second one would otherwise overwrite
    // it with its own page 0.
    if (operatorView && m_nOperatorPage < 0)
        m_nOperatorPage = m_nCurrentPage;
    // Its cells are numbered from 0: the cameras it stores are bound by those numbers.
    m_nCurrentPage = 0;
    SetCellsPerPage(cells);
    m_nLivePage = 0;
}

int CViewPageInfo::TakeOperatorPage()
{
    const int page = m_nOperatorPage;
    // -1 means no page is set aside, so the page is given back once.
    m_nOperatorPage = -1;
    return page;
}

int CViewPageInfo::CellIndexOf(int position, int tab) const
{
    // The first page needs no page size (asking for it asks the panes for the layout).
    if (tab != kTabLiveview || m_nCurrentPage == 0)
        return position;
    // Position 3 on page 2 with 16 cells a page is cell 35.
    return position + m_nCurrentPage * GetCellsPerPage();
}
