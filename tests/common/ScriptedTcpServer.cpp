/*
 * Runs a small TCP server on the loopback address for tests of network clients. One thread, in
 * Serve, accepts connections, collects what they send and answers with the greeting, the handler's
 * pieces or the replies whose trigger has arrived. The public methods run on the test's side and
 * share the state in Private under one mutex; a change that the thread must notice while it polls
 * is followed by a byte in a pipe that wakes it. A test usually sets the script first, lets the
 * client connect, then uses WaitFor.
 */
#include "tests/common/ScriptedTcpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vyra::test {

struct ScriptedTcpServer::Private {
    int listenFd = -1;
    // The read end is polled by Serve, the write end is used by Wake.
    int wake[2] = { -1, -1 };
    quint16 port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stop = false;
    bool silent = false;
    // The connection accepted last, or -1. When it closes, no older connection takes its place, so
    // Write and CloseConnection then have nothing to act on.
    int current = -1;
    std::map<int, QByteArray> perConnection; // received per open connection
    // One flag per entry of replies, in the same order, so that a reply goes out at most once on
    // each connection.
    std::map<int, std::vector<bool>> fired;
    // Connections the test closed: shut down at once, closed by the serving thread, which may
    // be polling them (a close from another thread could let it read a reused descriptor).
    std::set<int> closing;
    struct Reply {
        QByteArray trigger;
        QList<QByteArray> pieces;
        bool closeAfter = false;
    };
    QList<Reply> replies;
    QList<QByteArray> greeting;
    std::function<QList<QByteArray>(int, const QByteArray&)> handler;
    std::map<int, int> serials; // fd -> connection serial
    bool listening = false;
    QByteArray received;
    int connections = 0;
    int closedByPeer = 0;

    // Callers hold the mutex, which keeps bytes from the test's thread and from the serving thread
    // from mixing within a piece.
    void WriteAll(int fd, const QByteArray& bytes)
    {
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
            // SIGPIPE and could end the whole test process.
            const ssize_t n = ::send(fd, p, size_t(left), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN) {
                    pollfd q { fd, POLLOUT, 0 };
                    ::poll(&q, 1, 1000);
                    continue;
                }
                return;
            }
            p += n;
            left -= n;
        }
    }

    void Serve()
    {
        for (;;) {
            std::vector<pollfd> fds;
            {
                // The lock covers only the building of the list. It must be free during poll,
                // which can block without limit, or the public methods would hang.
                std::lock_guard lock(mutex);
                if (stop)
                    return;
                for (const int fd : closing) {
                    ::close(fd);
                    perConnection.erase(fd);
                    fired.erase(fd);
                }
                closing.clear();
                fds.push_back({ wake[0], POLLIN, 0 });
                fds.push_back({ listenFd, POLLIN, 0 });
                // While silent, bytes stay unread in the socket and a close by the peer goes
                // unnoticed; new connections are still accepted and greeted.
                if (!silent) {
                    for (const auto& [fd, bytes] : perConnection)
                        fds.push_back({ fd, POLLIN, 0 });
                }
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds[0].revents) {
                char b[64];
                // Empties the pipe, since several wake-ups may have piled up; the loop ends
                // because the pipe is non-blocking.
                while (::read(wake[0], b, sizeof b) > 0) { }
            }
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    std::lock_guard lock(mutex);
                    // Creates the empty entry that makes the connection known to the polling list.
                    perConnection[fd];
                    // Serials start at 1 and are not reused, unlike descriptors, so the handler
                    // can tell a reconnect from the first connection.
                    serials[fd] = connections + 1;
                    fired[fd].assign(size_t(replies.size()), false);
                    current = fd;
                    ++connections;
                    for (const QByteArray& piece : greeting)
                        WriteAll(fd, piece);
                    changed.notify_all();
                }
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                const int fd = fds[i].fd;
                char buffer[65536];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                std::lock_guard lock(mutex);
                if (!perConnection.count(fd))
                    continue;
                if (n <= 0) {
                    // A close started by CloseConnection also ends up here as an end of data; it
                    // is found in closing and not counted as the peer's.
                    if (closing.erase(fd) == 0)
                        ++closedByPeer;
                    perConnection.erase(fd);
                    fired.erase(fd);
                    ::close(fd);
                    if (current == fd)
                        current = -1;
                    changed.notify_all();
                    continue;
                }
                perConnection[fd].append(buffer, qsizetype(n));
                received.append(buffer, qsizetype(n));
                if (handler) {
                    // The handler gets just the bytes of this read, which may be part of a message
                    // or several. It runs on the serving thread with the mutex held, so it must
                    // not call methods of this server that lock.
                    for (const QByteArray& piece :
                        handler(serials[fd], QByteArray(buffer, qsizetype(n))))
                        WriteAll(fd, piece);
                }
                auto& done = fired[fd];
                // Replies added after the connection was accepted get their flags here: with one
                // at accept and one added later, the size goes from 1 to 2 and the new one is
                // unfired.
                done.resize(size_t(replies.size()), false);
                bool closeNow = false;
                for (qsizetype r = 0; r < replies.size(); ++r) {
                    // The search covers everything received on the connection, so a split trigger
                    // is found: for PING, the read PI does not match, and after NG it does. As
                    // those bytes are kept, the flag is what stops a second firing.
                    if (!done[size_t(r)] && perConnection[fd].contains(replies[r].trigger)) {
                        done[size_t(r)] = true;
                        for (const QByteArray& piece : replies[r].pieces)
                            WriteAll(fd, piece);
                        closeNow = closeNow || replies[r].closeAfter;
                    }
                }
                // Acts only after the loop, so that all replies triggered by the same read are
                // written before the connection closes.
                if (closeNow) {
                    ::shutdown(fd, SHUT_RDWR);
                    ::close(fd);
                    perConnection.erase(fd);
                    fired.erase(fd);
                    if (current == fd)
                        current = -1;
                }
                changed.notify_all();
            }
        }
    }

    void Wake()
    {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &b, 1);
    }
};

