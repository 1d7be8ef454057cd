// The call surfaces of kits 2 and 3 over the core: their views must be the core's views of the
// same frame (the codes translated), their tables built once per change, and frames they
// cannot take refused.
#include "sdk/dewarp/FisheyeScene.h"
#include "sdk/dewarp/Pano360API.h"
#include "sdk/dewarp/fisheyesw.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace dewarp;

namespace {

// Side of the square input. CoreView and FisheyeRun both assume it, so the frames given to them
// must be kIn x kIn.
constexpr int kIn = 200;

// Builds the expected picture straight from the core: one table for the whole output, each pane
// written into its own rectangle, then a single Gather.
std::vector<uint8_t> CoreView(
    const std::vector<uint8_t>& in, Mount mount, const std::vector<Pane>& panes, int w, int h)
{
    RemapTable t;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(ResetTable(t, kIn, kIn, w, h));
    for (const Pane& p : panes)
        BuildPane(t, CentredLens(kIn, kIn, 180), mount, p);
    std::vector<uint8_t> out(size_t(w) * h * 3);
    Gather(t, in.data(), out.data());
    return out;
}

// Angles are given in the core's signs, so a test has to translate the kit's tilt and pan itself
// before calling this.
Pane Persp(double pan, double tilt, double fov, int x, int y, int w, int h)
{
    Pane p;
    p.pan = pan;
    p.tilt = tilt;
    p.fovDeg = fov;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    return p;
}

struct Received {
    std::vector<uint8_t> image;
    int slot = -1, w = 0, h = 0;
};
// Global because the display callback is a plain function and has nowhere else to leave its
// result. It holds the latest frame until the next callback replaces it.
Received g_received;

// Copies the image, so that it can be compared after SendBufferBGR24 has returned.
void Keep(PanoramicDisplay*, int slot, void*, const uint8_t* image, int w, int h, int size)
{
    g_received.slot = slot;
    g_received.w = w;
    g_received.h = h;
    g_received.image.assign(image, image + size);
}

} // namespace

TEST(Pano360Kit, ViewsAreTheCoresViewsWithTheKitsTiltAndFlip)
{
    const std::vector<uint8_t> room = RenderRoom(Mount::Ceiling, kIn, kIn);
    PanoramicDisplay d("00:11:22:33:44:55", kIn, kIn, 80, 60, 7);
    d.SetDisplayCallback(&Keep);
    d.SetLensType(2);

    // One view, pane 3: the kit's tilt -45 is 45 below the horizon on a ceiling.
    d.SetShowType(7);
    d.SetPTZ(3, -89, -45, 90);
    ASSERT_EQ(d.SendBufferBGR24(room.data()), 0);
    // The slot is the last constructor argument, handed back to the callback.
    EXPECT_EQ(g_received.slot, 7);
    EXPECT_EQ(g_received.image,
        CoreView(room, Mount::Ceiling, { Persp(-89, 45, 90, 0, 0, 80, 60) }, 80, 60));

    // Four views: panes 3, 0, 1, 2 from the upper left.
    d.SetShowType(1);
    // Pans differ between panes while tilt and field stay equal, so a wrong pane order shows up as
    // a different picture.
    const double pans[4] = { 10, 100, 190, 280 };
    for (int pane = 0; pane < 4; ++pane)
        d.SetPTZ(pane, pans[pane], -30, 70);
    ASSERT_EQ(d.SendBufferBGR24(room.data()), 0);
    EXPECT_EQ(g_received.image,
        CoreView(room, Mount::Ceiling,
            { Persp(pans[3], 30, 70, 0, 0, 40, 30), Persp(pans[0], 30, 70, 40, 0, 40, 30),
                Persp(pans[1], 30, 70, 0, 30, 40, 30), Persp(pans[2], 30, 70, 40, 30, 40, 30) },
            80, 60));

    // Flipped by the alignment: a ground camera, panning the other way.
    Pano360Alignment a;
    // Read, change and write back, so that the other alignment fields keep their values.
    d.Get360Alignment(&a);
    a.flipH = a.flipV = 1;
    d.Set360Alignment(&a);
    d.SetShowType(7);
    // Pane 3 still has pan 280 and tilt -30 from the four views. Flipped, the pan changes sign and
    // the tilt passes to the core as it is.
    ASSERT_EQ(d.SendBufferBGR24(room.data()), 0);
    EXPECT_EQ(g_received.image,
        CoreView(room, Mount::Ground, { Persp(-pans[3], -30, 70, 0, 0, 80, 60) }, 80, 60));

    // The 180-degree lens: a wall, the kit's tilt positive downwards.
    d.SetLensType(8);
    d.SetShowType(4);
    d.SetPTZ(3, 20, 10, 60);
    // The same ceiling picture serves as input throughout: kit and core read identical pixels, so
    // the scene need not match the mount. The flips set above were not cleared, yet the expected
    // pan keeps its sign.
    ASSERT_EQ(d.SendBufferBGR24(room.data()), 0);
    EXPECT_EQ(g_received.image,
        CoreView(room, Mount::Wall, { Persp(20, -10, 60, 0, 0, 80, 60) }, 80, 60));
}

