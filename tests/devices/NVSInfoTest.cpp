#include "devices/NVSInfo.h"

#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/SiteInfo.h"

#include "tests/devices/DeviceTestSupport.h"

#include "xml/XmlDocument.h"

#include "platform/core/Waits.h"

#include <pugixml.hpp>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

using devtest::SimFixture;

namespace {

const std::string kNvrKey = "127.0.0.1:1095";
const std::string kCameraPort = "21400";
const std::string kCameraKey = "127.0.0.1:" + kCameraPort;
const QString kChannelId = QStringLiteral("5b1d2a40-0c7e-4e61-9a0b-7d0000000001");

// A maker's NVR whose one channel is a camera of the world, which the NVR's entry has run on a
// connection of its own.
std::shared_ptr<CNVSInfo> OwnConnectionNvr()
{
    const bool loaded = vyrasim::SimControl::LoadWorldText(
        "<VyraSimWorld><NVR family='moll' host='127.0.0.1' port='1095' user='admin' "
        "password='admin' maxConnections='8'><Channel id='"
        + kChannelId.toStdString() + "' name='Yard' ip='127.0.0.1' port='" + kCameraPort
        + "' plugin='Mollavex' user='admin' password='admin'><Stream width='64' height='48' "
          "codec='JPEG'/></Channel></NVR><Camera host='127.0.0.1' port='"
        + kCameraPort
        + "' plugin='8' user='admin' password='admin'><Stream width='64' height='48' "
          "codec='JPEG'/></Camera></VyraSimWorld>");
    EXPECT_TRUE(loaded);
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetID(QStringLiteral("nvr-1"));
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetPort(QStringLiteral("1095"), 0);
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    nvr->StoreOwnConnection(kChannelId, true);
    return nvr;
}

int ConnectsToCamera()
{
    int n = 0;
    for (const auto& c : vyrasim::SimControl::CallLog())
        n += c.name == "Cr_Si" && c.args.size() > 1 && c.args[1] == kCameraPort ? 1 : 0;
    return n;
}

} // namespace

// A channel on its own connection whose camera does not answer is retried by its reconnect
// thread. A cell asking it to play (the Liveview tab shown again, a tour step, a drop) leaves
// the connect to that thread: none on the asking thread, which a silent camera would hold.
TEST_F(SimFixture, PlayingAChannelThatIsRetriedMakesNoConnectOnTheAskingThread)
{
    auto nvr = OwnConnectionNvr();
    vyrasim::SimControl::RefuseConnect(kCameraKey, VYRA_INVALIDURL, -1);
    ASSERT_TRUE(nvr->Connect(-1));
    const auto channel = nvr->FindChannelShared(kChannelId);
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->IsDirectMode());
    ASSERT_TRUE(channel->IsReconnecting());
    EXPECT_TRUE(channel->IsConnectionLost());
    ASSERT_EQ(ConnectsToCamera(), 1);

    CDeviceManager manager;
    manager.AddDevice(nvr);
    EXPECT_TRUE(manager.PlayDevice(nvr->GetID() + QLatin1Char('/') + kChannelId));
    EXPECT_EQ(ConnectsToCamera(), 1);
    EXPECT_FALSE(channel->IsConnected());
}

// An NVR deleted while it is unreachable leaves no reconnection of its channels running, even
// while something else still holds the NVR: none of those threads may end up letting it go.
TEST_F(SimFixture, RemovingAnNvrEndsItsChannelsOwnReconnections)
{
    for (const bool asNvr : { false, true }) {
        SCOPED_TRACE(asNvr ? "DeleteNVR" : "RemoveDevice");
        auto nvr = OwnConnectionNvr();
        vyrasim::SimControl::RefuseConnect(kCameraKey, VYRA_INVALIDURL, -1);
        ASSERT_TRUE(nvr->Connect(-1));
        const auto channel = nvr->FindChannelShared(kChannelId);
        ASSERT_TRUE(channel && channel->IsReconnecting());
        CDeviceManager manager;
        manager.AddDevice(nvr);
        if (asNvr)
            manager.DeleteNVR(nvr->GetID());
        else
            manager.RemoveDevice(nvr->GetID());
        EXPECT_EQ(manager.GetDeviceCount(false), 0);
        EXPECT_FALSE(channel->IsReconnecting());
        nvr->Disconnect(true);
    }
}

