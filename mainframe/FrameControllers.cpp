// The frame's controllers: their creation order, their phases and their destruction.
#include "mainframe/FrameControllers.h"

#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/live/CellsController.h"
#include "mainframe/placement/SelectionController.h"

namespace vyra {

FrameControllers::FrameControllers(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    // ---- live grids and cells
    cells = std::make_unique<CellsController>(m_frame, m_links);

    // ---- placement and selection
    selection = std::make_unique<SelectionController>(m_frame, m_links);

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

// The members go in the reverse order of their declaration.
FrameControllers::~FrameControllers() = default;

void FrameControllers::RegisterCommands()
{
    // ---- live grids and cells
    cells->RegisterCommands();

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
