/*
 * Walks the chunks of a RIFF WAVE file in order until the sample data and returns format and
 * samples together. Loading checks the file size, then hands the bytes to the parser. The result
 * is built in a local and moved out only on success, so a refused file leaves the caller's sound
 * unchanged.
 */
#include "events/WavFile.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vyra {

namespace {

uint32_t Le32(const char* p)
{
    // Unsigned bytes keep values above 127 from being sign-extended. Bytes 44 AC 00 00 (hex) give
    // 0xAC44, or 44100, whatever the host's byte order.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

uint16_t Le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(u[0] | u[1] << 8);
}

bool Fail(QString* error, const char* why)
{
    if (error)
        *error = QString::fromLatin1(why);
    return false;
}

} // namespace

bool CWavFile::Parse(const QByteArray& bytes, WavSound& out, QString* error)
{
    const qint64 size = bytes.size();
    const char* data = bytes.constData();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    bool haveFormat = false;
    WavSound sound;
    qint64 pos = 12;
    while (pos + 8 <= size) {
        const char* chunk = data + pos;
        // Held in 64 bits, so adding a length near 4 GB to a position cannot overflow.
        const qint64 length = Le32(chunk + 4);
        const qint64 body = pos + 8;
        const qint64 available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || length > available)
                return Fail(error, "format chunk cut short");
            const int format = Le16(data + body);
            sound.channels = Le16(data + body + 2);
            sound.sampleRate = int(Le32(data + body + 4));
            sound.bitsPerSample = Le16(data + body + 14);
            if (format != 1)
                return Fail(error, "not PCM samples");
            if (sound.channels < 1 || sound.channels > 2)
                return Fail(error, "one or two channels only");
            if (sound.bitsPerSample != 8 && sound.bitsPerSample != 16)
                return Fail(error, "8 or 16 bits per sample only");
            if (sound.sampleRate < 8000 || sound.sampleRate > 48000)
                return Fail(error, "sample rate outside 8000 to 48000");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The frame size below comes from the format chunk, so samples met first cannot be cut
            // correctly.
            if (!haveFormat)
                return Fail(error, "sample data before the format");
            if (length > kMaxDataBytes)
                return Fail(error, "more than 16 MB of sample data");
            // A data chunk longer than the file keeps what is there, as players do.
            const qint64 take = std::min(length, available);
            // At least 1 after the format checks, so the remainder below never divides by zero.
            // For 16-bit stereo it is 2 * 16 / 8 = 4, and 1001 available bytes are cut to 1000.
            const int frame = sound.channels * sound.bitsPerSample / 8;
            sound.samples = bytes.mid(body, take - take % frame);
            out = std::move(sound);
            return true;
        }
        // Chunks are padded to even lengths.
        const qint64 next = body + length + (length & 1);
        // A skipped chunk that runs past the end of the file ends the search; unlike sample data,
        // it is not accepted in part.
        if (next <= pos || length > available)
            break;
        pos = next;
    }
    return Fail(error, "no sample data");
}

bool CWavFile::Load(const QString& path, WavSound& out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, "cannot be opened");
    // Headers and chunks besides the samples are small; a far larger file is refused unread.
    if (file.size() > kMaxDataBytes + 1024 * 1024)
        return Fail(error, "more than 16 MB of sample data");
    // The size check leaves 1 MB for other chunks, so the parser still applies the exact limit to
    // the data chunk.
    return Parse(file.readAll(), out, error);
}

} // namespace vyra
