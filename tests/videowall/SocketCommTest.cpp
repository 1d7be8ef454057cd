/*
 * Runs the socket classes over real sockets on the local machine and checks message framing, the
 * size limit, loss of a connection, the accepting side, datagrams with an address header, and
 * multicast. Incoming data is watched in two ways: a sink fills Reports under a mutex while the
 * receive thread runs, and a MessageWindow keeps the commands posted to it, which arrive while the
 * test pumps messages. The tests open a socket with ConnectTo or CreateSocket, set flags and
 * receiver, start the thread with WatchComm and end it with StopComm, which also closes the
 * socket. The multicast test gets its own network namespace, so it needs no route on the host.
 */
#include "videowall/SocketManager.h"

#include "platform/core/Waits.h"
#include "platform/ui/Command.h"
#include "tests/common/ScriptedTcpServer.h"

#include <gtest/gtest.h>

#include <QVariantList>

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

using vyra::test::ScriptedTcpServer;

namespace {

// Collects what the receive thread reports.
struct Reports {
    // Guards both fields below: the sink writes them on the receive thread while the test thread
    // polls them in its wait conditions.
    std::mutex mutex;
    QStringList payloads;
    int abandoned = 0;

    // The sink keeps this and a reference to link, so both objects have to live for as long as the
    // receive thread can report.
    void Attach(CSocketManager& link)
    {
        link.SetSink([this, &link](unsigned event, const QString& payload) {
            std::lock_guard lock(mutex);
            if (event == CSocketComm::EventData) {
                payloads << payload;
                // Compared inside the sink because the next message replaces the last text; at
                // this moment it must already be the payload being reported.
                EXPECT_EQ(payload, link.GetLastText());
            } else if (event == CSocketComm::EventAbandoned)
                ++abandoned;
        });
    }
    // Returns a copy taken under the lock, so callers can compare it while more messages arrive.
    QStringList Payloads()
    {
        std::lock_guard lock(mutex);
        return payloads;
    }
    int Abandoned()
    {
        std::lock_guard lock(mutex);
        return abandoned;
    }
};

// Builds the wire form of one message: "one" becomes "<Begin Send data>one<End Send data>", 32
// bytes longer than its payload.
QByteArray CommFrame(const QByteArray& payload)
{
    return "<Begin Send data>" + payload + "<End Send data>";
}

} // namespace

TEST(CSocketComm, FramingThroughSplitWrites)
{
    const QByteArray utf8 = QStringLiteral("牆").toUtf8(); // three bytes
    // The same over a link: whatever the reads, every message arrives once, in order.
    ScriptedTcpServer server;
    CSocketManager link;
    Reports reports;
    reports.Attach(link);
    ASSERT_TRUE(link.ConnectTo("127.0.0.1", QString::number(server.Port())));
    ASSERT_TRUE(link.WatchComm());
    // A connect can succeed once the kernel has finished the handshake, before the server has
    // accepted, so the test waits until there is a connection to write to.
    ASSERT_TRUE(server.WaitFor([&] { return server.ConnectionCount() == 1; }));
    // The write ends inside the second begin marker. The receiver has to keep "<Begin Se" until
    // "nd data>" follows, or "two" would be lost.
    server.Write("<Begin Send data>one<End Send data><Begin Se");
    server.Write("nd data>two<End Send data>");
    server.Write(CommFrame(utf8));
    ASSERT_TRUE(server.WaitFor([&] { return reports.Payloads().size() >= 3; }));
    EXPECT_EQ(reports.Payloads(), (QStringList { "one", "two", QStringLiteral("牆") }));
    link.StopComm();
    EXPECT_EQ(reports.Abandoned(), 0); // a stop by the owner is no loss
}

