#pragma once

// Drag-and-drop formats of the program: a device key dragged from a device tree and a live-view
// cell dragged onto another cell. Both travel as app-private MIME types holding fixed byte
// blocks; a drop is taken only when the drag started in this process (QDropEvent::source()).
// The cell block names its source cell by a 32-bit serial from the in-process cell registry
// below, never by a pointer.
//
// The encoders and decoders run on any thread; the registry and the QMimeData helpers are UI
// thread only.

#include <QByteArray>
#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>

class QDropEvent;
class QMimeData;
class QWidget;

namespace vyra::DragFormats {

// Device key: UTF-16LE text, at most 511 code units, NUL, zero-filled to 1024 bytes.
inline constexpr const char* kDeviceKeyMime = "application/x-vyra-device-key";
inline constexpr int kDeviceKeyBlockSize = 1024;
inline constexpr int kDeviceKeyMaxUnits = 511;
// The reader takes at most this many units (the whole block) and ends the text at a NUL.
inline constexpr int kDeviceKeyReadUnits = 512;

// Cell block "MyDragDropFormatData", 4108 bytes, little-endian:
//   0 int 0 | 4 int source cell index | 8 uint32 source cell serial |
//   12 device key, 2048 bytes UTF-16LE, NUL-terminated | 2060 viewer ID, same shape
inline constexpr const char* kCellMime = "application/x-vyra-cell";
inline constexpr int kCellBlockSize = 4108;
inline constexpr int kCellTextOffsetKey = 12;
inline constexpr int kCellTextOffsetViewer = 2060;
inline constexpr int kCellTextFieldBytes = 2048;
inline constexpr int kCellTextMaxUnits = 1023;

struct CellDragData {
    int cellIndex = -1;
    uint32_t sourceSerial = 0;
    QString deviceKey;
    QString viewerId;
};

// Texts longer than the field are cut at a character boundary (never half a surrogate pair).
QByteArray EncodeDeviceKey(const QString& key);
// Reads at most 512 units of a block of any size, ending at the first NUL; an odd last byte is
// ignored. nullopt for an empty block.
std::optional<QString> DecodeDeviceKey(const QByteArray& block);

QByteArray EncodeCell(const CellDragData& data);
// nullopt unless the block is exactly 4108 bytes, its first int is 0 and both texts end with a
// NUL inside their field.
std::optional<CellDragData> DecodeCell(const QByteArray& block);

// New mime data holding one block (the caller or the QDrag owns it).
QMimeData* MakeDeviceKeyMime(const QString& key);
QMimeData* MakeCellMime(const CellDragData& data);
bool HasDeviceKey(const QMimeData* mime);
bool HasCell(const QMimeData* mime);
// True when the drag started in this process; drops of other programs are refused.
bool IsFromThisProcess(const QDropEvent* event);
// Runs a drag of `mime` (taken over) from `source` and returns the drop's action. The drag's
// loop is a wait on the UI thread: `source` may be deleted inside it, so the drag belongs to
// the source's window, and the caller must not use `source` afterwards unless it guarded it.
Qt::DropAction ExecDrag(
    QWidget* source, QMimeData* mime, Qt::DropActions actions, Qt::DropAction defaultAction);
// Tests: runs in place of the platform's drag (an offscreen display has none) with the drag's
// source and data, and gives the drop's action. Empty: the platform's drag again.
using DragRunner = std::function<Qt::DropAction(QWidget* source, const QMimeData& mime)>;
void SetDragRunnerForTest(DragRunner runner);

// ---- cell registry: serials for live cells (UI thread)
// A fresh non-zero serial for the cell; the cell unregisters itself when it goes.
uint32_t RegisterCell(QWidget* cell);
void UnregisterCell(uint32_t serial);
// The cell of a serial; null when unknown or gone.
QWidget* FindCell(uint32_t serial);

} // namespace vyra::DragFormats
