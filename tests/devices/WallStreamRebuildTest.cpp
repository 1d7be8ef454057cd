// The stream the video wall shows an NVR's channel on is the wall's choice: the channels that the
// NVR's next connect makes anew keep it, rather than the driver's default, until the wall's next
// configuration.
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include "tests/devices/DeviceTestSupport.h"

using devtest::SimFixture;

TEST_F(SimFixture, TheWallsStreamOfAChannelOutlivesTheChannelsRebuild)
{
    MakeFrame(CFrameState::TabVideoWall);
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    ASSERT_TRUE(nvr->Connect(-1));
    CNVSInfo::ChannelPtr lobby = nvr->GetChannelAt(0);
    ASSERT_TRUE(lobby && lobby->HasSecondStream());
    // The wall's choice, as its configuration gives it to the client's channel.
    const int chosen = 1 - lobby->GetWallStreamIndex();
    lobby->SetWallStreamIndex(chosen);
    ASSERT_TRUE(nvr->Disconnect(true));

    ASSERT_TRUE(nvr->Connect(-1));
    EXPECT_NE(nvr->GetChannelAt(0), lobby) << "made anew";
    EXPECT_EQ(nvr->GetChannelAt(0)->GetWallStreamIndex(), chosen);
    EXPECT_TRUE(nvr->Disconnect(true));
}
