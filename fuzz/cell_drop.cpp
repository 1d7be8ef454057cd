// Dropped blocks on arbitrary bytes: the device-key text and the cell block decode without
// reading past the input, and what decodes encodes back to the same texts.
#include "platform/ui/DragFormats.h"

#include <cstdlib>

using namespace vyra::DragFormats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto key = DecodeDeviceKey(bytes)) {
        if (key->size() > kDeviceKeyReadUnits)
            std::abort();
    }
    if (const auto cell = DecodeCell(bytes)) {
        const auto again = DecodeCell(EncodeCell(*cell));
        if (!again || again->deviceKey != cell->deviceKey || again->viewerId != cell->viewerId
            || again->cellIndex != cell->cellIndex || again->sourceSerial != cell->sourceSerial)
            std::abort();
    }
    // Also try the input as a whole cell block, padded or cut to the size.
    QByteArray block = bytes.left(kCellBlockSize);
    block.resize(kCellBlockSize, '\0');
    (void)DecodeCell(block);
    return 0;
}
