/*
 * Pins the enciphered settings format, first in memory and then as files on disk. An encoded
 * buffer is a run of little-endian tagged parts: tag 1 with the method, tag 2 with a 16-byte
 * digest, and tag 3 with the plain length L and the 16-byte cipher blocks. The memory tests
 * compare known bytes, then alter single parts to see what the decoder refuses. The file tests
 * cover replacement in place, failed writes and fixtures from another implementation. The pass
 * phrase comes from a machine-wide setting, so the test that changes it also puts the environment
 * back.
 */
#include "settings/SettingsCipher.h"

#include "platform/core/AtomicFile.h"
#include "settings/SettingsSecrets.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vyra;

namespace {

// The default phrase is evaluated at each call, so it follows the machine setting in force at that
// moment. A failed encoding is recorded, but the helper still returns out.
QByteArray Encode(const QByteArray& plain, const QString& phrase = SettingsPassPhrase())
{
    QByteArray out;
    EXPECT_TRUE(CSettingsCipher::Encode(CSettingsCipher::kMethodAes128,
        reinterpret_cast<const uint8_t*>(plain.constData()), size_t(plain.size()), out, phrase));
    return out;
}

bool Decode(const QByteArray& data, QByteArray& out, const QString& phrase = SettingsPassPhrase())
{
    return CSettingsCipher::Decode(
        reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), out, phrase);
}

// Builds a number as the format stores it, lowest byte first: 49 becomes 31 00 00 00 in
// hexadecimal.
QByteArray Le32(uint32_t v)
{
    const char b[4] = { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
    return QByteArray(b, 4);
}

} // namespace

// Vectors made with the independent implementation in tests/data/settings/reference_cipher.py.
TEST(SettingsCipherTest, KnownFileVectorsOfBuiltInPhrase)
{
    // The vectors hold for the built-in phrase alone; its length shows early when a machine
    // setting has replaced it.
    EXPECT_EQ(SettingsPassPhrase().size(), 83);
    // Empty input has no cipher blocks: 8 bytes for tag 1, 20 for tag 2 and 8 for tag 3 with L = 0
    // make 36.
    EXPECT_EQ(Encode(QByteArray()).toHex(),
        QByteArray("010000000100000002000000d98c1dd404b2008f980980e97e42f8ec0300000000000000"));
    // The 21 input bytes appear as L = 15 hexadecimal, followed by two blocks, as the last block
    // is filled up to 16 bytes.
    EXPECT_EQ(Encode(QByteArray("<?xml version=\"1.0\"?>")).toHex(),
        QByteArray("0100000001000000020000005145e3e486762b9e35d34736e049ce1a0300000015000000"
                   "e262bb62017d3520679befb368f0d1c22350ab483b73b22b436818b3a6e8530a"));
}

TEST(SettingsCipherTest, SizesAndRoundTrip)
{
    // The file size is 36 plus the plain size rounded up to a multiple of 16. An exact multiple
    // gets no extra block: 16 gives 52, while 17 gives 36 + 32 = 68.
    const struct {
        int plain;
        int file;
    } cases[] = { { 0, 36 }, { 1, 52 }, { 15, 52 }, { 16, 52 }, { 17, 68 }, { 32, 68 }, { 33, 84 },
        { 1000, 1044 } };
    for (const auto& c : cases) {
        QByteArray plain(c.plain, '\0');
        for (int i = 0; i < c.plain; ++i)
            plain[i] = char('a' + i % 26);
        const QByteArray enc = Encode(plain);
        EXPECT_EQ(enc.size(), c.file) << c.plain;
        EXPECT_EQ(CSettingsCipher::EncodedSize(size_t(c.plain)), size_t(c.file));
        EXPECT_EQ(enc, Encode(plain)) << "fixed key, no IV";
        // Starting from other contents shows that decoding replaces the output, even when the
        // result is empty.
        QByteArray back("sentinel");
        ASSERT_TRUE(Decode(enc, back)) << c.plain;
        EXPECT_EQ(back, plain);
    }
}

