#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vyra {

// The cipher of the settings files (setting.xml, ConnectionInfo.xml, MatrixSetting.xml,
// LastProfileInfo.xml, AccountData.xml): AES-128 in ECB mode with zero padding, keyed by the MD5
// of a pass phrase, inside a tagged layout that carries the plain length and the MD5 of the
// plain data (all integers 32-bit little-endian):
//
//   tag 1, method 1, tag 2, digest words (16 bytes), tag 3, plain length L, blocks (16 each)
//
// The digest is checked after deciphering, so a damaged or foreign file is refused instead of
// being returned as garbage. Stateless: any thread, any number of calls at once.
class CSettingsCipher {
public:
    static constexpr int kMethodAes128 = 1;
    static constexpr uint32_t kTagMethod = 1;
    static constexpr uint32_t kTagDigest = 2;
    static constexpr uint32_t kTagPayload = 3;
    static constexpr int kHeaderSize = 36;

    // Enciphers `length` bytes. Only method 1 is known; any other gives false and leaves `out`
    // untouched. Input of 4 GiB or more (the layout's length field is 32-bit) gives false.
    static bool Encode(
        int method, const uint8_t* data, size_t length, QByteArray& out, const QString& passPhrase);

    // Deciphers and checks the layout and the digest. On failure `out` is left untouched.
    static bool Decode(
        const uint8_t* data, size_t length, QByteArray& out, const QString& passPhrase);

    // Size of the enciphered form of `plainLength` bytes: 36 + L rounded up to 16.
    static size_t EncodedSize(size_t plainLength);
};

// Enciphers / deciphers bytes with SettingsPassPhrase() (app/SettingsSecrets.h).
bool EncipherSettingsBytes(const QByteArray& plain, QByteArray& enciphered);
bool DecipherSettingsBytes(const QByteArray& enciphered, QByteArray& plain);

// Writes `plain` enciphered to `path` atomically (temporary 0600 file in the same folder, fsync,
// rename), so the plain text never reaches the disk and a failed write leaves the old file.
bool WriteEncipheredSettingsFile(
    const QString& path, const QByteArray& plain, QString* error = nullptr);

// Enciphers the file at `path` in place (atomically). True only when the file was read,
// enciphered and written back; on false the file is as it was.
bool EncryptSettingsFile(const QString& path);

// Empties `text`, then fills it with the deciphered contents of the file at `path`, cut at the
// first zero byte and decoded as UTF-8. True only when the file was read, had the enciphered
// layout and passed the digest check; otherwise `text` stays empty.
bool DecryptSettingsFile(const QString& path, QString& text);

// As DecryptSettingsFile, giving the plain bytes in full.
bool DecryptSettingsFileBytes(const QString& path, QByteArray& plain);

} // namespace vyra
