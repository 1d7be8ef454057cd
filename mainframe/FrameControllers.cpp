// The frame's controllers: their creation order, their phases and their destruction.
#include "mainframe/FrameControllers.h"

#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "mainframe/eventpanes/EventsController.h"
#include "mainframe/instantplayback/InstantPlaybackController.h"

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

    // ---- device messages and workers

    // ---- time search and the Playback tab

    // ---- events and event panes
    events = std::make_unique<EventsController>(m_frame, m_links);

    // ---- maps

    // ---- camera control
    cameraControl = std::make_unique<CameraController>(m_frame, m_links);

    // ---- instant playback
    instantPlayback = std::make_unique<InstantPlaybackController>(m_frame, m_links);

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

    // ---- device messages and workers

    // ---- time search and the Playback tab

    // ---- events and event panes
    events->RegisterCommands();

    // ---- maps

    // ---- camera control
    cameraControl->RegisterCommands();

    // ---- instant playback
    instantPlayback->RegisterCommands();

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
