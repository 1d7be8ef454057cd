/*
 * Packs drag payloads into fixed-size byte blocks and unpacks them, runs the drags themselves, and
 * keeps a table from serials to cell widgets. The encoders start from a zero-filled block and
 * write low byte first; the decoders check the size before they read at fixed offsets. A cell
 * block refers to its source by serial, which FindCell turns back into a widget, or into null once
 * that widget has gone.
 */
#include "platform/ui/DragFormats.h"

#include "platform/core/Waits.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace vyra::DragFormats {

namespace {

// Units of text that fit maxUnits without splitting a surrogate pair.
qsizetype CutUnits(const QString& text, qsizetype maxUnits)
{
    qsizetype n = std::min(text.size(), maxUnits);
    // A high surrogate as the last kept unit would lose its partner, so it is dropped too: 600
    // units cut at 511 give 510 when unit 510 (counted from 0) is a high surrogate. A text that
    // fits is left as it is.
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

// Writes no NUL. The caller passes a zeroed field and a maxUnits at least one below the field's
// units, so the zeros that remain end the text.
void PutText(char* field, const QString& text, qsizetype maxUnits)
{
    const qsizetype n = CutUnits(text, maxUnits);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        field[2 * i] = char(u & 0xff);
        field[2 * i + 1] = char(u >> 8);
    }
}

// Text of a UTF-16LE field of units units; stops at the first NUL. With requireNul an
// unterminated field gives nullopt.
std::optional<QString> GetText(const char* field, qsizetype units, bool requireNul)
{
    QString text;
    for (qsizetype i = 0; i < units; ++i) {
        // The uint8_t casts stop a char of 0x80 or above from being sign-extended into the other
        // byte. Bytes 2D 04 give 0x042D.
        const char16_t u = char16_t(uint8_t(field[2 * i]) | (uint8_t(field[2 * i + 1]) << 8));
        if (u == 0)
            return text;
        text.append(QChar(u));
    }
    if (requireNul)
        return std::nullopt;
    return text;
}

void PutInt(char* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((v >> (8 * i)) & 0xff);
}

uint32_t GetInt(const char* at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(at[i])) << (8 * i);
    return v;
}

// QPointer turns null when its widget is deleted, so an entry left behind never dangles.
struct Registry {
    uint32_t next = 1;
    std::unordered_map<uint32_t, QPointer<QWidget>> cells;
};

Registry& CellRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

QByteArray EncodeDeviceKey(const QString& key)
{
    QByteArray block(kDeviceKeyBlockSize, '\0');
    PutText(block.data(), key, kDeviceKeyMaxUnits);
    return block;
}

std::optional<QString> DecodeDeviceKey(const QByteArray& block)
{
    if (block.size() < 2)
        return std::nullopt;
    // The division drops an odd last byte: 5 bytes hold 2 units. The limit is one above what the
    // encoder writes, so a block filled without a NUL is still read whole.
    const qsizetype units = std::min<qsizetype>(block.size() / 2, kDeviceKeyReadUnits);
    return GetText(block.constData(), units, false);
}

QByteArray EncodeCell(const CellDragData& data)
{
    QByteArray block(kCellBlockSize, '\0');
    char* p = block.data();
    // Bytes 0 to 3 stay zero, which DecodeCell requires. An index of -1 travels as 0xFFFFFFFF and
    // is cast back to -1 there.
    PutInt(p + 4, uint32_t(data.cellIndex));
    PutInt(p + 8, data.sourceSerial);
    PutText(p + kCellTextOffsetKey, data.deviceKey, kCellTextMaxUnits);
    PutText(p + kCellTextOffsetViewer, data.viewerId, kCellTextMaxUnits);
    return block;
}

std::optional<CellDragData> DecodeCell(const QByteArray& block)
{
    // The exact size keeps every offset below in bounds: the viewer field starts at 2060 and its
    // 2048 bytes end at 4108.
    if (block.size() != kCellBlockSize)
        return std::nullopt;
    const char* p = block.constData();
    if (GetInt(p) != 0)
        return std::nullopt;
    CellDragData data;
    data.cellIndex = int(GetInt(p + 4));
    data.sourceSerial = GetInt(p + 8);
    auto key = GetText(p + kCellTextOffsetKey, kCellTextFieldBytes / 2, true);
    auto viewer = GetText(p + kCellTextOffsetViewer, kCellTextFieldBytes / 2, true);
    if (!key || !viewer)
        return std::nullopt;
    data.deviceKey = *key;
    data.viewerId = *viewer;
    return data;
}

QMimeData* MakeDeviceKeyMime(const QString& key)
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDeviceKeyMime), EncodeDeviceKey(key));
    return mime;
}

QMimeData* MakeCellMime(const CellDragData& data)
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kCellMime), EncodeCell(data));
    return mime;
}

bool HasDeviceKey(const QMimeData* mime)
{
    return mime && mime->hasFormat(QString::fromLatin1(kDeviceKeyMime));
}

bool HasCell(const QMimeData* mime)
{
    return mime && mime->hasFormat(QString::fromLatin1(kCellMime));
}

bool IsFromThisProcess(const QDropEvent* event)
{
    // Qt names the source object only for drags started in this application.
    return event && event->source() != nullptr;
}

namespace {

DragRunner& TestDragRunner()
{
    static DragRunner runner;
    return runner;
}

} // namespace

void SetDragRunnerForTest(DragRunner runner)
{
    TestDragRunner() = std::move(runner);
}

Qt::DropAction ExecDrag(
    QWidget* source, QMimeData* mime, Qt::DropActions actions, Qt::DropAction defaultAction)
{
    QWidget* owner = source ? source->window() : nullptr;
    if (!owner) {
        // The mime data was handed over to this function, so it is freed here even though no drag
        // starts.
        delete mime;
        return Qt::IgnoreAction;
    }
    // A copy is called, so a runner that replaces itself through SetDragRunnerForTest does not
    // destroy the function being executed.
    if (const DragRunner runner = TestDragRunner()) {
        const std::unique_ptr<QMimeData> data(mime);
        const Qt::DropAction result = runner(source, *data);
        HostileWaitPoint();
        return result;
    }
    // Qt deletes the drag later once it has ended.
    auto* drag = new QDrag(owner);
    // The drag now owns the mime data; it must not be deleted here.
    drag->setMimeData(mime);
    const Qt::DropAction result = drag->exec(actions, defaultAction);
    // The source may have been deleted while the drag ran, so from here on only the result is
    // used.
    HostileWaitPoint();
    return result;
}

uint32_t RegisterCell(QWidget* cell)
{
    Registry& r = CellRegistry();
    uint32_t serial = r.next++;
    // The counter wraps from 4294967295 to 0; the second step then hands out 1, so 0 stays free to
    // mean no cell, as in a default CellDragData.
    if (serial == 0)
        serial = r.next++;
    r.cells[serial] = cell;
    return serial;
}

void UnregisterCell(uint32_t serial)
{
    CellRegistry().cells.erase(serial);
}

QWidget* FindCell(uint32_t serial)
{
    Registry& r = CellRegistry();
    const auto it = r.cells.find(serial);
    if (it == r.cells.end())
        return nullptr;
    // A cell deleted without UnregisterCell leaves a null entry, which is removed at the first
    // lookup.
    if (!it->second) {
        r.cells.erase(it);
        return nullptr;
    }
    return it->second;
}

} // namespace vyra::DragFormats
