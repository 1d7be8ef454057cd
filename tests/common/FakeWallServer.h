#pragma once

// A video-wall server for tests and for trying the client by hand, on 127.0.0.1 only. It
// frames what a client sends and answers:
//   Login document    the configuration document (when one is set) for the right account and
//                     password, else "Login fail"
//   QUERY_SERVER_STATE=?   "QUERY_SERVER_STATE=READY" from the readyAfter-th query on
//                          (0: never; the earlier ones get "QUERY_SERVER_STATE=BUSY")
//   CHANGE_CONNECT_MODE=?  "CHANGE_CONNECT_MODE=OK" from the okAfter-th one on, nothing before
// Every answer is one framed message in one write. Other documents are logged as
// "document <Name>" (the first element under the root). A log line per event (the password never
// appears) goes to the log function. Counts are per connection.

#include "tests/common/ScriptedTcpServer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace vyra::test {

class FakeWallServer {
public:
    struct Options {
        QString account = QStringLiteral("admin");
        QString password = QStringLiteral("admin");
        QByteArray config; // the configuration document sent after a good login
        // Applies Monitors (cells, sequence flag, sequence layouts), Devices (options 1-3), RemoveAllLiveview, ShowMonitor and
        // ChangeMonitorName to the configuration and sends the whole configuration back.
        bool applyAndAnswer = false;
        int readyAfter = 1;
        int okAfter = 1;
        quint16 port = 0;
    };

    explicit FakeWallServer(Options options);
    ~FakeWallServer();

    quint16 Port() const { return m_server.Port(); }
    bool IsListening() const { return m_server.IsListening(); }
    ScriptedTcpServer& Server() { return m_server; }
    // Lines such as "login admin ok", "login admin refused", "state query 1 -> READY".
    void SetLog(std::function<void(const QString&)> log);
    QStringList Log() const;
    // Waits until the log holds a line containing text.
    bool WaitForLog(const QString& text, int timeoutMs = 10000) const;
    static QByteArray Frame(const QByteArray& payload);
    // Every document received (not the login, not the plain queries), in order.
    QStringList Documents() const;
    // Waits until a received document contains text.
    bool WaitForDocument(const QString& text, int timeoutMs = 10000) const;
    // The configuration as the server holds it now.
    QByteArray Config() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    ScriptedTcpServer m_server;
};

} // namespace vyra::test
