// The frame's controllers: their creation order, their phases and their destruction.
#include "mainframe/FrameControllers.h"

#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/devicetab/DeviceTabController.h"
#include "mainframe/devicemsg/DeviceWorkersController.h"
#include "mainframe/playbacktab/PlaybackTabController.h"

namespace vyra {

FrameControllers::FrameControllers(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    // ---- live grids and cells

    // ---- placement and selection

    // ---- hot keys and joystick

    // ---- layouts and sequence tours

    // ---- users

    // ---- settings sheet

    // ---- device tab
    deviceTab = std::make_unique<DeviceTabController>(m_frame, m_links);

    // ---- device messages and workers
    deviceWorkers = std::make_unique<DeviceWorkersController>(m_frame, m_links);

    // ---- time search and the Playback tab
    playbackTab = std::make_unique<PlaybackTabController>(m_frame, m_links);

    // ---- events and event panes

    // ---- maps

    // ---- camera control

    // ---- instant playback

    // ---- video wall
}

// The members go in the reverse order of their declaration.
FrameControllers::~FrameControllers() = default;

void FrameControllers::RegisterCommands()
{
    // ---- live grids and cells

    // ---- placement and selection

    // ---- hot keys and joystick

    // ---- layouts and sequence tours

    // ---- users

    // ---- settings sheet

    // ---- device tab
    deviceTab->RegisterCommands();

    // ---- device messages and workers
    deviceWorkers->RegisterCommands();

    // ---- time search and the Playback tab
    playbackTab->RegisterCommands();

    // ---- events and event panes

    // ---- maps

    // ---- camera control

    // ---- instant playback

    // ---- video wall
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

    // ---- maps

    // ---- camera control

    // ---- instant playback

    // ---- video wall
}

} // namespace vyra
