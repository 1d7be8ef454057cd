#include "settings/Md5.h"

#include <mbedtls/md5.h>

#include <cstring>

namespace vyra {

Md5Digest Md5Bytes(const void* data, size_t size)
{
    Md5Digest digest {};
    // Only fails on a broken hardware accelerator hook; mbedTLS as shipped has none.
    mbedtls_md5_ret(static_cast<const unsigned char*>(data), size, digest.data());
    return digest;
}

QByteArray Md5DigestToHex(const uint8_t digest[16])
{
    static const char kHex[] = "0123456789abcdef";
    QByteArray hex(32, '\0');
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return hex;
}

QByteArray Md5HexString(const char* text)
{
    const size_t size = text ? std::strlen(text) : 0;
    const Md5Digest digest = Md5Bytes(text ? text : "", size);
    return Md5DigestToHex(digest.data());
}

void ToMd5Hex(QString& text)
{
    // Through the zero-terminated form, as the account code hashes passwords: both must agree.
    const QByteArray utf8 = text.toUtf8();
    text = QString::fromLatin1(Md5HexString(utf8.constData()));
}

} // namespace vyra
