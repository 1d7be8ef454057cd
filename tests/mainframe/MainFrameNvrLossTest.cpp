// An NVR that the program loses and finds again, in the real main window: lost again while its
// reconnection waits for its next try, and marked lost by a moment without a network.
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "platform/core/NetState.h"
#include "platform/ui/MessageBox.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace vyra;

namespace {

// A device clock that moves only when the test moves it: the NVR's keep-alive and reconnect
// periods end where the test says, whatever the load. A sleep yields a millisecond.
class HeldClock : public ManualClock {
public:
    void SleepMs(uint64_t) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

class MainFrameNvrLossTest : public test::ClientFrameFixture {
protected:
    MainFrameNvrLossTest()
        : ClientFrameFixture(QStringLiteral("nvr-loss"))
    {
    }
    void TearDown() override
    {
        SetInternetConnectedProbe({});
        MessageBox::SetAutoAnswer(IDYES);
        ClientFrameFixture::TearDown();
        CNVSInfo::SetTimings({});
    }

    // One NVR of the maker's family at host (the family's port) with one channel, stored and
    // started.
    void StartWithNvr(const std::string& host)
    {
        const int port = 1095;
        m_key = host + ':' + std::to_string(port);
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText("<VyraSimWorld><NVR family='moll' host='"
            + host + "' port='" + std::to_string(port)
            + "' name='Yard NVR' user='admin' password='admin' maxConnections='8'>"
              "<Channel id='4f0c6a52-1d2e-4b7a-9c11-0e0000000001' name='Gate' "
              "ip='192.168.7.11'><Stream width='64' height='48' codec='JPEG'/></Channel>"
              "</NVR></VyraSimWorld>"));
        vyrasim::SimControl::UseManualClock(1765700000000);
        CDeviceClock::Set(&m_held);
        QDir().mkpath(DataFolder());
        QFile setting(DataPath(QStringLiteral("setting.xml")));
        ASSERT_TRUE(setting.open(QIODevice::WriteOnly));
        setting.write("<?xml version=\"1.0\"?>\n<Vyra_Client_Setting><Devices><NVR ID=\""
            + kNvrId.toUtf8() + "\" Name=\"Yard NVR\" IP=\"" + QByteArray::fromStdString(host)
            + "\" Port=\"" + QByteArray::number(port)
            + "\" Username=\"admin\" Password=\"admin\" PluginName=\"MollNVRLV\" Type=\"2\"/>"
              "</Devices></Vyra_Client_Setting>\n");
        setting.close();
        MessageBox::SetAutoAnswer(IDOK);
        StartFrameAndDocument();
        m_nvr = std::static_pointer_cast<CNVSInfo>(
            m_doc->GetDeviceManager().FindDeviceShared(kNvrId));
        ASSERT_TRUE(m_nvr);
        // Connected by the start, and the keep-alive thread has made its first exchange and
        // waits for the clock.
        ASSERT_TRUE(WaitPumping(
            [&] { return Watched() && vyrasim::SimControl::KeepAliveCount(m_key) >= 1; }, 20000));
    }

    // Moves the device clock by stepMs at each turn of the event loop until done holds.
    bool AdvanceUntil(const std::function<bool()>& done, uint64_t stepMs)
    {
        return WaitPumping(
            [&] {
                if (done())
                    return true;
                m_held.Advance(stepMs);
                return false;
            },
            30000);
    }

    // The device pane's Reconnect of the NVR, as the operator picks it.
    void ReconnectFromTheDevicePane()
    {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        ASSERT_TRUE(tab);
        tab->BuildDeviceTree();
        const auto found = tab->Tree()->findItems(
            QStringLiteral("Yard NVR"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty());
        tab->Tree()->SelectItem(found.first());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kReconnectDevice, {}));
    }
    // The NVR's icon in the device pane.
    int TreeIcon()
    {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        const auto found = tab ? tab->Tree()->findItems(
                               QStringLiteral("Yard NVR"), Qt::MatchExactly | Qt::MatchRecursive)
                               : QList<QTreeWidgetItem*>();
        return found.isEmpty() ? -1 : CDevicePanel::ItemIcon(found.first());
    }

    bool Watched() const
    {
        return m_nvr->IsConnected() && m_nvr->IsLinkUp() && !m_nvr->IsReconnectActive()
            && !m_nvr->IsConnectionLost();
    }

