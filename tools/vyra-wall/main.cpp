// vyra-wall: talks to a video-wall server the way the client does, and prints what it answers.
//
//   vyra-wall --host H --port P --account A --password P [--change-mode] [--wait SECONDS]
//
// Connects, logs in, sends "QUERY_SERVER_STATE=?" and, with --change-mode, once the server is
// READY, "CHANGE_CONNECT_MODE=?" through the repeat sender. One line per reply:
//   state <VALUE> | mode <VALUE> | login-fail | config <N> bytes
// (control characters of a value print as \r, \n, \xNN). Exit 0 as soon as "state READY" (and
// with --change-mode "mode OK") arrived within the wait (10 s by default), 1 otherwise, 2 when
// the connection failed or the arguments are wrong. "--password -" reads the password from
// standard input. The password and the documents are never printed.

#include "videowall/MatrixInfo.h"
#include "videowall/WallProtocol.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>

namespace {

int Usage(const char* problem)
{
    std::fprintf(stderr,
        "vyra-wall: %s\nusage: vyra-wall --host H --port P --account A --password P "
        "[--change-mode] [--wait SECONDS]\n",
        problem);
    return 2;
}

// Escapes control bytes so that a reply stays on one output line: byte 0x1B comes out as the four
// characters \x1B. It walks the UTF-8 bytes, and those from 0x80 up pass unchanged, so accented
// text survives.
std::string Printable(const QString& value)
{
    std::string out;
    for (const unsigned char c : value.toUtf8()) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Hands events from the server's sink to the loop in main; the mutex guards the queue, and each
// push signals the condition variable.
struct Events {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::pair<unsigned, QString>> queue;
};

} // namespace

int main(int argc, char** argv)
{
    QString host, port, account, password;
    bool haveAccount = false, havePassword = false;
    bool changeMode = false;
    int waitSeconds = 10;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // An option that needs a value but stands last matches no branch and ends in the usage
        // error.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--change-mode") == 0) {
            changeMode = true;
        } else if (std::strcmp(a, "--host") == 0 && hasValue) {
            host = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(a, "--port") == 0 && hasValue) {
            port = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(a, "--account") == 0 && hasValue) {
            account = QString::fromLocal8Bit(argv[++i]);
            haveAccount = true;
        } else if (std::strcmp(a, "--password") == 0 && hasValue) {
            const char* value = argv[++i];
            if (std::strcmp(value, "-") == 0) {
                std::string line;
                std::getline(std::cin, line);
                // getline drops only the newline, so input with CRLF line ends would leave a
                // carriage return in the password.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                password = QString::fromStdString(line);
            } else {
                password = QString::fromLocal8Bit(value);
            }
            havePassword = true;
        } else if (std::strcmp(a, "--wait") == 0 && hasValue) {
            bool ok = false;
            waitSeconds = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            if (!ok || waitSeconds < 0 || waitSeconds > 86400)
                return Usage("--wait takes a number of seconds from 0 to 86400");
        } else {
            return Usage("unknown or incomplete argument");
        }
    }
    // An account or password given as an empty string is accepted, which is why flags track them;
    // host and port must have text.
    if (host.isEmpty() || port.isEmpty() || !haveAccount || !havePassword)
        return Usage("--host, --port, --account and --password are required");

    // Declared before the server, so it is destroyed after it: the sink holds a reference to it.
    Events events;
    CMatrixInfo server;
    server.SetName(host);
    server.SetIP(host);
    server.SetPort(port);
    server.SetUsername(account);
    server.SetPassword(password);
    server.EnsureLinkMode();
    // Set before connecting, so that no early event is missed. It only queues; replies are handled
    // in the loop below.
    server.SetEventSink([&events](const QString&, unsigned event, const QString& payload) {
        std::lock_guard lock(events.mutex);
        events.queue.emplace_back(event, payload);
        events.cv.notify_all();
    });
    if (!server.Connect(-1)) {
        std::fprintf(stderr, "vyra-wall: cannot connect to %s:%s: %s\n", qPrintable(host),
            qPrintable(port), qPrintable(server.LastConnectError()));
        return 2;
    }
    server.SendFramed(WallProtocol::Login(account, password));
    server.SendFramed(QLatin1String(WallProtocol::kQueryServerState));

    bool ready = false, modeOk = false, repeating = false;
    // One deadline covers the whole run, so further replies don't extend it, and the steady clock
    // ignores changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    std::unique_lock lock(events.mutex);
    // The lock is held at the top of every pass; it is given up only while waiting and while a
    // reply is handled.
    for (;;) {
        if (ready && (!changeMode || modeOk))
            break;
        // Events already queued are taken without looking at the deadline, so with --wait 0 a
        // reply that is already here still counts.
        if (events.queue.empty()
            && !events.cv.wait_until(lock, deadline, [&] { return !events.queue.empty(); }))
            break;
        // Copied out, because the pop destroys the queued element.
        const auto [event, payload] = events.queue.front();
        events.queue.pop_front();
        // The queue keeps arrival order, so replies received before the close have been handled by
        // now.
        if (event == CSocketComm::EventAbandoned) {
            std::fprintf(stderr, "vyra-wall: the server closed the connection\n");
            break;
        }
        if (event != CSocketComm::EventData)
            continue;
        // Released while printing and calling the server, so that the sink can queue meanwhile and
        // a call that reaches it does not block on this mutex.
        lock.unlock();
        const WallProtocol::Reply reply = WallProtocol::ClassifyWallReply(payload);
        switch (reply.kind) {
        case WallProtocol::ReplyKind::Ignored:
            break;
        case WallProtocol::ReplyKind::ServerState:
            std::printf("state %s\n", Printable(reply.value).c_str());
            if (reply.Ready()) {
                server.SetReplyReceived(true);
                ready = true;
                // A server may report READY more than once; the repeat sender is started only the
                // first time.
                if (changeMode && !repeating) {
                    server.SetRepeatText(QLatin1String(WallProtocol::kChangeConnectMode));
                    server.StartRepeatSender();
                    repeating = true;
                }
            }
            break;
        case WallProtocol::ReplyKind::ConnectMode:
            std::printf("mode %s\n", Printable(reply.value).c_str());
            if (reply.ModeOk()) {
                // The wanted answer is here, so the request need not be repeated.
                server.SetStopSending(true);
                modeOk = true;
            }
            break;
        case WallProtocol::ReplyKind::LoginFailed:
            std::printf("login-fail\n");
            break;
        case WallProtocol::ReplyKind::Configuration:
            // Counted in UTF-8 bytes, not in QString's 16-bit units: "é" counts as 2.
            std::printf("config %lld bytes\n", static_cast<long long>(payload.toUtf8().size()));
            break;
        }
        // Lets a reader at the other end of a pipe see each line as it comes.
        std::fflush(stdout);
        lock.lock();
    }
    // Disconnecting may raise an event, and the sink needs this mutex to queue it.
    lock.unlock();
    server.Disconnect();
    // The same test that ends the loop early, so a timeout or a closed connection before it holds
    // gives 1. A failed login alone does not end the run.
    return ready && (!changeMode || modeOk) ? 0 : 1;
}
