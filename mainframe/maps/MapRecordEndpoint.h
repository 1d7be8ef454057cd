#pragma once

// The local endpoint through which other programs of the same user hand the main window map
// records (place a camera, move it, add a geographic map). It listens on a local socket in the
// user's runtime folder (a folder only the user may enter); a peer of another user is dropped
// at once. Each record comes as a 32-bit little-endian length followed by that many bytes; only
// records of the map record's size are handed on, others are skipped, and a length above
// kMaxRecord ends the connection. UI thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace vyra {

// Splits a byte stream into records. Feed takes the next bytes and calls onRecord for each
// whole record of kWantedSize bytes; false once the stream is bad (a length above kMaxRecord),
// after which it takes nothing more.
class CRecordFramer {
public:
    static constexpr uint32_t kMaxRecord = 64 * 1024;

    explicit CRecordFramer(uint32_t wantedSize)
        : m_wanted(wantedSize)
    {
    }
    bool Feed(
        const char* data, size_t size, const std::function<void(const QByteArray&)>& onRecord);
    bool IsBad() const { return m_bad; }

private:
    uint32_t m_wanted;
    QByteArray m_header; // up to 4 bytes of a length
    QByteArray m_record; // the record being read
    uint32_t m_remaining = 0; // bytes of the current record still to come
    bool m_inRecord = false;
    bool m_skipping = false; // a record of another size: its bytes are dropped
    bool m_bad = false;
};

class CMapRecordEndpoint : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QByteArray& record)>;

    CMapRecordEndpoint(Handler handler, QObject* parent = nullptr);
    ~CMapRecordEndpoint() override;

    // The user's runtime folder: $XDG_RUNTIME_DIR when it is a folder of this user that no one
    // else may enter, else /tmp/vyra-<uid> (made with mode 0700; refused when it exists with
    // another owner, other rights or as a link). Empty when none is safe.
    static QString RuntimeFolder();
    // Listens on <folder>/<name>. False when the folder is not safe, or another running client
    // already listens there (it keeps the name).
    bool Listen(const QString& folder, const QString& name = QStringLiteral("vyra-client.map"));
    QString SocketPath() const;
    // The peer's user matches ours (SO_PEERCRED).
    static bool PeerIsSameUser(qintptr socketDescriptor);

    // Connects to an endpoint's socket (a client of the same user): the descriptor, or -1.
    static int ConnectTo(const QString& path);
    // Peers connected now.
    int PeerCount() const { return int(m_peers.size()); }

private:
    struct Peer;
    void OnNewConnection();
    void OnPeerReadable(int fd);
    void ClosePeer(int fd);
    void Close();

    Handler m_handler;
    int m_listenFd = -1;
    QString m_path;
    QSocketNotifier* m_listenNotifier = nullptr;
    std::map<int, std::unique_ptr<Peer>> m_peers;
};

} // namespace vyra