// The NVR's reconnection connects it again, then waits for its channels on their own
// connection, whose camera takes the connect and never answers. The program's end
// (DisconnectAll) ends that connect too: it does not wait for it.
TEST_F(SimFixture, DisconnectAllEndsTheChannelConnectsOfAnNvrReconnection)
{
    devtest::SteppingClock stepping; // the keep-alive's periods pass
    CDeviceClock::Set(&stepping);
    auto nvr = OwnConnectionNvr();
    auto& frame = MakeFrame();
    // As the main window does: the reconnection's report marks the attempt done.
    frame.onCommand = [&nvr](int id, const QString&) {
        if (id == ID_NVR_RECONNECTED && nvr)
            nvr->SetReconnectIdle(true);
    };
    ASSERT_TRUE(nvr->Connect(-1));
    const auto channel = nvr->FindChannelShared(kChannelId);
    ASSERT_TRUE(channel && channel->IsConnected());
    // From now on the camera's connects wait for an engine time that only the test moves.
    vyrasim::SimControl::UseManualClock(vyrasim::SimControl::NowMs());
    vyrasim::SimControl::SetConnectDelay(kCameraKey, 3600000);
    vyrasim::SimControl::SetKeepAliveScript(kNvrKey, "fff");
    ASSERT_TRUE(
        vyra::WaitPumping([] { return vyrasim::SimControl::WaitingConnects() == 1; }, 60000))
        << "the reconnection waits for the channel's connect";

    CDeviceManager manager;
    manager.AddDevice(nvr);
    // A faulty build would wait for ever: its held connect is let go after a minute, and told.
    std::atomic<bool> done { false };
    std::atomic<int> forced { 0 };
    std::thread unstick([&] {
        QElapsedTimer patience;
        patience.start();
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (patience.elapsed() > 60000 && forced.load() == 0) {
                ++forced;
                vyrasim::SimControl::AdvanceClock(3600000);
            }
        }
    });
    manager.DisconnectAll();
    done = true;
    unstick.join();
    EXPECT_EQ(forced.load(), 0) << "the end waited for the channel's connect";
    EXPECT_EQ(vyrasim::SimControl::WaitingConnects(), 0);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
    frame.onCommand = nullptr;
    nvr.reset();
    vyrasim::SimControl::UseSystemClock();
    CDeviceClock::Set(&m_clock);
}

namespace {

QByteArray g_savedInRebuild;

// A save of the NVR's entry made as soon as a rebuild publishes its channels.
void SaveAtPublish(CNVSInfo& nvr)
{
    vyra::CXmlDocument doc;
    vyra::IEnXMLDOMElement e = doc.AppendRootElement(QStringLiteral("NVR"));
    nvr.SaveSettingXml(doc, e);
    g_savedInRebuild = doc.SaveToBytes();
}

} // namespace

// A save while a connect rebuilds the channels (the reconnection's, on its thread) writes the
// operator's stream, volume and event tick of each channel, never the new channels' defaults.
TEST_F(SimFixture, ASaveDuringAChannelRebuildKeepsTheOperatorsChannelChoices)
{
    const struct {
        const char* plugin;
        const char* port;
    } kinds[] = { { "MollNVRLV", "1095" }, { "KestNVRLV", "18000" } };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.plugin);
        auto nvr = CNVSInfo::CreateByPlugin(QString::fromLatin1(kind.plugin), nullptr);
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        nvr->SetPort(QString::fromLatin1(kind.port), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        CHANNEL_SETTING chosen;
        chosen.StreamType = 0;
        chosen.Volume = 44;
        chosen.EnableFromRecord = true;
        chosen.AdvEventCheck = false;
        nvr->StoreChannelSetting(0, chosen);
        g_savedInRebuild.clear();
        CNVSInfo::SetChannelsPublishedHook(&SaveAtPublish);
        const bool connected = nvr->Connect(-1);
        CNVSInfo::SetChannelsPublishedHook(nullptr);
        ASSERT_TRUE(connected);

        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(g_savedInRebuild.constData(), size_t(g_savedInRebuild.size())))
            << "saved when the channels were published";
        const pugi::xml_node site
            = doc.document_element().find_child_by_attribute("Site", "Index", "0");
        ASSERT_TRUE(site) << g_savedInRebuild.constData();
        EXPECT_STREQ(site.attribute("StreamType").value(), "0");
        EXPECT_STREQ(site.attribute("Volume").value(), "44");
        EXPECT_STREQ(site.attribute("EnableFromRecord").value(), "1");
        EXPECT_STREQ(site.attribute("AdvEventCheck").value(), "0");
        EXPECT_TRUE(nvr->Disconnect(true));
    }
}

// A disconnect on the user-interface thread waits for the NVR's reconnect to go idle while
// events run. Here the owner lets the NVR go inside that wait (as the device list does when
// it is cleared): the disconnect still ends on a live object, releases the connection, and the
// NVR goes once the disconnect returns.
TEST_F(SimFixture, AnNvrLetGoWhileItsDisconnectWaitsGoesAfterTheDisconnect)
{
    MakeFrame();
    const struct {
        const char* plugin;
        const char* port;
    } kinds[] = { { "MollNVRLV", "1095" }, { "KestNVRLV", "18000" }, { "KestNVRPB", "18000" } };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.plugin);
        std::shared_ptr<CNVSInfo> nvr
            = CNVSInfo::CreateByPlugin(QString::fromLatin1(kind.plugin), nullptr);
        ASSERT_TRUE(nvr);
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        nvr->SetPort(QString::fromLatin1(kind.port), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        ASSERT_TRUE(nvr->Connect(-1));
        const std::string key = std::string("127.0.0.1:") + kind.port;
        ASSERT_EQ(vyrasim::SimControl::ConnectionCount(key), 1);
        const std::weak_ptr<CNVSInfo> watch = nvr;
        CNVSInfo* const device = nvr.get();
        device->SetReconnectIdle(false); // a reconnect is still under way
        int deletions = 0;
        const int hook = vyra::AddHostileWaitHook([&] {
            if (!nvr)
                return;
            ++deletions;
            nvr->SetReconnectIdle(true);
            nvr.reset();
        });
        vyra::SetHostileWaits(true);
        EXPECT_TRUE(device->DisconnectFor(device));
        vyra::SetHostileWaits(false);
        vyra::RemoveHostileWaitHook(hook);
        EXPECT_EQ(deletions, 1) << "the owner let go inside the wait";
        EXPECT_TRUE(watch.expired()) << "gone once the disconnect returned";
        EXPECT_EQ(vyrasim::SimControl::ConnectionCount(key), 0);
    }
}
