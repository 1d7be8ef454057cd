/*
 * Pins the byte layout of the drag-and-drop payloads, since reader and writer must agree on exact
 * sizes and offsets. Values are encoded, measured as raw bytes and decoded again; then damaged
 * blocks go to the decoders, which refuse them with an empty optional. The last test covers the
 * MIME wrapper and the registry that turns a serial back into a live widget.
 */
#include "platform/ui/DragFormats.h"

#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace vyra::DragFormats;

namespace {

// Builds the value from the lowest byte up, so the result does not depend on the host's byte
// order. The array must hold four bytes from at on.
uint32_t IntAt(const QByteArray& b, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

} // namespace

TEST(DragFormats, DeviceKeyBlockShapeAndCuts)
{
    const QByteArray block = EncodeDeviceKey(QStringLiteral("7/3"));
    // 512 UTF-16 units of two bytes each make 1024.
    ASSERT_EQ(block.size(), 1024);
    EXPECT_EQ(block.left(8),
        QByteArray("7\0/\0"
                   "3\0\0\0",
            8));
    // Three ASCII characters give three non-zero bytes; the rest, their high bytes included, is
    // zero.
    EXPECT_EQ(block.count('\0'), 1024 - 3);
    EXPECT_EQ(DecodeDeviceKey(block), QStringLiteral("7/3"));

    // 600 units: the writer keeps 511 and the NUL.
    const QString longKey(600, u'k');
    EXPECT_EQ(DecodeDeviceKey(EncodeDeviceKey(longKey))->size(), 511);
    // A surrogate pair at the cut is not split.
    QString pairAtCut = QString(510, u'a') + QString::fromUtf16(u"\U0001F600");
    // 510 letters and the pair make 512 units. A cut at 511 would leave half a pair, so the whole
    // pair goes and 510 remain.
    EXPECT_EQ(DecodeDeviceKey(EncodeDeviceKey(pairAtCut))->size(), 510);

    // A foreign block without NUL: at most 512 units are read, never past the end.
    QByteArray raw;
    for (int i = 0; i < 700; ++i)
        raw.append("x\0", 2);
    EXPECT_EQ(DecodeDeviceKey(raw)->size(), 512);
    EXPECT_EQ(DecodeDeviceKey(QByteArray("a\0b", 3)), QStringLiteral("a"));
    EXPECT_FALSE(DecodeDeviceKey(QByteArray()).has_value());
    EXPECT_FALSE(DecodeDeviceKey(QByteArray("a", 1)).has_value());
}

TEST(DragFormats, CellBlockOffsetsRoundTripAndRefusals)
{
    CellDragData in;
    in.cellIndex = 17;
    in.sourceSerial = 0xA1B2C3D4u;
    in.deviceKey = QStringLiteral("nvr/site");
    in.viewerId = QStringLiteral("0c1e7a52-0000-4000-8000-000000000001");
    const QByteArray block = EncodeCell(in);
    // A head of 12 bytes and two texts of 2048 each, so the second text starts at 12 + 2048 =
    // 2060.
    ASSERT_EQ(block.size(), 4108);
    EXPECT_EQ(IntAt(block, 0), 0u);
    EXPECT_EQ(IntAt(block, 4), 17u);
    EXPECT_EQ(IntAt(block, 8), 0xA1B2C3D4u);
    EXPECT_EQ(block.mid(12, 4), QByteArray("n\0v\0", 4));
    EXPECT_EQ(block.mid(2060, 4), QByteArray("0\0c\0", 4));
    const auto out = DecodeCell(block);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->cellIndex, 17);
    EXPECT_EQ(out->sourceSerial, 0xA1B2C3D4u);
    EXPECT_EQ(out->deviceKey, in.deviceKey);
    EXPECT_EQ(out->viewerId, in.viewerId);

    // Texts are cut to 1023 units so the terminator always fits.
    in.deviceKey = QString(2000, u'k');
    EXPECT_EQ(DecodeCell(EncodeCell(in))->deviceKey.size(), 1023);

    EXPECT_FALSE(DecodeCell(block.left(4107)).has_value());
    EXPECT_FALSE(DecodeCell(block + QByteArray(1, '\0')).has_value());
    QByteArray badHead = block;
    badHead[0] = 1;
    EXPECT_FALSE(DecodeCell(badHead).has_value());
    QByteArray unterminated = block;
    // Fills the whole second text and leaves it no NUL. Here that is refused, while the device key
    // reader accepts such a block.
    for (int i = 2060; i < 4108; ++i)
        unterminated[i] = 'z';
    EXPECT_FALSE(DecodeCell(unterminated).has_value());
}

TEST(DragFormats, MimeAndCellRegistry)
{
    std::unique_ptr<QMimeData> key(MakeDeviceKeyMime(QStringLiteral("5")));
    EXPECT_TRUE(HasDeviceKey(key.get()));
    EXPECT_FALSE(HasCell(key.get()));
    EXPECT_FALSE(HasDeviceKey(nullptr));

    auto cell = std::make_unique<QWidget>();
    const uint32_t serial = RegisterCell(cell.get());
    EXPECT_NE(serial, 0u);
    EXPECT_EQ(FindCell(serial), cell.get());
    EXPECT_EQ(FindCell(serial + 1000), nullptr);
    // No UnregisterCell runs first: destroying the widget has to be enough.
    cell.reset();
    EXPECT_EQ(FindCell(serial), nullptr); // a destroyed cell is never handed out
    auto other = std::make_unique<QWidget>();
    const uint32_t second = RegisterCell(other.get());
    EXPECT_NE(second, serial);
    UnregisterCell(second);
    EXPECT_EQ(FindCell(second), nullptr);
}
