/*
 * Keeps one plain pointer per interface and hands it back as a reference. The overloads of Use
 * fill the pointers, and each accessor goes through Get, which checks for null before
 * dereferencing. A link has to be set with Use before its accessor is first called, so the order
 * in which the implementers are created matters.
 */
#pragma once

// The directory through which the frame's concerns reach one another: one narrow interface
// per concern, each set once by whoever implements it. A concern asks here, never for another
// concern's class. Tests re-point one link at a recording fake.
//
// An unset link is a programming error: its accessor asserts.

#include <cassert>

namespace vyra {

// Forward declarations are enough because only pointers and references are handled here; a caller
// needs the interface's own header to call through a link.
class ILiveGrid;
class ILiveCells;
class ISelection;
class IHotKeys;
class ISequences;
class IUsers;
class ISettingsSheet;
class IDeviceTab;
class IDeviceWorkers;
class IPlaybackTab;
class IEvents;
class IMaps;
class ICameraControl;
class IInstantPlayback;
class IWall;

class ControllerLinks {
public:
    ILiveGrid& LiveGrid() const { return Get(m_liveGrid); }
    ILiveCells& LiveCells() const { return Get(m_liveCells); }
    ISelection& Selection() const { return Get(m_selection); }
    IHotKeys& HotKeys() const { return Get(m_hotKeys); }
    ISequences& Sequences() const { return Get(m_sequences); }
    IUsers& Users() const { return Get(m_users); }
    ISettingsSheet& SettingsSheet() const { return Get(m_settingsSheet); }
    IDeviceTab& DeviceTab() const { return Get(m_deviceTab); }
    IDeviceWorkers& DeviceWorkers() const { return Get(m_deviceWorkers); }
    IPlaybackTab& PlaybackTab() const { return Get(m_playbackTab); }
    IEvents& Events() const { return Get(m_events); }
    IMaps& Maps() const { return Get(m_maps); }
    ICameraControl& CameraControl() const { return Get(m_cameraControl); }
    IInstantPlayback& InstantPlayback() const { return Get(m_instantPlayback); }
    IWall& Wall() const { return Get(m_wall); }

    // The argument's type picks the slot, so an object deriving from one of these interfaces can
    // be passed as it is. Deriving from two of them would make the call ambiguous and need a cast.
    // A second call for the same interface replaces the earlier pointer.
    void Use(ILiveGrid& link) { m_liveGrid = &link; }
    void Use(ILiveCells& link) { m_liveCells = &link; }
    void Use(ISelection& link) { m_selection = &link; }
    void Use(IHotKeys& link) { m_hotKeys = &link; }
    void Use(ISequences& link) { m_sequences = &link; }
    void Use(IUsers& link) { m_users = &link; }
    void Use(ISettingsSheet& link) { m_settingsSheet = &link; }
    void Use(IDeviceTab& link) { m_deviceTab = &link; }
    void Use(IDeviceWorkers& link) { m_deviceWorkers = &link; }
    void Use(IPlaybackTab& link) { m_playbackTab = &link; }
    void Use(IEvents& link) { m_events = &link; }
    void Use(IMaps& link) { m_maps = &link; }
    void Use(ICameraControl& link) { m_cameraControl = &link; }
    void Use(IInstantPlayback& link) { m_instantPlayback = &link; }
    void Use(IWall& link) { m_wall = &link; }

private:
    template <class I> static I& Get(I* link)
    {
        assert(link);
        return *link;
    }

    // Not owned. No method sets a link back to null, so Get cannot tell that a target has been
    // destroyed: a link must not be used past its target's life.
    ILiveGrid* m_liveGrid = nullptr;
    ILiveCells* m_liveCells = nullptr;
    ISelection* m_selection = nullptr;
    IHotKeys* m_hotKeys = nullptr;
    ISequences* m_sequences = nullptr;
    IUsers* m_users = nullptr;
    ISettingsSheet* m_settingsSheet = nullptr;
    IDeviceTab* m_deviceTab = nullptr;
    IDeviceWorkers* m_deviceWorkers = nullptr;
    IPlaybackTab* m_playbackTab = nullptr;
    IEvents* m_events = nullptr;
    IMaps* m_maps = nullptr;
    ICameraControl* m_cameraControl = nullptr;
    IInstantPlayback* m_instantPlayback = nullptr;
    IWall* m_wall = nullptr;
};

} // namespace vyra