TEST(CSocketComm, PeerCloseAndOversizedMessage)
{
    {
        ScriptedTcpServer server;
        CSocketManager link;
        Reports reports;
        reports.Attach(link);
        ASSERT_TRUE(link.ConnectTo("127.0.0.1", QString::number(server.Port())));
        EXPECT_FALSE(link.ConnectTo("127.0.0.1", QString::number(server.Port()))); // already open
        ASSERT_TRUE(link.WatchComm());
        // One receive thread per link: a second start is refused while the first runs.
        EXPECT_FALSE(link.WatchComm());
        ASSERT_TRUE(server.WaitFor([&] { return server.ConnectionCount() == 1; }));
        server.CloseConnection();
        ASSERT_TRUE(server.WaitFor([&] { return reports.Abandoned() == 1; }));
        // The loss was already reported by the thread; stopping afterwards must not report it
        // again, so the count stays 1.
        link.StopComm();
        EXPECT_EQ(reports.Abandoned(), 1);
        EXPECT_FALSE(link.IsOpen());
        link.StopComm(); // closed, no thread: nothing changes
    }
    {
        ScriptedTcpServer server;
        CSocketManager link;
        Reports reports;
        reports.Attach(link);
        ASSERT_TRUE(link.ConnectTo("127.0.0.1", QString::number(server.Port())));
        ASSERT_TRUE(link.WatchComm());
        ASSERT_TRUE(server.WaitFor([&] { return server.ConnectionCount() == 1; }));
        // The limit counts the payload without its markers: this frame is kMaxMessage + 32 bytes
        // long and is still delivered.
        server.Write(CommFrame(QByteArray(CSocketComm::kMaxMessage, 'a')));
        ASSERT_TRUE(server.WaitFor([&] { return reports.Payloads().size() == 1; }));
        EXPECT_EQ(reports.Payloads().first().size(), CSocketComm::kMaxMessage);
        // One byte over the limit: the payload is not delivered and the link is given up, so the
        // count of payloads stays 1.
        server.Write(CommFrame(QByteArray(CSocketComm::kMaxMessage + 1, 'b')));
        ASSERT_TRUE(server.WaitFor([&] { return reports.Abandoned() == 1; }));
        EXPECT_EQ(reports.Payloads().size(), 1);
    }
}

TEST(CSocketComm, PortsAndAddresses)
{
    EXPECT_EQ(CSocketComm::ParsePort("2000"), 2000);
    // 0 is also the failure result, so a port of 0 cannot be told from text that does not parse.
    EXPECT_EQ(CSocketComm::ParsePort("0"), 0);
    // Out of range must not wrap: cut to 16 bits, 70000 would become port 4464.
    EXPECT_EQ(CSocketComm::ParsePort("70000"), 0);
    EXPECT_EQ(CSocketComm::ParsePort("no-such-service-name"), 0);
    // Addresses are numbers in host order, the first part in the top byte: 127 is 0x7F.
    EXPECT_EQ(CSocketComm::ResolveAddress("127.0.0.1"), 0x7F000001u);
    // The classic inet_addr call returns this same value for an error, yet here it must count as a
    // valid address.
    EXPECT_EQ(CSocketComm::ResolveAddress("255.255.255.255"), 0xFFFFFFFFu);
    SocketAddress a, b;
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(a.Set("127.0.0.1", "80", 2));
    b.Set(0x7F000001u, 80, 2);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.Port(), 80);

    CSocketManager link;
    EXPECT_FALSE(link.ConnectTo("127.0.0.1", "0"));
    // A closed link gives 0, whereas an open one whose data is too short for the address header
    // gives -1.
    EXPECT_EQ(link.WriteComm("x", 1, 100), 0); // not open
    EXPECT_EQ(CSocketManager::EventText(2), "Connection Abandonned\r\n");
}

namespace {

// A window that keeps what the link posts to it.
struct MessageWindow : vyra::CommandTarget {
    // One event can leave an entry in both lists: a display line here, and in messages a list with
    // the event number first and the address of the sending socket object second.
    QStringList texts;
    QList<QVariantList> messages;
    bool OnCommand(int id, const QVariant& arg) override
    {
        if (id == CSocketManager::kAppendMessage)
            texts << arg.toString();
        else if (id == CSocketManager::kSocketMessage)
            messages << arg.toList();
        return true;
    }
};

// Puts the 16 raw address bytes before the data. On sending they name the destination, on
// receiving the sender; ReadComm counts them in its result, WriteComm does not.
QByteArray WithHeader(const SocketAddress& to, const QByteArray& data)
{
    return QByteArray(reinterpret_cast<const char*>(to.Bytes().data()), 16) + data;
}

SocketAddress Local(const CSocketComm& socket)
{
    // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void.
    SocketAddress a;
    EXPECT_TRUE(socket.GetLocalAddress(a));
    return a;
}

} // namespace

