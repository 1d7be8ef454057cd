#pragma once

// Selection values of the main frame that the panes, the cells and the layout code share.
// UI thread only.

#include <QString>

class QTreeWidgetItem;

// The device pane's selected group-layout item; null when none.
extern QTreeWidgetItem* g_hSelectedGroupItem;
// The video-wall pane's selected sequence-layout item; null when none.
extern QTreeWidgetItem* g_hSelectedWallLayoutItem;
// Device key of the clicked cell.
extern QString g_strSelectedDeviceKey;
// A device was just placed in a cell (read and cleared by the device tree's selection).
extern bool g_bCellJustAssigned;