TEST(Pano360Kit, CamerasAreKeptByMacAndSizeAndBadFramesRefused)
{
    // The camera list is global, so it is emptied before and after the test to keep cameras from
    // leaking between tests.
    gPanoramicSystem.Clear();
    PanoCameraConfig block;
    EXPECT_EQ(gPanoramicSystem.FindCamera("aa:bb:cc:dd:ee:ff", 640, 480, &block), 0);
    // Created with an upper-case MAC and found below with a lower-case one: the lookup ignores
    // case, but a different frame size is a different camera.
    ASSERT_NE(gPanoramicSystem.CreateCamera(2, 640, 480, 0, "AA:BB:CC:DD:EE:FF", "x", &block), 0);
    block.a360.radius = 200;
    gPanoramicSystem.SaveCameraConfigure(&block);
    EXPECT_NE(gPanoramicSystem.FindCamera("aa:bb:cc:dd:ee:ff", 640, 480, &block), 0);
    EXPECT_EQ(block.a360.radius, 200);
    EXPECT_EQ(gPanoramicSystem.FindCamera("aa:bb:cc:dd:ee:ff", 320, 240, &block), 0);
    EXPECT_EQ(gPanoramicSystem.CreateCamera(2, 9000, 480, 0, "AA", "x", &block), 0);

    PanoramicDisplay d("aa:bb:cc:dd:ee:ff", 640, 480, 64, 48, 0);
    EXPECT_EQ(d.Camera().a360.radius, 200) << "the display starts from the kept configuration";
    EXPECT_EQ(d.SendBufferBGR24(nullptr), -1);
    // A window one pixel wide makes the next frame fail; the size is put back before the frames
    // that must succeed.
    d.MoveWindow(1, 48);
    std::vector<uint8_t> frame(640 * 480 * 3);
    EXPECT_EQ(d.SendBufferBGR24(frame.data()), -1);
    d.MoveWindow(64, 48);
    EXPECT_EQ(d.SendBufferBGR24(frame.data()), 0);
    EXPECT_EQ(d.SendBufferBGR24(frame.data()), 0);
    // The count also shows that the refused frames above built no table.
    EXPECT_EQ(d.Cache().Builds(), 1) << "the same view twice: one table";
    d.SetPTZ(3, 5, -45, 90);
    d.SetShowType(7);
    EXPECT_EQ(d.SendBufferBGR24(frame.data()), 0);
    // Two settings changed before one frame cost a single build.
    EXPECT_EQ(d.Cache().Builds(), 2);
    EXPECT_EQ(d.Alignment(), 0);
    gPanoramicSystem.Clear();
}

