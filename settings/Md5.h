#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vyra {

// MD5 (RFC 1321) helpers. Pure functions; any thread.

using Md5Digest = std::array<uint8_t, 16>;

// The 16-byte digest of `size` bytes at `data`.
Md5Digest Md5Bytes(const void* data, size_t size);

// 16 digest bytes as 32 lower-case hexadecimal characters ("%02x" per byte, digest order).
QByteArray Md5DigestToHex(const uint8_t digest[16]);

// The 32 lower-case hexadecimal characters of the MD5 of a zero-terminated byte string (the
// terminator itself is not hashed). A null pointer hashes no bytes.
QByteArray Md5HexString(const char* text);

// Replaces `text` by the 32 lower-case hexadecimal characters of the MD5 of its UTF-8 bytes.
void ToMd5Hex(QString& text);

} // namespace vyra
