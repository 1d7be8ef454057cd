#pragma once

// What the live-view model asks of the main frame. The frame implements it and hands itself to
// the page state, the layout selection, the pump and the cells; nullptr means there is no main
// frame.

#include <QImage>
#include <QString>

class CDevice;
class CPanorama;
class CDeviceManager;
class CViewerManager;
class CViewPageInfo;
class QWidget;

// Ribbon tab ids.
constexpr int kTabLiveview = 106;
constexpr int kTabEmap = 102;
constexpr int kTabPlayback = 137;
constexpr int kTabVideoWall = 294;

class ILiveviewHost {
public:
    virtual ~ILiveviewHost() = default;
    virtual int CurrentTab() const = 0;
    // The layout number of a tab (1..9 for n x n, 0 for a user-defined layout).
    virtual int GetTabLayout(int tab) const = 0;
    // Rebuilds the central view (1 live view, 4 playback).
    virtual void OnChooseView(int view) = 0;

    // ---- used by the pump and the cells; the defaults fit a frame without these parts
    // Cells of the current layout.
    virtual int CurrentCellCount() const { return 0; }
    virtual bool IsFullScreen() const { return false; }
    // The task panel shows a device's information (a camera) or its NVR's.
    virtual void ShowDeviceInfo(CDevice*) { }
    virtual void ShowCameraInfo(CDevice*) { }
    virtual void SelectDeviceTreeItem(const QString&) { }
    // The cell menu's panorama command: the panorama settings of the tile of this cell.
    virtual void OpenPanoramaSettings(int) { }
    // Marks the tile with this viewer ID as selected and tells the playback driver its device.
    virtual void SetSelectedDeviceKey(const QString&) { }
    // The document's model; null while there is no document.
    virtual CViewerManager* Viewers() { return nullptr; }
    virtual CDeviceManager* Devices() { return nullptr; }
    virtual CViewPageInfo* Pages() { return nullptr; }
    // A sequence layout is selected / a tour runs: the cells do not toggle the single view.
    virtual bool SequenceBusy() const { return false; }
    virtual void SetTabState(int, int) { }
    virtual int GetTabState(int) const { return 0; }
    virtual void SelectLayout(int, int) { }
    virtual void SetSingleCellIndex(int) { }
    virtual bool IsDevicePaneVisible() const { return true; }
    // ---- cell menu, commands and drops; the defaults fit a frame without these parts
    // A layout of a sequence group is being edited / a wall sequence is selected.
    virtual bool SequenceLayoutSelected() const { return false; }
    virtual bool WallSequenceSelected() const { return false; }
    // The viewer the frame's cell commands act on.
    virtual void SetCurrentViewerID(const QString&) { }
    // Queues a frame command for the current viewer (stream commands, "All Cameras").
    virtual void PostCellCommand(int) { }
    virtual void ClearOsdButtons() { }
    virtual void SaveLiveProfile() { }
    virtual void SaveSettings() { }
    virtual void RefreshLiveviewLayouts() { }
    virtual void UpdateDeviceTreeState(CDevice*) { }
    // Snapshots: the folder they go to (created) and opening it when a job is done.
    virtual QString SnapshotFolder() const { return QString(); }
    virtual void SnapshotFormats(bool& bmp, bool& jpg, bool& png) const
    {
        bmp = true;
        jpg = png = false;
    }
    virtual void OpenSnapshotFolder(const QString&) { }
    // A snapshot of a dewarped tile goes through the tile's dewarping (UI thread); null when
    // the tile is gone or not dewarped.
    virtual QImage DewarpSnapshot(const QString& /*viewerId*/, const QImage&) { return {}; }
    // The cell no longer shows the dewarped view of this engine: the frame lets it go (2023).
    virtual void ReleasePanorama(CPanorama*) { }
    // Video-wall and sequence-layout edits that follow a change of the cells; the wall and the
    // sequence groups fill them.
    virtual void PushCellToWall(bool) { }
    virtual void PushLayoutToWall(bool) { }
    virtual void DropCameraOnViewer(int /*cell*/, int /*mode*/, int) { }
    virtual void SendCameraToWallCell(int /*cell*/) { }
    virtual void AssignCameraToWallCell(int /*cell*/) { }
    virtual void MoveWallCell(const QString& /*key*/, int /*cell*/, int /*fromCell*/) { }
    virtual void MoveSequenceCell(
        const QString& /*key*/, const QString& /*oldKey*/, int /*fromCell*/, int /*cell*/)
    {
    }
    // The on-screen texts a new tile starts with (name, time, recording state).
    virtual void DefaultOsdFlags(bool& name, bool& time, bool& record) const
    {
        name = true;
        time = false;
        record = true;
    }
};
