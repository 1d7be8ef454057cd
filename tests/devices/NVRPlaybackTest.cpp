#include "devices/NVRPlayback.h"

#include "devices/KestNVRPB.h"
#include "devices/MollNVRPB.h"
#include "devices/PlaybackState.h"

#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellRights.h"
#include "tests/common/UserSwitch.h"
#include "tests/devices/DeviceTestSupport.h"

using devtest::SimFixture;

TEST(NVRPlayback, StateAndSpeedTexts)
{
    const struct {
        int state, speed;
        const char* stateText;
        const char* speedText;
    } cases[] = {
        { 0, 0, " ", " " },
        { 1, 1, "Play", "x1" },
        { 2, 0, "Pause", " " },
        { 3, 6, "Fastward", "x32" },
        { 4, -6, "Rewind", "x32" },
        { 5, 2, " ", "x2" },
        { 1, -2, "Play", "x1/2" },
        { 1, -1, "Play", "x1" },
        { 1, 3, "Play", "x4" },
        { 1, -4, "Play", "x8" },
        { 1, 5, "Play", "x16" },
        { 1, 7, "Play", " " },
        { -1, 0, " ", " " },
    };
    for (const auto& c : cases) {
        QString state, speed;
        GetPlayStateText(c.state, c.speed, state, speed);
        EXPECT_EQ(state, QString::fromLatin1(c.stateText)) << c.state;
        EXPECT_EQ(speed, QString::fromLatin1(c.speedText)) << c.speed;
    }
}

TEST(NVRPlayback, SpeedCodeToIndexTable)
{
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 1 }, { -1, 1 }, { 2, 2 }, { -2, 2 },
        { 3, 3 }, { -6, 6 }, { 6, 6 }, { 7, 1 }, { -7, 1 } };
    for (const auto& [code, index] : cases)
        EXPECT_EQ(SpeedCodeToIndex(code), index) << code;
}

TEST_F(SimFixture, AdapterAnswersForTheFamilyThatCannot)
{
    CMollNVRPB moll(nullptr);
    moll.SetIP(QStringLiteral("127.0.0.1"));
    moll.SetUsername(QStringLiteral("admin"));
    moll.SetPassword(QStringLiteral("admin"));
    ASSERT_TRUE(moll.Connect(-1));
    // The keep-alive thread's first exchange lands before the log is cleared, not after.
    ASSERT_TRUE(WaitForKeepAlives("127.0.0.1:1095"));
    CNVRPlayback maker;
    maker.SetNVR(0, &moll);
    vyrasim::SimControl::ClearCallLog();
    char* text = nullptr;
    int size = 0;
    EXPECT_FALSE(maker.StepFrame(QStringLiteral("0")));
    EXPECT_FALSE(maker.GetRecordFile(&text, &size));
    EXPECT_FALSE(maker.GetExportRecordFile(&text, &size, 0));
    maker.SetTimeZone(60);
    EXPECT_TRUE(vyrasim::SimControl::CallLog().empty());

    // Resume on the maker's family is a second Pause and shows "paused" again.
    g_nPlayState = 1;
    maker.Resume(QStringLiteral("0"));
    EXPECT_EQ(g_nPlayState.load(), 2);
    EXPECT_EQ(g_nShownSpeed.load(), 0);
    int pauses = 0;
    for (const auto& call : vyrasim::SimControl::CallLog())
        pauses += call.name == "Pause";
    EXPECT_EQ(pauses, 1);
    // A live NVR object is no playback NVR: not bound, every call answers false.
    auto live = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    CNVRPlayback wrong;
    wrong.SetNVR(0, live.get());
    EXPECT_FALSE(wrong.Play(QStringLiteral("0")));
    EXPECT_EQ(wrong.GetChannelCount(), 0);
    moll.Disconnect(true);

    CKestNVRPB kest(nullptr);
    kest.SetIP(QStringLiteral("127.0.0.1"));
    kest.SetPort(QStringLiteral("18000"), 0);
    kest.SetUsername(QStringLiteral("admin"));
    kest.SetPassword(QStringLiteral("admin"));
    ASSERT_TRUE(kest.Connect(-1));
    ASSERT_TRUE(WaitForKeepAlives("127.0.0.1:18000"));
    kest.SetTimeStamp(QStringLiteral("0"), QStringLiteral("Gate"), QString(), QString(), 1, 2,
        QStringLiteral("1"));
    CNVRPlayback second;
    second.SetNVR(1, &kest);
    second.ClearPlayList();
    second.SelectAudioChannel(0, QString(), 0);
    EXPECT_EQ(kest.GetPlayList().size(), 1);
    vyrasim::SimControl::ClearCallLog();
    second.SetTimeZone(60);
    ASSERT_FALSE(vyrasim::SimControl::CallLog().empty());
    EXPECT_EQ(vyrasim::SimControl::CallLog().back().name, "SetSNVRTimeZome");
    second.ChangePlayRate(QStringLiteral("0"), 4);
    EXPECT_EQ(g_nPlayState.load(), 3);
    EXPECT_EQ(g_nShownSpeed.load(), 4);
    kest.Disconnect(true);
}

// A playback cell shows a recording of the NVR it plays back from, and is asked about as that
// NVR's channel. A recording of a channel the NVR no longer lists, found by its name on another
// channel, is refused when either of the two is denied: a denied camera's recording does not
// play because an allowed channel carries the same name.
TEST(NVRPlayback, PlaybackCellOfAnUnlistedChannelNamedLikeAnotherAsksBoth)
{
    vyra::test::SignedInAdministrator admin;
    CDeviceManager devices;
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetID(QStringLiteral("nvr"));
    auto listed = std::make_shared<CSiteInfo>(nvr.get());
    listed->SetID(QStringLiteral("allowed"));
    listed->SetName(QStringLiteral("Cam"));
    nvr->ReplaceChannels({ listed }); // "nvr/gone" is no longer listed: it still has recordings
    devices.AddDevice(nvr);
    // The time search's playback device of that NVR, with the recording of "gone".
    auto driver = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    driver->SetID(QStringLiteral("pb"));
    driver->SetPlaybackSourceKey(QStringLiteral("nvr"));
    auto recorded = std::make_shared<CSiteInfo>(driver.get());
    recorded->SetID(QStringLiteral("r1"));
    recorded->SetName(QStringLiteral("Cam"));
    recorded->SetSourceSiteID(QStringLiteral("gone"));
    driver->ReplaceChannels({ recorded });
    devices.AddDevice(driver);
    const QString cell = recorded->GetFullID();

    struct Case {
        const char* what;
        QStringList denied;
        bool allowed;
    } const cases[] = {
        { "nothing denied", {}, true },
        { "the recorded channel denied", { "nvr/gone" }, false },
        { "the channel of that name denied", { "nvr/allowed" }, false },
        { "another channel denied", { "nvr/other" }, true },
    };
    for (const Case& c : cases) {
        vyra::test::PutPowerUser(QStringLiteral("op"), {}, c.denied);
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("op")));
        EXPECT_EQ(CCellRights().MayUse(cell), c.allowed) << c.what;
    }
}
