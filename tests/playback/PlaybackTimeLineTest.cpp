// The time line's speed ladder and its behaviour without a playing device.
#include "playback/PlaybackTimeLine.h"

#include "devices/DeviceManager.h"
#include "devices/PlaybackState.h"

#include <gtest/gtest.h>

TEST(PlaybackTimeLine, SpeedLadderStepsBothWaysAndStopsAtItsEnds)
{
    struct Case {
        int rate, step, next;
    };
    const Case cases[] = {
        { 1, +1, 2 }, { 2, +1, 3 }, { 5, +1, 6 }, { 6, +1, 6 }, // x1 x2 x4 … x32, then stays
        { 1, -1, -1 }, { -1, -1, -2 }, { -6, -1, -6 }, // backwards past 0 (no rate 0)
        { -1, +1, 1 }, { -3, +1, -2 }, { 0, +1, 2 }, { 7, -1, -1 }, // an unknown code counts as x1
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPlaybackTimeLine::NextRate(c.rate, c.step), c.next) << c.rate << " " << c.step;
}

TEST(PlaybackTimeLine, WithoutItsDeviceNothingIsSentAndTheRecordStays)
{
    CDeviceManager devices;
    CPlaybackTimeLine line(&devices);
    line.SetDevice(QStringLiteral("gone-device-id"), 1000, 1120);
    g_nPlayState = 1;
    g_nShownPlayState = 1;
    g_nShownSpeed = 1;
    EXPECT_FALSE(line.Prepare());
    EXPECT_FALSE(line.Pause());
    EXPECT_FALSE(line.Faster());
    EXPECT_FALSE(line.Stop());
    EXPECT_FALSE(line.SeekTo(1060));
    EXPECT_EQ(line.CurrentTime(), 0);
    EXPECT_EQ(g_nPlayState, 1);
    EXPECT_EQ(g_nShownSpeed, 1);
    EXPECT_EQ(line.SpanSeconds(), 120);
    EXPECT_EQ(line.ChannelText(), QStringLiteral("0"));
    g_nPlayState = 0;
    g_nShownPlayState = 0;
    g_nShownSpeed = 0;
}
