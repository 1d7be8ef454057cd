#include "devices/NVSInfo.h"

#include "tests/devices/DeviceTestSupport.h"

#include "platform/core/Waits.h"

using devtest::SimFixture;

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
