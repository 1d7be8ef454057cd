#pragma once

// Makes a layout current for a ribbon tab: the frame's layout numbers per tab and mode, the cell
// list and split tree of the layout, the page state and the layout key. The main frame holds one
// and forwards SelectLayout/GetTabLayout to it; the device and video-wall panes plug in through
// the hooks. User-interface thread only.

#include "liveview/LayoutCells.h"

#include <functional>

class CViewPageInfo;

struct LayoutSelectionHooks {
    // The device pane exists / its selection lies in the device tree (not under the group root).
    std::function<bool()> devicePaneExists;
    std::function<bool()> selectionInDeviceTree;
    // g_hSelectedGroupItem / g_hSelectedWallLayoutItem are set.
    std::function<bool()> groupItemSelected;
    std::function<bool()> wallLayoutItemSelected;
    // Video wall: send the cells as the selected monitor's layout, store them in the server's
    // configuration, or show the selected monitor as it is (no user-defined layout found).
    std::function<void(const CLayoutCells&)> sendMonitorLayout;
    std::function<void(const CLayoutCells&)> storeMonitorCells;
    std::function<void()> showCurrentMonitor;
    // Write the cells into the selected stored layout of a group or a wall sequence.
    std::function<void(const CLayoutCells&)> updateGroupLayout;
    std::function<void(const CLayoutCells&)> updateWallSequenceLayout;
};

class CLayoutSelection {
public:
    int m_nLiveviewLayout = 0;
    int m_nPlaybackLayout = 0;
    int m_nWallLayout = 0;
    int m_nGroupLayout = 0;
    int m_nWallSequenceLayout = 0;
    int m_nCellCount = 0;
    bool m_bNotifyWall = true;
    // A stored sequence layout is shown on the Liveview tab: its grid is the group layout's.
    bool m_bSequenceShown = false;

    void SetHooks(LayoutSelectionHooks hooks) { m_hooks = std::move(hooks); }
    // Each pane fills its own hooks.
    LayoutSelectionHooks& Hooks() { return m_hooks; }
    // The document's page state; nullptr while there is no document.
    void SetPageInfo(CViewPageInfo* pages) { m_pages = pages; }

    void SelectLayout(int tab, int layout);
    int GetTabLayout(int tab) const;
    int GetLiveviewLayout() const { return m_nLiveviewLayout; }

private:
    bool Call(const std::function<bool()>& f) const { return f && f(); }
    void Apply(const CLayoutCells& cells);
    void PageReset(int count);
    // Looks up the user-defined layout of a mode; sets the layout key to the mode's key.
    bool TakeUserDefined(const QString& key, CLayoutCells& cells);
    bool LiveGroupMode() const;

    LayoutSelectionHooks m_hooks;
    CViewPageInfo* m_pages = nullptr;
};
