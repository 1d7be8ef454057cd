#include "netsupport/KTZEventClient.h"
#include "netsupport/ServerPushClient.h"
#include "netsupport/ServerPushParser.h"
#include "tests/common/ScriptedTcpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace CKTZ;
using vyra::test::ScriptedTcpServer;

namespace {

// A parsed item copied out of the parser's buffer, as an owner keeps it.
struct Item {
    ServerPushItem::Kind kind;
    std::string text;
    std::string header;
    std::vector<char> body; // with its zeros
};

struct Parsed {
    std::vector<Item> items;
    bool fatal = false;
    int notes = 0;
};

// Feeds the pieces one by one, parsing after each, as reads would arrive. Items are copied
// before the next read, while their bytes are still there.
Parsed Feed(ServerPushParser& p, const std::vector<std::string>& pieces)
{
    Parsed out;
    for (const std::string& piece : pieces) {
        EXPECT_TRUE(p.Append(piece.data(), int(piece.size())));
        std::vector<std::string> notes;
        std::vector<ServerPushItem> items;
        if (p.Parse(items, nullptr, &notes) == ServerPushParser::Result::Fatal)
            out.fatal = true;
        for (const ServerPushItem& i : items) {
            Item copy { i.kind, std::string(i.text), std::string(i.header), {} };
            if (i.kind == ServerPushItem::Kind::Response)
                i.CopyBody(copy.body);
            out.items.push_back(std::move(copy));
        }
        out.notes += int(notes.size());
    }
    return out;
}

std::string BodyText(const Item& item)
{
    return std::string(item.body.data(), item.body.size());
}

} // namespace

TEST(ServerPushParser, ContentLengthWaitsForTheWholePart)
{
    ServerPushParser p;
    Parsed r = Feed(p, { "Content-Length: 5\r\n\r\nabc" });
    EXPECT_TRUE(r.items.empty());
    r = Feed(p, { "de" });
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].kind, ServerPushItem::Kind::Response);
    EXPECT_EQ(r.items[0].body.size(), 6u);
    EXPECT_EQ(BodyText(r.items[0]), std::string("abcde\0", 6));
    EXPECT_EQ(r.items[0].header, "Content-Length: 5\r\n\r\n");
    EXPECT_EQ(p.Buffered(), 0);
}

// Items point into the parser's buffer: a read that completes one message and leaves the next
// one's header block pending must not move the bytes the first item shows, and the pending
// header must still be whole when its part arrives.
TEST(ServerPushParser, ItemsStayIntactWhileAHeaderIsPending)
{
    ServerPushParser p;
    const std::string first = "X: 1\r\n\r\nok\n\n"
                              "Event: a\r\n\r\n--myboundary\n\n"
                              "\r\n\r\nContent-Length: 4\r\n\r\nab";
    ASSERT_TRUE(p.Append(first.data(), int(first.size())));
    std::vector<ServerPushItem> items;
    ASSERT_EQ(p.Parse(items), ServerPushParser::Result::Ok);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].header, "X: 1\r\n\r\n");
    EXPECT_EQ(items[0].body, "ok\n\n");
    EXPECT_EQ(items[0].bodySize, 5u);
    EXPECT_EQ(items[1].text, "Event: a\r\n\r\n");
    EXPECT_EQ(p.Buffered(), 2);

    ASSERT_TRUE(p.Append("cd", 2));
    items.clear();
    ASSERT_EQ(p.Parse(items), ServerPushParser::Result::Ok);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].header, "Content-Length: 4\r\n\r\n");
    EXPECT_EQ(items[0].body, "abcd");
    EXPECT_EQ(p.Buffered(), 0);
}

