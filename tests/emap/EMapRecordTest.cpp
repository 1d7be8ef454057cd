/*
 * Checks the fixed-size binary form of a map record by packing texts into a byte array and
 * decoding them again. Packing takes text for every field but the kind, while decoding turns
 * longitude, latitude and zoom into numbers, so the tests cover the length limits on the way in
 * and the conversion on the way out.
 */
#include "emap/EMapRecord.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vyra;

namespace {

// Only the lengths matter to the caller: Texts(3, 3, 3, 1) gives "111", "222", "kkk" and "3".
EMapRecordTexts Texts(int lon, int lat, int key, int zoom)
{
    EMapRecordTexts t;
    t.kind = 1;
    t.longitude = QString(lon, QLatin1Char('1'));
    t.latitude = QString(lat, QLatin1Char('2'));
    t.key = QString(key, QLatin1Char('k'));
    t.zoom = QString(zoom, QLatin1Char('3'));
    return t;
}

TEST(EMapRecordTest, PackingRefusesTextsWithoutRoomForTheTerminator)
{
    struct Case {
        int lon, lat, key, zoom;
        bool packs;
    };
    // The first row fills every field to its limit: the slots hold 64, 64, 256 and 8 UTF-16 units,
    // one of them for the terminator. Each later row is one unit too long in a single field.
    const Case cases[] = {
        { 63, 63, 255, 7, true },
        { 64, 1, 1, 1, false },
        { 1, 64, 1, 1, false },
        { 1, 1, 256, 1, false },
        { 1, 1, 1, 8, false },
    };
    for (const Case& c : cases) {
        QByteArray out("untouched");
        EXPECT_EQ(PackEMapRecord(Texts(c.lon, c.lat, c.key, c.zoom), out), c.packs)
            << c.lon << " " << c.lat << " " << c.key << " " << c.zoom;
        if (c.packs) {
            ASSERT_EQ(out.size(), kEMapRecordSize);
            EMapRecordAnswer answer;
            ASSERT_TRUE(DecodeEMapRecord(out, answer));
            EXPECT_EQ(answer.key.size(), c.key);
        } else {
            // A refused packing must leave the caller's buffer as it was.
            EXPECT_EQ(out, QByteArray("untouched"));
        }
    }
}

TEST(EMapRecordTest, RoundTripAndNumbers)
{
    EMapRecordTexts t;
    t.kind = 3;
    t.longitude = QStringLiteral("121.500000");
    t.latitude = QStringLiteral("-25.125");
    t.key = QStringLiteral("nvr-1/ch-2");
    t.zoom = QStringLiteral("15");
    QByteArray record;
    ASSERT_TRUE(PackEMapRecord(t, record));
    int32_t kind = 0;
    std::memcpy(&kind, record.constData(), 4);
    EXPECT_EQ(kind, 3);
    EMapRecordAnswer a;
    ASSERT_TRUE(DecodeEMapRecord(record, a));
    EXPECT_EQ(a.kind, 3);
    EXPECT_EQ(a.longitude, 121.5);
    EXPECT_EQ(a.latitude, -25.125);
    EXPECT_EQ(a.key, t.key);
    EXPECT_EQ(a.zoom, 15);

    // Packing does not look at what a text says, so these all pack; the decoder turns what is not
    // a finite number into 0. "1e999" is too large for a double.
    for (const char* bad : { "nan", "inf", "-inf", "abc", "", "1e999" }) {
        t.longitude = QString::fromLatin1(bad);
        ASSERT_TRUE(PackEMapRecord(t, record));
        ASSERT_TRUE(DecodeEMapRecord(record, a));
        EXPECT_EQ(a.longitude, 0.0) << bad;
    }
}

TEST(EMapRecordTest, DecoderRefusesWrongSizesAndUnterminatedFields)
{
    QByteArray record;
    ASSERT_TRUE(PackEMapRecord(Texts(3, 3, 3, 1), record));
    EMapRecordAnswer a;
    // A record has 788 bytes: 4 for the kind, then 128, 128, 512 and 16 for the texts. One byte
    // less, one byte more and a null pointer are refused.
    EXPECT_FALSE(DecodeEMapRecord(record.left(787), a));
    EXPECT_FALSE(DecodeEMapRecord(record + '\0', a));
    EXPECT_FALSE(DecodeEMapRecord(nullptr, 788, a));
    // Each field filled to the end of its slot: refused.
    struct Slot {
        int offset, chars;
    };
    for (const Slot s : { Slot { 4, 64 }, Slot { 132, 64 }, Slot { 260, 256 }, Slot { 772, 8 } }) {
        QByteArray cut = record;
        // Two bytes a character, over the terminator too.
        for (int i = 0; i < s.chars; ++i) {
            const char16_t c = u'9';
            std::memcpy(cut.data() + s.offset + 2 * i, &c, 2);
        }
        EXPECT_FALSE(DecodeEMapRecord(cut, a)) << s.offset;
    }
}

} // namespace
