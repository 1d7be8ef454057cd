// The dewarping engines of kits 2 and 3: what Init refuses, the code translations, the panes
// moves act on, the limits of drags, wheel zooms and PTZ steps, and buffers.
#include "cameractl/PanoramaManager.h"
#include "cameractl/Panorama_IMAY.h"
#include "cameractl/Panorama_VIVOTEK.h"
#include "sdk/dewarp/FisheyeScene.h"
#include "sdk/dewarp/Pano360API.h"
#include "tests/common/GuardedBytes.h"
#include "tests/common/RoomWalls.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace {

// The setups below share this black frame and point straight into it, so it must not be resized
// while an engine is alive.
std::vector<uint8_t> g_frame(400 * 400 * 3, 0);

// Views 1, 2 and 3 are single view, quad and perimeter; positions 1, 2 and 3 are ceiling, ground
// and wall. The defaults give a slot and a MAC that Init accepts, so a test changes just the value
// it is about.
PANORAMA_SETUP ImaySetup(int view, int position, int slot = 3,
    std::string mac = "00:02:D1:AB:CD:EF", int outW = 320, int outH = 240)
{
    PANORAMA_SETUP s;
    s.viewType = view;
    s.cameraPosition = position;
    s.model = "FishEye360";
    s.imay.slot = slot;
    s.imay.mac = std::move(mac);
    s.imay.inWidth = s.imay.inHeight = 400;
    s.imay.inData = g_frame.data();
    s.imay.outWidth = outW;
    s.imay.outHeight = outH;
    return s;
}

// Takes the same view and position codes as ImaySetup but fills the vivotek part, the one this
// engine is set up from.
PANORAMA_SETUP VivotekSetup(int view, int position, int outW = 320, int outH = 240)
{
    PANORAMA_SETUP s;
    s.viewType = view;
    s.cameraPosition = position;
    s.vivotek.host = "127.0.0.1";
    s.vivotek.user = "admin";
    s.vivotek.password = "secret";
    s.vivotek.port = 1;
    s.vivotek.inWidth = s.vivotek.inHeight = 400;
    s.vivotek.inData = g_frame.data();
    s.vivotek.outWidth = outW;
    s.vivotek.outHeight = outH;
    return s;
}

// EXPECT is used rather than ASSERT because the function returns a value; on failure the caller
// gets whatever the position held by then.
PANORAMA_POSITION Pos(CPanorama& e)
{
    PANORAMA_POSITION p;
    EXPECT_TRUE(e.GetPosition(&p.Pan, &p.Tilt, &p.Zoom));
    return p;
}

// One PTZ step as the engine's 20 ms timer makes it.
void Step(CPanorama& e, const std::string& word)
{
    // The command starts the repeat, the hand-made tick moves the view once, and STOP ends the
    // repeat so that a real timer tick cannot add a second step.
    e.PtzCommand(word);
    e.TimerWnd().OnTimer(1);
    e.PtzCommand("STOP");
}

} // namespace

TEST(PanoramaManagerKits, CreateMakesEachKitsEngine)
{
    CPanoramaManager m;
    CPanorama* e = nullptr;
    for (int kit : { 1, 2, 3 }) {
        // Cleared for each kit, so that an engine left from the previous pass cannot hide a failed
        // Create.
        e = nullptr;
        ASSERT_TRUE(m.Create(&e, kit));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->GetSDKType(), kit);
    }
    CPanorama* keep = e;
    // An unknown kit is not reported as an error: the call returns true, the pointer keeps the
    // last engine and the count stays at 3.
    EXPECT_TRUE(m.Create(&e, 4));
    EXPECT_EQ(e, keep);
    EXPECT_EQ(m.Count(), 3);
}

