// The server entry's link: pacing and order of the sender, the repeat sender, the life of the
// two link threads, and the server list's disconnect and network-loss walks.
#include "videowall/MatrixInfo.h"
#include "videowall/MatrixDeviceList.h"

#include "platform/core/Clock.h"
#include "platform/core/NetState.h"
#include "tests/common/ScriptedTcpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using vyra::test::ScriptedTcpServer;

namespace {

const QByteArray kBegin = "<Begin Send data>";
const QByteArray kEnd = "<End Send data>";

QByteArray Frame(const QByteArray& payload)
{
    return kBegin + payload + kEnd;
}

// What the sender wrote, with the clock's time of each piece.
struct Writes {
    std::mutex mutex;
    QList<QPair<uint64_t, QByteArray>> pieces;

    // Pieces are noted while the link sends, beside the running test, so both sides take the
    // mutex, and Get hands out a copy that can be walked without it.
    void Attach(CMatrixInfo& server)
    {
        server.SetWriteObserver([this](uint64_t ms, const QByteArray& piece) {
            std::lock_guard lock(mutex);
            pieces.append({ ms, piece });
        });
    }
    QList<QPair<uint64_t, QByteArray>> Get()
    {
        std::lock_guard lock(mutex);
        return pieces;
    }
};

struct Events {
    std::mutex mutex;
    QList<QPair<QString, unsigned>> events;
    CMatrixInfo::EventSink Sink()
    {
        return [this](const QString& id, unsigned event, const QString&) {
            std::lock_guard lock(mutex);
            events.append({ id, event });
        };
    }
    QList<QPair<QString, unsigned>> Get()
    {
        std::lock_guard lock(mutex);
        return events;
    }
};

// Time that runs a hundred times faster than the wall clock: the repeat sender's passes keep
// their exact spacing on this clock without flooding the test server.
class FastClock : public vyra::Clock {
public:
    uint64_t NowMs() override { return m_now.load(); }
    void SleepMs(uint64_t ms) override
    {
        // A request of 300 ms sleeps for 3000 microseconds, or 3 ms. The clock then moves by
        // exactly 300 however long the thread really slept, which lets a test compare gaps for
        // equality. A second thread sleeping on the same clock would widen them.
        std::this_thread::sleep_for(std::chrono::microseconds(ms * 10));
        m_now.fetch_add(ms);
    }

private:
    std::atomic<uint64_t> m_now { 0 };
};

// EnsureLinkMode is needed as well as the address: an entry still at link mode 0 refuses Connect.
void Point(CMatrixInfo& server, quint16 port)
{
    server.SetName(QStringLiteral("wall"));
    server.SetIP(QStringLiteral("127.0.0.1"));
    server.SetPort(QString::number(port));
    server.EnsureLinkMode();
}

} // namespace

