// A picture-map site whose stored channel an NVR no longer lists, in the real main window: once
// the NVR's own reconnection (its keep-alive gave up) lists a channel with the site's MAC, the
// site stands for that channel on the canvas and in the map tree, and the close saves its key.
#include "tests/common/ClientFrameFixture.h"

#include "tests/common/DecipheredFile.h"

#include "emap/EMapManager.h"
#include "emap/EMapPanel.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "mainframe/maps/MapsController.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace vyra;

// A namespace of its own: the folder's tests are built as one unit.
namespace map_site_follows {

// A device clock that moves only when the test moves it; a sleep yields a millisecond.
class HeldClock : public ManualClock {
public:
    void SleepMs(uint64_t) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

const QString kNvrId = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b000000f1");
const char* const kKey = "127.0.0.1:1095";
const char* const kGate = "4f0c6a52-1d2e-4b7a-9c11-0f0000000001";
const char* const kYardBefore = "4f0c6a52-1d2e-4b7a-9c11-0f0000000002"; // stored, now gone
const char* const kYardNow = "4f0c6a52-1d2e-4b7a-9c11-0f0000000003";

std::string World(bool withYard)
{
    std::string xml = "<VyraSimWorld><NVR family='moll' host='127.0.0.1' port='1095' "
                      "name='Yard NVR' user='admin' password='admin' maxConnections='8'>"
                      "<Channel id='"
        + std::string(kGate)
        + "' name='Gate' ip='192.168.7.11' mac='00:1B:FE:71:00:01'>"
          "<Stream width='64' height='48' codec='JPEG'/></Channel>";
    if (withYard)
        xml += "<Channel id='" + std::string(kYardNow)
            + "' name='Yard' ip='192.168.7.12' mac='00:1B:FE:71:00:02'>"
              "<Stream width='64' height='48' codec='JPEG'/></Channel>";
    return xml + "</NVR></VyraSimWorld>";
}

class MainFrameMapSiteFollowsTest : public test::ClientFrameFixture {
protected:
    MainFrameMapSiteFollowsTest()
        : ClientFrameFixture(QStringLiteral("emap-follow"))
    {
    }
    void TearDown() override
    {
        MessageBox::SetAutoAnswer(IDYES);
        ClientFrameFixture::TearDown();
        CNVSInfo::SetTimings({});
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

    HeldClock m_held;
};

// Runs what was posted before it.
void RunPosted()
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    ASSERT_TRUE(WaitPumping([&] { return ran; }, 10000));
}

TEST_F(MainFrameMapSiteFollowsTest, SiteOfAChannelGoneAtTheStartFollowsItsMacAfterTheReconnect)
{
    // The NVR lists Gate only; Yard was placed on the plan under a channel ID it no longer has.
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(World(false)));
    vyrasim::SimControl::UseManualClock(1765700000000);
    CDeviceClock::Set(&m_held);
    QDir().mkpath(DataFolder() + QStringLiteral("/EMap"));
    const QString picture = DataFolder() + QStringLiteral("/EMap/Plan.png");
    QImage plan(800, 500, QImage::Format_RGB32);
    plan.fill(QColor(230, 236, 240));
    ASSERT_TRUE(plan.save(picture));
    const QString before = kNvrId + QLatin1Char('/') + QLatin1String(kYardBefore);
    const QString now = kNvrId + QLatin1Char('/') + QLatin1String(kYardNow);
    QFile setting(DataPath(QStringLiteral("setting.xml")));
    ASSERT_TRUE(setting.open(QIODevice::WriteOnly));
    setting.write(QStringLiteral(
        "<?xml version=\"1.0\"?>\n<Vyra_Client_Setting><Devices><NVR ID=\"%1\" Name=\"Yard NVR\" "
        "IP=\"127.0.0.1\" Port=\"1095\" Username=\"admin\" Password=\"admin\" "
        "PluginName=\"MollNVRLV\" Type=\"2\"/></Devices><EMaps LastActiveMapID=\"plan-1\"><EMap "
        "ID=\"plan-1\" Name=\"Plan\" Filename=\"%2\"><Site ID=\"%3\" X=\"400\" Y=\"300\" "
        "Rotate=\"0\" IPCamStyle=\"2\" SiteIP=\"192.168.7.12\" MAC=\"00:1B:FE:71:00:02\" "
        "CameraIndex=\"1\"/></EMap></EMaps></Vyra_Client_Setting>\n")
                      .arg(kNvrId, picture, before)
                      .toUtf8());
    setting.close();
    MessageBox::SetAutoAnswer(IDOK);
    StartFrameAndDocument();
    m_frame->resize(1280, 800);
    m_frame->show();
    const auto nvr
        = std::static_pointer_cast<CNVSInfo>(m_doc->GetDeviceManager().FindDeviceShared(kNvrId));
    ASSERT_TRUE(nvr);
    const auto watched = [&] {
        return nvr->IsConnected() && nvr->IsLinkUp() && !nvr->IsReconnectActive()
            && !nvr->IsConnectionLost();
    };
    ASSERT_TRUE(WaitPumping(
        [&] { return watched() && vyrasim::SimControl::KeepAliveCount(kKey) >= 1; }, 20000));
    ASSERT_EQ(nvr->GetChannelCount(), 1);

    // The E-map tab shows the site unavailable, by its stored address.
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    const auto found = tree->Tree()->findItems(
        QStringLiteral("192.168.7.12"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(CEMapPanel::Image(found.first()), kImageUnavailable);
    ASSERT_FALSE(tree->SiteItem(now));

    // The NVR was set up anew meanwhile: Yard is back under another ID. Its keep-alive gives up
    // and its reconnection lists the channels again.
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(World(true)));
    vyrasim::SimControl::SetKeepAliveScript(kKey, "fff");
    ASSERT_TRUE(AdvanceUntil(
        [&] { return watched() && nvr->IsReconnectIdle() && nvr->GetChannelCount() == 2; }, 1000))
        << "reconnected";
    RunPosted();
    if (HasFatalFailure())
        return;

    int placed = 0;
    EXPECT_TRUE(m_doc->GetEMapManager().GetSitePlacement(now, placed)) << "re-keyed";
    EXPECT_FALSE(m_doc->GetEMapManager().GetSitePlacement(before, placed));
    tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->SiteItem(now)) << "the map tree shows it under its key";
    EXPECT_EQ(CEMapPanel::Image(tree->SiteItem(now)), kImageCamera);
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    ASSERT_TRUE(canvas);
    const auto& items = canvas->Items();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const CEMapItem& item) {
        return item.ID == now;
    })) << "the canvas shows it under its key";

    // The close saves the new key.
    Stop();
    const QString saved
        = QString::fromUtf8(test::DecipheredFile(DataPath(QStringLiteral("setting.xml"))));
    EXPECT_TRUE(saved.contains(QStringLiteral("ID=\"%1\"").arg(now))) << saved.toStdString();
    EXPECT_FALSE(saved.contains(QLatin1String(kYardBefore)));
}

} // namespace map_site_follows
