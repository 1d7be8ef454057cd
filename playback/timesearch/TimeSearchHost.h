#pragma once
// What the time search asks of the main frame when recorded video starts to play: the cells
// emptied, a grid for the cameras, each channel put into a free cell, the device tree rebuilt
// and the playback controls set to playing. The frame implements it; tests may fake it.

#include <QString>

class CDeviceManager;

class ITimeSearchHost {
public:
    virtual ~ITimeSearchHost() = default;
    virtual CDeviceManager* Devices() = 0;
    // Tells the device tree that every shown device stops, then removes every tile.
    virtual void RemoveAllTiles() = 0;
    virtual void SelectLayoutForChannels(int count) = 0;
    // Shows the channel (device key) in the lowest free cell unless a tile shows it already.
    // False when the client area has no cell view.
    virtual bool ShowChannelInFreeCell(const QString& key) = 0;
    virtual void RebuildDeviceTree() = 0;
    virtual void SetPlaybackPanelPlaying() = 0;
    // Repaints every live-view cell at once (a playback device went away).
    virtual void RepaintLiveViews() = 0;
    // The program's data folder (the export folder's default lies in it).
    virtual QString DataFolder() = 0;
    // True while the frame changes tab or stops the shown streams: recorded video started now
    // would take the grid of the tab being left, and its tiles would go without their stops.
    virtual bool TilesChanging() = 0;
};
