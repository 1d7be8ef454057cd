// The alarm sound reader on arbitrary bytes.
#include "events/WavFile.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    vyra::WavSound sound;
    if (vyra::CWavFile::Parse(bytes, sound)) {
        const int frame = sound.channels * sound.bitsPerSample / 8;
        // The frame test comes first to keep the remainder from dividing by zero. Samples are cut
        // from the input, so they can never be longer than it.
        if (frame <= 0 || sound.samples.size() % frame != 0 || sound.samples.size() > bytes.size())
            std::abort();
    }
    return 0;
}