TEST(ServerPushParser, DispatchTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> ownerTexts;
        std::vector<std::string> responses; // bodies without the terminating zero
    };
    const Case cases[] = {
        { "connection text", { "X: 1\r\n\r\n<CONN id=1>\r\n\r\n" }, { "<CONN id=1>\r\n\r\n" }, {} },
        { "boundary sends the event block", { "Event: motion\r\n\r\n--myboundary\r\n\r\n" },
            { "Event: motion\r\n\r\n" }, {} },
        { "leading CR/LF skipped", { "\r\n\r\nContent-Length: 2\r\n\r\nok" }, {}, { "ok" } },
        { "8@ keeps zero bytes", { std::string("Content-Length: 5\r\n\r\n8@\0xy", 26) }, {},
            { std::string("8@\0xy", 5) } },
        { "other responses stop at a zero", { std::string("Content-Length: 4\r\n\r\nab\0c", 25) },
            {}, { std::string("ab\0\0", 4) } },
        { "two messages in one read", { "X: 1\r\n\r\n<CONN a>\n\nContent-Length: 1\r\n\r\nA" },
            { "<CONN a>\n\n" }, { "A" } },
        { "a TAB before the header end resyncs", { "bad\theader", "Content-Length: 2\r\n\r\nhi" },
            {}, { "hi" } },
    };
    for (const Case& c : cases) {
        ServerPushParser p;
        const Parsed r = Feed(p, c.pieces);
        EXPECT_FALSE(r.fatal) << c.name;
        std::vector<std::string> owner, responses;
        for (const Item& item : r.items) {
            if (item.kind == ServerPushItem::Kind::OwnerText)
                owner.push_back(item.text);
            else
                responses.push_back(BodyText(item).substr(0, item.body.size() - 1));
        }
        EXPECT_EQ(owner, c.ownerTexts) << c.name;
        EXPECT_EQ(responses, c.responses) << c.name;
    }
}

// The parser resumes its scans where the previous read left them: a blank line or a control
// byte that straddles reads, and leading bytes skipped while a scan was pending, must give what
// one scan over everything received would give.
TEST(ServerPushParser, ScansResumeAcrossReads)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> responses; // bodies without the terminating zero
        std::string lastHeader;
        int buffered;
        bool bytewise = true; // one byte per read gives the same messages
    };
    const Case cases[] = {
        { "blank line split inside \\n\\r\\n",
            { "Content-Length: 12\r\n\r\nab\n\r", "\ncdefghijk" }, { "ab\n\r\n" },
            "Content-Length: 12\r\n\r\n", 9 },
        { "control byte before a later blank line", { "Content-Length: 4\r\n\r\na\x01", "b\n\ncd" },
            { "a\x01"
              "b\n" },
            "Content-Length: 4\r\n\r\n", 2 },
        { "control byte seen, blank line arrives later",
            { "Content-Length: 7\r\n\r\na\x01"
              "bc",
                "\n\ncd" },
            { "a\x01"
              "bc\n\nc" },
            "Content-Length: 7\r\n\r\n", 1, false },
        { "a control byte skipped with the bytes before a part",
            { "Content-Length: 9\r\n\r\n\x01"
              "a",
                "b\n\nxyzw" },
            { "ab\n\n" }, "Content-Length: 9\r\n\r\n", 4 },
        { "leading CRs skipped while a header is pending",
            { std::string(10, '\r'), "A\n\nContent-Length: 1\r\n\r\nZ" },
            { "Content-Length: 1\r\n\r\n" }, "A\n\n", 1, false },
    };
    for (const Case& c : cases) {
        std::string whole;
        for (const std::string& piece : c.pieces)
            whole += piece;
        std::vector<std::vector<std::string>> feeds { c.pieces };
        if (c.bytewise) {
            feeds.emplace_back();
            for (char ch : whole)
                feeds.back().emplace_back(1, ch);
        }
        for (const auto& pieces : feeds) {
            ServerPushParser p;
            const Parsed r = Feed(p, pieces);
            std::vector<std::string> responses;
            for (const Item& item : r.items) {
                ASSERT_EQ(item.kind, ServerPushItem::Kind::Response) << c.name;
                responses.push_back(BodyText(item).substr(0, item.body.size() - 1));
            }
            EXPECT_EQ(responses, c.responses) << c.name << ", " << pieces.size() << " reads";
            if (!r.items.empty()) {
                EXPECT_EQ(r.items.back().header, c.lastHeader) << c.name;
            }
            EXPECT_EQ(p.Buffered(), c.buffered) << c.name << ", " << pieces.size() << " reads";
        }
    }
}

