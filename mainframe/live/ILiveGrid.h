#pragma once

// The live grids as the other concerns see them: the layout of each tab, the view in the
// client area, the single-cell and tab states, and the image pump.

#include <QWidget>

#include <functional>

class CLayoutSelection;
class ILiveviewHost;
class CLivePump;
enum class FrameRight;
struct LayoutSelectionHooks;

namespace vyra {

class RibbonCommandUpdate;

class ILiveGrid {
public:
    // Makes a view of a kind another concern owns (2 picture map, 3 map page).
    using ViewFactory = std::function<QWidget*(QWidget* parent)>;

    virtual ~ILiveGrid() = default;
    virtual int CurrentCellCount() const = 0;
    virtual int GetTabLayout(int tab) const = 0;
    // The layout number the Liveview grid keeps while a group layout is shown.
    virtual int LiveviewLayout() const = 0;
    virtual void SelectLayout(int tab, int layout) = 0;
    virtual int SingleCellIndex() const = 0;
    virtual void SetSingleCellIndex(int cell) = 0;
    virtual void SetTabState(int tab, int value) = 0;
    virtual int GetTabState(int tab) const = 0;
    virtual void OnChooseView(int view) = 0;
    virtual void OnLayoutGrid(int n) = 0;
    virtual void SelectLayoutForChannels(int count) = 0;
    virtual void SwitchToEmapView() = 0;
    virtual void RegisterViewFactory(int kind, ViewFactory factory) = 0;
    virtual void EnableAllViews(bool on) = 0;
    virtual void ShowTileDevicesAsUnshown() = 0;
    virtual void RefreshDeviceTreeFromList() = 0;
    virtual CLivePump* LivePump() = 0;
    // The host the live-view model is given (the page state, the pump, the cells).
    virtual ILiveviewHost& LiveviewHost() = 0;
    // The layout numbers and cell count of every tab, and whether a group layout is shown.
    virtual CLayoutSelection& LayoutSelection() = 0;
    // Every tile's device gets its device-tree state refreshed with the flag.
    virtual void RefreshTileDeviceStates(bool flag) = 0;
    // The idle state of a Display Mode button guarded by `right`.
    virtual void UpdateDisplayModeButton(RibbonCommandUpdate& update, FrameRight right) const = 0;
    // What the layout choice asks of the panes; each pane fills its own hooks.
    virtual LayoutSelectionHooks& LayoutHooks() = 0;
};

} // namespace vyra
