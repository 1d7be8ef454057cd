/*
 * Defines the shared selection values, which start with nothing selected.
 */
#include "mainframe/FrameSelection.h"

QTreeWidgetItem* g_hSelectedGroupItem = nullptr;
QTreeWidgetItem* g_hSelectedWallLayoutItem = nullptr;
QString g_strSelectedDeviceKey;
bool g_bCellJustAssigned = false;
