/*
 * Runs CMissingObject on frames made in memory. A typical test sets a background with watched
 * regions, paints a patch into a copy of it and hands the copy to Detect with times of its own
 * choosing, so nothing waits on a clock. Detect answers through its result, the list of region
 * states and the time argument, which it may overwrite. A detector remembers earlier calls, so
 * their order within a test matters.
 */
#include "imaging/MissingObject.h"

#include "platform/core/Trace.h"

#include "ImageFixtures.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace NIQ_MEM2;
using namespace imaging_test;

namespace {

// Edges come as left, right, top, bottom: Region(100, 140, 100, 125) is 40 wide and 25 high.
MissRegionRect Region(int l, int r, int t, int b)
{
    MissRegionRect m;
    m.left = l;
    m.right = r;
    m.top = t;
    m.bottom = b;
    return m;
}

// The sink holds a pointer to this object, so the capture must stay at its address and remove the
// sink before its list goes. Tests declare it ahead of the detector, which is therefore destroyed
// first, while the list still exists.
struct TraceCapture {
    QStringList lines;
    int CountOf(const QString& text) const
    {
        // Matches by prefix: startsWith adds 0 or 1, and a line with further text after the prefix
        // still counts.
        int n = 0;
        for (const QString& l : lines)
            n += l.startsWith(text);
        return n;
    }
    TraceCapture()
    {
        vyra::SetTraceSink([this](const QString& l) { lines << l; });
    }
    ~TraceCapture() { vyra::SetTraceSink({}); }
};

} // namespace

TEST(MissingObjectTest, TimelineOfOneRegion)
{
    CMissingObject mo;
    auto scene = SolidFrame(320, 240, { 30, 30, 30 });
    mo.SetBkImage(scene, 320, 240, { Region(100, 140, 100, 140) });
    auto taken = scene;
    PaintRect(taken, 320, 105, 105, 30, 30, { 220, 220, 220 });

    struct Step {
        const std::vector<uint8_t>* frame;
        uint32_t now;
        bool result;
        size_t reported;
        uint32_t timeOut;
    };
    // One detector sees the rows in order. The change starts at 10, so at 12 it is 2 old and
    // silent, and at 13 it is 3 old and alarms.
    const Step steps[] = {
        { &taken, 10, false, 0, 10 }, // change first seen at 10
        { &taken, 12, false, 0, 12 }, // not yet 3 long
        { &taken, 13, true, 1, 10 }, // alarm, start time 10 reported once
        { &taken, 14, false, 1, 14 }, // still alarmed, no longer active
        { &scene, 15, false, 0, 15 }, // object back: alarm cleared
        { &scene, 16, false, 0, 16 },
    };
    int n = 0;
    for (const Step& s : steps) {
        RegionList states;
        // Detect may overwrite the time (13 becomes 10 on the alarm), so it gets a copy of the
        // row's value.
        uint32_t t = s.now;
        EXPECT_EQ(mo.Detect(*s.frame, 320, 240, 0.5f, states, t, 1), s.result) << n;
        ASSERT_EQ(states.size(), s.reported) << n;
        EXPECT_EQ(t, s.timeOut) << n;
        if (!states.empty()) {
            EXPECT_EQ(states[0].alarmed, true);
            // The region is active on the call that raises the alarm, and no longer on the next
            // one.
            EXPECT_EQ(states[0].active, s.result);
            EXPECT_EQ(states[0].startTime, 10u);
            EXPECT_EQ(states[0].alarmTimes, (std::vector<uint32_t> { 10 }));
            EXPECT_EQ(states[0].index, 0);
        }
        ++n;
    }
}

TEST(MissingObjectTest, FirstDetectTakesTheBackground)
{
    CMissingObject mo;
    RegionList states(2);
    uint32_t t = 5;
    const auto f = SolidFrame(64, 48, { 1, 2, 3 });
    EXPECT_FALSE(mo.Detect(f, 64, 48, 0.5f, states, t, 1));
    EXPECT_TRUE(mo.HasBackground());
    EXPECT_EQ(states.size(), 2u);
    // A frame buffer shorter than its size is refused without touching anything.
    EXPECT_FALSE(mo.Detect(f, 640, 480, 0.5f, states, t, 1));
}

TEST(MissingObjectTest, RegionsOutsideTheWorkImageAreDropped)
{
    TraceCapture trace;
    CMissingObject mo;
    const auto f = SolidFrame(640, 480, { 0, 0, 0 });
    // The work image has columns 0 to 319, so a right edge of 320 is already outside. That region
    // and the one starting at -5 are dropped, with one trace line apiece.
    mo.SetBkImage(f, 640, 480,
        { Region(0, 320, 0, 10), Region(10, 20, 10, 20), Region(-5, 20, 0, 10),
            Region(50, 40, 60, 30) });
    const MissSiteSetting s = mo.GetSiteSetting();
    ASSERT_EQ(s.regionCount, 2);
    ASSERT_EQ(s.regions.size(), 2u);
    EXPECT_EQ(s.regions[0].left, 10);
    // The inverted one is kept the right way round.
    EXPECT_EQ(s.regions[1].left, 40);
    EXPECT_EQ(s.regions[1].right, 50);
    // The index counts kept regions: this one was fourth in the input and second among those kept.
    EXPECT_EQ(s.regions[1].index, 1);
    // Area value scaled by (320/640) * (240/480).
    EXPECT_EQ(s.areas[0], 25);
    EXPECT_EQ(
        trace.CountOf(QStringLiteral("CMissingObject::SetBkImage() size too large, erase!!\r\n")),
        2);
}

