// The frame's controllers: their creation order, their phases and their destruction.
#include "mainframe/FrameControllers.h"

#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "mainframe/devicemsg/DeviceWorkersController.h"
#include "mainframe/devicetab/DeviceTabController.h"
#include "mainframe/eventpanes/EventsController.h"
#include "mainframe/hotkeys/HotKeysController.h"
#include "mainframe/instantplayback/InstantPlaybackController.h"
#include "mainframe/layouts/SequenceController.h"
#include "mainframe/live/CellsController.h"
#include "mainframe/live/LiveController.h"
#include "mainframe/maps/MapsController.h"
#include "mainframe/placement/SelectionController.h"
#include "mainframe/playbacktab/PlaybackTabController.h"
#include "mainframe/settingsheet/SettingsController.h"
#include "mainframe/users/UsersController.h"
#include "mainframe/wall/WallController.h"

namespace vyra {

FrameControllers::FrameControllers(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    // ---- live grids and cells
    live = std::make_unique<LiveController>(m_frame, m_links);
    cells = std::make_unique<CellsController>(m_frame, m_links);

    // ---- placement and selection
    selection = std::make_unique<SelectionController>(m_frame, m_links);

    // ---- hot keys and joystick
    hotKeys = std::make_unique<HotKeysController>(m_frame, m_links);

    // ---- layouts and sequence tours
    sequences = std::make_unique<SequenceController>(m_frame, m_links);

    // ---- users
    users = std::make_unique<UsersController>(m_frame, m_links);

    // ---- settings sheet
    settings = std::make_unique<SettingsController>(m_frame, m_links);

    // ---- device tab
    deviceTab = std::make_unique<DeviceTabController>(m_frame, m_links);

    // ---- device messages and workers
    deviceWorkers = std::make_unique<DeviceWorkersController>(m_frame, m_links);

    // ---- time search and the Playback tab
    playbackTab = std::make_unique<PlaybackTabController>(m_frame, m_links);

    // ---- events and event panes
    events = std::make_unique<EventsController>(m_frame, m_links);

    // ---- maps
    maps = std::make_unique<MapsController>(m_frame, m_links);

    // ---- camera control
    cameraControl = std::make_unique<CameraController>(m_frame, m_links);

    // ---- instant playback
    instantPlayback = std::make_unique<InstantPlaybackController>(m_frame, m_links);

    // ---- video wall
    wall = std::make_unique<WallController>(m_frame, m_links);
}

// The members go in the reverse order of their declaration.
FrameControllers::~FrameControllers() = default;

void FrameControllers::RegisterCommands()
{
    // ---- live grids and cells
    live->RegisterCommands();
    cells->RegisterCommands();

    // ---- placement and selection

    // ---- hot keys and joystick
    hotKeys->RegisterCommands();

    // ---- layouts and sequence tours
    sequences->RegisterCommands();

    // ---- users
    users->RegisterCommands();

    // ---- settings sheet
    settings->RegisterCommands();

    // ---- device tab
    deviceTab->RegisterCommands();

    // ---- device messages and workers
    deviceWorkers->RegisterCommands();

    // ---- time search and the Playback tab
    playbackTab->RegisterCommands();
    users->AddUserRightsStep([this] { playbackTab->OnUserChanged(); });
    users->AddUserRightsStep([this] { playbackTab->EndPlaybackProgramOfFormerUser(); });

    // ---- events and event panes
    events->RegisterCommands();

    // ---- maps
    maps->RegisterCommands();

    // ---- camera control
    cameraControl->RegisterCommands();

    // ---- instant playback
    instantPlayback->RegisterCommands();

    // ---- video wall
    wall->RegisterCommands();
}

void FrameControllers::CreateWindows()
{
    // ---- live grids and cells

    // ---- placement and selection

    // ---- hot keys and joystick

    // ---- layouts and sequence tours

    // ---- users

    // ---- settings sheet

    // ---- device tab
    deviceTab->CreateWindows();

    // ---- device messages and workers

    // ---- time search and the Playback tab

    // ---- events and event panes
    events->CreateWindows();

    // ---- maps

    // ---- camera control
    cameraControl->CreateWindows();

    // ---- instant playback

    // ---- video wall
}

} // namespace vyra
