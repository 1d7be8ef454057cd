/*
 * Checks the MD5 helpers against published digests through the byte, C string and in-place QString
 * entry points, then checks which bytes a QString contributes when it holds characters outside
 * ASCII.
 */
#include "settings/Md5.h"

#include <gtest/gtest.h>

using namespace vyra;

// RFC 1321 appendix A.5 test suite, through each entry point.
TEST(Md5Test, Rfc1321Suite)
{
    const struct {
        const char* text;
        const char* hex;
    } cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Md5HexString(c.text), QByteArray(c.hex)) << c.text;
        // ToMd5Hex replaces its argument with the digest, so each case needs a fresh string.
        QString text = QString::fromLatin1(c.text);
        ToMd5Hex(text);
        EXPECT_EQ(text, QString::fromLatin1(c.hex));
        const Md5Digest d = Md5Bytes(c.text, strlen(c.text));
        EXPECT_EQ(Md5DigestToHex(d.data()), QByteArray(c.hex));
    }
    // A null pointer hashes like the empty string, giving the same digest as the first case.
    EXPECT_EQ(Md5HexString(nullptr), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

// Characters outside ASCII are hashed in their full UTF-8 encoding.
TEST(Md5Test, ToMd5HexHashesUtf8)
{
    // Eight characters become 2 + 2 + 4 + 3 = 11 bytes, so hashing one byte per character would
    // give another digest.
    QString text = QStringLiteral("Pa\u00dfwort\u6f22");
    const QByteArray utf8 = text.toUtf8();
    ASSERT_EQ(utf8.size(), 11);
    ToMd5Hex(text);
    EXPECT_EQ(text.toLatin1(), Md5HexString(utf8.constData()));
    EXPECT_EQ(text.size(), 32);
    EXPECT_EQ(text, text.toLower());
}