TEST(MissingObjectTest, SensitivitySetsTheLeastChangedPixels)
{
    // A region whose area value is 1000 (40 x 25 at work size); the changed patch has a given
    // number of pixels after thickening. s = 0.5 needs 350, s = 0.2 (a bit above 0.2 in single
    // precision) needs 140, s = 0 one pixel.
    struct Case {
        float s;
        int side; // side of the painted square
        bool alarms;
    } cases[] = {
        { 0.5f, 15, true }, // 19 x 19 - 4 = 357
        { 0.5f, 14, false }, // 18 x 18 - 4 = 320
        { 0.2f, 9, true }, // 13 x 13 - 4 = 165
        { 0.2f, 7, false }, // 11 x 11 - 4 = 117
        { 0.0f, 1, true },
    };
    for (const Case& c : cases) {
        CMissingObject mo;
        auto scene = SolidFrame(320, 240, { 0, 0, 0 });
        mo.SetBkImage(scene, 320, 240, { Region(100, 140, 100, 125) });
        ASSERT_EQ(mo.GetSiteSetting().areas[0], 1000);
        auto changed = scene;
        // Thickening adds 2 pixels on each side and leaves out the four corners. Even side 15 then
        // covers columns 108 to 126 and rows 103 to 121, still inside the region, so no changed
        // pixel falls outside the count.
        PaintRect(changed, 320, 110, 105, c.side, c.side, { 255, 255, 255 });
        RegionList states;
        uint32_t t = 0;
        mo.Detect(changed, 320, 240, c.s, states, t, 1);
        // 100 is far past the 3 units an alarm needs, so the pixel count alone decides.
        t = 100;
        EXPECT_EQ(mo.Detect(changed, 320, 240, c.s, states, t, 1), c.alarms)
            << c.s << " side " << c.side;
    }
}

TEST(MissingObjectTest, SkippedFramesReportAlarmedRegionsOnly)
{
    CMissingObject mo;
    auto scene = SolidFrame(320, 240, { 0, 0, 0 });
    mo.SetBkImage(scene, 320, 240, { Region(10, 50, 10, 50), Region(100, 140, 100, 140) });
    auto changed = scene;
    // The patch lies in the first region; the second stays unchanged and must be missing from the
    // report.
    PaintRect(changed, 320, 20, 20, 20, 20, { 255, 255, 255 });
    RegionList states;
    uint32_t t = 0;
    mo.Detect(changed, 320, 240, 0.5f, states, t, 1);
    t = 10;
    ASSERT_TRUE(mo.Detect(changed, 320, 240, 0.5f, states, t, 1));
    // Counter is 1 after a processed frame: with interval 2 the next frame is skipped.
    t = 11;
    // Emptied so that the entry found below must come from the skipped call.
    states.clear();
    EXPECT_FALSE(mo.Detect(changed, 320, 240, 0.5f, states, t, 2));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].index, 0);
    EXPECT_TRUE(states[0].alarmed);
}

TEST(MissingObjectTest, ResetAndCountingThread)
{
    TraceCapture trace;
    CMissingObject mo;
    auto scene = SolidFrame(320, 240, { 0, 0, 0 });
    mo.SetBkImage(scene, 320, 240, { Region(10, 50, 10, 50) });
    auto changed = scene;
    PaintRect(changed, 320, 20, 20, 20, 20, { 255, 255, 255 });
    RegionList states;
    uint32_t t = 0;
    mo.Detect(changed, 320, 240, 0.5f, states, t, 1);
    // Called directly in place of the counting thread: two rounds give 2 seconds without waiting.
    mo.CountOnce();
    mo.CountOnce();
    EXPECT_EQ(mo.GetSiteSetting().states[0].seconds, 2u);
    mo.Reset();
    EXPECT_EQ(mo.GetSiteSetting().states[0].seconds, 0u);
    EXPECT_FALSE(mo.GetSiteSetting().changed[0]);

    // With no states left for one region the sizes disagree, and Reset traces it. The Reset above
    // had matching sizes, so the count is 1.
    mo.SetStates({});
    mo.Reset();
    EXPECT_EQ(trace.CountOf(QStringLiteral("CMissingObject::Reset() Size Wrong!!\r\n")), 1);

    // The destructor stops and joins a running counting thread at once.
    auto running = std::make_unique<CMissingObject>();
    running->SetBkImage(scene, 320, 240, { Region(10, 50, 10, 50) });
    running->StartCountThread();
    running.reset();
}
