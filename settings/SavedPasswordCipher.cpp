/*
 * Turns a login password into its fixed-size saved form and back. Encoding lays out count and
 * bytes in one field, enciphers it and writes it as hexadecimal; decoding runs the same steps
 * backwards and accepts the result only if the count is plausible. That count is the sole sign of
 * a wrong key or garbled text, as the field carries no checksum.
 */
#include "settings/SavedPasswordCipher.h"

#include "settings/SettingsSecrets.h"

#include <mbedtls/des.h>

#include <cstdio>
#include <cstring>

namespace vyra {
namespace {

// Releases the DES context (it holds the key schedule) on every path.
class Des3 {
public:
    explicit Des3(bool encrypt)
    {
        mbedtls_des3_init(&m_ctx);
        const QByteArray keyString = SavedPasswordKeyString();
        unsigned char keys[24];
        // Skips the first 8 characters and takes the next 24, so the key string must hold at least
        // 32 bytes.
        std::memcpy(keys, keyString.constData() + 8, 24);
        if (encrypt)
            mbedtls_des3_set3key_enc(&m_ctx, keys);
        else
            mbedtls_des3_set3key_dec(&m_ctx, keys);
        // The context has its own key schedule by now, so the raw copy can go; volatile keeps the
        // stores from being optimized away.
        volatile unsigned char* wipe = keys;
        for (size_t i = 0; i < sizeof keys; ++i)
            wipe[i] = 0;
    }
    ~Des3() { mbedtls_des3_free(&m_ctx); }
    Des3(const Des3&) = delete;
    Des3& operator=(const Des3&) = delete;

    void Run(const uint8_t* in, uint8_t* out)
    {
        // Each of the 40 blocks of 8 bytes is processed on its own, without chaining.
        for (size_t i = 0; i < kSavedPasswordFieldSize; i += 8)
            mbedtls_des3_crypt_ecb(&m_ctx, in + i, out + i);
    }

private:
    mbedtls_des3_context m_ctx;
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The count in bytes 0-7: leading spaces, then decimal digits, within those 8 bytes only
// (the password's own bytes follow without a separator and may be digits themselves).
int ParseLength(const uint8_t* field)
{
    size_t i = 0;
    while (i < 8 && field[i] == ' ')
        ++i;
    // Eight spaces hold no number, which is different from a count of 0.
    if (i == 8)
        return -1;
    int n = 0;
    for (; i < 8; ++i) {
        if (field[i] < '0' || field[i] > '9')
            return -1;
        // Eight digits give at most 99999999, so the int cannot overflow.
        n = n * 10 + (field[i] - '0');
    }
    return n;
}

// False when the count is no number from 0 to 312: the field holds no password.
bool DecryptField(char* text, int& length, const uint8_t field[kSavedPasswordFieldSize])
{
    uint8_t plain[kSavedPasswordFieldSize];
    Des3(false).Run(field, plain);
    const int n = ParseLength(plain);
    // The upper bound keeps the copy below inside the field: 8 count bytes plus 312 make 320.
    const bool ok = n >= 0 && n <= int(kSavedPasswordMaxBytes);
    length = ok ? n : 0;
    if (ok && text && n)
        std::memcpy(text, plain + 8, size_t(n));
    std::memset(plain, 0, sizeof plain);
    return ok;
}

} // namespace

void EncryptSavedPassword(char* text, size_t textSize, uint8_t field[kSavedPasswordFieldSize])
{
    uint8_t plain[kSavedPasswordFieldSize] = {};
    // Stops at the first zero byte, or at textSize if there is none.
    size_t n = text ? strnlen(text, textSize) : 0;
    if (n > kSavedPasswordMaxBytes)
        n = 0;
    // Eight characters plus the terminator; a count of 12 becomes six spaces and "12". Only the
    // eight are copied, so password bytes start right at offset 8.
    char count[9];
    std::snprintf(count, sizeof count, "%8d", int(n));
    std::memcpy(plain, count, 8);
    if (n)
        std::memcpy(plain + 8, text, n);

    Des3(true).Run(plain, field);
    std::memset(plain, 0, sizeof plain);

    // The hexadecimal form overwrites the password in place and needs 641 bytes; with a smaller
    // buffer only field is filled.
    if (text && textSize > kSavedPasswordHexSize)
        PasswordBlockToHex(field, text);
}

void DecryptSavedPassword(char* text, int& length, const uint8_t field[kSavedPasswordFieldSize])
{
    DecryptField(text, length, field);
}

void PasswordBlockToHex(const uint8_t field[kSavedPasswordFieldSize], char* hex)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < kSavedPasswordFieldSize; ++i) {
        hex[2 * i] = kHex[field[i] >> 4];
        hex[2 * i + 1] = kHex[field[i] & 0x0f];
    }
    hex[kSavedPasswordHexSize] = '\0';
}

void PasswordBlockFromHex(const char* hex, size_t hexLength, uint8_t field[kSavedPasswordFieldSize])
{
    if (!hex)
        return;
    if (hexLength > kSavedPasswordHexSize)
        hexLength = kSavedPasswordHexSize;
    for (size_t i = 0; i < hexLength; i += 2) {
        const int high = HexValue(hex[i]);
        if (high < 0) {
            field[i / 2] = 0;
            continue;
        }
        // A single digit left at the end counts as the low one: a final "7" gives 7, not 0x70.
        const int low = i + 1 < hexLength ? HexValue(hex[i + 1]) : -1;
        field[i / 2] = uint8_t(low < 0 ? high : high * 16 + low);
    }
}

QString EncodeSavedPassword(const QString& password)
{
    QByteArray text = password.toUtf8();
    if (size_t(text.size()) > kSavedPasswordMaxBytes)
        text.clear();
    // Grown before the call because the same buffer carries the zero-terminated password in and
    // the 641-byte text form out.
    text.resize(qsizetype(kSavedPasswordHexSize + 1), '\0');
    uint8_t field[kSavedPasswordFieldSize];
    EncryptSavedPassword(text.data(), size_t(text.size()), field);
    const QString stored = QString::fromLatin1(text.constData(), qsizetype(kSavedPasswordHexSize));
    text.fill('\0');
    return stored;
}

QString DecodeSavedPassword(const QString& stored, bool* deciphered)
{
    const QByteArray hex = stored.toUtf8();
    uint8_t field[kSavedPasswordFieldSize] = {};
    PasswordBlockFromHex(hex.constData(), size_t(hex.size()), field);
    char text[kSavedPasswordFieldSize] = {};
    int length = 0;
    const bool ok = DecryptField(text, length, field);
    if (deciphered)
        *deciphered = ok;
    // After a failed decipher the length is 0, which yields an empty string.
    const QString password = QString::fromUtf8(text, length);
    std::memset(text, 0, sizeof text);
    return password;
}

} // namespace vyra
