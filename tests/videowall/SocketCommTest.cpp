#include "videowall/SocketManager.h"

#include "tests/common/ScriptedTcpServer.h"

#include <gtest/gtest.h>

#include <mutex>

using vyra::test::ScriptedTcpServer;

namespace {

// Collects what the receive thread reports.
struct Reports {
    std::mutex mutex;
    QStringList payloads;
    int abandoned = 0;

    void Attach(CSocketManager& link)
    {
        link.SetSink([this, &link](unsigned event, const QString& payload) {
            std::lock_guard lock(mutex);
            if (event == CSocketComm::EventData) {
                payloads << payload;
                EXPECT_EQ(payload, link.GetLastText());
            }
            else if (event == CSocketComm::EventAbandoned)
                ++abandoned;
        });
    }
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
    ASSERT_TRUE(server.WaitFor([&] { return server.ConnectionCount() == 1; }));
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
        EXPECT_FALSE(link.WatchComm());
        ASSERT_TRUE(server.WaitFor([&] { return server.ConnectionCount() == 1; }));
        server.CloseConnection();
        ASSERT_TRUE(server.WaitFor([&] { return reports.Abandoned() == 1; }));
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
        server.Write(CommFrame(QByteArray(CSocketComm::kMaxMessage, 'a')));
        ASSERT_TRUE(server.WaitFor([&] { return reports.Payloads().size() == 1; }));
        EXPECT_EQ(reports.Payloads().first().size(), CSocketComm::kMaxMessage);
        server.Write(CommFrame(QByteArray(CSocketComm::kMaxMessage + 1, 'b')));
        ASSERT_TRUE(server.WaitFor([&] { return reports.Abandoned() == 1; }));
        EXPECT_EQ(reports.Payloads().size(), 1);
    }
}

TEST(CSocketComm, ExtractMessageAndAddresses)
{
    struct Case {
        QString text;
        bool ok;
        QString payload;
        QString rest;
    };
    const Case cases[] = {
        { "x<Begin Send data>A<End Send data>tail", true, "A", "tail" },
        { "<Begin Send data>A<Begin Send data>B<End Send data>", true, "B", "" },
        { "<End Send data>z<Begin Send data>", false, "", "<Begin Send data>" },
        { "<Begin Send data>open", false, "", "<Begin Send data>open" },
    };
    for (const Case& c : cases) {
        QString payload, rest;
        EXPECT_EQ(CSocketComm::ExtractMessage(c.text, payload, rest), c.ok) << c.text.toStdString();
        EXPECT_EQ(payload, c.payload);
        EXPECT_EQ(rest, c.rest);
    }
    EXPECT_EQ(CSocketComm::ParsePort("2000"), 2000);
    EXPECT_EQ(CSocketComm::ParsePort("0"), 0);
    EXPECT_EQ(CSocketComm::ParsePort("70000"), 0);
    EXPECT_EQ(CSocketComm::ParsePort("no-such-service-name"), 0);
    EXPECT_EQ(CSocketComm::ResolveAddress("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(CSocketComm::ResolveAddress("255.255.255.255"), 0xFFFFFFFFu);
    SocketAddress a, b;
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(a.Set("127.0.0.1", "80", 2));
    b.Set(0x7F000001u, 80, 2);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.Port(), 80);

    CSocketManager link;
    EXPECT_FALSE(link.ConnectTo("127.0.0.1", "0"));
    EXPECT_EQ(link.WriteComm("x", 1, 100), 0); // not open
    EXPECT_EQ(CSocketManager::EventText(2), "Connection Abandonned\r\n");
}
