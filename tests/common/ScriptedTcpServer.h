#pragma once

// A TCP server on 127.0.0.1 for tests: accepts connections (the newest one is "current"),
// records every byte received, answers scripted triggers, and lets the test write to the
// current connection in pieces or close it. Serves on its own thread; every call is
// thread-safe. Waits are event-driven (condition variable), never fixed sleeps.

#include <QByteArray>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>

namespace vyra::test {

class ScriptedTcpServer {
public:
    // port 0: any free port. The address is always 127.0.0.1.
    explicit ScriptedTcpServer(quint16 port = 0);
    ~ScriptedTcpServer();
    ScriptedTcpServer(const ScriptedTcpServer&) = delete;
    ScriptedTcpServer& operator=(const ScriptedTcpServer&) = delete;

    quint16 Port() const;

    // Once received bytes of a connection contain trigger, the pieces are written to it, one
    // write each; with closeAfter the server then closes that connection. Each reply fires
    // once per connection.
    void AddReply(
        const QByteArray& trigger, const QList<QByteArray>& pieces, bool closeAfter = false);
    // Pieces written to every new connection right after it is accepted.
    void SetGreeting(const QList<QByteArray>& pieces);
    // Called on the serving thread with each connection's serial (from 1) and the bytes one
    // read brought; what it returns is written back to that connection, one write per piece.
    // Runs besides the scripted replies. Set before clients connect.
    using Handler = std::function<QList<QByteArray>(int connection, const QByteArray& bytes)>;
    void SetHandler(Handler handler);
    // False when the listening socket could not be bound (the port is taken).
    bool IsListening() const;

    // Do not read from connections (the peer's requests stay unread); the default reads.
    void SetSilent(bool silent);

    // Writes to the current connection. False when there is none.
    bool Write(const QByteArray& bytes);
    // Closes the current connection (an orderly close as seen by the peer).
    void CloseConnection();

    QByteArray Received() const; // all connections, in arrival order
    int ConnectionCount() const;
    int ClosedByPeerCount() const;

    // Waits until pred() holds (checked on every server event) or the time ran out.
    bool WaitFor(const std::function<bool()>& pred,
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vyra::test