TEST(ServerPushParser, BadLengthsAndOverflowAreRefused)
{
    for (const char* length : { "-1", "+5", "5x", "2147483648", "1048577", "" }) {
        ServerPushParser p;
        const std::string header = std::string("Content-Length: ") + length + "\r\n\r\nabc";
        const Parsed r = Feed(p, { header });
        EXPECT_TRUE(r.fatal) << length;
        EXPECT_TRUE(r.items.empty()) << length;
    }
    ServerPushParser p;
    const Parsed r = Feed(p, { "Content-Length: 1048576\r\n\r\n" });
    EXPECT_FALSE(r.fatal);
    // The buffer takes at most its bound plus one read.
    std::string chunk(ServerPushParser::kReadSize, 'x');
    int appended = 0;
    while (p.Append(chunk.data(), int(chunk.size())))
        ++appended;
    EXPECT_LE(p.Buffered(), ServerPushParser::kMaxBuffered + ServerPushParser::kReadSize);
    EXPECT_GT(appended, 100);
}

namespace {

class RecordingOwner : public IServerPushOwner {
public:
    void OnServerPushEvent(const char* text) override
    {
        std::lock_guard lock(mutex);
        texts.push_back(text ? text : "<null>");
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard lock(mutex);
        return texts;
    }

private:
    std::mutex mutex;
    std::vector<std::string> texts;
};

class CountingClient : public CKTZEventClient {
public:
    ~CountingClient() override { CKTZBaseThread::Close(); }
    std::atomic<int> connects { 0 }, sends { 0 }, disconnects { 0 }, idles { 0 };

protected:
    void OnConnect() override { ++connects; }
    void OnSend() override { ++sends; }
    void OnDisconnect() override { ++disconnects; }
    void OnIdle() override { ++idles; }
    void OnRecv() override
    {
        char b[256];
        m_socket.Recv(b, sizeof b, 0);
    }
};

// Answers the loss of the connection by sending a command again, on the client's thread.
class ResendingOwner : public IServerPushOwner {
public:
    void SetClient(CServerPushClient* client) { m_client = client; }
    void OnServerPushEvent(const char* text) override
    {
        if (text)
            return;
        const int sent = m_client->SendCommand("GET /again\r\n\r\n");
        const bool running = m_client->IsRunning();
        std::lock_guard lock(m_mutex);
        m_sent = sent;
        m_runningAfter = running;
        m_answered = true;
        m_done.notify_all();
    }
    // Waits for the loss notice: the result of its SendCommand and whether a thread then ran.
    std::pair<int, bool> Answer()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_answered; });
        return { m_sent, m_runningAfter };
    }

private:
    CServerPushClient* m_client = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_answered = false;
    int m_sent = -2;
    bool m_runningAfter = false;
};

} // namespace

TEST(KTZEventClient, WritabilityIsReportedOnceAndCloseIsSeen)
{
    ScriptedTcpServer server;
    CountingClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    EXPECT_FALSE(client.Connect("127.0.0.1", server.Port())); // one thread per object
    ASSERT_TRUE(server.WaitFor([&] { return client.connects.load() == 1 && client.idles > 5; }));
    EXPECT_EQ(client.sends.load(), 1); // not on every pass of the loop
    server.CloseConnection();
    ASSERT_TRUE(server.WaitFor([&] { return client.disconnects.load() == 1; }));
    EXPECT_EQ(client.Wait(kInfinite), kWaitObject0);
    EXPECT_FALSE(client.IsRunning());
}

TEST(KTZEventClient, CloseEndsAClientWhosePeerNeverAnswers)
{
    ScriptedTcpServer server;
    server.SetSilent(true);
    CountingClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitFor([&] { return client.connects.load() == 1; }));
    EXPECT_TRUE(client.Close(200));
    EXPECT_FALSE(client.HasThread());
    EXPECT_TRUE(client.Restart()); // usable again after Close
    client.Close(200);
}

