// The engine in the real main window: start-up on the simulator's NVRs, an NVR event, and the
// close.
#include "tests/common/ClientFrameFixture.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/AlarmEventList.h"
#include "events/EventConfig.h"
#include "events/EventDispatchThread.h"
#include "platform/core/Waits.h"
#include "sdk/vyrasite/SimControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace vyra;

namespace {

const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kMollStairs = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000002");

class EngineAppTest : public test::ClientFrameFixture {
protected:
    EngineAppTest()
        : ClientFrameFixture(QStringLiteral("events-app"))
    {
    }
    void Place(const QString& fixture, const QString& name)
    {
        PlaceFixture(QStringLiteral("app/") + fixture, name);
    }
};

bool PanelHolds(const QString& key)
{
    CsLock lock(g_alarmedSitesForPanelLock);
    return std::find(g_alarmedSitesForPanel.begin(), g_alarmedSitesForPanel.end(), key)
        != g_alarmedSitesForPanel.end();
}

} // namespace

TEST_F(EngineAppTest, StartUpRunsTheFrameSetupAndAnNvrEventReachesThePanelList)
{
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
        (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
    Place(QStringLiteral("setting_devices.xml"), QStringLiteral("setting.xml"));
    Place(QStringLiteral("ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
    StartFrameAndDocument();

    // The frame's set is stored and the dispatch thread runs.
    ASSERT_NE(g_eventDispatchThread, nullptr);
    EXPECT_TRUE(g_eventDispatchThread->IsAlive());
    EXPECT_EQ(g_eventDispatches.size(), 1u);
    EXPECT_EQ(g_eventAlarms.size(), 1u);
    TakeAlarmedSitesForPanel();

    // A motion event of the first NVR's second channel.
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 2), 1);
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    CNVSInfo* nvr = nullptr;
    ASSERT_TRUE(FindDocNvr(kMoll, nvr));
    const auto stairs = nvr->FindChannelShared(kMollStairs);
    ASSERT_TRUE(stairs);
    EXPECT_TRUE(stairs->GetAlarm());

    // The producer's next passes carry the channel's key through the dispatch thread.
    const QString key = kMoll + QLatin1Char('/') + kMollStairs;
    const uint64_t before = g_eventDispatchThread->DispatchedCount();
    ASSERT_TRUE(WaitPumping(
        [&] { return PanelHolds(key) && g_eventDispatchThread->DispatchedCount() > before; },
        30000));

    // Closing the window leaves no thread and no store.
    m_frame->CloseDocumentAndFrame();
    m_frame.reset();
    EXPECT_EQ(g_eventDispatchThread, nullptr);
    EXPECT_EQ(g_eventConfig, nullptr);
    EXPECT_TRUE(g_eventDispatches.empty());
}