TEST(PanoramaIMAY, InitRefusesSlot65AndMendsAShortMac)
{
    CPanorama_IMAY e;
    // Slot 65 is refused before a display exists, while 64 is accepted below.
    EXPECT_FALSE(e.Init(ImaySetup(1, 1, 65)));
    EXPECT_FALSE(e.IsReady());
    EXPECT_FALSE(e.Display());

    ASSERT_TRUE(e.Init(ImaySetup(2, 1, 64, "12:34")));
    // A MAC that is too short does not make Init fail; the default takes its place, and the kit
    // knows the camera by that one.
    EXPECT_EQ(e.Mac(), CPanorama_IMAY::kDefaultMac);
    EXPECT_NE(gPanoramicSystem.FindCamera(CPanorama_IMAY::kDefaultMac, 400, 400, nullptr), 0)
        << "the camera was created in the kit";
    EXPECT_EQ(e.GetLensType(), 0);

    // Sizes: the request kept, the output rounded down to multiples of 4.
    e.SetOutputSize(642, 481);
    EXPECT_FALSE(e.OutputSizeDiffers(642, 481));
    ASSERT_TRUE(e.Render());
    void* data = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(e.GetOutput(&data, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST(PanoramaIMAY, CodesPanesAndHitTestsPerLayout)
{
    // View and position go in; the other columns are expected back. In the first row, view 1 on a
    // ceiling gives lens code 2, show code 7 and pane 3. Despite its name, paneAfterHit is
    // compared straight after Init, with no hit test before it.
    struct Case {
        int view, position, lens, show, type, mount, paneAfterHit;
    };
    const Case cases[] = {
        { 1, 1, 2, 7, 1, 1, 3 },
        { 2, 1, 2, 1, 2, 1, 3 },
        { 3, 2, 2, 6, 3, 2, 4 },
        { 1, 3, 8, 4, 1, 3, 3 },
        { 2, 3, 8, 0, 2, 3, 0 },
        { 3, 3, 8, 1, 3, 3, 3 },
    };
    for (const Case& c : cases) {
        CPanorama_IMAY e;
        ASSERT_TRUE(e.Init(ImaySetup(c.view, c.position)));
        EXPECT_EQ(e.LensCode(), c.lens) << c.view << "/" << c.position;
        EXPECT_EQ(e.ShowCode(), c.show) << c.view << "/" << c.position;
        // These two come back in the caller's own codes, not in the kit's lens and show codes.
        int v = 0, p = 0;
        e.GetViewType(&v);
        e.GetMountPosition(&p);
        EXPECT_EQ(v, c.type);
        EXPECT_EQ(p, c.mount);
        EXPECT_EQ(e.SelectedPane(), c.paneAfterHit) << c.view << "/" << c.position;
        // Only a ground camera is flipped.
        EXPECT_EQ(e.Flipped(), c.position == 2);
    }

    // QUAD hits: 360 upper left is pane 3; 180 upper left refuses and keeps the pane.
    CPanorama_IMAY quad;
    ASSERT_TRUE(quad.Init(ImaySetup(2, 1)));
    // HitTest counts the quarters 1 to 4 in reading order, while SelectedPane gives the kit's own
    // number. In a 320 x 240 tile, (300, 10) is right of 160 and above 120, so it is quarter 2 but
    // pane 0.
    const int hits[4][3] = { { 10, 10, 3 }, { 300, 10, 0 }, { 10, 200, 1 }, { 300, 200, 2 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad.HitTest(hits[i][0], hits[i][1], 320, 240), i + 1);
        EXPECT_EQ(quad.SelectedPane(), hits[i][2]);
    }
    // A tile one pixel wide cannot be divided into quarters, so the hit is refused and pane 2
    // stays selected.
    EXPECT_EQ(quad.HitTest(0, 0, 1, 240), -1);
    EXPECT_EQ(quad.SelectedPane(), 2);

    CPanorama_IMAY wall;
    ASSERT_TRUE(wall.Init(ImaySetup(2, 3)));
    EXPECT_EQ(wall.HitTest(300, 200, 320, 240), 4);
    // The upper left of the wall layout cannot be steered. The refusal leaves the earlier choice
    // in force, and the move below depends on it.
    EXPECT_EQ(wall.HitTest(10, 10, 320, 240), -1);
    EXPECT_EQ(wall.SelectedPane(), 2);
    // A move of 180 pane 2 is stored at QUAD position 2, the one applied to pane 2.
    ASSERT_TRUE(wall.Move(30, 5, 60, 0, 0, 0));
    PanoramaDisplayTypes list;
    wall.GetViewPositions(&list);
    EXPECT_EQ(list[1].Positions[2], (PANORAMA_POSITION { 30, 5, 60 }));
    EXPECT_EQ(list[1].Positions[0], (PANORAMA_POSITION { 45, 0, 90 }));
}

TEST(PanoramaIMAY, MovesStepsAndTheirLimits)
{
    CPanorama_IMAY e;
    ASSERT_TRUE(e.Init(ImaySetup(1, 1)));
    EXPECT_EQ(Pos(e), (PANORAMA_POSITION { -89, -45, 90 }));
    // Pan folding: 195 + 5 (zoom 50 x 0.1) = 200 -> -160.
    ASSERT_TRUE(e.Move(195, -45, 50, 0, 0, 0));
    Step(e, "RIGHT");
    EXPECT_EQ(Pos(e).Pan, -160);
    // Up on a ceiling raises the kit's tilt; the zoom stays within 15..120.
    Step(e, "UP");
    EXPECT_EQ(Pos(e).Tilt, -40);
    // A negative wheel delta widens the view. This one is far larger than the range, so the zoom
    // stops at 120 instead of running past it.
    ASSERT_TRUE(e.Move(0, 0, -2000, 1, 320, 240));
    EXPECT_EQ(Pos(e).Zoom, 120);
    // HOME at once on pane 3.
    e.PtzCommand("HOME");
    EXPECT_EQ(Pos(e), (PANORAMA_POSITION { -89, -45, 90 })) << "-90 in pane 3 becomes -89";

    // Ground: LEFT is a pan increase, UP a tilt decrease.
    CPanorama_IMAY g;
    ASSERT_TRUE(g.Init(ImaySetup(1, 2)));
    // The starting values are read instead of written out, so only the direction and the size of a
    // step, 9, are tested.
    const float pan = Pos(g).Pan, tilt = Pos(g).Tilt;
    Step(g, "LEFT");
    EXPECT_EQ(Pos(g).Pan, pan + 9);
    Step(g, "UP");
    EXPECT_EQ(Pos(g).Tilt, tilt - 9);

    // Wall: pans are limited to -90..90.
    CPanorama_IMAY w;
    ASSERT_TRUE(w.Init(ImaySetup(1, 3)));
    ASSERT_TRUE(w.Move(85, 0, 90, 0, 0, 0));
    // At zoom 90 a step is 9, so 85 would become 94 and is held at 90.
    Step(w, "RIGHT");
    EXPECT_EQ(Pos(w).Pan, 90);
}

TEST(PanoramaIMAY, BuffersBelongToTheEngineAndTheCallbackChecksTheSize)
{
    // Both engines use slot 64 and the same MAC, as a preview and its cell would. The preview is
    // on the heap so that it can go first.
    auto preview = std::make_unique<CPanorama_IMAY>();
    CPanorama_IMAY cell;
    ASSERT_TRUE(preview->Init(ImaySetup(2, 1, 64)));
    ASSERT_TRUE(cell.Init(ImaySetup(2, 1, 64)));
    preview.reset(); // must not take the cell's buffer with it
    ASSERT_TRUE(cell.Render());
    void* data = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(cell.GetOutput(&data, &w, &h));
    EXPECT_EQ(w, 320);

    // A result whose size is not w x h x 3: the size is taken, nothing copied.
    std::vector<uint8_t> odd(16 * 8 * 3 + 1, 0xAB);
    // The callback is called directly with the engine's own display. The buffer has 385 bytes
    // where 16 x 8 x 3 needs 384, so the size check must refuse the copy; the fill value 0xAB
    // would give a copy away.
    CPanorama_IMAY::OnImage(const_cast<PanoramicDisplay*>(cell.Display()), 64, nullptr, odd.data(),
        16, 8, int(odd.size()));
    ASSERT_TRUE(cell.GetOutput(&data, &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_NE(static_cast<uint8_t*>(data)[0], 0xAB);

    // Sizes below 1: one trace for the engine, however often.
    CPanorama_IMAY bad;
    // Init runs twice with an output of 0 x 0, and the count of 1 below shows that the second run
    // adds no trace.
    bad.Init(ImaySetup(1, 1, 1, "00:02:D1:AB:CD:EF", 0, 0));
    bad.Init(ImaySetup(1, 1, 1, "00:02:D1:AB:CD:EF", 0, 0));
    EXPECT_EQ(bad.SizeTraces(), 1);
    EXPECT_FALSE(bad.Render());
}

TEST(PanoramaVIVOTEK, CodesSizesAndPositions)
{
    CPanorama_VIVOTEK e;
    EXPECT_EQ(e.GetLensType(), 3);
    ASSERT_TRUE(e.Init(VivotekSetup(1, 1)));
    EXPECT_EQ(e.Option().mount, 1);
    EXPECT_EQ(e.Option().dewarpType, 0);
    // The circle defaults to the middle of the 400 x 400 input, with half its width as radius.
    EXPECT_EQ(e.Option().centreX, 200);
    EXPECT_EQ(e.Option().radius, 200);
    EXPECT_EQ(Pos(e), (PANORAMA_POSITION { 0, 45, 100 }));
    ASSERT_TRUE(e.Render());

    // Wheel +120 at zoom 100 -> 164 (cut); zoom above 800 -> 800.
    ASSERT_TRUE(e.Move(0, 0, 120, 1, 320, 240));
    EXPECT_EQ(Pos(e).Zoom, 164);
    ASSERT_TRUE(e.Move(0, 0, 5000, 1, 320, 240));
    EXPECT_EQ(Pos(e).Zoom, 800);
    // 642 x 481 -> 640 x 480, the request kept.
    e.SetOutputSize(642, 481);
    EXPECT_FALSE(e.OutputSizeDiffers(642, 481));
    void* data = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(e.GetOutput(&data, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    // Wall perimeter: a strip twice the tile's width; the tile's size does not differ.
    CPanorama_VIVOTEK wall;
    ASSERT_TRUE(wall.Init(VivotekSetup(3, 3, 640, 480)));
    EXPECT_EQ(wall.Option().dewarpType, 1);
    EXPECT_EQ(wall.Option().outWidth, 1280);
    // The comparison uses the requested 640, not the 1280 of the strip; otherwise the tile would
    // look resized at every check.
    EXPECT_FALSE(wall.OutputSizeDiffers(640, 480));
    wall.SetViewType(1);
    EXPECT_EQ(wall.Option().outWidth, 640) << "back to the tile's width";
    // A wall pan past 90 from a PTZ step is sent as 90.
    ASSERT_TRUE(wall.Move(85, 0, 100, 0, 0, 0));
    Step(wall, "RIGHT");
    EXPECT_EQ(wall.Option().wallPan, 90);

    // Ground: tilts are negative from the start and stay within -90..0.
    CPanorama_VIVOTEK ground;
    ASSERT_TRUE(ground.Init(VivotekSetup(2, 2)));
    EXPECT_EQ(Pos(ground).Tilt, -45);
    Step(ground, "UP");
    // UP adds 9 to a ground tilt here, whereas kit 2 subtracts 9 for the same word.
    EXPECT_EQ(Pos(ground).Tilt, -36);
    // A large relative drag upwards runs past the range and stops at 0, the upper end for a ground
    // camera.
    ASSERT_TRUE(ground.Move(0, -2000, 0, 1, 320, 240));
    EXPECT_EQ(Pos(ground).Tilt, 0);
}

// The camera's frame is the caller's buffer, sized to the byte; the engine reads it and no
// further, whatever follows it in memory.
TEST(PanoramaVIVOTEK, AFrameEndingWhereMemoryEndsIsReadNoFurther)
{
    // Must match the input size in VivotekSetup, because the engine works out how much to read
    // from the setup and not from the buffer.
    const int in = 400;
    const std::vector<uint8_t> room = dewarp::RenderRoom(dewarp::Mount::Ceiling, in, in);
    vyra::test::GuardedBytes edge(room.data(), room.size());
    std::vector<uint8_t> shown[2];
    for (int i = 0; i < 2; ++i) {
        CPanorama_VIVOTEK e;
        PANORAMA_SETUP s = VivotekSetup(1, 1);
        // The first pass reads the ordinary buffer and the second the guarded one with the same
        // bytes, so both pictures must be equal. The cast only fits the setup's non-const pointer;
        // the room is const and must not be written to.
        s.vivotek.inData = i == 0 ? const_cast<uint8_t*>(room.data()) : edge.data();
        ASSERT_TRUE(e.Init(s));
        ASSERT_TRUE(e.Render());
        void* data = nullptr;
        int w = 0, h = 0;
        ASSERT_TRUE(e.GetOutput(&data, &w, &h));
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The output is copied because the engine that owns it is destroyed at the end of each
        // pass. Widening w first keeps the product out of int.
        shown[i].assign(bytes, bytes + size_t(w) * h * 3);
    }
    EXPECT_EQ(shown[0], shown[1]);
    // Two black pictures would also be equal, so the comparison above needs this check to mean
    // anything.
    EXPECT_NE(shown[0], std::vector<uint8_t>(shown[0].size(), 0)) << "a picture was drawn";
}

TEST(PanoramaVIVOTEK, FourViewsAndTheirHitTest)
{
    CPanorama_VIVOTEK e;
    ASSERT_TRUE(e.Init(VivotekSetup(2, 1, 320, 240)));
    // Hits count from 1 and sub-views from 0, so hit 4 selects sub-view 3. Its default pan is 270,
    // and it starts halfway across the 320-pixel tile.
    EXPECT_EQ(e.HitTest(300, 200, 320, 240), 4);
    EXPECT_EQ(e.SelectedSubView(), 3);
    EXPECT_EQ(Pos(e), (PANORAMA_POSITION { 270, 45, 100 }));
    EXPECT_EQ(e.Sub(3).left, 160);
    EXPECT_EQ(e.Sub(3).bottom, 240);
    ASSERT_TRUE(e.Render());

    CPanorama_VIVOTEK wall;
    ASSERT_TRUE(wall.Init(VivotekSetup(2, 3)));
    EXPECT_EQ(wall.SelectedSubView(), 1) << "the wide overview is never the one steered";
    EXPECT_EQ(wall.HitTest(10, 10, 320, 240), -1);
    EXPECT_EQ(wall.SelectedSubView(), 1);
    EXPECT_EQ(wall.HitTest(10, 200, 320, 240), 3);
    // Repeating the refused hit with sub-view 2 selected shows that a refusal keeps the current
    // choice and does not fall back to the initial 1.
    EXPECT_EQ(wall.HitTest(10, 10, 320, 240), -1);
    EXPECT_EQ(wall.SelectedSubView(), 2);
}

namespace {

// The buffer's first row is the bottom of the picture, so with h = 480 image row 0 is read from
// buffer row 479. Pixels are blue, green, red, and rows follow each other without padding.
QImage FromBottomUp(const uint8_t* bgr, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = bgr + (size_t(h - 1 - y) * w + size_t(x)) * 3;
            img.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    return img;
}

} // namespace

// Each kit's engine on the synthetic room, as the pump drives it: every view looks at the wall
// its default position aims at (regions beside the letters). The pictures are saved beside their
// fisheye for review.
TEST(PanoramaKitsOnTheRoom, DefaultViewsLookAtTheirWalls)
{
    const int in = 960, w = 640, h = 480;
    // Each region is given in the 640 x 480 output with the letter of the wall expected there. In
    // the quad cases the four regions are one spot repeated per pane, shifted by 320 across and
    // 240 down. Kit 2 starts with north in the upper left where kits 1 and 3 start with east.
    struct Case {
        int kit, view, position;
        dewarp::Mount mount;
        std::vector<std::pair<QRect, char>> walls;
        const char* shot;
    };
    const Case cases[] = {
        { 1, 2, 1, dewarp::Mount::Ceiling,
            { { QRect(30, 15, 40, 30), 'E' }, { QRect(350, 15, 40, 30), 'S' },
                { QRect(30, 255, 40, 30), 'W' }, { QRect(350, 255, 40, 30), 'N' } },
            "dewarp-kit1-ceiling-quad.png" },
        { 2, 2, 1, dewarp::Mount::Ceiling,
            { { QRect(30, 15, 40, 30), 'N' }, { QRect(350, 15, 40, 30), 'E' },
                { QRect(30, 255, 40, 30), 'S' }, { QRect(350, 255, 40, 30), 'W' } },
            "dewarp-kit2-ceiling-quad.png" },
        { 2, 3, 3, dewarp::Mount::Wall,
            { { QRect(20, 220, 30, 30), 'W' }, { QRect(240, 225, 20, 20), 'N' },
                { QRect(590, 220, 30, 30), 'E' } },
            "dewarp-kit2-wall-perimeter.png" },
        { 3, 2, 1, dewarp::Mount::Ceiling,
            { { QRect(30, 15, 40, 30), 'E' }, { QRect(350, 15, 40, 30), 'S' },
                { QRect(30, 255, 40, 30), 'W' }, { QRect(350, 255, 40, 30), 'N' } },
            "dewarp-kit3-ceiling-quad.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        // Declared before the manager, so the frame is still there while the engines that point
        // into it are destroyed.
        std::vector<uint8_t> room = dewarp::RenderRoom(c.mount, in, in);
        CPanoramaManager engines;
        CPanorama* e = nullptr;
        engines.Create(&e, c.kit);
        ASSERT_TRUE(e);
        PANORAMA_SETUP s;
        s.viewType = c.view;
        s.cameraPosition = c.position;
        s.model = "A0**V";
        // All three parts of the setup are filled, so the same code serves whichever kit the case
        // names.
        s.imv = { (unsigned long)in, (unsigned long)in, room.data(), w, h };
        s.imay.mac = "00:0E:53:10:00:06";
        s.imay.inWidth = s.imay.inHeight = s.vivotek.inWidth = s.vivotek.inHeight = in;
        s.imay.inData = s.vivotek.inData = room.data();
        s.imay.outWidth = s.vivotek.outWidth = w;
        s.imay.outHeight = s.vivotek.outHeight = h;
        ASSERT_TRUE(e->Init(s));
        ASSERT_TRUE(e->Render());
        void* data = nullptr;
        int ow = 0, oh = 0;
        ASSERT_TRUE(e->GetOutput(&data, &ow, &oh));
        // The size has to be confirmed before the conversion, which reads w x h x 3 bytes from the
        // engine's buffer. Both sides are multiples of 4, so nothing is rounded off.
        ASSERT_EQ(ow, w);
        ASSERT_EQ(oh, h);
        const QImage img = FromBottomUp(static_cast<const uint8_t*>(data), w, h);
        for (const auto& [rect, wall] : c.walls)
            EXPECT_EQ(vyra::test::WallAt(img, rect), wall) << rect.x() << "," << rect.y();
        // The fisheye at half size stands on the left and the view on the right: 480 + 640 = 1120
        // wide and 480 high.
        QImage both(in / 2 + w, std::max(in / 2, h), QImage::Format_RGB32);
        both.fill(Qt::black);
        QPainter p(&both);
        p.drawImage(0, 0, FromBottomUp(room.data(), in, in).scaled(in / 2, in / 2));
        p.drawImage(in / 2, 0, img);
        // Painting is ended explicitly so that the image is complete before it is saved.
        p.end();
        both.save(vyra::test::ShotsDir() + QLatin1Char('/') + QLatin1String(c.shot));
    }
}
