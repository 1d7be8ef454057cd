#include "settings/SavedPasswordCipher.h"

#include "settings/SettingsSecrets.h"

#include <gtest/gtest.h>

#include <mbedtls/des.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace vyra;

namespace {

// Triple-DES (keys from characters 9 to 32 of the built-in key string) of the all-zero block:
// every block of the field past the password encrypts to this.
constexpr char kZeroBlock[] = "E748C53F4F2AABF2";

QString Expected(const char* head)
{
    QString s = QString::fromLatin1(head);
    while (s.size() < 640)
        s += QLatin1String(kZeroBlock);
    return s;
}

} // namespace

// Pinned against two other Triple-DES implementations (Python cryptography, OpenSSL enc).
TEST(SavedPasswordCipherTest, KnownAnswers)
{
    EXPECT_EQ(EncodeSavedPassword(QString()), Expected("F70283FB4AE58D64"));
    EXPECT_EQ(
        EncodeSavedPassword(QStringLiteral("abc")), Expected("771A45857B602B4E5AD0EA167D4D28D0"));
}

TEST(SavedPasswordCipherTest, RoundTrip)
{
    const QString over(313, QLatin1Char('x'));
    const QString exact(312, QLatin1Char('y'));
    // 104 three-byte characters: exactly 312 UTF-8 bytes; one more does not fit.
    const QString wide(104, QChar(0x6f22));
    const struct {
        QString password;
        QString readBack;
    } cases[] = {
        { QString(), QString() },
        { QStringLiteral("abc"), QStringLiteral("abc") },
        { QStringLiteral("12345"), QStringLiteral("12345") }, // digits right after the count
        { QStringLiteral("P\u00e4ss w\u00f6rd \u6f22\u5b57 \U0001F600"),
            QStringLiteral("P\u00e4ss w\u00f6rd \u6f22\u5b57 \U0001F600") },
        { exact, exact },
        { wide, wide },
        { over, QString() }, // does not fit the field: not remembered
        { wide + QChar(0x6f22), QString() },
    };
    for (const auto& c : cases) {
        const QString stored = EncodeSavedPassword(c.password);
        ASSERT_EQ(stored.size(), 640) << c.password.size();
        EXPECT_EQ(stored, stored.toUpper());
        EXPECT_FALSE(!c.password.isEmpty() && stored.contains(c.password));
        EXPECT_EQ(stored, EncodeSavedPassword(c.password)) << "same password, same text";
        EXPECT_EQ(DecodeSavedPassword(stored), c.readBack) << c.password.size();
    }
}

// The field before enciphering, seen by deciphering what the encoder made.
TEST(SavedPasswordCipherTest, FieldLayout)
{
    char text[641] = "hello";
    uint8_t field[320];
    EncryptSavedPassword(text, sizeof text, field);
    EXPECT_EQ(strlen(text), 640u);

    // Decipher by hand: the count, the bytes, then zeros.
    char out[320] = {};
    int length = -1;
    DecryptSavedPassword(out, length, field);
    EXPECT_EQ(length, 5);
    EXPECT_STREQ(out, "hello");
}

// Text forms that are not 640 hexadecimal characters never read beyond the field and give
// some password of at most 312 bytes (usually empty, as the count then does not parse).
TEST(SavedPasswordCipherTest, MalformedStoredText)
{
    const QString good = EncodeSavedPassword(QStringLiteral("secret"));
    const QString cases[] = {
        QString(),
        QStringLiteral("zz"),
        good.left(17),
        good + good, // too long: only the first 640 characters count
        good.left(639),
        QString(640, QLatin1Char('G')),
        QString(2000, QLatin1Char('F')),
        QStringLiteral("\u6f22").repeated(700),
    };
    for (const QString& c : cases) {
        const QString pw = DecodeSavedPassword(c);
        EXPECT_LE(pw.toUtf8().size(), 312);
    }
    EXPECT_EQ(DecodeSavedPassword(good + good), QStringLiteral("secret"));
    EXPECT_EQ(DecodeSavedPassword(good.toLower()), QStringLiteral("secret"));
    EXPECT_EQ(DecodeSavedPassword(QString()), QString());
}

