// The kit-1 dewarping engine and the engine list: sizes, defaults, moves and their limits,
// the PTZ repeat, and what the list keeps and deletes.
#include "cameractl/PanoramaManager.h"
#include "cameractl/Panorama_IMV.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// All engines of a test read the same black frame through a raw pointer. The frame is a member and
// the engines are locals, so it outlives them. Three bytes per pixel make 480000 bytes.
class PanoramaIMVTest : public ::testing::Test {
protected:
    // A ready engine on a 400 x 400 black frame.
    void Ready(CPanorama_IMV& e, int view, int position, int outW = 320, int outH = 240,
        PanoramaDisplayTypes list = {}, const char* model = "A0**V")
    {
        PANORAMA_SETUP s;
        s.viewType = view;
        s.cameraPosition = position;
        s.model = model;
        s.displayTypes = std::move(list);
        s.imv.inWidth = 400;
        s.imv.inHeight = 400;
        s.imv.inData = m_frame.data();
        s.imv.outWidth = outW;
        s.imv.outHeight = outH;
        ASSERT_TRUE(e.Init(s));
        ASSERT_TRUE(e.IsReady());
    }
    // Reads the position of the selected view. EXPECT is used because an ASSERT cannot stand in a
    // function that returns a value.
    static PANORAMA_POSITION Pos(CPanorama& e)
    {
        PANORAMA_POSITION p;
        EXPECT_TRUE(e.GetPosition(&p.Pan, &p.Tilt, &p.Zoom));
        return p;
    }
    std::vector<uint8_t> m_frame = std::vector<uint8_t>(400 * 400 * 3, 0);
};

