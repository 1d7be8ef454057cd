// Kit 3's watermark request, as the engine sends it through its page loader when the kit cannot
// take a frame: how often it is asked, frames going on while a camera holds it, an engine
// deleted meanwhile, and the deadline that a trickling camera meets. The cameras are peers on
// loopback.
#include "cameractl/Panorama_VIVOTEK.h"
#include "platform/core/Clock.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Waits.h"
#include "sdk/vyrasite/HttpResponder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A camera on loopback that takes the connection and the request and answers only when told.
class HeldCamera {
public:
    HeldCamera()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen >= 0 && bind(m_listen, reinterpret_cast<sockaddr*>(&a), len) == 0
            && listen(m_listen, 1) == 0
            && getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~HeldCamera()
    {
        Hangup();
        if (m_listen >= 0)
            close(m_listen);
    }
    int Port() const { return m_port; }
    // Waits for the connection and the whole request head; the request line comes back.
    std::string TakeRequest()
    {
        pollfd p { m_listen, POLLIN, 0 };
        if (poll(&p, 1, 30000) != 1)
            return {};
        m_conn = accept(m_listen, nullptr, nullptr);
        std::string head;
        char buf[512];
        while (m_conn >= 0 && head.find("\r\n\r\n") == std::string::npos) {
            pollfd c { m_conn, POLLIN, 0 };
            if (poll(&c, 1, 30000) != 1)
                break;
            const ssize_t n = recv(m_conn, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, size_t(n));
        }
        return head.substr(0, head.find("\r\n"));
    }
    void Send(const std::string& bytes)
    {
        if (m_conn >= 0)
            send(m_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // The client has not closed its end (nothing to read, no hang-up).
    bool ClientHolds() const
    {
        pollfd c { m_conn, POLLIN, 0 };
        return m_conn >= 0 && poll(&c, 1, 0) == 0;
    }
    // Waits until the client has closed its end: its request is over.
    bool WaitClientGone()
    {
        char buf[256];
        for (;;) {
            pollfd c { m_conn, POLLIN, 0 };
            if (m_conn < 0 || poll(&c, 1, 30000) != 1)
                return false;
            if (recv(m_conn, buf, sizeof buf, 0) <= 0)
                return true;
        }
    }
    void Hangup()
    {
        if (m_conn >= 0)
            close(m_conn);
        m_conn = -1;
    }

private:
    int m_listen = -1;
    int m_conn = -1;
    int m_port = 0;
};

std::vector<uint8_t> g_watermarkFrame(400 * 400 * 3, 0);

// A ceiling camera of 400 x 400 drawn into 320 x 240, on loopback at the port.
PANORAMA_SETUP VivotekAt(int port)
{
    PANORAMA_SETUP s;
    s.viewType = 1;
    s.cameraPosition = 1;
    s.vivotek.host = "127.0.0.1";
    s.vivotek.user = "admin";
    s.vivotek.password = "secret";
    s.vivotek.port = port;
    s.vivotek.inWidth = s.vivotek.inHeight = 400;
    s.vivotek.inData = g_watermarkFrame.data();
    s.vivotek.outWidth = 320;
    s.vivotek.outHeight = 240;
    return s;
}

} // namespace

// Each failed frame after an answer counts it and, unless done, asks again: six requests at
// most, none after the camera took one (a 200 with a body); a 404 or an empty 200 is no answer.
TEST(PanoramaVIVOTEK, WatermarkIsAskedAtMostSixTimesAndNeverAfterASuccess)
{
    for (int successAt : { 0, 3 }) {
        vyra::HttpResponder camera;
        std::atomic<int> calls = 0;
        camera.SetHandler([&](const vyra::HttpLoggedRequest&) -> std::optional<vyra::HttpScript> {
            const int n = ++calls;
            if (n == successAt)
                return vyra::HttpScript::Text("OK");
            return n % 2 ? vyra::HttpScript::Text("", 404) : vyra::HttpScript::Text("");
        });
        CPanorama_VIVOTEK e;
        ASSERT_TRUE(e.Init(VivotekAt(camera.Port())));
        ASSERT_TRUE(e.Render());
        EXPECT_EQ(camera.RequestCount(), 0) << "a frame the kit takes asks nothing";
        e.BreakInputForTests();
        for (int i = 0; i < 10; ++i) {
            EXPECT_FALSE(e.Render());
            ASSERT_TRUE(vyra::WaitPumping([&] { return !e.WatermarkAsking(); }, 30000));
        }
        EXPECT_EQ(calls, successAt ? successAt : 6);
        EXPECT_TRUE(e.WatermarkDone());
        const auto requests = camera.Requests();
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests.first().target, CPanorama_VIVOTEK::kWatermarkPath);
        EXPECT_EQ(requests.first().authScheme, "Basic");
        EXPECT_EQ(requests.first().authUser, "admin");
        EXPECT_EQ(requests.first().Header("User-Agent"), "Mollavex Browser");
    }
}