    const QString kNvrId = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b000000e1");
    std::string m_key;
    HeldClock m_held;
    std::shared_ptr<CNVSInfo> m_nvr;
};

} // namespace

// The NVR is lost and its first try fails; the operator reconnects it from the device pane
// while the reconnection waits for its next try, and it is lost again before that try: it is
// reconnected once it answers, and the device pane and the close still work.
TEST_F(MainFrameNvrLossTest, LostAgainAfterAManualReconnectItIsReconnected)
{
    CNVSInfo::Timings timings;
    timings.reconnectMs = 600000; // far beyond what the keep-alive needs to give up
    CNVSInfo::SetTimings(timings);
    StartWithNvr("127.0.0.1");

    // Lost; the first try fails and the reconnection waits for the next.
    vyrasim::SimControl::DropLink(m_key);
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            return m_nvr->IsReconnectActive() && !m_nvr->IsConnected() && m_nvr->IsReconnectIdle();
        },
        1000))
        << "the first try failed";

    // Back, and reconnected from the device pane well inside the wait.
    vyrasim::SimControl::RestoreLink(m_key);
    const int exchanges = vyrasim::SimControl::KeepAliveCount(m_key);
    ReconnectFromTheDevicePane();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Watched());
    ASSERT_TRUE(
        WaitPumping([&] { return vyrasim::SimControl::KeepAliveCount(m_key) > exchanges; }, 20000));

    // Lost again before the old reconnection's next try.
    vyrasim::SimControl::DropLink(m_key);
    ASSERT_TRUE(AdvanceUntil([&] { return m_nvr->IsReconnectActive() && !m_nvr->IsLinkUp(); }, 100))
        << "the keep-alive gave up";

    // Back: the next try finds it.
    vyrasim::SimControl::RestoreLink(m_key);
    ASSERT_TRUE(AdvanceUntil([&] { return Watched() && m_nvr->IsReconnectIdle(); }, 5000))
        << "reconnected";
    EXPECT_EQ(m_nvr->GetChannelCount(), 1);

    // The device pane's Reconnect is not held by anything the losses left behind.
    ReconnectFromTheDevicePane();
    EXPECT_TRUE(Watched());
}

// A moment without a network: the frame's network check marks the NVR on another computer and
// its channel lost. The network is back and the NVR answers its next keep-alive: it and its
// channel are back, as after a reconnection, and a loss the engine reports later is told.
TEST_F(MainFrameNvrLossTest, AfterAMomentWithoutANetworkTheNvrIsBackAtItsNextAnswer)
{
    StartWithNvr("192.0.2.50");
    const CNVSInfo::ChannelPtr gate = m_nvr->GetChannelAt(0);
    ASSERT_TRUE(gate);
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    tab->BuildDeviceTree();
    ASSERT_EQ(TreeIcon(), devtree::kIconMollNvr);

    std::atomic<bool> network { false };
    SetInternetConnectedProbe([&network] { return network.load(); });
    m_frame->SetTimer(8, 20);
    ASSERT_TRUE(WaitPumping(
        [&] { return m_nvr->IsConnectionLost() && gate->IsConnectionLost() && gate->IsOffline(); },
        20000))
        << "marked lost";
    EXPECT_EQ(TreeIcon(), devtree::kIconLost);

    network = true;
    ASSERT_TRUE(AdvanceUntil(
        [&] { return !m_nvr->IsConnectionLost() && TreeIcon() == devtree::kIconMollNvr; }, 1000))
        << "back at the next answer";
    EXPECT_FALSE(gate->IsConnectionLost());
    EXPECT_FALSE(gate->IsOffline());
    EXPECT_TRUE(m_nvr->IsConnected());
    EXPECT_EQ(m_nvr->GetChannelAt(0), gate) << "kept, not made anew";

    // The engine's report of a real loss is heard again (the keep-alive has not failed yet).
    vyrasim::SimControl::DropLink(m_key);
    std::thread flush([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flush);
    EXPECT_TRUE(WaitPumping([&] { return m_nvr->IsConnectionLost() && gate->IsOffline(); }, 20000))
        << "the engine's report";
    vyrasim::SimControl::RestoreLink(m_key);
}
