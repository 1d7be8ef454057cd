#include "platform/core/Uuid.h"

#include <QUuid>

namespace vyra {

QString NewUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

namespace {

void HexDigits(char* out, quint64 value, int digits, bool lower)
{
    const char* const set = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = set[value & 15];
}

} // namespace

bool NewGuid32Chars(char out[32])
{
    // Written by hand: printf-style formatting cost more than the rows a save writes per ID.
    const QUuid u = QUuid::createUuid();
    HexDigits(out, u.data1, 8, false);
    HexDigits(out + 8, u.data2, 4, false);
    HexDigits(out + 12, u.data3, 4, true);
    for (int i = 0; i < 8; ++i)
        HexDigits(out + 16 + 2 * i, u.data4[i], 2, false);
    return !u.isNull();
}

QString NewGuid32()
{
    char out[32];
    NewGuid32Chars(out);
    return QString::fromLatin1(out, 32);
}

} // namespace vyra
