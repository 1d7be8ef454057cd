// The tag walk and the bounds of the settings-file layout, on arbitrary bytes; every input that
// deciphers must encode back to the same plain text.
#include "settings/SettingsCipher.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString phrase = QStringLiteral("fuzz phrase");
    QByteArray plain;
    if (vyra::CSettingsCipher::Decode(data, size, plain, phrase)) {
        QByteArray again, back;
        if (!vyra::CSettingsCipher::Encode(vyra::CSettingsCipher::kMethodAes128,
                reinterpret_cast<const uint8_t*>(plain.constData()), size_t(plain.size()), again,
                phrase)
            || !vyra::CSettingsCipher::Decode(reinterpret_cast<const uint8_t*>(again.constData()),
                size_t(again.size()), back, phrase)
            || back != plain)
            std::abort();
    }
    // The same bytes as plain text enciphered must always come back unchanged.
    QByteArray enc, dec;
    if (!vyra::CSettingsCipher::Encode(1, data, size, enc, phrase)
        || !vyra::CSettingsCipher::Decode(
            reinterpret_cast<const uint8_t*>(enc.constData()), size_t(enc.size()), dec, phrase)
        || dec != QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))
        std::abort();
    return 0;
}