TEST(SettingsCipherTest, EqualBlocksGiveEqualCipherBlocks)
{
    const QByteArray block("0123456789abcdef");
    // The three blocks start at offsets 36, 52 and 68. Each is enciphered without regard to its
    // position or neighbours, so the first and third match.
    const QByteArray enc = Encode(block + "xxxxxxxxxxxxxxxx" + block);
    EXPECT_EQ(enc.mid(36, 16), enc.mid(68, 16));
    EXPECT_NE(enc.mid(36, 16), enc.mid(52, 16));
}

TEST(SettingsCipherTest, OnlyMethodOne)
{
    // A refused method must leave the caller's buffer alone, so it starts with contents that can
    // be recognised.
    QByteArray out("untouched");
    EXPECT_FALSE(CSettingsCipher::Encode(
        2, reinterpret_cast<const uint8_t*>("x"), 1, out, SettingsPassPhrase()));
    EXPECT_EQ(out, QByteArray("untouched"));
}

TEST(SettingsCipherTest, DecodeRejects)
{
    const QByteArray plain("<?xml version=\"1.0\"?><Vyra_Client_Setting/>");
    const QByteArray good = Encode(plain);
    // The plain text is 43 bytes and fills three blocks. The offsets used below rely on this
    // layout: method at 4, digest at 12 to 27, tag 3 at 28, L at 32 and blocks from 36.
    ASSERT_EQ(good.size(), 36 + 48);

    auto flipped = [&](int offset, int bit) {
        QByteArray b = good;
        b[offset] = char(b[offset] ^ (1 << bit));
        return b;
    };
    // Overwrites one 32-bit field and leaves the digest as it was.
    auto with = [&](int offset, uint32_t v) {
        QByteArray b = good;
        b.replace(offset, 4, Le32(v));
        return b;
    };
    // Some cases break the layout, others only the contents. L = 49 exceeds the 48 block bytes,
    // whereas L = 44 still fits and is refused because the digest no longer matches.
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        { "empty", QByteArray() },
        { "plain XML", plain },
        { "method 2", with(4, 2) },
        { "no tag 3", with(28, 7) },
        { "tag 3 missing at end", good.left(28) },
        { "payload shorter than length", good.left(34) },
        { "payload not 4 + 16n", good.left(good.size() - 1) },
        { "payload with extra bytes", good + "x" },
        { "L beyond the blocks", with(32, 49) },
        { "L larger by one", with(32, uint32_t(plain.size()) + 1) },
        { "L smaller by one", with(32, uint32_t(plain.size()) - 1) },
        { "L huge", with(32, 0xffffffffu) },
        { "flipped digest bit", flipped(12, 0) },
        { "flipped digest last byte", flipped(27, 7) },
        { "flipped first block", flipped(36, 3) },
        { "flipped last block", flipped(good.size() - 1, 5) },
        { "flipped L bit", flipped(32, 0) },
        { "wrong phrase", QByteArray() },
        { "no tag 1", good.mid(8) },
        { "no tag 2", good.left(8) + good.mid(28) },
        { "tag 1 cut short", good.left(6) },
        { "tag 2 cut short", good.left(20) },
    };
    for (const auto& c : cases) {
        QByteArray out("untouched");
        EXPECT_FALSE(Decode(c.data, out)) << c.what;
        EXPECT_EQ(out, QByteArray("untouched")) << c.what;
    }
    // The same bytes fail under another phrase and pass under the right one, so the refusal comes
    // from the phrase and not from the data.
    QByteArray out;
    EXPECT_FALSE(Decode(good, out, QStringLiteral("another phrase")));
    EXPECT_TRUE(Decode(good, out));
}

// Tags 1 and 2 may come in either order and a repeated tag overrides the earlier one.
TEST(SettingsCipherTest, DecodeTagWalk)
{
    const QByteArray plain("hello, settings");
    const QByteArray good = Encode(plain);
    // The slices are whole parts: 8 bytes of method, 20 bytes of digest, then tag 3 with
    // everything after it.
    const QByteArray tag1 = good.left(8), tag2 = good.mid(8, 20), rest = good.mid(28);

    QByteArray out;
    EXPECT_TRUE(Decode(tag2 + tag1 + rest, out));
    EXPECT_EQ(out, plain);
    // The later method counts, so an unsupported one is harmless when method 1 follows; the
    // reverse order below is refused.
    EXPECT_TRUE(Decode(Le32(1) + Le32(2) + tag1 + tag2 + rest, out)) << "method 2 then 1";
    EXPECT_FALSE(Decode(tag1 + Le32(1) + Le32(2) + tag2 + rest, out)) << "method 1 then 2";
    // Here the zero digest is the sole tag 2 and does not match. In the next line the real digest
    // follows it and takes its place.
    EXPECT_FALSE(Decode(tag1 + Le32(2) + QByteArray(16, '\0') + tag2.mid(0, 0) + rest, out));
    EXPECT_TRUE(Decode(tag1 + Le32(2) + QByteArray(16, '\0') + tag2 + rest, out));
}

