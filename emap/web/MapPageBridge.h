#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vyra {

// The object the map page sees as "host" over the web channel. Host to page only as data: the
// call signal carries a function name and its texts. Page to host: ready() with the names of the
// functions it offers, post() with an answer, packed into the 788-byte record. UI thread.
class CMapPageBridge : public QObject {
    Q_OBJECT
public:
    explicit CMapPageBridge(QObject* parent = nullptr);

signals:
    // To the page.
    void call(const QString& name, const QStringList& args);
    // To the view.
    void pageReady(const QStringList& functions);
    void recordPacked(const QByteArray& record);

public slots:
    void ready(const QStringList& functions);
    // A text that does not fit its field refuses the whole answer.
    void post(int kind, const QString& longitude, const QString& latitude, const QString& key,
        const QString& zoom);
};

} // namespace vyra
