#pragma once

// The live grids: each tab's layout and the view in the client area (the grids of the Liveview,
// Playback and Video Wall tabs, and the views other concerns register), the single-cell and tab
// states, the grid commands 130..135, 160..162 and 151, and the image pump of timer 0.
//
// It is also the host the live-view model is given (the page state, the pump and every cell):
// what the cells ask about the grid it answers itself; what they ask of other concerns (the
// selection, the cells' switches, sequences, wall, device tab, camera control) it passes to
// their links; the window's own state comes from the frame.
//
// UI thread only.

#include "liveview/LayoutSelection.h"
#include "liveview/LiveviewHost.h"
#include "mainframe/live/ILiveGrid.h"

#include <map>
#include <memory>

class CLivePump;
class CLiveviewView;

namespace vyra {

class ControllerLinks;
class IFrameServices;
class CVyraClientDoc;

class LiveController : public ILiveGrid, public ILiveviewHost {
public:
    LiveController(IFrameServices& frame, ControllerLinks& links);
    ~LiveController() override;
    LiveController(const LiveController&) = delete;
    LiveController& operator=(const LiveController&) = delete;

    // The grid commands (130..135, 160..162: 1x1..9x9; 151 full screen) and timer 0.
    void RegisterCommands();

    // ---- layouts (each tab's grid)
    int CurrentCellCount() const override { return m_layouts.m_nCellCount; }
    int GetTabLayout(int tab) const override { return m_layouts.GetTabLayout(tab); }
    int LiveviewLayout() const override { return m_layouts.GetLiveviewLayout(); }
    // Makes a layout current for a tab (layout numbers, cells, split tree, page state).
    void SelectLayout(int tab, int layout) override { m_layouts.SelectLayout(tab, layout); }
    CLayoutSelection& LayoutSelection() override { return m_layouts; }
    LayoutSelectionHooks& LayoutHooks() override { return m_layouts.Hooks(); }
    int SingleCellIndex() const override { return m_nSingleCellIndex; }
    void SetSingleCellIndex(int cell) override { m_nSingleCellIndex = cell; }
    void SetTabState(int tab, int value) override;
    int GetTabState(int tab) const override;

    // ---- grid commands (LiveController.cpp)
    // 130..135, 160..162: the n x n grid on the tab in front.
    void OnLayoutGrid(int n) override;
    // Picks the grid for a number of channels (1..4: 2x2, 5..9: 3x3, 10..16: 4x4).
    void SelectLayoutForChannels(int count) override;
    // The idle state of a Display Mode button guarded by `right`.
    void UpdateDisplayModeButton(RibbonCommandUpdate& update, FrameRight right) const override;

    // ---- views of the client area (LiveViews.cpp)
    // Rebuilds the client area for a view kind (1 live view, 2 picture map, 3 map page,
    // 4 Playback grid, 5 Video Wall grid); a kind without a view leaves it as it is.
    void OnChooseView(int view) override;
    void RegisterViewFactory(int kind, ViewFactory factory) override;
    // Leaves the live view for the picture map: the pump stops, the tiles go, the map view
    // comes, the maps select the active map (or the root), the pump runs again.
    void SwitchToEmapView() override;
    void EnableAllViews(bool on) override;
    // Every tile's device refreshed in the tree as no longer shown; the tiles stay.
    void ShowTileDevicesAsUnshown() override;
    // Every tile's device refreshed in the tree as no longer shown, then every tile deleted.
    void RefreshDeviceTreeFromList() override;
    void RefreshTileDeviceStates(bool flag) override;

    // ---- the image pump of timer 0; made with the document
    CLivePump* LivePump() override;
    ILiveviewHost& LiveviewHost() override { return *this; }

    // ---- what the live-view model asks (LiveController.cpp); the frame's state and the other
    // concerns' answers
    int CurrentTab() const override;
    bool TabChanging() const override;
    bool StreamsStopping() const override;
    bool IsFullScreen() const override;
    CViewerManager* Viewers() override;
    CDeviceManager* Devices() override;
    CViewPageInfo* Pages() override;
    bool IsDevicePaneVisible() const override;
    void SaveSettings() override;
    void SaveLiveProfile() override;
    void RefreshLiveviewLayouts() override;
    void PostCellCommand(int id) override;
    void ShowDeviceInfo(CDevice* nvr) override;
    void ShowCameraInfo(CDevice* device) override;
    void SetSelectedDeviceKey(const QString& viewerId) override;
    void SetCurrentViewerID(const QString& viewerId) override;
    void SelectDeviceTreeItem(const QString& key) override;
    void UpdateDeviceTreeState(CDevice* device, bool ignoreTiles) override;
    bool SequenceBusy() const override;
    bool SequenceLayoutSelected() const override;
    void DropCameraOnViewer(int cell, int action, CSiteInfo* camera) override;
    void MoveSequenceCell(
        const QString& key, const QString& oldKey, int fromCell, int cell) override;
    bool WallSequenceSelected() const override;
    CSiteInfo* SelectedWallCamera(const QString& key) const override;
    void PushCellToWall(bool send) override;
    void PushLayoutToWall(bool send) override;
    void SendCameraToWallCell(int cell) override;
    void AssignCameraToWallCell(int cell) override;
    void MoveWallCell(const QString& key, int cell, int fromCell) override;
    void OpenPanoramaSettings(int cellIndex) override;
    void ReleasePanorama(CPanorama* engine) override;
    const QImage* CellBackground() const override;
    void ClearOsdButtons() override;
    void DefaultOsdFlags(bool& name, bool& time, bool& record) const override;
    void UpdateOsdChecks(bool name, bool time, bool record) override;
    QString SnapshotFolder() const override;
    void SnapshotFormats(bool& bmp, bool& jpg, bool& png) const override;
    void OpenSnapshotFolder(const QString& folder) override;
    QImage DewarpSnapshot(
        const QString& viewerId, const CViewerInfo& asAsked, const QImage& picture) override;

private:
    CLiveviewView* MakeCell(QWidget* parent);
    QWidget* MakeLiveGrid(int tab, bool single);

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    CLayoutSelection m_layouts;
    int m_nSingleCellIndex = -1;
    // Counts the view choices, so that one whose wait ran a later choice gives way to it.
    unsigned m_nViewChoice = 0;
    std::map<int, int> m_tabStates;
    std::map<int, ViewFactory> m_viewFactories;
    struct Pump; // FFmpeg frames of the image pump
    std::unique_ptr<Pump> m_pump;
    std::unique_ptr<CLivePump> m_livePump;
    CVyraClientDoc* m_pumpDocument = nullptr;
};

} // namespace vyra
