// Devices that are not there, and a computer without a network: the close is not held by
// devices whose connects never end, nor Add NVR or Add Camera by a name that no name server
// answers, and the devices on this computer's own address stay live when there is no network.
#include "mainframe/MainFrame.h"

#include "controls/ProgressBarDlg.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "platform/core/NetState.h"
#include "platform/ui/MessageBox.h"
#include "sdk/vyrasite/OnvifEngine.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/SilentNameServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace vyra;

namespace {

class MainFrameDeadDevicesTest : public test::ClientFrameFixture {
protected:
    MainFrameDeadDevicesTest()
        : ClientFrameFixture(QStringLiteral("dead-devices"))
    {
    }
    void TearDown() override
    {
        SetInternetConnectedProbe({});
        test::silent_dns::ReleaseAll();
        ClientFrameFixture::TearDown();
    }
};

// Two NVRs, one of each family, whose channels run on connections of their own, and none of
// their cameras is there: each channel's reconnection sits in a connect that never ends by
// itself. Closing the window ends those connects: the close is not held by them, and the window
// keeps answering (its 5 ms timer runs) throughout.
TEST_F(MainFrameDeadDevicesTest, CloseEndsTheConnectsOfDevicesThatNeverAnswer)
{
    constexpr int kPerNvr = 4;
    constexpr int kChannels = 2 * kPerNvr;
    constexpr int64_t kNeverMs = 3600000; // the engine's manual clock never gets there
    const QString mollId = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b000000bb");
    const QString kestId = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b000000cc");
    const auto mollChannelId
        = [](int i) { return QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0d00000000%1").arg(i + 10); };
    const auto cameraPort = [](int i) { return std::to_string(21300 + i); };
    const auto cameraKey = [&](int i) { return "127.0.0.1:" + cameraPort(i); };
    const auto channel = [&](int i, const std::string& id) {
        return "<Channel " + id + "name='Dead" + std::to_string(i) + "' ip='127.0.0.1' port='"
            + cameraPort(i)
            + "' plugin='Mollavex' user='admin' password='admin'><Stream width='64' height='48' "
              "codec='JPEG'/></Channel>";
    };
    std::string world = "<VyraSimWorld><NVR family='moll' host='127.0.0.1' port='1095' "
                        "name='Moll Yard' user='admin' password='admin' maxConnections='8'>";
    QByteArray map
        = "<?xml version=\"1.0\"?>\n<DeviceConnectionMap>\n<NVS id=\"" + mollId.toUtf8() + "\">\n";
    for (int i = 0; i < kPerNvr; ++i) {
        world += channel(i, "id='" + mollChannelId(i).toStdString() + "' ");
        map += "<Site id=\"" + mollChannelId(i).toUtf8() + "\" DFlag=\"1\"/>\n";
    }
    world += "</NVR><NVR family='kest' host='127.0.0.1' port='18000' name='Kest Yard' "
             "user='admin' password='admin' maxConnections='8'>";
    map += "</NVS>\n<NVS id=\"" + kestId.toUtf8() + "\">\n";
    for (int i = kPerNvr; i < kChannels; ++i) {
        world += channel(i, std::string());
        // The second family's channels are numbered from 1.
        map += "<Site id=\"" + QByteArray::number(i - kPerNvr + 1) + "\" DFlag=\"1\"/>\n";
    }
    world += "</NVR>";
    for (int i = 0; i < kChannels; ++i)
        world += "<Camera host='127.0.0.1' port='" + cameraPort(i)
            + "' plugin='8' user='admin' password='admin'>"
              "<Stream width='64' height='48' codec='JPEG'/></Camera>";
    world += "</VyraSimWorld>";
    map += "</NVS>\n</DeviceConnectionMap>\n";
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(world));
    UseManualClocks();
    // Down at the start (refused at once), then every later try is held.
    for (int i = 0; i < kChannels; ++i)
        vyrasim::SimControl::DropLink(cameraKey(i));
    QDir().mkpath(DataFolder());
    QFile setting(DataPath(QStringLiteral("setting.xml")));
    ASSERT_TRUE(setting.open(QIODevice::WriteOnly));
    setting.write("<?xml version=\"1.0\"?>\n<Vyra_Client_Setting><Devices><NVR ID=\""
        + mollId.toUtf8()
        + "\" Name=\"Moll Yard\" IP=\"127.0.0.1\" Port=\"1095\" Username=\"admin\" "
          "Password=\"admin\" PluginName=\"MollNVRLV\" Type=\"2\"/><NVR ID=\""
        + kestId.toUtf8()
        + "\" Name=\"Kest Yard\" IP=\"127.0.0.1\" Port=\"18000\" Username=\"admin\" "
          "Password=\"admin\" PluginName=\"KestNVRLV\" Type=\"2\"/></Devices>"
          "</Vyra_Client_Setting>\n");
    setting.close();
    QFile connections(DataPath(QStringLiteral("ConnectionInfo.xml")));
    ASSERT_TRUE(connections.open(QIODevice::WriteOnly));
    connections.write(map);
    connections.close();
    StartFrameAndDocument();
    for (int i = 0; i < kChannels; ++i)
        vyrasim::SimControl::SetConnectDelay(cameraKey(i), kNeverMs);
    ASSERT_TRUE(
        WaitPumping([] { return vyrasim::SimControl::WaitingConnects() == kChannels; }, 60000))
        << "every channel's reconnection is in a connect";

    // The window's timer measures the longest stretch without events while the close runs. A
    // close that waited for the connects would never end: a thread lets the engine's time run
    // out for them each minute, so that such a close still ends and is told.
    qint64 longestGapMs = 0;
    QElapsedTimer sinceTick;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
        [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    watch.start(5);
    std::atomic<bool> closed { false };
    std::atomic<int> forced { 0 };
    std::thread unstick([&] {
        QElapsedTimer patience;
        patience.start();
        while (!closed.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (patience.elapsed() > 60000) {
                ++forced;
                vyrasim::SimControl::AdvanceClock(kNeverMs);
                patience.restart();
            }
        }
    });
    MessageBox::SetAutoAnswer(IDYES);
    sinceTick.start();
    EXPECT_TRUE(m_frame->close());
    longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
    closed = true;
    unstick.join();
    watch.stop();

    EXPECT_EQ(forced.load(), 0) << "the close waited for connects that never end";
    EXPECT_EQ(vyrasim::SimControl::WaitingConnects(), 0);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
    EXPECT_LT(longestGapMs, 1000) << "the window did not answer during the close";
    std::printf("[ figures ] longest gap of the window's 5 ms timer during the close: %lld ms\n",
        static_cast<long long>(longestGapMs));
}

// A computer whose only interface up is the loopback: the frame's network check finds no
// network, yet the demo world's NVRs, on this computer's own address, answer all the same.
// They are not dropped, and their tiles keep playing.
TEST_F(MainFrameDeadDevicesTest, WithoutANetworkTheDevicesOnThisComputerStayLive)
{
    UseManualClocks();
    StartDemo(QSize(1280, 800));
    Passes(3);
    std::atomic<int> checks { 0 };
    SetInternetConnectedProbe([&checks] {
        ++checks;
        return false;
    });
    m_frame->SetTimer(8, 20);
    ASSERT_TRUE(WaitPumping([&] { return checks.load() >= 3; }, 20000)) << "the check ran";
    int nvrs = 0;
    for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
        if (d->GetType() != CDevice::TypeNVR)
            continue;
        ++nvrs;
        EXPECT_FALSE(d->IsConnectionLost()) << d->GetName().toStdString();
    }
    EXPECT_GT(nvrs, 0);
    // Every shown tile is fed: none is waiting for a reconnection.
    Passes(10);
    const auto cells = Cells();
    int shown = 0;
    for (CLiveviewView* cell : cells) {
        CViewerInfo* tile = nullptr;
        if (cell->GetViewerID().isEmpty()
            || !m_doc->GetViewerManager().FindByUUID(cell->GetViewerID(), &tile) || !tile)
            continue;
        ++shown;
        EXPECT_FALSE(tile->WasConnected()) << tile->GetDeviceID().toStdString();
        EXPECT_TRUE(tile->HasSurface()) << tile->GetDeviceID().toStdString();
    }
    EXPECT_GT(shown, 0);
}

// Add NVR and Add Camera given a name that the name server never answers: the connect waits in
// the name's look-up, and the busy box's Cancel ends it at once, whatever the look-up does; the
// dialog is back and nothing is added. Nothing ends the look-ups by itself while the test runs:
// only a thread that gives up on the Cancel after a minute answers them, and says so.
TEST_F(MainFrameDeadDevicesTest, CancelEndsAnAddWhoseNameNoNameServerAnswers)
{
    constexpr int kNeverMs = 3600000;
    MessageBox::SetAutoAnswer(IDOK);
    StartFrameAndDocument();
    m_frame->show();
    vyrasim::SimControl::SetReach(true, kNeverMs);
    vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(kNeverMs);
    const auto restore = qScopeGuard([] {
        vyrasim::SimControl::SetReach(false);
        vyraonvif::OnvifEngine::Get().SetConnectLimitForTests(0);
    });
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    const struct {
        const char* what;
        int command; // the device tree's Add NVR or Add Camera
        const char* brand;
        const char* port;
    } cases[] = {
        { "Add NVR", 32776, nullptr, "18000" },
        { "Add Camera", 32782, "Mollavex", "80" },
        { "Add Camera, ONVIF", 32782, "ONVIF", "80" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tab->OnPanelCommand(c.command);
        CAddNVRDlg* add = tab->AddDialog();
        ASSERT_TRUE(add && add->isVisible());
        if (c.brand) {
            auto* brand = add->findChild<QComboBox*>(QStringLiteral("1050"));
            ASSERT_TRUE(brand);
            brand->setCurrentText(QString::fromLatin1(c.brand));
        }
        const QString values[] = { QStringLiteral("Gate"), QStringLiteral("gate.silent.test"),
            QString::fromLatin1(c.port), QStringLiteral("admin"), QStringLiteral("admin") };
        for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
            add->Edit(i)->setText(values[i]);
        const int count = m_doc->GetDeviceManager().GetDeviceCount(true);

        // The Cancel once the look-up waits for its answer.
        const int held = test::silent_dns::Held();
        bool pressed = false;
        QTimer pressCancel;
        QObject::connect(&pressCancel, &QTimer::timeout, [&] {
            if (pressed || test::silent_dns::Held() == held)
                return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CProgressBarDlg*>(w);
                auto* cancel
                    = box ? box->findChild<QPushButton*>(QStringLiteral("cancel")) : nullptr;
                if (box && box->isVisible() && cancel && cancel->isEnabled()) {
                    pressed = true;
                    cancel->click();
                    return;
                }
            }
        });
        pressCancel.start(20);
        std::atomic<bool> back { false };
        std::atomic<int> forced { 0 };
        std::thread answer([&] {
            QElapsedTimer patience;
            patience.start();
            while (!back.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (patience.elapsed() > 60000) {
                    ++forced;
                    test::silent_dns::ReleaseAll();
                    patience.restart();
                }
            }
        });
        MessageBox::ClearShownTexts();
        add->accept();
        back = true;
        answer.join();
        pressCancel.stop();

        EXPECT_TRUE(pressed) << "the look-up waited under the busy box";
        EXPECT_EQ(forced.load(), 0) << "the Cancel waited for the look-up";
        EXPECT_TRUE(MessageBox::ShownTexts().isEmpty());
        EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), count);
        EXPECT_TRUE(add->isVisible());
        add->hide();
    }
    // The look-ups left behind end; what they hold goes with them.
    test::silent_dns::ReleaseAll();
    EXPECT_TRUE(WaitPumping([] { return test::silent_dns::Waiting() == 0; }, 30000));
}

} // namespace