// Blocks past L carry nothing; only their count has to fit the layout.
TEST(SettingsCipherTest, BlocksBeyondLengthAreIgnored)
{
    const QByteArray plain("0123456789");
    // Ten bytes take one block; the 32 added bytes make three while L stays 10. The addition has
    // to be whole blocks, as a single extra byte is refused in DecodeRejects.
    QByteArray enc = Encode(plain);
    enc += QByteArray(32, '\x5a');
    QByteArray out;
    ASSERT_TRUE(Decode(enc, out));
    EXPECT_EQ(out, plain);
}

// ---- files

#include "platform/core/Registry.h"
#include "tests/common/TestEnv.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString CipherFixture(const char* name)
{
    return vyra::test::DataDir() + QStringLiteral("/settings/") + QLatin1String(name);
}

} // namespace

TEST(SettingsCipherFileTest, EncryptThenDecryptInPlace)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("cipher"));
    // The sizes count UTF-8 bytes, not characters: the second case has 9 characters in 12 bytes
    // and still fits one block.
    const struct {
        QByteArray plain;
        QString text;
        int size;
    } cases[] = {
        { QByteArray(), QString(), 36 },
        { QByteArray("<a>\xc3\xa4\xe6\xbc\xa2</a>"), QStringLiteral("<a>\u00e4\u6f22</a>"), 52 },
        { QByteArray("before\0after", 12), QStringLiteral("before"), 52 }, // cut at the zero
        { QByteArray(17, 'x'), QString(17, QLatin1Char('x')), 68 },
        { QByteArray(33, 'y'), QString(33, QLatin1Char('y')), 84 },
    };
    for (const auto& c : cases) {
        // Every round reuses the path, so the plain bytes are written again before enciphering.
        const QString path = dir + QStringLiteral("/file.xml");
        ASSERT_TRUE(vyra::test::WriteFileBytes(path, c.plain));
        ASSERT_TRUE(EncryptSettingsFile(path));
        EXPECT_EQ(QFileInfo(path).size(), c.size);
        // The replaced file must not be readable by group or others, whatever the plain file
        // allowed.
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        QString text = QStringLiteral("stale");
        ASSERT_TRUE(DecryptSettingsFile(path, text));
        EXPECT_EQ(text, c.text);
        QByteArray bytes;
        // The byte form keeps all 12 bytes of the case with a zero inside, where the text form
        // stops after "before".
        ASSERT_TRUE(DecryptSettingsFileBytes(path, bytes));
        EXPECT_EQ(bytes, c.plain);
    }
}

