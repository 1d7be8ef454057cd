#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>

namespace vyra {

// The object the map page sees as "host" over the web channel. Host to page only as data: the
// call signal carries a call number, a function name and its texts, and the page answers each
// call with done(number, ok, value). Page to host: ready() with the names of the functions it
// offers, post() with an answer, packed into the 788-byte record. UI thread.
class CMapPageBridge : public QObject {
    Q_OBJECT
public:
    static constexpr int kCallTimeoutMs = 5000;

    explicit CMapPageBridge(QObject* parent = nullptr);

    // Calls the page's function and waits (running events) for its answer: true with what the
    // function returned, false when it raised an error, the page did not answer within
    // kCallTimeoutMs or the bridge went away meanwhile. Other events, and so other calls, may
    // run while it waits.
    bool Call(const QString& name, const QStringList& args, QVariant* result,
        int timeoutMs = kCallTimeoutMs);

signals:
    // To the page.
    void call(int id, const QString& name, const QStringList& args);
    // To the view.
    void pageReady(const QStringList& functions);
    void recordPacked(const QByteArray& record);

public slots:
    void ready(const QStringList& functions);
    // The page's answer to call id: ok false when the function raised an error.
    void done(int id, bool ok, const QVariant& value);
    // A text that does not fit its field refuses the whole answer.
    void post(int kind, const QString& longitude, const QString& latitude, const QString& key,
        const QString& zoom);

private:
    struct Answer {
        bool done = false;
        bool ok = false;
        QVariant value;
    };
    int m_nextCall = 0;
    std::map<int, std::shared_ptr<Answer>> m_answers; // calls waiting for the page
};

} // namespace vyra