TEST(CServerPushClient, CommandResponseStreamAndLoss)
{
    ScriptedTcpServer server;
    server.AddReply("GET /first", { "Content-Length: 2\r\n\r\n", "ok" });
    server.AddReply(
        "GET /second", { "X: 1\r\n\r\n<CONN live>\r\n\r\n", "Content-Length: 3\r\n\r\nyes" });
    RecordingOwner owner;
    CServerPushClient client;
    client.SetOwner(&owner);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), "GET /first\r\n\r\n"));
    ASSERT_TRUE(client.WaitResponse(10000));
    std::vector<char> body;
    size_t size = 0;
    client.GetResponse(body, size);
    EXPECT_EQ(size, 3u) << "the body and its terminating zero";
    EXPECT_EQ(body, (std::vector<char> { 'o', 'k', '\0' }));
    EXPECT_EQ(std::string(client.GetResponseBody().data()), "ok");

    EXPECT_GT(client.SendCommand("GET /second\r\n\r\n"), 0);
    ASSERT_TRUE(client.WaitResponse(10000));
    EXPECT_EQ(std::string(client.GetResponseBody().data()), "yes");
    EXPECT_EQ(owner.Texts(), (std::vector<std::string> { "<CONN live>\r\n\r\n" }));

    // A command the server never answers: the loss of the connection wakes the waiter empty.
    client.SendCommand("GET /third\r\n\r\n");
    ASSERT_TRUE(server.WaitFor([&] { return server.Received().contains("GET /third"); }));
    server.CloseConnection();
    ASSERT_TRUE(client.WaitResponse(10000));
    EXPECT_TRUE(client.GetResponseBody().empty());
    client.GetResponse(body, size);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(body.empty());
    ASSERT_TRUE(server.WaitFor([&] { return owner.Texts().size() == 2; }));
    EXPECT_EQ(owner.Texts().back(), "<null>");

    // Sending while disconnected connects again and sends once the link is up.
    server.AddReply("GET /again", { "Content-Length: 1\r\n\r\n!" });
    EXPECT_EQ(client.SendCommand("GET /again\r\n\r\n"), 1);
    ASSERT_TRUE(client.WaitResponse(10000));
    EXPECT_EQ(std::string(client.GetResponseBody().data()), "!");
    EXPECT_EQ(server.ConnectionCount(), 2);
}

TEST(CServerPushClient, BadStreamDropsTheConnection)
{
    ScriptedTcpServer server;
    server.AddReply("GET", { "Content-Length: -1\r\n\r\nxx" });
    RecordingOwner owner;
    CServerPushClient client;
    client.SetOwner(&owner);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), "GET /x\r\n\r\n"));
    ASSERT_TRUE(client.WaitResponse(10000));
    EXPECT_TRUE(client.GetResponseBody().empty());
    EXPECT_EQ(client.Wait(kInfinite), kWaitObject0);
    EXPECT_EQ(owner.Texts(), (std::vector<std::string> { "<null>" }));
    ASSERT_TRUE(server.WaitFor([&] { return server.ClosedByPeerCount() == 1; }));
}

TEST(CServerPushClient, ReconnectFromTheLossNoticeIsRefused)
{
    // The connection ends by a drop (a bad message) or by the server closing it; either way a
    // command sent from the loss notice is refused and dropped, and the owner's thread later
    // connects again.
    struct Case {
        const char* name;
        QByteArray reply;
        bool close;
    } cases[] = {
        { "dropped", "Content-Length: -1\r\n\r\nxx", false },
        { "closed by the server", "Content-Length: 2\r\n\r\nhi", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTcpServer server;
        server.AddReply("GET /x", { c.reply }, c.close);
        server.AddReply("GET /later", { "Content-Length: 2\r\n\r\nok" });
        ResendingOwner owner;
        CServerPushClient client;
        owner.SetClient(&client);
        client.SetOwner(&owner);
        ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), "GET /x\r\n\r\n"));
        const auto [sent, runningAfter] = owner.Answer();
        EXPECT_EQ(sent, 0);
        // No second thread started on the object while the first one still ran its handler.
        ASSERT_FALSE(runningAfter);
        EXPECT_EQ(client.Wait(kInfinite), kWaitObject0);
        EXPECT_TRUE(client.HasThread()); // the one thread stays held until it is joined
        EXPECT_EQ(server.ConnectionCount(), 1);
        EXPECT_FALSE(server.Received().contains("GET /again"));

        // From the owner's thread the client connects again as usual.
        EXPECT_EQ(client.SendCommand("GET /later\r\n\r\n"), 1);
        ASSERT_TRUE(client.WaitResponse(10000));
        EXPECT_EQ(std::string(client.GetResponseBody().data()), "ok");
        EXPECT_EQ(server.ConnectionCount(), 2);
        EXPECT_FALSE(server.Received().contains("GET /again"));
    }
}