TEST(SettingsCipherFileTest, FailuresLeaveTextEmpty)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("cipher"));
    const QString missing = dir + QStringLiteral("/missing.xml");
    // Old text in the variable shows that a failure clears it, so a caller cannot take earlier
    // contents for this file's.
    QString text = QStringLiteral("stale");
    EXPECT_FALSE(DecryptSettingsFile(missing, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(EncryptSettingsFile(missing));
    // A failed encryption must not leave a new file behind at the missing path.
    EXPECT_FALSE(QFileInfo::exists(missing));

    text = QStringLiteral("stale");
    // This function accepts enciphered input alone; a plain settings file counts as a failure.
    EXPECT_FALSE(DecryptSettingsFile(CipherFixture("setting-plain.xml"), text));
    EXPECT_TRUE(text.isEmpty());
}

// A file that can be read but not replaced: the failure is reported and the file stays as it
// was (plain, which the readers accept).
TEST(SettingsCipherFileTest, EncryptReportsAFailedWrite)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("encrypt-fail"));
    const QString path = dir + QStringLiteral("/setting.xml");
    const QByteArray plain = "<Vyra_Client_Setting><Devices/></Vyra_Client_Setting>";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plain);
    }
    // The replacement disappears before it can be renamed over the file.
    SetAtomicWriteTestHook([](const char* temporary) { ::unlink(temporary); });
    // The result is kept so that the hook is removed before anything is checked; left in place, it
    // would also make the later calls fail.
    const bool encrypted = EncryptSettingsFile(path);
    SetAtomicWriteTestHook(nullptr);
    EXPECT_FALSE(encrypted);
    EXPECT_EQ(vyra::test::ReadFileBytes(path), plain);

    // A folder nobody may write into (only meaningful when not running as root).
    if (::geteuid() != 0) {
        // The file itself stays readable, but renaming a replacement over it needs write
        // permission on the folder.
        ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_FALSE(EncryptSettingsFile(path));
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(vyra::test::ReadFileBytes(path), plain);
    }
    // With the hook gone and the folder writable again, the same file can be enciphered, so the
    // failures above left nothing in the way.
    EXPECT_TRUE(EncryptSettingsFile(path));
    QByteArray back;
    ASSERT_TRUE(DecryptSettingsFileBytes(path, back));
    EXPECT_EQ(back, plain);
}

// The fixtures were made by the independent implementation (reference_cipher.py): it reads what
// we write byte for byte, and we read what it writes.
TEST(SettingsCipherFileTest, MatchesIndependentImplementation)
{
    const QByteArray plain = vyra::test::ReadFileBytes(CipherFixture("setting-plain.xml"));
    const QByteArray enciphered
        = vyra::test::ReadFileBytes(CipherFixture("setting-enciphered.xml"));
    ASSERT_FALSE(plain.isEmpty());

    QString text;
    ASSERT_TRUE(DecryptSettingsFile(CipherFixture("setting-enciphered.xml"), text));
    EXPECT_EQ(text, QString::fromUtf8(plain));

    const QString path
        = vyra::test::MakeTempDir(QStringLiteral("cipher")) + QStringLiteral("/s.xml");
    ASSERT_TRUE(vyra::test::WriteFileBytes(path, plain));
    ASSERT_TRUE(EncryptSettingsFile(path));
    // Comparing whole files works because the same plain text and phrase give the same bytes each
    // time.
    EXPECT_EQ(vyra::test::ReadFileBytes(path), enciphered);
}

// The pass phrase is a machine-wide setting: another phrase gives other files, and files
// written under one phrase do not decipher under the other.
TEST(SettingsCipherFileTest, PassPhraseFromMachineSetting)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("registry"));
    const QByteArray old = qgetenv("VYRA_REGISTRY_HKLM");
    qputenv("VYRA_REGISTRY_HKLM", (dir + QStringLiteral("/machine.ini")).toUtf8());

    // Enciphered before the setting is written, while the fresh registry file still leaves the
    // built-in phrase in force.
    QByteArray builtIn;
    ASSERT_TRUE(EncipherSettingsBytes("<x/>", builtIn));
    ASSERT_TRUE(Registry::SetValue(Hive::LocalMachine, QLatin1String(kSecretsRegistryKey),
        QLatin1String(kPassPhraseValueName), QStringLiteral("another phrase")));
    // The new phrase applies at once, without a restart or reload.
    EXPECT_EQ(SettingsPassPhrase(), QStringLiteral("another phrase"));
    QByteArray other, plain;
    ASSERT_TRUE(EncipherSettingsBytes("<x/>", other));
    EXPECT_NE(other, builtIn);
    // Both directions are needed: the old bytes must fail under the new phrase, and the new bytes
    // must pass to show that the phrase works at all.
    EXPECT_FALSE(DecipherSettingsBytes(builtIn, plain));
    EXPECT_TRUE(DecipherSettingsBytes(other, plain));

    if (old.isNull())
        qunsetenv("VYRA_REGISTRY_HKLM");
    else
        qputenv("VYRA_REGISTRY_HKLM", old);
    // The built-in length is back once the environment is restored, so the changed phrase does not
    // carry over into later tests.
    EXPECT_EQ(SettingsPassPhrase().size(), 83);
}
