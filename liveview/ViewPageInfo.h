#pragma once

// Page state of the paged live and playback views. User-interface thread only.

class ILiveviewHost;

class CViewPageInfo {
public:
    void SetHost(ILiveviewHost* host) { m_host = host; }

    int SetPage(int page);
    int NextPage();
    int PreviousPage();
    int GetCellsPerPage() const;
    void InitCellsPerPage(int cells) { m_nCellsPerPage = cells; }
    void SetCellsPerPage(int cells);
    void ResetCurrentPage(int tab, bool firstPage);

    // A stored layout (a favourite layout, a tour step) takes the grid with `cells` cells and is
    // shown from its first cell. With `operatorView` the page shown so far is the operator's own:
    // it is kept (the first one only, until taken) for when the operator's tiles come back.
    void ShowStoredLayout(int cells, bool operatorView);
    // The operator's page kept by ShowStoredLayout, then forgotten; -1 without one.
    int TakeOperatorPage();

    int GetLivePage() const { return m_nLivePage; }
    void SetLivePage(int page) { m_nLivePage = page; }
    int GetPlaybackPage() const { return m_nPlaybackPage; }
    void SetPlaybackPage(int page) { m_nPlaybackPage = page; }
    int GetCurrentPage() const { return m_nCurrentPage; }
    int StoredCellsPerPage() const { return m_nCellsPerPage; }

    // Cell index of a grid position: the page offset applies on the live-view tab only.
    int CellIndexOf(int position, int tab) const;

private:
    // Cells of the current layout; -1 when a user-defined layout is current but unknown.
    int CurrentLayoutCells() const;
    int CurrentTab() const;
    int* SavedPageOfTab(int tab);

    int m_nLivePage = 0;
    int m_nPlaybackPage = 0;
    int m_nCurrentPage = 0;
    int m_nCellsPerPage = 0;
    int m_nOperatorPage = -1;
    ILiveviewHost* m_host = nullptr;
};
