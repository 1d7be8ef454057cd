#include "settings/SettingsCipher.h"

#include "settings/Aes128.h"
#include "settings/Md5.h"
#include "settings/SettingsSecrets.h"
#include "platform/core/AtomicFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vyra {
namespace {

void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The digest handled as four words formed most significant byte first and stored
// little-endian: digest bytes 3, 2, 1, 0, 7, 6, 5, 4, ...
void DigestToStoredWords(const Md5Digest& digest, uint8_t out[16])
{
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            out[4 * w + b] = digest[4 * w + 3 - b];
}

// Key: MD5 over the pass phrase's UTF-8 bytes, its terminating zero and one more zero byte
// (85 bytes for the 83-character built-in phrase).
void PrepareKey(CAes128& aes, const QString& passPhrase)
{
    QByteArray input = passPhrase.toUtf8();
    input.append('\0');
    input.append('\0');
    const Md5Digest key = Md5Bytes(input.constData(), size_t(input.size()));
    aes.ExpandKeyBytes(key.data());
    // The key input is the pass phrase itself: wipe the copy.
    input.fill('\0');
}

} // namespace

size_t CSettingsCipher::EncodedSize(size_t plainLength)
{
    return kHeaderSize + (plainLength + 15) / 16 * 16;
}

bool CSettingsCipher::Encode(
    int method, const uint8_t* data, size_t length, QByteArray& out, const QString& passPhrase)
{
    if (method != kMethodAes128)
        return false;
    // The length field is 32-bit and QByteArray sizes are signed.
    if (length > std::numeric_limits<uint32_t>::max()
        || EncodedSize(length) > size_t(std::numeric_limits<qsizetype>::max()))
        return false;
    if (length && !data)
        return false;

    CAes128 aes;
    PrepareKey(aes, passPhrase);

    QByteArray result(qsizetype(EncodedSize(length)), '\0');
    auto* p = reinterpret_cast<uint8_t*>(result.data());
    PutLe32(p + 0, kTagMethod);
    PutLe32(p + 4, uint32_t(kMethodAes128));
    PutLe32(p + 8, kTagDigest);
    DigestToStoredWords(Md5Bytes(data ? data : p, length), p + 12);
    PutLe32(p + 28, kTagPayload);
    PutLe32(p + 32, uint32_t(length));

    for (size_t o = 0; o < length; o += 16) {
        uint8_t block[16] = {};
        std::memcpy(block, data + o, std::min<size_t>(16, length - o));
        aes.EncryptBlock(block, p + kHeaderSize + o);
    }
    out = std::move(result);
    return true;
}

bool CSettingsCipher::Decode(
    const uint8_t* data, size_t length, QByteArray& out, const QString& passPhrase)
{
    if (!data)
        length = 0;

    // Walk the tag list. A tag whose field would run past the end ends the walk without it.
    bool haveMethod = false, haveDigest = false, havePayload = false;
    uint32_t method = 0;
    uint8_t storedDigest[16] = {};
    size_t pos = 0, payloadPos = 0;
    while (length - pos >= 4) {
        const uint32_t tag = GetLe32(data + pos);
        pos += 4;
        if (tag == kTagMethod) {
            if (length - pos < 4)
                break;
            method = GetLe32(data + pos);
            haveMethod = true;
            pos += 4;
        } else if (tag == kTagDigest) {
            if (length - pos < 16)
                break;
            std::memcpy(storedDigest, data + pos, 16);
            haveDigest = true;
            pos += 16;
        } else if (tag == kTagPayload) {
            havePayload = true;
            payloadPos = pos;
            break;
        } else {
            break;
        }
    }
    // Without a stored digest nothing could be checked: refuse rather than trust the bytes.
    if (!haveMethod || method != uint32_t(kMethodAes128) || !havePayload || !haveDigest)
        return false;

    const size_t payloadSize = length - payloadPos;
    if (payloadSize < 4 || (payloadSize - 4) % 16 != 0)
        return false;
    const uint8_t* payload = data + payloadPos;
    const size_t blockBytes = payloadSize - 4;
    const uint32_t plainLength = GetLe32(payload);
    if (plainLength > blockBytes)
        return false;

    CAes128 aes;
    PrepareKey(aes, passPhrase);

    QByteArray plain(qsizetype(plainLength), '\0');
    auto* o8 = reinterpret_cast<uint8_t*>(plain.data());
    // Blocks that start at or beyond L contribute nothing: only the first ceil(L/16) matter.
    for (size_t o = 0; o < plainLength; o += 16) {
        uint8_t block[16];
        aes.DecryptBlock(payload + 4 + o, block);
        std::memcpy(o8 + o, block, std::min<size_t>(16, plainLength - o));
    }

    uint8_t digest[16];
    DigestToStoredWords(Md5Bytes(o8, plainLength), digest);
    if (std::memcmp(digest, storedDigest, 16) != 0)
        return false;
    out = std::move(plain);
    return true;
}

bool EncipherSettingsBytes(const QByteArray& plain, QByteArray& enciphered)
{
    return CSettingsCipher::Encode(CSettingsCipher::kMethodAes128,
        reinterpret_cast<const uint8_t*>(plain.constData()), size_t(plain.size()), enciphered,
        SettingsPassPhrase());
}

bool DecipherSettingsBytes(const QByteArray& enciphered, QByteArray& plain)
{
    return CSettingsCipher::Decode(reinterpret_cast<const uint8_t*>(enciphered.constData()),
        size_t(enciphered.size()), plain, SettingsPassPhrase());
}

bool WriteEncipheredSettingsFile(const QString& path, const QByteArray& plain, QString* error)
{
    QByteArray enciphered;
    if (!EncipherSettingsBytes(plain, enciphered)) {
        if (error)
            *error = QStringLiteral("cannot encipher %1 bytes").arg(plain.size());
        return false;
    }
    return WriteFileAtomically(path, enciphered, error);
}

namespace {

bool ReadWholeFile(const QString& path, QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

bool EncryptSettingsFile(const QString& path)
{
    QByteArray plain;
    if (!ReadWholeFile(path, plain))
        return false;
    return WriteEncipheredSettingsFile(path, plain);
}

bool DecryptSettingsFileBytes(const QString& path, QByteArray& plain)
{
    QByteArray data;
    if (!ReadWholeFile(path, data))
        return false;
    return DecipherSettingsBytes(data, plain);
}

bool DecryptSettingsFile(const QString& path, QString& text)
{
    text.clear();
    QByteArray plain;
    if (!DecryptSettingsFileBytes(path, plain))
        return false;
    // The text ends at the first zero byte; invalid UTF-8 becomes replacement characters.
    const qsizetype end = plain.indexOf('\0');
    text = QString::fromUtf8(end < 0 ? plain : plain.left(end));
    return true;
}

} // namespace vyra
