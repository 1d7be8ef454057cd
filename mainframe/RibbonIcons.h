#pragma once

#include <QIcon>

// The ribbon's pictures, drawn in code (simple flat glyphs) so that no artwork file is needed:
// grids for the display modes, a plus for adding, a cross for deleting, a triangle for playback
// and so on. `size` is the edge in pixels (32 for large buttons, 16 for small ones). A null
// icon for ids that have no picture.
QIcon RibbonIcon(int commandId, int size);