TEST_F(PanoramaIMVTest, OutputSizesRoundDownAndTheRequestIsKept)
{
    CPanorama_IMV e;
    Ready(e, 1, 1, 1000, 750);
    void* data = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(e.GetOutput(&data, &w, &h));
    EXPECT_EQ(w, 1000);
    // 750 is not a multiple of 4, so the height drops to 748; 1000 already is one and stays.
    EXPECT_EQ(h, 748);
    // The comparison is with the requested size, not the rounded one. Otherwise a 1000 x 750 tile
    // would seem to differ from its own 748-line output every time it was checked.
    EXPECT_FALSE(e.OutputSizeDiffers(1000, 750));
    EXPECT_TRUE(e.OutputSizeDiffers(1000, 748));
    e.SetOutputSize(642, 481);
    ASSERT_TRUE(e.GetOutput(&data, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(e.Render());
    // A second Init keeps working on the same engine.
    Ready(e, 2, 3);
    EXPECT_TRUE(e.Render());
}

TEST_F(PanoramaIMVTest, EmptyListComesBackWithTheDefaultsApplied)
{
    CPanorama_IMV e;
    Ready(e, 2, 1);
    PanoramaDisplayTypes list;
    e.GetViewPositions(&list);
    // The list comes back in view order, so view type 2 is entry 1, the only one whose positions
    // hold defaults here.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Type, QStringLiteral("PTZ"));
    EXPECT_EQ(list[1].Type, QStringLiteral("QUAD"));
    EXPECT_EQ(list[2].Type, QStringLiteral("PERIMETER"));
    ASSERT_EQ(list[1].Positions.size(), 4u);
    EXPECT_EQ(list[1].Positions[2], (PANORAMA_POSITION { 179, 45, 90 }));
    EXPECT_EQ(list[0].Positions[0], PANORAMA_POSITION {}) << "only the applied view is filled";

    // A ceiling camera's stored negative tilt is turned and written back.
    list[1].Positions[0] = { 10, -30, 70 };
    e.SetViewPositions(list);
    e.GetViewPositions(&list);
    EXPECT_EQ(list[1].Positions[0], (PANORAMA_POSITION { 10, 30, 70 }));
    // Hit numbers start at 1 in the upper left. The hit also selects that view, so Pos() then
    // reads entry 0 of the list.
    EXPECT_EQ(e.HitTest(5, 5, 100, 100), 1);
    EXPECT_EQ(Pos(e), (PANORAMA_POSITION { 10, 30, 70 }));

    CPanorama_IMV a8;
    // The model string decides the lens type: A8TRT gives 2, and the fixture's default A0**V gives
    // 1.
    Ready(a8, 1, 1, 320, 240, {}, "A8TRT");
    EXPECT_EQ(a8.GetLensType(), 2);
    EXPECT_EQ(e.GetLensType(), 1);
}

TEST_F(PanoramaIMVTest, MovesKeepTheirLimits)
{
    CPanorama_IMV e;
    Ready(e, 1, 3); // wall, one view
    // Mode 0 sets the position and ignores from; mode 1 is relative to it. A wheel delta of 120
    // takes 6 off zoom 90, giving 84, but zoom 16 stops at the lower limit of 15. Tilts on this
    // wall camera stop at 65 and -67.
    struct Case {
        PANORAMA_POSITION from;
        float dx, dy, dz;
        int mode;
        PANORAMA_POSITION to;
    } cases[] = {
        { { 0, 0, 90 }, 0, 0, 120, 1, { 0, 0, 84 } }, // wheel
        { { 0, 0, 16 }, 0, 0, 120, 1, { 0, 0, 15 } },
        { {}, 10, 20, 60, 0, { 10, 20, 60 } }, // absolute
        { {}, 0, 80, 60, 0, { 0, 65, 60 } }, // absolute, tilt limit
        { {}, 0, -80, 60, 0, { 0, -67, 60 } },
        { { 0, 0, 100 }, 100, 0, 0, 1, { 5, 0, 100 } }, // drag right by w / 10
    };
    for (const Case& c : cases) {
        // A relative case needs a known start, which an absolute move sets first; that mode needs
        // no tile size, hence the zeros.
        if (c.mode == 1) {
            ASSERT_TRUE(e.Move(c.from.Pan, c.from.Tilt, c.from.Zoom, 0, 0, 0));
        }
        ASSERT_TRUE(e.Move(c.dx, c.dy, c.dz, c.mode, 1000, 1000));
        const PANORAMA_POSITION p = Pos(e);
        EXPECT_NEAR(p.Pan, c.to.Pan, 1e-4);
        EXPECT_NEAR(p.Tilt, c.to.Tilt, 1e-4);
        EXPECT_NEAR(p.Zoom, c.to.Zoom, 1e-4);
    }
    PanoramaDisplayTypes list;
    e.GetViewPositions(&list);
    EXPECT_NEAR(list[0].Positions[0].Pan, 5, 1e-4) << "moves are stored in the list";
}

TEST_F(PanoramaIMVTest, HomeActsAtOnceOtherWordsRepeatUntilStop)
{
    CPanorama_IMV e;
    Ready(e, 1, 1);
    // Moves away from the default first, so that HOME has a visible effect.
    ASSERT_TRUE(e.Move(30, 50, 60, 0, 0, 0));
    ASSERT_TRUE(e.PtzCommand("HOME"));
    EXPECT_EQ(Pos(e), (PANORAMA_POSITION { 179, 45, 90 }));
    EXPECT_FALSE(e.TimerWnd().IsTimerSet(1));

    ASSERT_TRUE(e.PtzCommand("LEFT"));
    EXPECT_EQ(Pos(e).Pan, 179) << "the first step waits for the timer";
    EXPECT_TRUE(e.TimerWnd().IsTimerSet(1));
    // The timer is fired by hand, which makes the number of steps exact: two ticks of 9 bring the
    // pan from 179 to 161.
    e.TimerWnd().OnTimer(1);
    e.TimerWnd().OnTimer(1);
    EXPECT_NEAR(Pos(e).Pan, 179 - 2 * 9, 1e-4);
    ASSERT_TRUE(e.PtzCommand("STOP"));
    EXPECT_FALSE(e.TimerWnd().IsTimerSet(1));
    EXPECT_FALSE(e.IsRepeating());

    CPanorama_IMV idle; // not ready: nothing
    EXPECT_FALSE(idle.PtzCommand("HOME"));
    EXPECT_FALSE(idle.Render());
    // An engine that is not ready reports no difference for any size, so false does not mean that
    // the size was applied.
    EXPECT_FALSE(idle.OutputSizeDiffers(1, 1));
}

TEST(PanoramaManager, KeepsWhatItMadeAndDeletesOnlyThat)
{
    CPanoramaManager m;
    // The address is a marker and is never followed. Create returns true even for an unknown kit,
    // so a caller has to start with null and test the pointer, not the result.
    CPanorama* e = reinterpret_cast<CPanorama*>(0x1);
    EXPECT_TRUE(m.Create(&e, 4, nullptr));
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(e, reinterpret_cast<CPanorama*>(0x1)) << "an unknown kit leaves the pointer";
    CPanorama* a = nullptr;
    ASSERT_TRUE(m.Create(&a, 1, nullptr));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetSDKType(), 1);
    const int id = m.IdOf(a);
    EXPECT_EQ(m.Find(id), a);
    CPanorama_IMV foreign;
    CPanorama* f = &foreign;
    // The pointer is cleared even when the engine is not held. Deleting it would be fatal here,
    // since foreign lives on the stack.
    m.Remove(&f); // not held: left alone
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(m.Count(), 1);
    // After the first Remove this copy points to a deleted engine, so the manager may only compare
    // its address and must not follow it.
    CPanorama* again = a;
    m.Remove(&a);
    EXPECT_EQ(a, nullptr);
    m.Remove(&again); // a second remove of the same (posted twice) deletes nothing more
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.Find(id), nullptr);
}

} // namespace
