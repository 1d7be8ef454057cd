#include "emap/web/MapPageBridge.h"

#include "emap/EMapRecord.h"
#include "platform/core/Trace.h"

namespace vyra {

CMapPageBridge::CMapPageBridge(QObject* parent)
    : QObject(parent)
{
}

void CMapPageBridge::ready(const QStringList& functions)
{
    emit pageReady(functions);
}

void CMapPageBridge::post(int kind, const QString& longitude, const QString& latitude,
    const QString& key, const QString& zoom)
{
    EMapRecordTexts texts;
    texts.kind = kind;
    texts.longitude = longitude;
    texts.latitude = latitude;
    texts.key = key;
    texts.zoom = zoom;
    QByteArray record;
    if (!PackEMapRecord(texts, record)) {
        Trace(QStringLiteral("Map page answer refused: a text is too long for its field"));
        return;
    }
    emit recordPacked(record);
}

} // namespace vyra
