// The frame's controllers: their creation order, their phases and their destruction.
#include "mainframe/FrameControllers.h"

#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/hotkeys/HotKeysController.h"
#include "mainframe/maps/MapsController.h"
#include "mainframe/settingsheet/SettingsController.h"
#include "mainframe/users/UsersController.h"
#include "mainframe/wall/WallController.h"
#include "mainframe/layouts/SequenceController.h"

namespace vyra {

FrameControllers::FrameControllers(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    // ---- live grids and cells

    // ---- placement and selection

    // ---- hot keys and joystick
    hotKeys = std::make_unique<HotKeysController>(m_frame, m_links);

    // ---- layouts and sequence tours
    sequences = std::make_unique<SequenceController>(m_frame, m_links);

    // ---- users
    users = std::make_unique<UsersController>(m_frame, m_links);

    // ---- settings sheet
    settings = std::make_unique<SettingsController>(m_frame, m_links);

    // ---- device tab

    // ---- device messages and workers

    // ---- time search and the Playback tab

    // ---- events and event panes

    // ---- maps
    maps = std::make_unique<MapsController>(m_frame, m_links);

    // ---- camera control

    // ---- instant playback

    // ---- video wall
    wall = std::make_unique<WallController>(m_frame, m_links);
}

// The members go in the reverse order of their declaration.
FrameControllers::~FrameControllers() = default;

void FrameControllers::RegisterCommands()
{
    // ---- live grids and cells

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

    // ---- device messages and workers

    // ---- time search and the Playback tab

    // ---- events and event panes

    // ---- maps
    maps->RegisterCommands();

    // ---- camera control

    // ---- instant playback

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

    // ---- device messages and workers

    // ---- time search and the Playback tab

    // ---- events and event panes

    // ---- maps

    // ---- camera control

    // ---- instant playback

    // ---- video wall
}

} // namespace vyra
