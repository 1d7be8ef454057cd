// Readers walk an NVR's channels while a reconnect rebuilds them; run under ThreadSanitizer
// (-DVYRA_SANITIZE=thread) this shows that the walk never meets a freed or half-built list.
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include "tests/devices/DeviceTestSupport.h"

#include "platform/core/Text.h"

#include <atomic>
#include <thread>

using devtest::SimFixture;

TEST_F(SimFixture, WalkerSurvivesAThousandChannelRebuilds)
{
    // The keep-alive thread of the connected NVR must not spin on a clock that never waits.
    devtest::SteppingClock clock;
    CDeviceClock::Set(&clock);
    CDeviceManager manager;
    QString id;
    auto* nvr = static_cast<CNVSInfo*>(
        manager.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("nvr"), id));
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    ASSERT_TRUE(nvr->Connect(-1));
    const int connection = nvr->GetConnectionID();

    VyraSite_Client client;
    client.Object(connection);
    const int n = client.GetSiteInfo(nullptr, 0);
    ASSERT_GT(n, 0);
    std::vector<char> buffer(size_t(n) + 1, '\0');
    ASSERT_GT(client.GetSiteInfo(buffer.data(), n), 0);
    const QString siteText = vyra::FromUtf8(buffer.data());
    const QString firstKey = nvr->GetChannelAt(0)->GetFullID();

    std::atomic<bool> done { false };
    std::atomic<long> walks { 0 }, found { 0 };
    std::thread walker([&] {
        while (!done.load()) {
            // The pump's way: by index, and by key.
            const int count = nvr->GetChannelCount();
            for (int i = 0; i < count; ++i) {
                if (auto c = nvr->GetChannelAt(i)) {
                    (void)c->GetFullID();
                    (void)c->GetConnectionID();
                    (void)c->IsConnectionLost();
                }
            }
            const auto snapshot = nvr->Channels();
            for (const auto& c : *snapshot)
                (void)c->GetEngineChannel();
            if (auto d = manager.FindDeviceShared(firstKey)) {
                (void)d->GetName();
                found.fetch_add(1);
            }
            CDevice* raw = nullptr;
            (void)manager.FindDevice(firstKey, raw);
            walks.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    std::thread events([&] {
        while (!done.load()) {
            nvr->OnEvent("<E><REQUESTNO>1</REQUESTNO><EVENT_NODE/><MEVT_OBJ>"
                         "<EVT_TYPE>13</EVT_TYPE><SITE_ID>1</SITE_ID></MEVT_OBJ></E>");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(nvr->ParseChannelList(siteText, connection));
    // And a few full reconnects, as the reconnect thread does them.
    for (int i = 0; i < 5; ++i) {
        {
            vyra::CsLock lock(g_csDevices);
            nvr->Disconnect(true);
        }
        ASSERT_TRUE(nvr->Connect(-1));
    }
    done = true;
    walker.join();
    events.join();
    EXPECT_GT(walks.load(), 0);
    EXPECT_EQ(nvr->GetChannelCount(), 4);
    // Every replaced channel has been freed: only the current ones are alive, each held by the
    // list alone.
    const auto channels = nvr->Channels();
    for (const auto& c : *channels)
        EXPECT_EQ(c.use_count(), 1);
    manager.DisconnectAll();
}
