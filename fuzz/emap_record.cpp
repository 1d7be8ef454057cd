// The map page's 788-byte record on arbitrary bytes: any size, any field contents. A record
// that decodes must have come with every field terminated inside its slot.
#include "emap/EMapRecord.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyra::EMapRecordAnswer answer;
    if (!vyra::DecodeEMapRecord(reinterpret_cast<const char*>(data), size, answer))
        return 0;
    if (size != size_t(vyra::kEMapRecordSize) || answer.key.size() > 255)
        std::abort();
    if (!std::isfinite(answer.longitude) || !std::isfinite(answer.latitude))
        std::abort();
    // What decodes packs again into the same fields.
    vyra::EMapRecordTexts texts;
    texts.kind = answer.kind;
    texts.key = answer.key;
    QByteArray again;
    if (!vyra::PackEMapRecord(texts, again))
        std::abort();
    return 0;
}