TEST(CSocketComm, ServerAcceptsOneConnectionAndTellsItsWindow)
{
    MessageWindow window;
    CSocketManager server;
    ASSERT_TRUE(server.CreateSocket(QStringLiteral("127.0.0.1"), QStringLiteral("0"), 2,
        CSocketComm::kStream, CSocketComm::kReuseAddress));
    EXPECT_FALSE(server.CreateSocket(QStringLiteral("0"), 2, CSocketComm::kStream)); // open
    // The setter returns the former value, not success: the flag was off and is on from here. It
    // has to be set before WatchComm, as the check after the start shows.
    EXPECT_FALSE(server.SetServer(true));
    server.SetMessageWindow(&window);
    const SocketAddress listening = Local(server);
    ASSERT_NE(listening.Port(), 0) << "service 0 binds a free port";
    ASSERT_TRUE(server.WatchComm());
    EXPECT_TRUE(server.SetServer(false)) << "a running thread keeps the flag";
    EXPECT_TRUE(server.IsServer());

    CSocketManager client;
    ASSERT_TRUE(client.ConnectTo(QStringLiteral("127.0.0.1"), QString::number(listening.Port())));
    // Both frames go out in one write, so one read may bring them together; each must still raise
    // its own event. With the connection event that makes the three messages awaited below.
    const QByteArray frame = CommFrame("hello") + CommFrame("again");
    ASSERT_EQ(client.WriteComm(frame.constData(), int(frame.size()), 5000), frame.size());
    ASSERT_TRUE(vyra::WaitPumping([&] { return window.messages.size() >= 3; }, 10000));
    EXPECT_EQ(window.texts.mid(0, 3),
        (QStringList { "Connection Established\r\n", "Get Data\r\n", "Get Data\r\n" }));
    EXPECT_EQ(window.messages[0].value(0).toUInt(), 0u);
    EXPECT_EQ(window.messages[1].value(0).toUInt(), 4u);
    EXPECT_EQ(window.messages[1].value(1).value<quintptr>(), quintptr(&server));
    EXPECT_EQ(server.GetLastText(), QStringLiteral("again")) << "both messages of the read";
    SocketAddress peer;
    ASSERT_TRUE(server.GetPeerAddress(peer)) << "the accepted socket is the object's now";
    // A listening socket has no peer, so a match with the client's own port shows that the object
    // now holds the accepted connection.
    EXPECT_EQ(peer.Port(), Local(client).Port());

    client.StopComm();
    ASSERT_TRUE(vyra::WaitPumping([&] { return window.messages.size() == 4; }, 10000));
    EXPECT_EQ(window.messages[3].value(0).toUInt(), 2u);
    EXPECT_EQ(window.texts.last(), QStringLiteral("Connection Abandonned\r\n"));
    server.StopComm();
    EXPECT_FALSE(server.IsOpen());
    // A window that is gone gets nothing: the post is dropped.
    {
        MessageWindow gone;
        server.SetMessageWindow(&gone);
    }
    server.AppendMessage(QStringLiteral("nobody reads this"));
    // Runs whatever is still queued, so a post to the destroyed window would show up within this
    // test.
    vyra::PumpMessages(0);
}

