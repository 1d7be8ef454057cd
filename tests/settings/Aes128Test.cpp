/*
 * Checks the AES-128 block cipher against published answers, compares its two ways of taking a
 * key, and decrypts what it encrypted. A key is expanded before any block is processed. Blocks use
 * the byte order of the settings files, so the standard vectors pass through SwapGroups on the way
 * in and out, while the key is given in standard order.
 */
#include "settings/Aes128.h"

#include <gtest/gtest.h>

#include <QByteArray>

using vyra::CAes128;

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Settings-file byte order: each 4-byte group reversed around standard AES.
QByteArray SwapGroups(QByteArray b)
{
    // Bytes 0 1 2 3 become 3 2 1 0. Doing it twice restores the input, so one helper serves both
    // directions; a tail shorter than four bytes stays as it is.
    for (qsizetype i = 0; i + 4 <= b.size(); i += 4)
        std::reverse(b.begin() + i, b.begin() + i + 4);
    return b;
}

// The pointer is borrowed from the array and is valid only while that array lives unchanged.
const uint8_t* U8(const QByteArray& b)
{
    return reinterpret_cast<const uint8_t*>(b.constData());
}

} // namespace

// FIPS-197 appendix C.1, and the appendix B example, through the block order of the files.
TEST(Aes128Test, KnownAnswersThroughGroupByteOrder)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        { "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
            "69c4e0d86a7b0430d8cdb78070b4c55a" },
        { "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
            "3925841d02dc09fbdc118597196a0b32" },
    };
    for (const Case& c : cases) {
        const QByteArray key = Hex(c.key);
        CAes128 aes;
        // The first key byte is the highest of its word: 00 01 02 03 becomes 0x00010203.
        uint32_t words[4];
        for (int i = 0; i < 4; ++i)
            words[i] = (uint32_t(uint8_t(key[4 * i])) << 24)
                | (uint32_t(uint8_t(key[4 * i + 1])) << 16)
                | (uint32_t(uint8_t(key[4 * i + 2])) << 8) | uint32_t(uint8_t(key[4 * i + 3]));
        aes.ExpandKey(words);

        const QByteArray in = SwapGroups(Hex(c.plain));
        uint8_t out[16];
        aes.EncryptBlock(U8(in), out);
        EXPECT_EQ(
            SwapGroups(QByteArray(reinterpret_cast<char*>(out), 16)).toHex(), QByteArray(c.cipher))
            << c.key;

        const QByteArray enc = SwapGroups(Hex(c.cipher));
        aes.DecryptBlock(U8(enc), out);
        EXPECT_EQ(
            SwapGroups(QByteArray(reinterpret_cast<char*>(out), 16)).toHex(), QByteArray(c.plain));

        // The byte form of the key gives the same schedule as the word form.
        CAes128 byBytes;
        byBytes.ExpandKeyBytes(U8(key));
        uint8_t again[16];
        byBytes.EncryptBlock(U8(in), again);
        // Encrypted again because out holds the decrypted block by now.
        aes.EncryptBlock(U8(in), out);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(again), 16),
            QByteArray(reinterpret_cast<char*>(out), 16));
    }
}

TEST(Aes128Test, DecryptInvertsEncryptForManyBlocks)
{
    CAes128 aes;
    uint8_t key[16];
    // The cast wraps modulo 256: i = 7 gives 270, stored as 14.
    for (int i = 0; i < 16; ++i)
        key[i] = uint8_t(i * 37 + 11);
    aes.ExpandKeyBytes(key);
    // A round trip alone would also pass for a cipher that is wrong in both directions alike; the
    // known answers above rule that out.
    for (int n = 0; n < 64; ++n) {
        uint8_t block[16], enc[16], dec[16];
        for (int i = 0; i < 16; ++i)
            block[i] = uint8_t(n * 31 + i * 7);
        aes.EncryptBlock(block, enc);
        aes.DecryptBlock(enc, dec);
        ASSERT_EQ(0, memcmp(block, dec, 16)) << n;
    }
}
