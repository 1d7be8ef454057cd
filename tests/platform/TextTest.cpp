/*
 * Checks the conversions between QString, UTF-8 text, fixed-size char fields and numbers.
 * CopyToField and FromField are the two directions for fields, and their tests look at the edges:
 * a full field, a missing NUL, a null pointer. The number tests compare exact results, and one of
 * them changes the process-wide locale and has to put it back for the tests after it.
 */
#include "platform/core/Text.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cstring>

using namespace vyra;

TEST(Text, Utf8RoundTripKeepsNonAscii)
{
    const QString text = QStringLiteral("Kamera Süd – 東門 🎥");
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(ToUtf8(QStringLiteral("ä")), std::string("\xC3\xA4"));
}

struct FieldCase {
    const char* name;
    QString src;
    // Field size in bytes, counting the NUL. It must stay below 16, the size of the test buffer,
    // because the byte just past the field is read as well.
    size_t size;
    std::string expected; // text bytes before the NUL
};

TEST(Text, CopyToFieldCutsAtCharacterBoundaryAndTerminates)
{
    const FieldCase cases[] = {
        { "fits", QStringLiteral("abc"), 8, "abc" },
        { "exactly one short", QStringLiteral("abcdefg"), 8, "abcdefg" },
        { "ascii cut", QStringLiteral("abcdefghij"), 8, "abcdefg" },
        // "aé" is 3 bytes; a 3-byte field leaves room for 2 bytes: 'é' must not be halved.
        { "two-byte char not halved", QStringLiteral("aé"), 3, "a" },
        { "three-byte char not halved", QStringLiteral("ab東"), 5, "ab" },
        { "four-byte char not halved", QStringLiteral("x🎥"), 5, "x" },
        { "four-byte char fits", QStringLiteral("x🎥"), 6, "x\xF0\x9F\x8E\xA5" },
        { "one byte field", QStringLiteral("abc"), 1, "" },
        { "empty", QString(), 4, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char field[16];
        // Filling with Z makes two mistakes visible: a byte of the field that was not cleared, and
        // a byte written past its end.
        std::memset(field, 'Z', sizeof field);
        const size_t n = CopyToField(field, c.size, c.src);
        // The return value counts bytes without the NUL. An x and a four-byte character make 5,
        // which needs a field of 6; in a field of 5 only the x goes in and 1 is returned.
        EXPECT_EQ(n, c.expected.size());
        EXPECT_EQ(std::string(field, n), c.expected);
        // NUL-terminated and the rest of the field cleared, nothing written past it.
        for (size_t i = n; i < c.size; ++i)
            EXPECT_EQ(field[i], '\0') << i;
        EXPECT_EQ(field[c.size], 'Z');
    }
    EXPECT_EQ(CopyToField(nullptr, 0, QStringLiteral("x")), 0u);
}

TEST(Text, FromFieldStopsAtNulOrEnd)
{
    const char withNul[8] = { 'a', 'b', '\0', 'c', 'd', 'e', 'f', 'g' };
    EXPECT_EQ(FromField(withNul, sizeof withNul), QStringLiteral("ab"));
    const char full[4] = { 'w', 'x', 'y', 'z' }; // no NUL: must not read past the field
    EXPECT_EQ(FromField(full, sizeof full), QStringLiteral("wxyz"));
    EXPECT_EQ(FromField(nullptr, 4), QString());
}

TEST(Text, NumbersUseCLocaleWhateverTheProcessLocale)
{
    // A decimal-comma locale in both C and Qt must not change what files and the wire carry.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string behind the returned pointer.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FormatFixed(12.5, 5), "12.50000");
    // The value rounds to zero at five decimals but keeps its sign.
    EXPECT_EQ(FormatFixed(-0.000004, 5), "-0.00000");
    EXPECT_EQ(FormatFixed(121.123456, 5), "121.12346");
    EXPECT_EQ(FormatInt(-1234567), "-1234567");
    EXPECT_DOUBLE_EQ(AtoF("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(AtoF(QStringLiteral("25.03384")), 25.03384);
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Reading skips leading white space, takes an optional sign and stops at the first non-digit, so
// 0x1A gives 0. Values out of range are clamped: 2147483648 gives 2147483647.
TEST(Text, AtoIIsLenientLikeAtoi)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        { "42", 42 },
        { "  -17xyz", -17 },
        { "+8", 8 },
        { "\t\n 12 34", 12 },
        { "abc", 0 },
        { "", 0 },
        { "-", 0 },
        { "0x1A", 0 },
        { "1028", 1028 },
        { "2147483647", 2147483647 },
        { "2147483648", 2147483647 },
        { "99999999999999999999999", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "-99999999999999999999", -2147483647 - 1 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AtoI(std::string_view(c.text)), c.expected) << c.text;
        EXPECT_EQ(AtoI(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// A comma ends the number, so "12,5" gives 12, while an exponent is read as part of it.
TEST(Text, AtoFIsLenientLikeAtof)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        { "3.25", 3.25 },
        { "  -0.5abc", -0.5 },
        { "1e3", 1000.0 },
        { "12,5", 12.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { ".5", 0.5 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(AtoF(std::string_view(c.text)), c.expected) << c.text;
}
