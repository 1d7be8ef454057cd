/*
 * Checks how connects to the simulated device world end: with an id, with a reason code, after a
 * delay or by being aborted. Tests set up the world through SimControl, call Connect and compare
 * its result with the separate error output, then release what they opened. Blocking connects run
 * on threads of their own, and the test waits until the simulator or a scripted server reports
 * them as held before it moves the clock or aborts. Scripted servers on the loopback address stand
 * in for peers outside the simulated world.
 */
#include "SimTestUtil.h"

#include "tests/common/ScriptedTcpServer.h"
#include "tests/common/TestEnv.h"

#include <chrono>
#include <functional>
#include <future>

using namespace simtest;
using vyrasim::SimControl;

namespace {

class EngineConnectTest : public SimTest { };

TEST_F(EngineConnectTest, ErrorCodesHaveTheirFixedValues)
{
    // The result of a connect carries ids and reasons in one integer: ids are 0 or greater and the
    // reasons are negative.
    EXPECT_EQ(VYRA_INVALIDID, -1);
    EXPECT_EQ(VYRA_INVALIDPLUGIN, -4);
    EXPECT_EQ(VYRA_INVALIDURL, -5);
    EXPECT_EQ(VYRA_AUTHENTICATIONERR, -6);
    EXPECT_EQ(VYRA_CONNECT_MAX, -8);
}

// One connect and its outcome. An expected value of 0 means any valid id, since the id itself is
// not predictable from the row.
struct ConnectCase {
    const char* what;
    std::string host;
    int port;
    const char* user;
    const char* password;
    int siteType;
    int expected; // 0: a connection id
};

TEST_F(EngineConnectTest, ConnectAnswersTheReasonAsResultAndError)
{
    // The rows separate two kinds of refusal: nothing at the host and port gives VYRA_INVALIDURL,
    // while a device that is there but does not match the site type gives VYRA_INVALIDPLUGIN. Port
    // 1095, for example, refuses the camera code and accepts the maker's live and playback types.
    const ConnectCase cases[] = {
        { "camera ok", "127.0.0.1", 18081, "admin", "admin", VYRA_PLUGIN_MOLLAVEX, 0 },
        { "camera over ONVIF", "127.0.0.1", 18081, "admin", "admin", VYRA_PLUGIN_ONVIF, 0 },
        { "wrong password", "127.0.0.1", 18081, "admin", "nope", VYRA_PLUGIN_MOLLAVEX,
            VYRA_AUTHENTICATIONERR },
        { "null password", "127.0.0.1", 18081, "admin", nullptr, VYRA_PLUGIN_MOLLAVEX,
            VYRA_AUTHENTICATIONERR },
        { "no such port", "127.0.0.1", 18999, "admin", "admin", VYRA_PLUGIN_MOLLAVEX,
            VYRA_INVALIDURL },
        { "no such host", "10.9.9.9", 18081, "admin", "admin", VYRA_PLUGIN_MOLLAVEX,
            VYRA_INVALIDURL },
        { "other vendor", "127.0.0.1", 18081, "admin", "admin", VYRA_PLUGIN_AXIS,
            VYRA_INVALIDPLUGIN },
        { "camera code on an NVR", "127.0.0.1", 1095, "admin", "admin", VYRA_PLUGIN_MOLLAVEX,
            VYRA_INVALIDPLUGIN },
        { "other family's site type", "127.0.0.1", 1095, "admin", "admin", VYRA_SITE_KEST_LIVE,
            VYRA_INVALIDPLUGIN },
        { "maker's live NVR", "127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_LIVE, 0 },
        { "maker's playback NVR", "127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_PLAYBACK, 0 },
        { "second family live", "127.0.0.1", 18000, "admin", "admin", VYRA_SITE_KEST_LIVE, 0 },
        { "second family playback", "127.0.0.1", 18000, "admin", "admin", VYRA_SITE_KEST_PLAYBACK,
            0 },
    };
    for (const ConnectCase& c : cases) {
        // Starting from 1 shows that a successful connect really writes 0 and does not just leave
        // the variable alone.
        int error = 1;
        const int id = Connect(c.host, c.port, c.user, c.password, c.siteType, 1, &error);
        if (c.expected == 0) {
            EXPECT_GE(id, 0) << c.what;
            EXPECT_EQ(error, 0) << c.what;
            // Each connection is released before the next row, which also lets the count after the
            // loop come out at zero.
            EXPECT_TRUE(Release(id)) << c.what;
        } else {
            EXPECT_EQ(id, c.expected) << c.what;
            EXPECT_EQ(error, c.expected) << c.what;
        }
    }
    EXPECT_EQ(SimControl::ConnectionCount(), 0);
}

// With reach on, a connect to an address outside the world tells what it found there; the
// world's devices answer to a name of their address too. Reset turns reach off again, and then
// nothing is looked for.
TEST_F(EngineConnectTest, AnAddressOutsideTheWorldTellsWhatTheNetworkFound)
{
    vyra::test::ScriptedTcpServer silent; // accepts and never says a word
    silent.SetSilent(true);
    vyra::test::ScriptedTcpServer other; // another kind of service: it greets at once
    other.SetGreeting({ "220 ready\r\n" });
    // A server that failed to listen would look like a closed port and give misleading results
    // below.
    ASSERT_TRUE(silent.IsListening() && other.IsListening());
    // The second value limits how long a look may take. It is what ends the row with the silent
    // peer, so it is kept short here.
    SimControl::SetReach(true, 500);
    const struct {
        const char* what;
        std::string host;
        int port;
        int expected;
    } cases[] = {
        { "a name that never resolves", "nohost.invalid", 18000, VYRA_HOSTNOTFOUND },
        { "the same with a trailing dot and capitals", "NoHost.INVALID.", 18000,
            VYRA_HOSTNOTFOUND },
        { "no host at all", "", 18000, VYRA_HOSTNOTFOUND },
        { "a closed port", "127.0.0.1", vyra::test::ClosedLoopbackPort(), VYRA_CONNECTREFUSED },
        { "a peer that accepts and never answers", "127.0.0.1", silent.Port(), VYRA_NOANSWER },
        { "another service", "127.0.0.1", other.Port(), VYRA_INVALIDURL },
        { "a port out of range", "127.0.0.1", 99999, VYRA_INVALIDURL },
    };
    for (const auto& c : cases) {
        int error = 1;
        EXPECT_EQ(
            Connect(c.host, c.port, "admin", "admin", VYRA_SITE_KEST_LIVE, 1, &error), c.expected)
            << c.what;
        EXPECT_EQ(error, c.expected) << c.what;
    }
    // One row points at the silent server, so a count of 1 shows that the look dialled it once,
    // without a second try.
    EXPECT_EQ(silent.ConnectionCount(), 1);

    const int byName = Connect("localhost", 18000, "admin", "admin", VYRA_SITE_KEST_LIVE);
    EXPECT_GE(byName, 0) << "localhost is the world's 127.0.0.1";
    // The connection is counted under the device's numeric address although it was opened by name.
    EXPECT_EQ(SimControl::ConnectionCount("127.0.0.1:18000"), 1);
    Release(byName);

    SimControl::Reset();
    // The same address gave VYRA_NOANSWER while reach was on; now it is simply not part of the
    // world.
    EXPECT_EQ(Connect("127.0.0.1", silent.Port(), "admin", "admin", VYRA_SITE_KEST_LIVE),
        VYRA_INVALIDURL);
    EXPECT_EQ(Connect("localhost", 18000, "admin", "admin", VYRA_SITE_KEST_LIVE), VYRA_INVALIDURL);
    EXPECT_EQ(silent.ConnectionCount(), 1) << "nothing looked for with reach off";
}

// A connect held by a peer that accepts and never answers, or by a slow device of the world,
// ends at once when its thread's connects are ended (a device's reconnection being stopped, the
// program closing): nothing waits out the look's time-out or the delay. Ending one thread's
// connects leaves another thread's alone; ending all reaches that one too.
TEST_F(EngineConnectTest, AHeldConnectEndsAtOnceWhenItsThreadsConnectsAreEnded)
{
    vyra::test::ScriptedTcpServer silent;
    silent.SetSilent(true);
    ASSERT_TRUE(silent.IsListening());
    // This limit and the delay below are far longer than the 30 seconds the test allows, so a
    // connect that ends in time was ended by the abort and not by running out.
    SimControl::SetReach(true, 120000);
    SimControl::SetConnectDelay(kJpegCam, 3600000); // the manual clock never gets there
    // How many connects are held, and the connect itself.
    const struct {
        const char* what;
        std::function<int()> held;
        std::function<int()> connect;
    } cases[] = {
        { "a look at a silent peer", [&] { return silent.ConnectionCount(); },
            [&] {
                return Connect("127.0.0.1", silent.Port(), "admin", "admin", VYRA_SITE_KEST_LIVE);
            } },
        { "a slow device of the world", [] { return SimControl::WaitingConnects(); },
            [] { return Connect("127.0.0.1", 18081, "admin", "admin", VYRA_PLUGIN_MOLLAVEX); } },
    };
    // A bounded wait: it tells whether the connect's result arrived within 30 seconds.
    const auto ends = [](std::future<int>& f) {
        return f.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    // Polls every 5 ms up to a deadline. The condition is evaluated once more at the end, so a
    // change during the last sleep still counts.
    const auto waitFor = [](const std::function<bool()>& pred) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!pred() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pred();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Later checks are relative to this number, so they do not rely on the counter starting at
        // zero.
        const int before = c.held();
        std::packaged_task<int()> first(c.connect), second(c.connect);
        // The futures have to be fetched before the tasks are moved into their threads.
        std::future<int> firstDone = first.get_future(), secondDone = second.get_future();
        std::thread a(std::move(first));
        // The first connect must be held before the second starts, and both before the abort;
        // otherwise the abort could come before there is anything to end.
        ASSERT_TRUE(waitFor([&] { return c.held() == before + 1; }));
        std::thread b(std::move(second));
        ASSERT_TRUE(waitFor([&] { return c.held() == before + 2; }));
        // The id has to be taken while the thread is still joinable; after join() it no longer
        // names the thread.
        VyraMonitor_AbortConnectsOn(a.get_id());
        EXPECT_TRUE(ends(firstDone));
        // A zero wait just polls: a time-out status means that the second connect has not
        // returned.
        EXPECT_EQ(secondDone.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
            << "the other thread's connect runs on";
        VyraMonitor_AbortConnects();
        EXPECT_TRUE(ends(secondDone));
        a.join();
        b.join();
        // An aborted connect reports the same reason as a peer that does not answer, for the
        // silent server and for the slow device alike.
        EXPECT_EQ(firstDone.get(), VYRA_NOANSWER);
        EXPECT_EQ(secondDone.get(), VYRA_NOANSWER);
    }
    EXPECT_EQ(SimControl::ConnectionCount(), 0);
}

TEST_F(EngineConnectTest, ConnectionLimitRefusesWithConnectMax)
{
    // The Axis camera takes two connections.
    const int a = Connect("127.0.0.1", 18082, "root", "pass", VYRA_PLUGIN_AXIS);
    const int b = Connect("127.0.0.1", 18082, "root", "pass", VYRA_PLUGIN_AXIS);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    // Both places are still taken by a and b, so the third connect is refused although address and
    // login are right.
    EXPECT_EQ(Connect("127.0.0.1", 18082, "root", "pass", VYRA_PLUGIN_AXIS), VYRA_CONNECT_MAX);
    EXPECT_TRUE(Release(a));
    EXPECT_FALSE(Release(a)) << "a released id is unknown";
    // Releasing a freed one place while b keeps the other, so this connect fits within the limit
    // again.
    const int c = Connect("127.0.0.1", 18082, "root", "pass", VYRA_PLUGIN_AXIS);
    EXPECT_GE(c, 0);
    EXPECT_NE(c, a) << "ids are not reused";
}

TEST_F(EngineConnectTest, InjectedRefusalsGiveEachCodeThenClear)
{
    for (int code : { VYRA_INVALIDID, VYRA_INVALIDPLUGIN, VYRA_INVALIDURL, VYRA_AUTHENTICATIONERR,
             VYRA_CONNECT_MAX }) {
        // The last argument limits the refusal to one connect. Without it, as further down, the
        // refusal stays until it is set again with code 0.
        SimControl::RefuseConnect(kJpegCam, code, 1);
        int error = 0;
        EXPECT_EQ(Connect("127.0.0.1", 18081, "admin", "admin", 8, 1, &error), code);
        EXPECT_EQ(error, code);
        const int id = Connect("127.0.0.1", 18081, "admin", "admin", 8);
        EXPECT_GE(id, 0) << "a one-time refusal clears itself";
        Release(id);
    }
    SimControl::RefuseConnect(kJpegCam, VYRA_INVALIDURL);
    EXPECT_EQ(Connect("127.0.0.1", 18081, "admin", "admin", 8), VYRA_INVALIDURL);
    EXPECT_EQ(Connect("127.0.0.1", 18081, "admin", "admin", 8), VYRA_INVALIDURL);
    SimControl::RefuseConnect(kJpegCam, 0);
    const int id = Connect("127.0.0.1", 18081, "admin", "admin", 8);
    EXPECT_GE(id, 0);
    Release(id);
}

TEST_F(EngineConnectTest, ConnectWaitsForItsDelayOnTheEngineClock)
{
    SimControl::SetConnectDelay(kJpegCam, 5000);
    // The value -100 is neither an id nor one of the reason codes, so it marks a connect that has
    // not returned.
    std::atomic<int> id { -100 };
    std::thread t([&] { id = Connect("127.0.0.1", 18081, "admin", "admin", 8); });
    // The clock may move only after the connect is waiting; time advanced earlier would not count
    // towards its delay.
    while (SimControl::WaitingConnects() == 0)
        std::this_thread::yield();
    // The connect cannot finish before the clock has moved on by the delay.
    for (int i = 0; i < 4; ++i) {
        // Four steps make 4000 of the 5000, so the connect must still be held after each; the
        // fifth step below completes the delay.
        SimControl::AdvanceClock(1000);
        EXPECT_EQ(id.load(), -100);
    }
    SimControl::AdvanceClock(1000);
    t.join();
    EXPECT_GE(id.load(), 0);
    Release(id);
}

TEST_F(EngineConnectTest, CallLogRecordsArgumentsButNoPassword)
{
    // Clearing the log first drops entries from setup, so the last entry after the connect belongs
    // to that connect.
    SimControl::ClearCallLog();
    const int id = Connect("127.0.0.1", 18081, "admin", "admin", 8, 2);
    ASSERT_GE(id, 0);
    std::vector<vyrasim::SimCall> log = SimControl::CallLog();
    ASSERT_FALSE(log.empty());
    const vyrasim::SimCall& cr = log.back();
    EXPECT_EQ(cr.name, "Cr_Si");
    ASSERT_GE(cr.args.size(), 6u);
    EXPECT_EQ(cr.args[0], "127.0.0.1");
    EXPECT_EQ(cr.args[1], "18081");
    EXPECT_EQ(cr.args[2], "admin");
    // The password is replaced by its length: "admin" has 5 characters.
    EXPECT_EQ(cr.args[3], "<secret:5>");
    EXPECT_EQ(cr.args[4], "8");
    EXPECT_EQ(cr.args[5], "2");
    // Also searches the text form of the log, where user and password would stand side by side if
    // the password were written out.
    for (const std::string& line : SimControl::CallLogText())
        EXPECT_EQ(line.find("admin,admin"), std::string::npos) << line;
    Release(id);
    // The release is logged as well and ends with the id it was given.
    EXPECT_EQ(SimControl::CallLog().back().Text(), "De_Si(1;" + std::to_string(id) + ")");
}

} // namespace
