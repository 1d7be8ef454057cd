/*
 * Turns the web channel's one-way signals into calls that wait for an answer. Call files an Answer
 * under a fresh number, emits that number to the page and pumps events until done() fills the
 * Answer in or the time runs out. Traffic the other way, through ready() and post(), is passed on
 * as signals without waiting.
 */
#include "emap/web/MapPageBridge.h"

#include "emap/EMapRecord.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"

#include <QPointer>

namespace vyra {

CMapPageBridge::CMapPageBridge(QObject* parent)
    : QObject(parent)
{
}

void CMapPageBridge::ready(const QStringList& functions)
{
    emit pageReady(functions);
}

bool CMapPageBridge::Call(
    const QString& name, const QStringList& args, QVariant* result, int timeoutMs)
{
    const int id = ++m_nextCall;
    // Shared, so that the wait can still read the answer after a nested event has destroyed the
    // bridge and its map.
    auto answer = std::make_shared<Answer>();
    m_answers[id] = answer;
    const QPointer<CMapPageBridge> self(this);
    emit call(id, name, args);
    WaitPumping([&] { return answer->done || !self; }, timeoutMs);
    // Once the bridge is gone only locals may be touched. Erasing the entry makes a later done()
    // with this number find nothing.
    if (self)
        m_answers.erase(id);
    if (!answer->done) {
        Trace(QStringLiteral("Map page: no answer to %1").arg(name));
        return false;
    }
    if (answer->ok && result)
        *result = answer->value;
    return answer->ok;
}

void CMapPageBridge::done(int id, bool ok, const QVariant& value)
{
    const auto found = m_answers.find(id);
    if (found == m_answers.end())
        return; // late, after its wait ended
    found->second->done = true;
    found->second->ok = ok;
    found->second->value = value;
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
