// The LAN searcher, the found-device map and the web-port query against a device stand-in on
// 127.0.0.1 (requests go to its port there; nothing is multicast).
#include "devicemgmt/VyraClientControl.h"
#include "devicemgmt/search/Search.h"
#include "devicemgmt/search/SearchDeviceInfo.h"
#include "devicemgmt/search/WebPortQuery.h"
#include "tests/devicemgmt/LanResponder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace vyra;

namespace {

// A clock that moves on by a fixed step at every look.
class SteppingClock : public vyra::ManualClock {
public:
    explicit SteppingClock(uint64_t step)
        : m_step(step)
    {
    }
    uint64_t NowMs() override
    {
        Advance(m_step);
        return ManualClock::NowMs();
    }

private:
    uint64_t m_step;
};

class Listener : public ISearchDevicesListener {
public:
    void OnDeviceFound(const SEARCH_DEVICE_INFO& info) override { found.push_back(info); }
    std::vector<SEARCH_DEVICE_INFO> found;
};

// Waits for the round's end, then delivers what it posted.
void WaitRound(CVyraClientControl& control)
{
    QElapsedTimer t;
    t.start();
    while (!control.IsSearchDone() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

const std::vector<LanResponder::Device> kDevices = {
    { "S-NVR East", "00:1B:FE:40:00:01", "127.0.0.1", "QV100", "8080" },
    { "Yard", "00:1B:FE:40:00:02", "999.1.1.1", "QV200", "99999" },
    { "Other brand", "00:1B:FE:40:00:03", "127.0.0.1", "XY-QV-100", "80" },
};

} // namespace

TEST(LanSearch, RoundFindsEachDeviceOnceAndMergesSightings)
{
    LanResponder responder(kDevices);
    CVyraClientControl control;
    control.SetSearchNet(LoopbackNet(responder.Port()));
    Listener listener;
    control.AddSearchListener(&listener);
    control.AddSearchListener(&listener);
    EXPECT_TRUE(control.IsSearchDone());
    ASSERT_TRUE(control.StartSearch());
    EXPECT_FALSE(control.StartSearch()); // one round at a time
    WaitRound(control);
    ASSERT_TRUE(control.Searcher()->LastError().isEmpty())
        << control.Searcher()->LastError().toStdString();
    EXPECT_EQ(control.FoundDeviceCount(), 2); // "QV-" models are not ours
    ASSERT_GE(listener.found.size(), 2u);

    SEARCH_DEVICE_INFO east, yard;
    ASSERT_TRUE(control.CopyFoundDevice(QStringLiteral("00:1B:FE:40:00:01"), east));
    ASSERT_TRUE(control.CopyFoundDevice(QStringLiteral("00:1B:FE:40:00:02"), yard));
    EXPECT_EQ(east.GetDeviceName(), "S-NVR East");
    EXPECT_EQ(east.GetIP(), "127.0.0.1");
    EXPECT_EQ(east.httpPort.port, 8080);
    EXPECT_EQ(east.protocol, 1);
    EXPECT_EQ(east.kind, SEARCH_DEVICE_INFO::KindNVR2);
    EXPECT_TRUE(east.IsUsable());
    EXPECT_EQ(yard.GetIP(), "999.1.1.1"); // shown as received, never used
    EXPECT_FALSE(yard.IsUsable());

    // A second round merges into the same records.
    const QDateTime first = east.lastSeen;
    listener.found.clear();
    ASSERT_TRUE(control.StartSearch());
    WaitRound(control);
    EXPECT_EQ(control.FoundDeviceCount(), 2);
    ASSERT_TRUE(control.CopyFoundDevice(QStringLiteral("00:1B:FE:40:00:01"), east));
    EXPECT_GE(east.lastSeen, first);
    EXPECT_EQ(east.protocol, 1);
    control.RemoveSearchListener(&listener);
}

TEST(LanSearch, RequestsAreBoundedEvenWhenRequestsAndJunkComeBack)
{
    // The round's clock moves 10 ms at every look, so the count of requests depends only on
    // the round's rules, not on how fast this machine runs. Looks come in pairs per step, so a
    // request that follows the interval goes out at 200, 400, 600 and 800 ms of a 1000 ms round.
    struct Case {
        int resendMs; // 0: the default
        int roundMs;
        int requests;
    } cases[] = {
        { 200, 1000, 1 + 4 },
        { 0, 3000, 1 + 2 }, // one second between requests unless told otherwise
    };
    for (const Case& c : cases) {
        for (bool flood : { false, true }) {
            SCOPED_TRACE(testing::Message() << c.resendMs << (flood ? " flood" : ""));
            LanResponder responder(kDevices);
            responder.SetEcho(true);
            responder.SetFlood(flood);
            SteppingClock clock(10);
            SearchNet net = LoopbackNet(responder.Port(), c.roundMs);
            net.clock = &clock;
            net.waitMs = 5;
            net.resendMs = c.resendMs ? c.resendMs : SearchNet().resendMs;
            CQXMulticastSearch search(net);
            ASSERT_TRUE(search.Start());
            while (!search.IsDone())
                std::this_thread::yield();
            EXPECT_TRUE(search.LastError().isEmpty());
            EXPECT_EQ(search.RequestsSent(), c.requests);
            // Replies and junk never end the round early: it ran its whole length.
            EXPECT_GE(clock.NowMs(), uint64_t(c.roundMs));
        }
    }
}

TEST(LanSearch, StopEndsALongRoundAtItsNextStep)
{
    LanResponder responder(std::vector<LanResponder::Device> {});
    CQXMulticastSearch search(LoopbackNet(responder.Port(), 60000));
    ASSERT_TRUE(search.Start());
    QElapsedTimer t;
    t.start();
    search.Stop();
    while (!search.IsDone() && t.elapsed() < 5000)
        std::this_thread::yield();
    EXPECT_TRUE(search.IsDone());
    EXPECT_LT(t.elapsed(), 2000);
}

TEST(LanSearch, WebPortQueryAnsweredIgnoredAndUnanswered)
{
    std::vector<LanResponder::Device> devices = kDevices;
    devices[1].portMac = "00:1B:FE:40:00:99"; // answers in another device's name
    devices[2].answersPorts = false;
    devices[2].model = "QV300";
    LanResponder responder(devices);
    const SearchNet net = LoopbackNet(responder.Port());
    struct Case {
        int device;
        int result;
    } cases[] = { { 0, 0 }, { 1, -2 }, { 2, -2 } };
    for (const Case& c : cases) {
        const auto raw = LanResponder::Reply(devices[size_t(c.device)]);
        const auto reply = lansearch::ParseSearchReply(raw.data(), raw.size());
        ASSERT_TRUE(reply) << c.device;
        SEARCH_DEVICE_INFO record;
        record.FillFromSearchReply(*reply);
        record.timeoutMs = 400;
        QueryWebPort(record, net);
        EXPECT_EQ(record.result, c.result) << c.device;
        EXPECT_EQ(record.timeoutMs, 30000);
        QString scheme, address;
        int port = 0;
        record.GetWebAccess(scheme, address, port);
        if (c.result == 0) {
            EXPECT_EQ(scheme, "http");
            EXPECT_EQ(port, 8080);
            EXPECT_EQ(record.GetWebURL().toString(), "https://127.0.0.1:8443");
        } else {
            EXPECT_EQ(record.httpsPort.enabled, 0) << c.device; // ports left as they were
        }
    }
}

TEST(LanSearch, RecordsMergeHoldAndLogin)
{
    const auto raw = LanResponder::Reply(
        { "Gate", "00:1B:FE:40:00:07", "10.0.0.5", "ABCDEFGHIJKLMNOPQRST", "0" });
    SEARCH_DEVICE_INFO info;
    info.FillFromSearchReply(*lansearch::ParseSearchReply(raw.data(), raw.size()));
    info.protocol = 1;
    EXPECT_EQ(info.GetShortModel(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(info.GetModel(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(info.httpPort.port, 80);

    CSearchDeviceMap map;
    map.Update(info.GetMAC(), info);
    SEARCH_DEVICE_INFO renamed = info;
    renamed.deviceName = QStringLiteral("Gate 2");
    map.Update(info.GetMAC(), renamed);
    SEARCH_DEVICE_INFO* stored = nullptr;
    ASSERT_TRUE(map.Lookup(info.GetMAC(), &stored));
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(stored->GetDeviceName(), "Gate 2");
    EXPECT_EQ(stored->protocol, 1);
    stored->hold = true;
    renamed.deviceName = QStringLiteral("Gate 3");
    map.Update(info.GetMAC(), renamed);
    EXPECT_EQ(stored->GetDeviceName(), "Gate 2"); // a held record takes no merge

    EXPECT_TRUE(info.SetLoginUser(QString(29, QLatin1Char('u'))));
    EXPECT_FALSE(info.SetLoginPassword(QString(30, QLatin1Char('p'))));
    EXPECT_TRUE(info.SetLoginPassword(QStringLiteral("pässwort")));
    QString user, password;
    info.GetLogin(user, password);
    EXPECT_EQ(user, QString(29, QLatin1Char('u')));
    EXPECT_EQ(password, "pässwort");
}

// The record's login fields hold 29 bytes of UTF-8: a longer text is refused whole (the stored
// one kept), never stored shortened, whatever characters it is made of.
TEST(LanSearchTest, LoginTextIsMeasuredInBytesOfUtf8)
{
    const QChar zhe(0x0416); // two bytes of UTF-8
    const struct {
        QString text;
        bool stored;
    } cases[] = {
        { QString(29, QLatin1Char('u')), true },
        { QString(30, QLatin1Char('u')), false },
        { QString(14, zhe), true }, // 28 bytes
        { QString(14, zhe) + QLatin1Char('u'), true }, // 29 bytes
        { QString(15, zhe), false }, // 30 bytes
        { QString(20, zhe), false },
    };
    for (const auto& c : cases) {
        for (const bool user : { true, false }) {
            SEARCH_DEVICE_INFO info;
            ASSERT_TRUE(info.SetLoginUser(QStringLiteral("before")));
            ASSERT_TRUE(info.SetLoginPassword(QStringLiteral("before")));
            const bool ok = user ? info.SetLoginUser(c.text) : info.SetLoginPassword(c.text);
            QString storedUser, storedPassword;
            info.GetLogin(storedUser, storedPassword);
            const QString& stored = user ? storedUser : storedPassword;
            EXPECT_EQ(ok, c.stored) << c.text.size() << " user " << user;
            EXPECT_EQ(stored.toStdString(), c.stored ? c.text.toStdString() : std::string("before"))
                << c.text.size() << " user " << user;
        }
    }
}