TEST(CMatrixInfo, PiecesGoInOrderWithThreeHundredMillisecondsAfterEach)
{
    ScriptedTcpServer wall;
    vyra::ManualClock clock(1000);
    CMatrixInfo server(&clock);
    Writes writes;
    writes.Attach(server);
    Point(server, wall.Port());
    ASSERT_TRUE(server.Connect(-1));
    ASSERT_TRUE(server.SendFramed(QStringLiteral("first")));
    ASSERT_TRUE(server.SendFramed(QStringLiteral("ü second")));
    ASSERT_TRUE(server.SendText(QStringLiteral("raw")));
    EXPECT_FALSE(server.SendText(QString()));
    // Framed text goes out as UTF-8, so ü becomes the bytes C3 BC, and SendText adds no markers.
    // The refused empty text leaves nothing in the stream.
    const QByteArray expected = Frame("first") + Frame("\xC3\xBC second") + "raw";
    ASSERT_TRUE(wall.WaitFor([&] { return wall.Received() == expected; }));

    const auto pieces = writes.Get();
    // Two framed texts make three pieces each and the raw one makes a single piece. With the clock
    // starting at 1000, they fall at 1000, 1300 and so on up to 2800.
    ASSERT_EQ(pieces.size(), 7);
    for (int i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(pieces[i].first, 1000u + 300u * unsigned(i)) << i;
    EXPECT_TRUE(server.Disconnect());
    EXPECT_FALSE(server.SendFramed(QStringLiteral("late"))) << "a closed link takes nothing";
}

TEST(CMatrixInfo, RepeatSenderPacesPassesKeepsCommandsWholeAndStopsOnOk)
{
    ScriptedTcpServer wall;
    FastClock clock;
    CMatrixInfo server(&clock);
    Writes writes;
    writes.Attach(server);
    Point(server, wall.Port());
    ASSERT_TRUE(server.Connect(-1));
    server.SetRepeatText(QStringLiteral("CHANGE_CONNECT_MODE=?"));
    server.StartRepeatSender();
    EXPECT_TRUE(server.IsSenderRunning());
    const QByteArray repeat = Frame("CHANGE_CONNECT_MODE=?");
    ASSERT_TRUE(wall.WaitFor([&] { return wall.Received().count(repeat) >= 3; }));
    ASSERT_TRUE(server.SendFramed(QStringLiteral("<VYRA_SERVER/>")));
    ASSERT_TRUE(wall.WaitFor([&] { return wall.Received().contains(Frame("<VYRA_SERVER/>")); }));

    server.SetStopSending(true);
    ASSERT_TRUE(wall.WaitFor([&] { return !server.IsSenderRunning(); }));
    // Every byte is part of a whole frame: nothing interleaved.
    QByteArray rest = wall.Received();
    // With the whole repeat frames taken out, exactly one command frame must remain. A command
    // placed inside a pass would leave torn pieces behind.
    rest.replace(repeat, "");
    EXPECT_EQ(rest, Frame("<VYRA_SERVER/>"));

    // Passes begin 1.4 s apart (three pieces at 300 ms, then 500 ms).
    QList<uint64_t> starts;
    for (const auto& [ms, piece] : writes.Get()) {
        if (piece == kBegin)
            starts << ms;
    }
    // The command's frame begins with kBegin too, so starts holds both kinds. The first two are
    // certain to be repeats, because the command was sent after three of them had arrived.
    ASSERT_GE(starts.size(), 3);
    EXPECT_EQ(starts[1] - starts[0], 1400u);

    // After the OK nothing more is repeated, also when the sender is turned on again.
    const qsizetype repeats = wall.Received().count(repeat);
    server.StartRepeatSender();
    // Ordinary commands still go out after the stop. Waiting for this one, and then for the sender
    // to end, gives an unwanted repeat the chance to show before the counts are compared.
    ASSERT_TRUE(server.SendFramed(QStringLiteral("marker")));
    ASSERT_TRUE(wall.WaitFor([&] { return wall.Received().contains(Frame("marker")); }));
    ASSERT_TRUE(wall.WaitFor([&] { return !server.IsSenderRunning(); }));
    EXPECT_EQ(wall.Received().count(repeat), repeats);
}

TEST(CMatrixInfo, LargeDocumentReachesASlowReaderIntact)
{
    ScriptedTcpServer wall;
    wall.SetSilent(true);
    vyra::ManualClock clock;
    CMatrixInfo server(&clock);
    Writes writes;
    writes.Attach(server);
    Point(server, wall.Port());
    ASSERT_TRUE(server.Connect(-1));
    QByteArray big(200 * 1024, 'x');
    // Letters at steps of 997 bytes, such as a at 0 and j at 997, break up the run of x, so that
    // lost or swapped parts can be noticed.
    for (int i = 0; i < big.size(); i += 997)
        big[i] = char('a' + i % 26);
    ASSERT_TRUE(server.SendFramed(QString::fromLatin1(big)));
    // The second piece is the document itself, so the reader stays silent until sending has got
    // that far.
    ASSERT_TRUE(wall.WaitFor([&] { return writes.Get().size() >= 2; }));
    wall.SetSilent(false);
    ASSERT_TRUE(wall.WaitFor([&] { return wall.Received() == Frame(big); }));
}

TEST(CMatrixInfo, ConnectAndDisconnectRefuseWhatDoesNotApply)
{
    ScriptedTcpServer wall;
    CMatrixInfo server;
    Point(server, wall.Port());
    EXPECT_FALSE(server.Disconnect()) << "closed";
    ASSERT_TRUE(server.Connect(-1));
    EXPECT_TRUE(server.IsConnected());
    EXPECT_FALSE(server.Connect(-1)) << "open already";
    EXPECT_TRUE(server.Disconnect());
    EXPECT_FALSE(server.IsConnected());

    quint16 closedPort = 0;
    {
        ScriptedTcpServer gone;
        // Leaving the block destroys this server, so nothing listens on its port. The later
        // Connect then fails on a valid port number, unlike the rows below, which fail on the
        // text.
        closedPort = gone.Port();
    }
    const struct {
        const char* port;
        bool traced;
    } refused[] = { { "0", true }, { "65536", true }, { "80a", true }, { "", true } };
    for (const auto& row : refused) {
        server.SetPort(QLatin1String(row.port));
        EXPECT_FALSE(server.Connect(-1)) << row.port;
        EXPECT_FALSE(server.LastConnectError().isEmpty());
    }
    server.SetPort(QString::number(closedPort));
    EXPECT_FALSE(server.Connect(-1)) << "refused";
    EXPECT_FALSE(server.IsConnected());

    // The address and port are good, so the missing EnsureLinkMode call is what makes Connect
    // fail.
    CMatrixInfo unlinked; // link mode 0
    unlinked.SetIP(QStringLiteral("127.0.0.1"));
    unlinked.SetPort(QString::number(wall.Port()));
    EXPECT_FALSE(unlinked.Connect(-1));
}

TEST(CMatrixInfo, DeletingAnEntryWhoseRepeatSenderRunsIsClean)
{
    ScriptedTcpServer wall;
    auto server = std::make_unique<CMatrixInfo>();
    Point(*server, wall.Port());
    ASSERT_TRUE(server->Connect(-1));
    server->SetRepeatText(QStringLiteral("CHANGE_CONNECT_MODE=?"));
    server->StartRepeatSender();
    ASSERT_TRUE(wall.WaitFor([&] { return wall.Received().contains(kBegin); }));
    // Disconnect is not called first, so the destructor has to end the running sender and close
    // the socket, which the wall sees as one closed connection.
    server.reset();
    EXPECT_TRUE(wall.WaitFor([&] { return wall.ClosedByPeerCount() == 1; }));
}

TEST(CMatrixInfo, PeerCloseIsReportedOnceWithTheServerId)
{
    ScriptedTcpServer wall;
    CMatrixInfo server;
    Events events;
    server.SetEventSink(events.Sink());
    Point(server, wall.Port());
    ASSERT_TRUE(server.Connect(-1));
    // Connect can return before the test server has taken the connection, which the write and
    // close below need.
    ASSERT_TRUE(wall.WaitFor([&] { return wall.ConnectionCount() == 1; }));
    wall.Write(Frame("QUERY_SERVER_STATE=READY"));
    wall.CloseConnection();
    ASSERT_TRUE(wall.WaitFor([&] { return events.Get().size() == 2; }));
    const auto got = events.Get();
    EXPECT_EQ(got[0], qMakePair(server.GetID(), 4u));
    EXPECT_EQ(got[1], qMakePair(server.GetID(), 2u));
    EXPECT_TRUE(server.Disconnect()) << "the entry still counts as open until disconnected";
    // Disconnecting after the peer has closed reports nothing more. Event 2, the last one here, is
    // also what a network loss brings.
    EXPECT_EQ(events.Get().size(), 2);
}

TEST(CMatrixDeviceList, DisconnectAllJoinsEveryEntryAndDropSkipsClosedLinks)
{
    ScriptedTcpServer wall;
    CMatrixDeviceList list;
    Events events;
    list.SetEventSink(events.Sink());
    QString ids[3];
    for (QString& id : ids) {
        auto* server = static_cast<CMatrixInfo*>(list.Add(CMatrixDevice::kKindServer, id));
        ASSERT_NE(server, nullptr);
        Point(*server, wall.Port());
    }
    QString unused;
    EXPECT_EQ(list.Add(CMatrixDevice::kKindGroup, unused), nullptr);
    EXPECT_EQ(list.GetCount(), 3);

    CMatrixInfo* first = nullptr;
    CMatrixInfo* third = nullptr;
    ASSERT_TRUE(list.FindServerByID(ids[0], first));
    ASSERT_TRUE(list.FindServerByID(ids[2], third));
    // The middle entry stays unconnected, so its id must be missing from the events of the network
    // loss.
    ASSERT_TRUE(first->Connect(-1));
    ASSERT_TRUE(third->Connect(-1));
    ASSERT_TRUE(wall.WaitFor([&] { return wall.ConnectionCount() == 2; }));

    // Servers on this computer answer without a network; the same ones standing for servers
    // elsewhere are dropped.
    list.DropAllOnNetworkLoss();
    EXPECT_TRUE(events.Get().isEmpty());
    EXPECT_TRUE(first->IsConnected() && third->IsConnected());
    vyra::SetLoopbackHostProbe([](const std::string&) { return false; });
    list.DropAllOnNetworkLoss();
    vyra::SetLoopbackHostProbe({});
    const auto dropped = events.Get();
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_EQ(dropped[0], qMakePair(ids[0], 2u));
    EXPECT_EQ(dropped[1], qMakePair(ids[2], 2u));

    EXPECT_TRUE(list.Rename(ids[1], QStringLiteral("Lobby")));
    // An entry is not compared with itself, so Lobby is taken for the first server but not for the
    // one that bears it.
    EXPECT_TRUE(list.IsNameTaken(ids[0], QStringLiteral("Lobby")));
    EXPECT_FALSE(list.IsNameTaken(ids[1], QStringLiteral("Lobby")));

    // This also empties the list, so first and third are not to be used from here on.
    list.DisconnectAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(wall.WaitFor([&] { return wall.ClosedByPeerCount() == 2; }));
    list.DisconnectAll(); // empty: only the banners
    EXPECT_EQ(list.GetCount(), 0);
}
