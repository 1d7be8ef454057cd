#pragma once

// The video wall as the other concerns see it: its pane, the selected server, and what the
// live cells and the sequences send to it.

#include <QString>

#include <cstdint>

class CDevice;
class CSiteInfo;
class CLayoutCells;
class CMatrixDeviceDlg;

namespace vyra {

class IWall {
public:
    virtual ~IWall() = default;
    virtual CMatrixDeviceDlg* ShowWallPane() = 0;
    virtual CMatrixDeviceDlg* WallPane() const = 0;
    // Every tab change: the pane's tree goes back to its root, so no monitor or sequence layout
    // chosen on the Video Wall tab outlives a visit to another tab.
    virtual void ResetWallSelection() = 0;
    // Entering the Video Wall tab: the wall controls follow the tree's selection; with none
    // chosen the tab's own grid is made current for the view that follows.
    virtual void EnterWallSelection() = 0;
    virtual bool IsWallDeviceSelected() const = 0;
    // The camera a key names among the cameras of the wall device selected in the pane (a
    // group entry has none); null without a selection.
    virtual CSiteInfo* SelectedWallCamera(const QString& key) const = 0;
    // A camera placed from the device tab into that cell of the wall tab's grid.
    virtual void PlaceOnWall(int cell, CDevice* camera) = 0;
    // The selected tile's camera switched to the stream, on the wall cell the tile shows.
    // Refused while a monitor is being switched, and given up when another monitor is chosen
    // in its waits.
    virtual void PushLiveviewToWall(int stream) = 0;
    // Counts the monitors chosen: a cell command chosen under one count is not pushed under
    // another (the cells show another monitor then).
    virtual uint64_t MonitorChoice() const = 0;
    // A chosen monitor's grid and cameras are still being put up (its waits run).
    virtual bool MonitorSwitchRunning() const = 0;
    virtual void OnResetMatrix() = 0;
    // Without a network every server's link counts as lost.
    virtual void DropAllOnNetworkLoss() = 0;
    virtual void OnWallEnableSequence(bool on) = 0;
    // The sequence commands and combos 354, 732, 352 (the clamped seconds) on the Video Wall
    // tab.
    virtual void WallAddLayout() = 0;
    // The selected layout, or the selected layouts under the busy box when there are several.
    virtual void WallDeleteLayouts() = 0;
    virtual void WallRenameSelected() = 0;
    virtual void WallSequenceChosen(int index) = 0;
    virtual void WallLayoutChosen(int index) = 0;
    virtual void WallIntervalChanged(int seconds) = 0;
    virtual void ApplyLayoutToWallMonitor(const CLayoutCells& cells) = 0;
    virtual bool WallSequenceSelected() const = 0;
    virtual void PushCellToWall(bool send) = 0;
    virtual void PushLayoutToWall(bool send) = 0;
    virtual void SendCameraToWallCell(int cell) = 0;
    virtual void AssignCameraToWallCell(int cell) = 0;
    virtual void MoveWallCell(const QString& key, int cell, int fromCell) = 0;
};

} // namespace vyra