TEST(CSocketComm, DatagramsWithAddressHeaderKeepTheirPeers)
{
    CSocketManager a, b;
    for (CSocketManager* s : { &a, &b }) {
        ASSERT_TRUE(s->CreateSocket(QStringLiteral("127.0.0.1"), QStringLiteral("0"), 2,
            CSocketComm::kDatagram, CSocketComm::kBroadcast));
        EXPECT_TRUE(s->IsDatagram());
        EXPECT_FALSE(s->SetAddressHeader(true));
    }
    const SocketAddress toA = Local(a), toB = Local(b);
    // Errors of the header form: too short to name anybody.
    char small[8];
    // Room for the largest read plus the 16 bytes of the sender's address.
    char buffer[CSocketComm::kReadSize + 16];
    EXPECT_EQ(a.WriteComm("short", 5, 100), -1);
    // 17 bytes are passed, 16 of header and 1 of data; the result counts the data alone.
    EXPECT_EQ(b.WriteComm(WithHeader(toA, "x").constData(), 17, 1000), 1);
    // 8 bytes cannot hold the 16-byte header. The read has to fail without taking the datagram off
    // the socket, so the next read still gets its 16 + 1 bytes.
    EXPECT_EQ(a.ReadComm(small, sizeof small, 5000), -1) << "no room for the header";
    EXPECT_EQ(a.ReadComm(buffer, sizeof buffer, 5000), 17) << "the datagram waited";

    const QByteArray hello = WithHeader(toA, "hello");
    ASSERT_EQ(b.WriteComm(hello.constData(), int(hello.size()), 1000), 5);
    const int got = a.ReadComm(buffer, sizeof buffer, 5000);
    ASSERT_EQ(got, 16 + 5);
    SocketAddress from;
    from.Load(reinterpret_cast<const unsigned char*>(buffer));
    EXPECT_TRUE(from == toB);
    EXPECT_EQ(QByteArray(buffer + 16, 5), "hello");
    // Two datagrams from the same sender have been read by now, yet it is listed once.
    ASSERT_EQ(a.Peers().size(), 1u);
    EXPECT_TRUE(a.Peers().front() == toB);

    // To every peer: the broadcast address in the header.
    SocketAddress all;
    // In the header this address stands for the peers recorded so far, which is why no port is
    // given; b is the only one a has heard from.
    all.Set(0xFFFFFFFFu, 0, 2);
    const QByteArray echo = WithHeader(all, "to all");
    EXPECT_EQ(a.WriteComm(echo.constData(), int(echo.size()), 1000), 6);
    ASSERT_EQ(b.ReadComm(buffer, sizeof buffer, 5000), 16 + 6);
    EXPECT_EQ(QByteArray(buffer + 16, 6), "to all");

    // The receive thread: an empty datagram is event 3, framed data event 4 with the sender.
    MessageWindow window;
    a.SetMessageWindow(&window);
    ASSERT_TRUE(a.WatchComm());
    const QByteArray empty = WithHeader(toA, QByteArray());
    // The 0 is the length of the data, not a failure: UDP can carry an empty datagram, and the
    // receiver must not take it for the end of a connection.
    EXPECT_EQ(b.WriteComm(empty.constData(), 16, 1000), 0);
    const QByteArray framed = WithHeader(toA, CommFrame("dgram"));
    b.WriteComm(framed.constData(), int(framed.size()), 1000);
    ASSERT_TRUE(vyra::WaitPumping([&] { return window.messages.size() >= 2; }, 10000));
    EXPECT_EQ(window.messages[0].value(0).toUInt(), 3u);
    EXPECT_EQ(window.messages[1].value(0).toUInt(), 4u);
    EXPECT_EQ(a.GetLastText(), QStringLiteral("dgram"));
    a.StopComm();
    // Stopping also forgets the peers and the datagram mode, not just the socket.
    EXPECT_TRUE(a.Peers().empty());
    EXPECT_FALSE(a.IsDatagram());
}

