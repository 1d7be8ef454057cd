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


// Brand and product name the registry keys, the data folder and the single-instance lock;
// the playback name is the remote playback program's. At most 511 characters each
// (CopyString512). Written by LoadBrandAndLanguage / FindPlaybackProgram.
extern QString g_szBrand;
extern QString g_szProduct;
extern QString g_szPlaybackProduct;
// The program's folder, ending in '/'.
extern QString g_strAppFolder;
// The user-interface language id (a Windows language id, for example 9, 1028, 2052).
extern int g_nLanguageID;
// The registry keys that hold "LangID".
QString UserProductKey(); // "Software\<brand>\<product>"
QString MachineBrandKey(); // "Software\<brand>"

// dst := src cut to 511 characters (a 512-character buffer with its terminator).
void CopyString512(QString& dst, const QString& src);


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
