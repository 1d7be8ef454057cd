/*
 * Receives fixed-size records from other processes of the same user over a Unix domain socket and
 * hands them to a handler. Listen claims a socket name in a private folder, and its notifier leads
 * to OnNewConnection, which gives each accepted descriptor a framer and a notifier. OnPeerReadable
 * then drains the descriptor through the framer and calls the handler with the finished records.
 * The peer map is keyed by descriptor, and ClosePeer and Close undo the setup. The notifiers need
 * a running Qt event loop.
 */
#include "mainframe/maps/MapRecordEndpoint.h"

#include "emap/EMapRecord.h"
#include "platform/core/Trace.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace vyra {

// Works as a state machine whose state survives between calls, so a header or record may be split
// at any byte. Returns false once a length above kMaxRecord was seen; that state is not reset
// here, because the start of the next record can no longer be found.
bool CRecordFramer::Feed(
    const char* data, size_t size, const std::function<void(const QByteArray&)>& onRecord)
{
    while (!m_bad && size > 0) {
        if (!m_inRecord) {
            const size_t take = std::min<size_t>(4 - size_t(m_header.size()), size);
            m_header.append(data, qsizetype(take));
            data += take;
            size -= take;
            if (m_header.size() < 4)
                break;
            // The length is little-endian: bytes 10 02 00 00 (hex) give 0x210, that is 528.
            const auto* b = reinterpret_cast<const uint8_t*>(m_header.constData());
            const uint32_t length = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16
                | uint32_t(b[3]) << 24;
            m_header.clear();
            if (length > kMaxRecord) {
                m_bad = true;
                break;
            }
            m_remaining = length;
            // A record of another size is still counted through to its end, without being stored,
            // so that the next header is read from the right place.
            m_skipping = length != m_wanted;
            m_inRecord = true;
            m_record.clear();
        }
        const size_t take = std::min<size_t>(m_remaining, size);
        if (!m_skipping)
            m_record.append(data, qsizetype(take));
        data += take;
        size -= take;
        m_remaining -= uint32_t(take);
        if (m_remaining == 0) {
            m_inRecord = false;
            if (!m_skipping && onRecord)
                onRecord(m_record);
            m_record.clear();
        }
    }
    return !m_bad;
}

// The descriptor is the map key and is not owned here: erasing an entry without ClosePeer would
// leak it.
struct CMapRecordEndpoint::Peer {
    explicit Peer(uint32_t wanted)
        : framer(wanted)
    {
    }
    CRecordFramer framer;
    std::unique_ptr<QSocketNotifier> notifier;
};

CMapRecordEndpoint::CMapRecordEndpoint(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

CMapRecordEndpoint::~CMapRecordEndpoint()
{
    Close();
}

void CMapRecordEndpoint::Close()
{
    // ClosePeer erases the entry, so the loop takes the first one afresh instead of keeping an
    // iterator.
    while (!m_peers.empty())
        ClosePeer(m_peers.begin()->first);
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    // The socket file is removed only if this object was listening, so another client's socket is
    // never unlinked from here.
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(QFile::encodeName(m_path).constData());
    }
    m_path.clear();
}