TEST(PanoramaVIVOTEK, FramesGoOnWhileTheCameraTakesItsTimeToAnswerTheWatermark)
{
    HeldCamera camera;
    ASSERT_GT(camera.Port(), 0);
    CPanorama_VIVOTEK e;
    // Time-outs far beyond the test: only the camera ends the request.
    e.SetWatermarkLimitsForTests(60000, 120000);
    ASSERT_TRUE(e.Init(VivotekAt(camera.Port())));
    e.BreakInputForTests();
    EXPECT_FALSE(e.Render());
    EXPECT_EQ(camera.TakeRequest(),
        std::string("GET ") + CPanorama_VIVOTEK::kWatermarkPath + " HTTP/1.1");
    // The pump's frames return while the camera holds the request, and ask nothing more.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(e.Render());
    EXPECT_TRUE(e.WatermarkAsking());
    EXPECT_TRUE(camera.ClientHolds());

    camera.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
    ASSERT_TRUE(vyra::WaitPumping([&] { return !e.WatermarkAsking(); }, 30000));
    EXPECT_FALSE(e.Render());
    EXPECT_TRUE(e.WatermarkDone());
    EXPECT_FALSE(e.Render());
    EXPECT_EQ(e.WatermarkFailures(), 0);
}

TEST(PanoramaVIVOTEK, DeletingTheEngineDoesNotWaitForAWatermarkRequestTheCameraHolds)
{
    HeldCamera camera;
    ASSERT_GT(camera.Port(), 0);
    auto* e = new CPanorama_VIVOTEK;
    e->SetWatermarkLimitsForTests(60000, 120000);
    ASSERT_TRUE(e->Init(VivotekAt(camera.Port())));
    e->BreakInputForTests();
    EXPECT_FALSE(e->Render());
    EXPECT_FALSE(camera.TakeRequest().empty());
    EXPECT_TRUE(e->WatermarkAsking());

    // The pump's thread deletes the engine while the camera holds the request: had the
    // deletion waited for it, the request would have ended (the client's end closed).
    delete e;
    EXPECT_TRUE(camera.ClientHolds()) << "the deletion waited for the camera";

    // The request ends when the camera answers; the answer reaches no engine.
    camera.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
    EXPECT_TRUE(camera.WaitClientGone());
}

// A camera that trickles its answer, each gap far inside the step time-outs, is given up at the
// request's 3 s deadline. The clock of the time-outs moves a second with every byte.
TEST(PanoramaVIVOTEK, TheWatermarkRequestEndsAtItsDeadlineHoweverTheCameraPacesItsAnswer)
{
    HeldCamera camera;
    ASSERT_GT(camera.Port(), 0);
    vyra::ManualClock clock;
    vyra::HttpClient::SetClockForTests(&clock);
    CPanorama_VIVOTEK e;
    e.SetWatermarkLimitsForTests(600000, CPanorama_VIVOTEK::kWatermarkDeadlineMs);
    ASSERT_TRUE(e.Init(VivotekAt(camera.Port())));
    e.BreakInputForTests();
    EXPECT_FALSE(e.Render());
    EXPECT_FALSE(camera.TakeRequest().empty());
    const std::string reply
        = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + std::string(200, 'x');
    size_t sent = 0;
    while (e.WatermarkAsking() && sent < reply.size()) {
        camera.Send(reply.substr(sent++, 1));
        clock.Advance(1000);
        vyra::PumpMessages(20);
    }
    ASSERT_TRUE(vyra::WaitPumping([&] { return !e.WatermarkAsking(); }, 30000));
    vyra::HttpClient::SetClockForTests(nullptr);
    EXPECT_GE(sent * 1000, size_t(CPanorama_VIVOTEK::kWatermarkDeadlineMs)) << sent << " bytes";
    EXPECT_LT(sent, 30u) << "given up long after the deadline";
    // The answer it never finished counts as a failure at the next failed frame.
    EXPECT_FALSE(e.Render());
    EXPECT_EQ(e.WatermarkFailures(), 1);
    EXPECT_FALSE(e.WatermarkDone());
}
