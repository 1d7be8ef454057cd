#include "platform/core/Uuid.h"

#include <QUuid>

namespace vyra {

QString NewUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString NewGuid32()
{
    const QUuid u = QUuid::createUuid();
    return QString::asprintf("%08X%04X%04x%02X%02X%02X%02X%02X%02X%02X%02X", u.data1, u.data2,
        u.data3, u.data4[0], u.data4[1], u.data4[2], u.data4[3], u.data4[4], u.data4[5], u.data4[6],
        u.data4[7]);
}

} // namespace vyra
