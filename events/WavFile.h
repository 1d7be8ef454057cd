#pragma once
// The alarm sound files: RIFF "WAVE" with PCM samples of 8 or 16 bits, one or two channels,
// 8000 to 48000 samples a second and at most 16 MB of sample data. Anything else is refused
// with a reason. Any thread.

#include <QByteArray>
#include <QString>

namespace vyra {

struct WavSound {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    QByteArray samples; // interleaved, little-endian, whole frames only
};

class CWavFile {
public:
    static constexpr qint64 kMaxDataBytes = 16 * 1024 * 1024;

    // Parses a whole file's bytes; false with a reason for anything not as above.
    static bool Parse(const QByteArray& bytes, WavSound& out, QString* error = nullptr);
    // Reads and parses the file (files far larger than the data limit are not read).
    static bool Load(const QString& path, WavSound& out, QString* error = nullptr);
};

} // namespace vyra