ScriptedTcpServer::ScriptedTcpServer(quint16 port)
    : d(std::make_unique<Private>())
{
    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Port 0 lets the system choose a free port; getsockname below then reads back the real one.
    d->listening = ::bind(d->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    socklen_t length = sizeof address;
    ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    d->port = ntohs(address.sin_port);
    ::listen(d->listenFd, 16);
    // Non-blocking at both ends: the draining loop needs it to stop, and Wake cannot get stuck on
    // a full pipe.
    [[maybe_unused]] const int r = ::pipe2(d->wake, O_CLOEXEC | O_NONBLOCK);
    // Started last, because Serve uses the listening socket and the pipe from its first pass.
    d->thread = std::thread([this] { d->Serve(); });
}

ScriptedTcpServer::~ScriptedTcpServer()
{
    {
        std::lock_guard lock(d->mutex);
        d->stop = true;
    }
    d->Wake();
    // After the join nothing else touches the descriptors, so they are closed without the lock.
    // Those still waiting in closing are also in perConnection and are closed once, through it.
    d->thread.join();
    for (const auto& [fd, bytes] : d->perConnection)
        ::close(fd);
    ::close(d->listenFd);
    ::close(d->wake[0]);
    ::close(d->wake[1]);
}

void ScriptedTcpServer::SetHandler(Handler handler)
{
    std::lock_guard lock(d->mutex);
    d->handler = std::move(handler);
}

bool ScriptedTcpServer::IsListening() const
{
    return d->listening;
}

quint16 ScriptedTcpServer::Port() const
{
    return d->port;
}

void ScriptedTcpServer::AddReply(
    const QByteArray& trigger, const QList<QByteArray>& pieces, bool closeAfter)
{
    std::lock_guard lock(d->mutex);
    d->replies.append({ trigger, pieces, closeAfter });
}

void ScriptedTcpServer::SetGreeting(const QList<QByteArray>& pieces)
{
    std::lock_guard lock(d->mutex);
    // Sent at accept, so it reaches only connections accepted from now on.
    d->greeting = pieces;
}

void ScriptedTcpServer::SetSilent(bool silent)
{
    {
        std::lock_guard lock(d->mutex);
        d->silent = silent;
    }
    // Makes the thread rebuild its list at once; otherwise it could sleep on with the old set of
    // connections.
    d->Wake();
}

bool ScriptedTcpServer::Write(const QByteArray& bytes)
{
    std::lock_guard lock(d->mutex);
    if (d->current < 0)
        return false;
    d->WriteAll(d->current, bytes);
    // True means there was a current connection, not that the peer received the bytes.
    return true;
}

void ScriptedTcpServer::CloseConnection()
{
    {
        std::lock_guard lock(d->mutex);
        if (d->current < 0)
            return;
        ::shutdown(d->current, SHUT_RDWR);
        d->closing.insert(d->current);
        d->current = -1;
    }
    // Needed above all while silent, when the connection is not polled and its shutdown alone
    // would not wake the thread.
    d->Wake();
}

QByteArray ScriptedTcpServer::Received() const
{
    std::lock_guard lock(d->mutex);
    return d->received;
}

int ScriptedTcpServer::ConnectionCount() const
{
    std::lock_guard lock(d->mutex);
    return d->connections;
}

int ScriptedTcpServer::ClosedByPeerCount() const
{
    std::lock_guard lock(d->mutex);
    return d->closedByPeer;
}

bool ScriptedTcpServer::WaitFor(
    const std::function<bool()>& pred, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(d->mutex);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The predicate runs unlocked, so it may call Received() or ConnectionCount(). With a
        // timeout of 50 ms and no news, it is tried at about 0, 20 and 40 ms and a last time at
        // 50.
        lock.unlock();
        const bool ok = pred();
        lock.lock();
        if (ok)
            return true;
        // Short slices: the predicate may depend on the client's side as well.
        if (d->changed.wait_until(lock,
                std::min(
                    deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)))
                == std::cv_status::timeout
            && std::chrono::steady_clock::now() >= deadline) {
            lock.unlock(); // the predicate may ask this server, which takes the lock
            return pred();
        }
    }
}

} // namespace vyra::test
