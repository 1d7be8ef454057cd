#pragma once
// The live grids of the tests: record the calls that change something, answer the tabs'
// layouts from their field, and pass what only a real grid has (the pump, the live-view host,
// the layout selection and its hooks) on to the grid they stand in front of.

#include "mainframe/CommandIds.h"
#include "mainframe/live/ILiveGrid.h"
#include "tests/common/CallLog.h"

#include <cassert>
#include <map>

namespace vyra::test {

class RecordingLiveGrid : public ILiveGrid, public CallLog {
public:
    explicit RecordingLiveGrid(ILiveGrid* real = nullptr)
        : m_real(real)
    {
    }

    std::map<int, int> tabLayouts; // tab -> layout; 0 when unset
    int cellCount = 4;

    int CurrentCellCount() const override { return cellCount; }
    int GetTabLayout(int tab) const override
    {
        const auto it = tabLayouts.find(tab);
        return it == tabLayouts.end() ? 0 : it->second;
    }
    int LiveviewLayout() const override { return GetTabLayout(kRibbonTabLiveview); }
    void SelectLayout(int tab, int layout) override { Record("SelectLayout", tab, layout); }
    int SingleCellIndex() const override { return -1; }
    void SetSingleCellIndex(int cell) override { Record("SetSingleCellIndex", cell); }
    void SetTabState(int tab, int value) override { Record("SetTabState", tab, value); }
    int GetTabState(int) const override { return 0; }
    void OnChooseView(int view) override { Record("OnChooseView", view); }
    void OnLayoutGrid(int n) override { Record("OnLayoutGrid", n); }
    void SelectLayoutForChannels(int count) override { Record("SelectLayoutForChannels", count); }
    void SwitchToEmapView() override { Record("SwitchToEmapView"); }
    void RegisterViewFactory(int kind, ViewFactory) override
    {
        Record("RegisterViewFactory", kind);
    }
    void EnableAllViews(bool on) override { Record("EnableAllViews", on); }
    void ShowTileDevicesAsUnshown() override { Record("ShowTileDevicesAsUnshown"); }
    void RefreshDeviceTreeFromList() override { Record("RefreshDeviceTreeFromList"); }
    void RefreshTileDeviceStates(bool flag) override { Record("RefreshTileDeviceStates", flag); }

    CLivePump* LivePump() override { return m_real ? m_real->LivePump() : nullptr; }
    ILiveviewHost& LiveviewHost() override { return Real().LiveviewHost(); }
    CLayoutSelection& LayoutSelection() override { return Real().LayoutSelection(); }
    void UpdateDisplayModeButton(RibbonCommandUpdate& update, FrameRight right) const override
    {
        if (m_real)
            m_real->UpdateDisplayModeButton(update, right);
    }
    LayoutSelectionHooks& LayoutHooks() override { return Real().LayoutHooks(); }

private:
    ILiveGrid& Real() const
    {
        assert(m_real);
        return *m_real;
    }
    ILiveGrid* m_real;
};

} // namespace vyra::test