// A field whose count is above 312 would make the decoder copy past the 320-byte field: such a
// field gives the empty password. The fields are enciphered here with the library directly, as
// the encoder never writes such a count.
TEST(SavedPasswordCipherTest, CountsAbove312AreRefused)
{
    const QByteArray key = SavedPasswordKeyString();
    ASSERT_EQ(key.size(), 32);
    mbedtls_des3_context ctx;
    mbedtls_des3_init(&ctx);
    mbedtls_des3_set3key_enc(&ctx, reinterpret_cast<const unsigned char*>(key.constData()) + 8);
    const auto encipher = [&](const char* count, char fill) {
        uint8_t plain[320];
        std::memset(plain, fill, sizeof plain);
        std::memcpy(plain, count, 8);
        uint8_t field[320];
        for (size_t i = 0; i < 320; i += 8)
            mbedtls_des3_crypt_ecb(&ctx, plain + i, field + i);
        char hex[641];
        PasswordBlockToHex(field, hex);
        return QString::fromLatin1(hex);
    };
    const struct {
        const char* count;
        QString expected;
    } cases[] = {
        { "     312", QString(312, QLatin1Char('A')) }, // the longest that fits
        { "     313", QString() },
        { "     320", QString() },
        { "    4096", QString() },
        { "99999999", QString() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeSavedPassword(encipher(c.count, 'A')), c.expected) << c.count;
    mbedtls_des3_free(&ctx);
}

TEST(SavedPasswordCipherTest, HexForms)
{
    uint8_t field[320];
    for (int i = 0; i < 320; ++i)
        field[i] = uint8_t(i * 13);
    char hex[641];
    PasswordBlockToHex(field, hex);
    EXPECT_EQ(strlen(hex), 640u);
    EXPECT_EQ(QByteArray(hex, 4), QByteArray("000D"));

    uint8_t back[320] = {};
    PasswordBlockFromHex(hex, 640, back);
    EXPECT_EQ(0, memcmp(field, back, 320));

    // Pairs: "G1" -> 0 (first not hex), "1G" -> 1 (first digit only), odd tail "A" -> 10.
    // The text lies in a heap block of exactly its length (a read past it is a sanitizer
    // report) and then in a longer one whose next character is a digit (a read past the given
    // length would take it).
    const QByteArray text("G11GfFA5");
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.emplace_back(new char[7]);
    blocks.emplace_back(new char[8]);
    std::memcpy(blocks[0].get(), text.constData(), 7);
    std::memcpy(blocks[1].get(), text.constData(), 8);
    for (const auto& block : blocks) {
        uint8_t odd[320] = {};
        PasswordBlockFromHex(block.get(), 7, odd);
        EXPECT_EQ(odd[0], 0);
        EXPECT_EQ(odd[1], 1);
        EXPECT_EQ(odd[2], 0xff);
        EXPECT_EQ(odd[3], 10);
        EXPECT_EQ(odd[4], 0);
    }
}

#include "settings/SettingsSecrets.h"
#include "platform/core/Registry.h"
#include "tests/common/TestEnv.h"

// The key string is a machine-wide setting; only a 32-character value replaces the built-in one.
TEST(SavedPasswordCipherTest, KeyStringFromMachineSetting)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("registry"));
    const QByteArray old = qgetenv("VYRA_REGISTRY_HKLM");
    qputenv("VYRA_REGISTRY_HKLM", (dir + QStringLiteral("/machine.ini")).toUtf8());
    const QString key = QLatin1String(kSecretsRegistryKey);
    const QString name = QLatin1String(kPasswordKeyValueName);

    const QString builtIn = EncodeSavedPassword(QStringLiteral("abc"));
    ASSERT_TRUE(Registry::SetValue(Hive::LocalMachine, key, name, QStringLiteral("TOOSHORT")));
    EXPECT_EQ(EncodeSavedPassword(QStringLiteral("abc")), builtIn);

    ASSERT_TRUE(Registry::SetValue(
        Hive::LocalMachine, key, name, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF")));
    const QString other = EncodeSavedPassword(QStringLiteral("abc"));
    EXPECT_NE(other, builtIn);
    EXPECT_EQ(DecodeSavedPassword(other), QStringLiteral("abc"));

    if (old.isNull())
        qunsetenv("VYRA_REGISTRY_HKLM");
    else
        qputenv("VYRA_REGISTRY_HKLM", old);
}