namespace {

// Sends a command from another thread while the client thread handles the peer's close: after
// the socket is closed, before the client stops and tells the owner.
class CloseRaceClient : public CServerPushClient {
public:
    ~CloseRaceClient() override
    {
        CKTZBaseThread::Close(); // the hook has run, or never will
        if (m_sender.joinable())
            m_sender.join();
    }
    // The sender's SendCommand result, once it returned.
    int SenderResult()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_sent != -2; });
        return m_sent;
    }

protected:
    void OnDisconnect() override
    {
        if (!m_raced.exchange(true)) {
            m_sender = std::thread([this] {
                const int sent = SendCommand("GET /during\r\n\r\n");
                m_returned.store(true);
                std::lock_guard lock(m_mutex);
                m_sent = sent;
                m_done.notify_all();
            });
            // Until the send has returned, or is waiting for this thread to end (it stops the
            // loop first).
            while (!m_returned.load() && IsRunning())
                std::this_thread::yield();
        }
        CServerPushClient::OnDisconnect();
    }

private:
    std::atomic<bool> m_raced { false };
    std::atomic<bool> m_returned { false };
    std::thread m_sender; // client thread, then the destructor
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_sent = -2;
};

} // namespace

// The peer closes while another thread sends: the command goes out on a new connection and its
// sender gets its own response, not the empty wake-up meant for a command the old link lost.
TEST(CServerPushClient, CommandSentWhileThePeerClosesIsSentAgain)
{
    ScriptedTcpServer server;
    server.AddReply("GET /first", { "Content-Length: 2\r\n\r\nhi" }, true);
    server.AddReply("GET /during", { "Content-Length: 3\r\n\r\nyes" });
    CloseRaceClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), "GET /first\r\n\r\n"));
    EXPECT_EQ(client.SenderResult(), 1);
    ASSERT_TRUE(client.WaitResponse(10000));
    const std::vector<char> body = client.GetResponseBody();
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(std::string(body.data()), "yes");
    EXPECT_EQ(server.ConnectionCount(), 2);
    EXPECT_TRUE(server.Received().contains("GET /during"));
}

// The owner ends a connection in the middle of a part: the next connection's stream starts
// afresh, so the next response is its own, not the old part completed with the new bytes.
TEST(CServerPushClient, ConnectionClosedByTheOwnerMidPartLeavesNothingForTheNext)
{
    const std::string fresh(60, 'B');
    ScriptedTcpServer server;
    server.AddReply("GET /first",
        { QByteArray("X: 1\r\n\r\n<CONN a>\r\n\r\nContent-Length: 100\r\n\r\n")
            + QByteArray(40, 'A') });
    server.AddReply("GET /second",
        { QByteArray("Content-Length: 60\r\n\r\n") + QByteArray::fromStdString(fresh) });
    RecordingOwner owner;
    CServerPushClient client;
    client.SetOwner(&owner);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), "GET /first\r\n\r\n"));
    // The text comes in the same write as the part's first 40 bytes.
    ASSERT_TRUE(server.WaitFor([&] { return !owner.Texts().empty(); }));
    EXPECT_TRUE(client.Close(200));

    EXPECT_EQ(client.SendCommand("GET /second\r\n\r\n"), 1);
    ASSERT_TRUE(client.WaitResponse(10000));
    const std::vector<char> body = client.GetResponseBody();
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(std::string(body.data()), fresh);
    EXPECT_EQ(server.ConnectionCount(), 2);
}
