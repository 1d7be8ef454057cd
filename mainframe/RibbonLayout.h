#pragma once

// The main frame's ribbon as data: which tabs exist and the right that shows each, the groups
// of each tab, and one row per control (tab, group, command id, kind, the right that enables it,
// how it starts, captions). BuildRibbonBar builds the ribbon from these tables in their
// order, and the rights refresh enables controls by the same right column. A new ribbon
// control is a new row here; what it does is registered with the frame
// (CMainFrame::RegisterCommand), never written into the builder.

#include "mainframe/FrameRights.h"
#include "platform/ui/RibbonBar.h"

#include <span>

namespace vyra {

// How a control's enabled state starts when the ribbon is built.
enum class RibbonStart {
    Enabled, // enabled whatever the rights (an update handler or a command may change it)
    Disabled, // disabled until the program enables it
    ByRight, // enabled when the row's right is granted
};

// Caption or tooltip string id meaning "no text".
inline constexpr int kRibbonNoText = -1;

struct RibbonTabRow {
    int id;
    FrameRight shownBy; // the tab is hidden without this right
};

struct RibbonGroupRow {
    int tab;
    int id;
    int caption = 0; // string id; 0: the group id
    bool visible = true; // a hidden group is shown by the program when it gets controls
};

struct RibbonRow {
    int tab; // kRibbonTabRow: on the tab row, right of the tab captions
    int group; // 0 on the tab row
    int id;
    RibbonControlKind kind;
    FrameRight right = FrameRight::None; // the right that enables the control
    RibbonStart start = RibbonStart::Enabled;
    bool manual = false; // state set only by the program, never by the idle update
    int icon = 0; // icon edge in pixels; 0: none
    int caption = 0; // string id; 0: the command id
    int tooltip = 0; // string id; 0: the caption
    int width = -1; // combo boxes and edits
    int maxLength = 0; // edits
};

std::span<const RibbonTabRow> RibbonTabRows();
std::span<const RibbonGroupRow> RibbonGroupRows();
std::span<const RibbonRow> RibbonRows();

// Builds the tabs, groups and controls of the tables into an empty ribbon, their enabled
// states and the tabs' visibility by these rights; drop-downs get a menu owned by menuOwner.
void BuildRibbonBar(RibbonBar& ribbon, const CFrameRights& rights, QWidget* menuOwner);

} // namespace vyra
