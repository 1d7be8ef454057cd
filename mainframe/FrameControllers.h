#pragma once

// The frame's controllers, one per concern. The frame makes them in its constructor, in the
// order of the members below (each points its link of ControllerLinks at itself as it is made),
// lets them register their commands and make their windows as the window is created, and
// destroys them in the reverse order once its own shutdown steps have run.
//
// Adding a controller: a member here (in creation order), its construction and its calls in
// FrameControllers.cpp, each in the block marked with its concern.

#include <memory>

namespace vyra {

class IFrameServices;
class ControllerLinks;
class LiveController;
class CellsController;
class SelectionController;
class HotKeysController;
class SequenceController;
class UsersController;
class SettingsController;
class DeviceTabController;
class DeviceWorkersController;
class PlaybackTabController;
class EventsController;
class MapsController;
class CameraController;
class InstantPlaybackController;
class WallController;

class FrameControllers {
public:
    FrameControllers(IFrameServices& frame, ControllerLinks& links);
    ~FrameControllers();
    FrameControllers(const FrameControllers&) = delete;
    FrameControllers& operator=(const FrameControllers&) = delete;

    // Before the ribbon is built: every controller's command rows and timer work.
    void RegisterCommands();
    // After the ribbon and the docking panes exist: the controllers' pane windows.
    void CreateWindows();

    // Each concern's block: its controllers (owned here), in creation order.

    // ---- live grids and cells
    std::unique_ptr<LiveController> live;
    std::unique_ptr<CellsController> cells;

    // ---- placement and selection
    std::unique_ptr<SelectionController> selection;

    // ---- hot keys and joystick
    std::unique_ptr<HotKeysController> hotKeys;

    // ---- layouts and sequence tours
    std::unique_ptr<SequenceController> sequences;

    // ---- users
    std::unique_ptr<UsersController> users;

    // ---- settings sheet
    std::unique_ptr<SettingsController> settings;

    // ---- device tab
    std::unique_ptr<DeviceTabController> deviceTab;

    // ---- device messages and workers
    std::unique_ptr<DeviceWorkersController> deviceWorkers;

    // ---- time search and the Playback tab
    std::unique_ptr<PlaybackTabController> playbackTab;

    // ---- events and event panes
    std::unique_ptr<EventsController> events;

    // ---- maps
    std::unique_ptr<MapsController> maps;

    // ---- camera control
    std::unique_ptr<CameraController> cameraControl;

    // ---- instant playback
    std::unique_ptr<InstantPlaybackController> instantPlayback;

    // ---- video wall
    std::unique_ptr<WallController> wall;

private:
    IFrameServices& m_frame;
    ControllerLinks& m_links;
};

} // namespace vyra
