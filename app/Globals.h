#pragma once
// Process-wide objects shared by the panes and threads of several subsystems. They exist from
// program load to process end; their users say what they keep in them. Locks follow the
// platform rules (re-entrant, never held while waiting for the UI thread).

#include "platform/core/CriticalSection.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace vyra {

class CDevice;

// The current layout key: "%d" of the grid size ("1" for one cell) or a custom layout's GUID.
// The same text as g_strLayoutKey; the custom layouts, their lock and the per-mode layout
// keys live with the layouts (liveview/CustomLayout.h).
extern QString& g_strCurrentLayout;
// The live-view cell windows now shown (owned by their parent windows).
extern std::vector<QPointer<QWidget>> g_liveviewCells;
// The viewer ID of the selected cell.
extern QString g_selectedViewerID;
// Held around a device's disconnect/reconnect by the device workers, the live-view stop
// workers, the main window's view switching and the e-map tree refresh. g_csDeviceConnect
// and g_csDevice name the same lock, which is the device manager's g_csDevices. Device copies
// live in the device manager (GetDeviceCopy).
extern CriticalSection& g_csDevices;
extern CriticalSection& g_csDeviceConnect;
extern CriticalSection& g_csDevice;
// Scratch text of the main window's registry key look-up.
extern QString g_strRegistryKeyName;

// The languages offered by the settings page, index 0 to 22.
extern const std::array<QString, 23> g_LanguageNames;

// The rows of the year/month picker: row i spans 0..110 wide, 20 * i .. 20 * i + 20 high.
extern const std::array<QRect, 7> g_YearMonthPickerRows;

} // namespace vyra