namespace {

// BGR24 bottom-up <-> BGRA top-down.
std::vector<uint8_t> ToBgra(const std::vector<uint8_t>& bgr, int w, int h)
{
    // The 255 fill sets alpha, as the copy below touches only the three colour bytes. An expected
    // picture made here therefore requires the kit to write opaque pixels.
    std::vector<uint8_t> out(size_t(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&out[(size_t(y) * w + x) * 4], &bgr[(size_t(h - 1 - y) * w + x) * 3], 3);
    return out;
}

// Owns a kit handle and the buffers it works on. The options hold raw pointers into in and out, so
// these must not be resized, nor the object copied, while the handle is in use.
struct FisheyeRun {
    FISHEYE_HANDLE h = nullptr;
    FISHEYE_OPTION o {};
    std::vector<uint8_t> in, out;
    FisheyeRun(const std::vector<uint8_t>& bgr, int outW, int outH)
    {
        EXPECT_EQ(Fisheye_Initial(&h, kFisheyeVersion), 0);
        in = ToBgra(bgr, kIn, kIn);
        // Starts at zero, alpha included, so an output the kit leaves unwritten cannot match a
        // picture from ToBgra.
        out.assign(size_t(outW) * outH * 4, 0);
        o.inWidth = o.inHeight = kIn;
        o.inStride = kIn * 4;
        o.inFormat = o.outFormat = 1;
        o.inBuffer = in.data();
        o.outWidth = outW;
        o.outHeight = outH;
        o.outStride = outW * 4;
        o.outBuffer = out.data();
        o.centreX = o.centreY = o.radius = kIn / 2;
        o.mount = 1;
        o.tilt = 45;
        o.zoom = 100;
        o.right = outW;
        o.bottom = outH;
        // Marks the whole set of options as changed for the first call; later calls pass narrower
        // masks and the fields outside them are ignored.
        o.changeMask = 0x3FFF;
        EXPECT_EQ(Fisheye_SetOption(h, &o), 0);
    }
    ~FisheyeRun() { Fisheye_Release(h); }
};

} // namespace

TEST(FisheyeKit, ViewsAreTheCoresViewsAndSubViewsLastOneFrame)
{
    FISHEYE_HANDLE none = nullptr;
    // A version code other than kFisheyeVersion is refused and the handle stays null.
    EXPECT_NE(Fisheye_Initial(&none, 0x31313131), 0);
    EXPECT_EQ(none, nullptr);

    const std::vector<uint8_t> room = RenderRoom(Mount::Ceiling, kIn, kIn);
    FisheyeRun run(room, 80, 60);
    ASSERT_EQ(Fisheye_OneFrame(run.h), 0);
    // Zoom 100 is a 90-degree view.
    EXPECT_EQ(run.out,
        ToBgra(CoreView(room, Mount::Ceiling, { Persp(0, 45, 90, 0, 0, 80, 60) }, 80, 60), 80, 60));

    // Two views in windows, for one frame; then the main view again.
    FISHEYE_OPTION z = run.o;
    // Only the zoom is taken from this copy. Zoom 200 halves the view of zoom 100, from 90 to 45
    // degrees.
    z.changeMask = 0x800;
    z.zoom = 200;
    Fisheye_SetOption(run.h, &z);
    // The other fields, buffers and sizes among them, stay zero. That does no harm, because the
    // mask leaves them out.
    FISHEYE_OPTION sub {};
    sub.changeMask = 0x2700;
    sub.pan = 90;
    sub.tilt = 30;
    sub.right = 40;
    sub.bottom = 60;
    Fisheye_SetOption(run.h, &sub);
    // The second view reuses the struct, so its tilt of 30 and bottom of 60 carry over from the
    // first.
    sub.pan = 180;
    sub.left = 40;
    sub.right = 80;
    Fisheye_SetOption(run.h, &sub);
    ASSERT_EQ(Fisheye_OneFrame(run.h), 0);
    EXPECT_EQ(run.out,
        ToBgra(CoreView(room, Mount::Ceiling,
                   { Persp(90, 30, 45, 0, 0, 40, 60), Persp(180, 30, 45, 40, 0, 40, 60) }, 80, 60),
            80, 60));
    // The sub-views are gone and the main view has its own pan 0 and tilt 45 again, but the zoom
    // of 200 remains.
    ASSERT_EQ(Fisheye_OneFrame(run.h), 0);
    EXPECT_EQ(run.out,
        ToBgra(CoreView(room, Mount::Ceiling, { Persp(0, 45, 45, 0, 0, 80, 60) }, 80, 60), 80, 60));
    // Taken after the main view has been drawn again, so one more identical frame must add
    // nothing.
    const long long builds = Fisheye_TableBuilds(run.h);
    ASSERT_EQ(Fisheye_OneFrame(run.h), 0);
    EXPECT_EQ(Fisheye_TableBuilds(run.h), builds);
}

TEST(FisheyeKit, FramesItCannotTakeAnswerMinusOne)
{
    const std::vector<uint8_t> room(size_t(kIn) * kIn * 3, 0);
    struct Case {
        const char* what;
        // Each function spoils one field and sets the mask to match, since a change outside the
        // mask would go unnoticed.
        void (*spoil)(FISHEYE_OPTION&);
    };
    const Case cases[] = {
        { "no input", [](FISHEYE_OPTION& o) { o.inBuffer = nullptr, o.changeMask = 0x10; } },
        { "no output", [](FISHEYE_OPTION& o) { o.outBuffer = nullptr, o.changeMask = 0x80; } },
        { "format", [](FISHEYE_OPTION& o) { o.inFormat = 2, o.changeMask = 0x2; } },
        { "stride", [](FISHEYE_OPTION& o) { o.outStride = 4, o.changeMask = 0x8; } },
        { "size", [](FISHEYE_OPTION& o) { o.inWidth = 9000, o.changeMask = 0x1; } },
        { "empty", [](FISHEYE_OPTION& o) { o.outHeight = 0, o.changeMask = 0x4; } },
    };
    for (const Case& c : cases) {
        FisheyeRun run(room, 40, 40);
        // The frame succeeds first, so the -1 below can only come from the spoiled field. A new
        // run for each case keeps one failure from reaching the next.
        ASSERT_EQ(Fisheye_OneFrame(run.h), 0) << c.what;
        FISHEYE_OPTION o = run.o;
        c.spoil(o);
        Fisheye_SetOption(run.h, &o);
        EXPECT_EQ(Fisheye_OneFrame(run.h), -1) << c.what;
    }
    EXPECT_EQ(Fisheye_OneFrame(nullptr), -1);
    EXPECT_EQ(Fisheye_SetOption(nullptr, nullptr), -1);
}