TEST(CSocketComm, OfferedDataDisplayAndLocalHost)
{
    SocketAddress from;
    from.Set(0x0A000102u, 4000, 2);
    EXPECT_EQ(CSocketManager::DisplayText("hi", 2, from), QStringLiteral("10.0.1.2 (4000)>hi"));
    EXPECT_EQ(CSocketManager::DisplayText("hi", 2, SocketAddress()), QStringLiteral("hi"));

    MessageWindow window;
    CSocketManager link;
    link.SetMessageWindow(&window);
    // With the flag on, the first 16 bytes of the data offered below are taken as the sender. No
    // socket or thread is needed, as the test calls OnDataReceived itself.
    EXPECT_FALSE(link.SetAddressHeader(true));
    const QByteArray datagram = WithHeader(from, "text");
    link.OnDataReceived(datagram.constData(), int(datagram.size()));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !window.texts.isEmpty(); }, 10000));
    EXPECT_EQ(window.texts, QStringList { QStringLiteral("10.0.1.2 (4000)>text") });

    char name[256];
    EXPECT_EQ(CSocketComm::GetLocalHostName(nullptr, 10), EINVAL);
    EXPECT_EQ(CSocketComm::GetLocalHostName(name, 0), EINVAL);
    // One byte has room for the terminator alone; the call reports this instead of returning a cut
    // name. Errors come back as the result, with 0 for success.
    EXPECT_EQ(CSocketComm::GetLocalHostName(name, 1), ENOBUFS);
    ASSERT_EQ(CSocketComm::GetLocalHostName(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    // Fits the longest dotted address: 15 characters and the terminator.
    char address[16];
    EXPECT_EQ(CSocketComm::GetLocalHostAddress(address, 4), ENOBUFS);
    // A machine may have no address for its own name, so the comparison is made only where one is
    // found.
    if (CSocketComm::GetLocalHostAddress(address, sizeof address) == 0) {
        EXPECT_EQ(CSocketComm::ResolveAddress(QString::fromLatin1(address)),
            CSocketComm::ResolveAddress(QString()));
    }
}

namespace {

// Runs body on a thread of its own inside a new network namespace whose loopback is up and
// routes multicast. Empty when it ran; otherwise why the namespace could not be made.
std::string InNetworkNamespace(const std::function<void()>& body)
{
    std::string why;
    // unshare moves just the calling thread into the new namespace; on a thread of its own, the
    // rest of the test program keeps its network.
    std::thread thread([&] {
        // Usually fails without the needed privilege; the reason is handed back so that the caller
        // can skip the test.
        if (::unshare(CLONE_NEWNET) != 0) {
            why = std::string("cannot make a network namespace: ") + std::strerror(errno);
            return;
        }
        // Serves only as a handle for the ioctl calls below; nothing is sent through it.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request {};
        std::strcpy(request.ifr_name, "lo");
        // The loopback of a new namespace starts out down. Its flags are read first so that the
        // new ones are added to those already set.
        bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        request.ifr_flags |= IFF_UP | IFF_RUNNING | IFF_MULTICAST;
        ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        rtentry route {};
        auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
        auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
        dst->sin_family = mask->sin_family = AF_INET;
        dst->sin_addr.s_addr = htonl(0xE0000000u);
        mask->sin_addr.s_addr = htonl(0xF0000000u);
        route.rt_flags = RTF_UP;
        // rt_dev is a pointer to non-const char, so it needs an array rather than a string
        // literal.
        char device[] = "lo";
        route.rt_dev = device;
        ok = ok && ::ioctl(fd, SIOCADDRT, &route) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            why = std::string("cannot set up the namespace's loopback: ") + std::strerror(errno);
            return;
        }
        // A failed ASSERT in body leaves only body; why stays empty, so the test counts as failed
        // and not as skipped.
        body();
    });
    // The thread uses why and body by reference, so it must have ended before why is read and the
    // function returns.
    thread.join();
    return why;
}

} // namespace

TEST(CSocketComm, MulticastGroupInANetworkNamespace)
{
    const std::string why = InNetworkNamespace([] {
        const QString group = QStringLiteral("239.1.2.3");
        CSocketComm receiver, sender;
        ASSERT_TRUE(receiver.CreateSocket(
            QStringLiteral("0"), 2, CSocketComm::kDatagram, CSocketComm::kReuseAddress));
        EXPECT_FALSE(CSocketComm().JoinGroup(group)) << "not open";
        const QString port = QString::number(Local(receiver).Port());
        ASSERT_TRUE(receiver.JoinGroup(group));
        ASSERT_TRUE(sender.ConnectTo(group, port, 2, CSocketComm::kDatagram));
        ASSERT_EQ(sender.WriteComm("to the group", 12, 1000), 12);
        char buffer[64];
        ASSERT_EQ(receiver.ReadComm(buffer, sizeof buffer, 10000), 12);
        EXPECT_EQ(QByteArray(buffer, 12), "to the group");

        // After leaving, the next datagram to arrive is the one sent to the address itself.
        ASSERT_TRUE(receiver.LeaveGroup(group));
        // The send itself succeeds though the receiver has left. Had "lost" been delivered, the
        // next read would return its 4 bytes instead of the 6 of "direct".
        ASSERT_EQ(sender.WriteComm("lost", 4, 1000), 4);
        CSocketComm direct;
        ASSERT_TRUE(direct.ConnectTo(QStringLiteral("127.0.0.1"), port, 2, CSocketComm::kDatagram));
        ASSERT_EQ(direct.WriteComm("direct", 6, 1000), 6);
        ASSERT_EQ(receiver.ReadComm(buffer, sizeof buffer, 10000), 6);
        EXPECT_EQ(QByteArray(buffer, 6), "direct");

        CSocketComm stream;
        ASSERT_TRUE(stream.CreateSocket(QStringLiteral("0"), 2, CSocketComm::kStream));
        EXPECT_FALSE(stream.JoinGroup(group)) << "a stream socket has no groups";
    });
    if (!why.empty())
        GTEST_SKIP() << why << " (the multicast test runs only inside one)";
}
