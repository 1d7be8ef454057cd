/*
 * Puts the counted and resizable byte buffers, the data buffer with its size limit, and the text
 * and bit helpers through small fixed inputs, without network or threads. Each test makes its own
 * objects, so the tests don't depend on each other. Inside a test the checks build on what earlier
 * calls left behind: a refused call is followed by a look at the old contents, so the order of the
 * lines matters.
 */
#include "netsupport/KTZCountedBuffer.h"
#include "netsupport/KTZDataBuffer.h"
#include "netsupport/KTZText.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

using namespace CKTZ;

namespace {

std::vector<unsigned char> Bytes(const CKTZCountedBuffer& b)
{
    return { b.Data(), b.Data() + b.Length() };
}

// Each byte equals its index, so what is left after an Erase shows which positions went.
void FillTen(CKTZCountedBuffer& b)
{
    const unsigned char ten[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    b.Append(ten, 10);
}

} // namespace

TEST(KTZBuffer, EraseTable)
{
    struct Case {
        int from, to;
        bool ok;
        std::vector<unsigned char> left;
    };
    // The range is half open: 2..5 takes out 2, 3 and 4. An end beyond the data is cut to the
    // length and a negative start to 0, but a start beyond the length (11) or behind the end
    // (5..4) is refused and changes nothing. 10..10 is an empty range at the very end, and
    // succeeds.
    const Case cases[] = {
        { 2, 5, true, { 0, 1, 5, 6, 7, 8, 9 } },
        { 4, 99, true, { 0, 1, 2, 3 } },
        { -3, 2, true, { 2, 3, 4, 5, 6, 7, 8, 9 } },
        { 11, 12, false, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { 5, 4, false, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { 10, 10, true, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
    };
    for (const Case& c : cases) {
        CKTZCountedBuffer b;
        FillTen(b);
        EXPECT_EQ(b.Erase(c.from, c.to), c.ok) << c.from << ".." << c.to;
        EXPECT_EQ(Bytes(b), c.left) << c.from << ".." << c.to;
    }
}

TEST(KTZBuffer, ResizeKeepsPrefixAndGrowIsExact)
{
    CKTZByteBufferNAT b;
    ASSERT_TRUE(b.Resize(8, false));
    for (int i = 0; i < 8; ++i)
        b.Data()[i] = static_cast<unsigned char>(i + 1);
    // The third byte must still be 3 after shrinking; with keep set to true the first bytes
    // survive the change of size.
    ASSERT_TRUE(b.Resize(3, true));
    EXPECT_EQ(b.Capacity(), 3);
    EXPECT_EQ(b.Data()[2], 3);
    ASSERT_TRUE(b.Grow(10, true));
    EXPECT_EQ(b.Capacity(), 10);
    EXPECT_EQ(b.Data()[0], 1);
    EXPECT_TRUE(b.Grow(4, true)); // already big enough: unchanged
    EXPECT_EQ(b.Capacity(), 10);
    EXPECT_FALSE(b.Resize(-1, true));
    EXPECT_EQ(b.Capacity(), 10);
}

TEST(KTZBuffer, DataBufferAssignLimitAndSave)
{
    CKTZDataBuffer b;
    // One byte above the 65536 that Assign takes, so the limit is tried from both sides.
    std::vector<char> big(65537, 'x');
    ASSERT_TRUE(b.Assign("abc", 3));
    EXPECT_FALSE(b.Assign(big.data(), 65537));
    EXPECT_FALSE(b.Assign("x", -1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.Data()), size_t(b.Length())), "abc");
    EXPECT_TRUE(b.Assign(big.data(), 65536));
    // The zero byte shows that the given length counts, not a terminator; the line end is there
    // for the check of the saved file.
    ASSERT_TRUE(b.Assign("a\0\r\nb", 5));
    ASSERT_TRUE(b.Append("!", 1));
    // Asking for less than the six bytes held succeeds and cuts nothing off.
    EXPECT_TRUE(b.Reserve(2));
    EXPECT_EQ(b.Length(), 6);
    const QString path = vyra::test::MakeTempDir(QStringLiteral("ktzbuf")) + "/body.bin";
    ASSERT_TRUE(b.SaveToFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\0\r\nb!", 6)); // no line-end translation
    b.Reset();
    EXPECT_EQ(b.Length(), 0);
    EXPECT_FALSE(b.SaveToFile(QStringLiteral("/nonexistent-dir/x.bin")));
}

TEST(KTZText, ValueBetweenAndSplit)
{
    std::string value;
    // The result is the index of the value's last character: "abc" stands at 8 to 10. Failure
    // gives -1, and an empty value counts as failure and empties the output as well.
    EXPECT_EQ(GetValueBetween("x=1;key=abc;z", "key", '=', ';', value), 10);
    EXPECT_EQ(value, "abc");
    EXPECT_EQ(GetValueBetween("key=;", "key", '=', ';', value), -1); // empty value
    EXPECT_EQ(value, "");
    EXPECT_EQ(GetValueBetween("key=abc", "key", '=', ';', value), -1); // no end
    EXPECT_EQ(GetValueBetween("abc", "nokey", '=', ';', value), -1);

    QString wide;
    EXPECT_EQ(GetValueBetween(QStringLiteral("名=值;"), QStringLiteral("名"), '=', ';', wide), 2);
    EXPECT_EQ(wide, QStringLiteral("值"));

    std::vector<std::string> pieces;
    // A piece counts only when its separator follows: "c" runs straight into the end mark and is
    // dropped. An empty piece between two separators is kept, as the list below shows.
    EXPECT_EQ(SplitValueBetween("v=a;b;c|", "v", '=', '|', ';', pieces), 2);
    EXPECT_EQ(pieces, (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(SplitValueBetween("v=|", "v", '=', '|', ';', pieces), 0);
    QStringList list;
    EXPECT_EQ(
        SplitValueBetween(QStringLiteral("v=a;;b;|"), QStringLiteral("v"), '=', '|', ';', list), 3);
    EXPECT_EQ(list, (QStringList { "a", "", "b" }));
}

TEST(KTZText, CutKeepAndDottedNumbers)
{
    std::string s = "dir/sub/file.txt";
    // Both helpers return the index of the last separator, 7 here, and drop the separator itself;
    // without one they return -1 and leave the text alone.
    EXPECT_EQ(CutAtLast(s, '/'), 7);
    EXPECT_EQ(s, "dir/sub");
    s = "dir/sub/file.txt";
    EXPECT_EQ(KeepAfterLast(s, '/'), 7);
    EXPECT_EQ(s, "file.txt");
    s = "plain";
    EXPECT_EQ(CutAtLast(s, '/'), -1);
    EXPECT_EQ(KeepAfterLast(s, '/'), -1);
    EXPECT_EQ(s, "plain");

    int n[4] = { -1, -1, -1, -1 };
    std::string ip = "192.168.1.10";
    // A successful parse uses up the text, leaving it empty; the refused one below keeps both its
    // text and its numbers.
    ASSERT_TRUE(ParseDottedNumbers(ip, n, 4));
    EXPECT_EQ(n[0], 192);
    EXPECT_EQ(n[3], 10);
    EXPECT_TRUE(ip.empty());
    int two[2] = { 7, 7 };
    std::string five = "1.2.3.4.5";
    EXPECT_FALSE(ParseDottedNumbers(five, two, 2)); // never writes past the array
    EXPECT_EQ(two[0], 7);
    EXPECT_EQ(five, "1.2.3.4.5");
}

TEST(KTZText, BitsAndConversion)
{
    const uint8_t data[] = { 0x12, 0x34, 0xFF };
    const uint8_t* p = data;
    // Counts the bits of the current byte not read yet. Twelve bits take all of 0x12 and the upper
    // half of 0x34, giving 0x123 with 4 left; when a byte is used up, the pointer moves on and the
    // count returns to 8.
    int left = 8;
    EXPECT_EQ(ReadBits(p, left, 12), 0x123u);
    EXPECT_EQ(p, data + 1);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(ReadBits(p, left, 4), 0x4u);
    EXPECT_EQ(p, data + 2);
    EXPECT_EQ(left, 8);
    p = data;
    left = 8;
    EXPECT_EQ(ReadBits(p, left, 24), 0x1234FFu);
    // More than 32 bits at once gives 0.
    EXPECT_EQ(ReadBits(p, left, 33), 0u);
    EXPECT_EQ(ReverseBits8(0x01), 0x80);
    // 0x12 is 00010010, which reads 01001000 backwards, or 0x48.
    EXPECT_EQ(ReverseBits8(0x12), 0x48);

    std::string utf8 = "keep";
    // A null or empty source leaves the target as it was, so a caller reusing a string has to
    // clear it first.
    WideToUtf8(QString(), utf8);
    EXPECT_EQ(utf8, "keep");
    WideToUtf8(QStringLiteral("選擇"), utf8);
    EXPECT_EQ(utf8, "\xE9\x81\xB8\xE6\x93\x87");
    QString wide = QStringLiteral("keep");
    Utf8ToWide("", wide);
    EXPECT_EQ(wide, QStringLiteral("keep"));
    Utf8ToWide(utf8, wide);
    EXPECT_EQ(wide, QStringLiteral("選擇"));
}