namespace {

// A folder of ours that no one else may enter, and not a link.
bool IsPrivateFolder(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // Any group or other permission bit disqualifies the folder: 0700 passes, while 0750 leaves
    // 050 and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool FillAddress(const QString& path, sockaddr_un& addr)
{
    const QByteArray native = QFile::encodeName(path);
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // A path that fills sun_path completely is refused, so the zeroed buffer always keeps a
    // terminator; Listen relies on it when it passes sun_path to lstat and unlink.
    if (native.isEmpty() || size_t(native.size()) >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    return true;
}

} // namespace

QString CMapRecordEndpoint::RuntimeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(xdg))
        return xdg;
    const QString fallback = QStringLiteral("/tmp/vyra-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(fallback);
    // An existing folder is acceptable at this point, since the check below still decides on its
    // owner and mode.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(fallback) ? fallback : QString();
}

// Returns a connected, blocking descriptor that the caller must close, or -1 on failure.
int CMapRecordEndpoint::ConnectTo(const QString& path)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool CMapRecordEndpoint::Listen(const QString& folder, const QString& name)
{
    if (m_listenFd >= 0 || !IsPrivateFolder(folder) || name.isEmpty()
        || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return false;
    const QString path = QDir(folder).filePath(name);
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return false;
    // A client that answers there keeps its name; a socket nobody answers on is stale.
    if (const int probe = ConnectTo(path); probe >= 0) {
        ::close(probe);
        Trace(QStringLiteral("Map records: another client listens at %1\n").arg(path));
        return false;
    }
    struct stat st;
    if (::lstat(addr.sun_path, &st) == 0) {
        // The leftover socket has to go first, because bind fails on a path that already exists.
        if (!S_ISSOCK(st.st_mode))
            return false; // something else has the name: left alone
        ::unlink(addr.sun_path);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The mask makes bind create the socket file without group or other access. It applies to the
    // whole process, so it is put back straight after.
    const mode_t old = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, 8) != 0) {
        Trace(QStringLiteral("Map records: cannot listen at %1\n").arg(path));
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_path = path;
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, [this] { OnNewConnection(); });
    return true;
}

QString CMapRecordEndpoint::SocketPath() const
{
    return m_path;
}

bool CMapRecordEndpoint::PeerIsSameUser(qintptr socketDescriptor)
{
    struct ucred cred;
    socklen_t length = sizeof(cred);
    std::memset(&cred, 0, sizeof(cred));
    // The kernel supplies these credentials, so the peer cannot choose the user id it reports.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0
        || length != sizeof(cred))
        return false;
    return cred.uid == ::getuid();
}

void CMapRecordEndpoint::OnNewConnection()
{
    // One activation may stand for several waiting clients; the non-blocking accept ends the loop
    // when none is left.
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!PeerIsSameUser(fd)) {
            Trace(QStringLiteral("Map records: a peer of another user was refused\n"));
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>(uint32_t(kEMapRecordSize));
        peer->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The lambda captures the descriptor, not the peer, so a peer that is already gone is
        // simply not found.
        connect(peer->notifier.get(), &QSocketNotifier::activated, this,
            [this, fd] { OnPeerReadable(fd); });
        m_peers[fd] = std::move(peer);
    }
}

void CMapRecordEndpoint::OnPeerReadable(int fd)
{
    char buffer[4096];
    for (;;) {
        // Looked up again on each pass, because a handler called in the previous one may have
        // closed this peer.
        const auto it = m_peers.find(fd);
        if (it == m_peers.end())
            return;
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            ClosePeer(fd);
            return;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Records are collected first: a handler may close this endpoint.
        std::vector<QByteArray> records;
        const bool good = it->second->framer.Feed(
            buffer, size_t(got), [&](const QByteArray& r) { records.push_back(r); });
        // Records completed before the bad length are still delivered below, although the peer is
        // closed first.
        if (!good) {
            Trace(QStringLiteral("Map records: a record length out of range; closed\n"));
            ClosePeer(fd);
        }
        // A handler may even delete this object, so the pointer is tested before each use of a
        // member. After a mere Close, the rest of the batch is still delivered.
        QPointer<CMapRecordEndpoint> alive(this);
        for (const QByteArray& r : records) {
            if (!alive)
                return;
            if (m_handler)
                m_handler(r);
        }
        if (!good || !alive)
            return;
    }
}

void CMapRecordEndpoint::ClosePeer(int fd)
{
    const auto it = m_peers.find(fd);
    if (it == m_peers.end())
        return;
    // The notifier may be the one whose signal runs now: it goes later.
    QSocketNotifier* notifier = it->second->notifier.release();
    // Disabled before the descriptor is closed: the system may give the same number to the next
    // connection, which this notifier must not watch.
    notifier->setEnabled(false);
    notifier->deleteLater();
    m_peers.erase(it);
    ::close(fd);
}

} // namespace vyra
