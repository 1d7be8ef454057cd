/*
 * Checks how images come out of the simulated devices: which format a stream delivers, when an
 * image counts as new, and how locks protect it. Tests connect, bind a site object to the id,
 * start play and read images through ReadImage, which follows the order lock, query, fetch by
 * format, copy, unlock. The simulator's clock decides which frame is current, so most tests move
 * it by hand to get a new one. Rendering a frame directly gives a reference for the delivered
 * bytes, and the lock statistics show whether locks and unlocks matched.
 */
#include "SimTestUtil.h"
#include "sdk/vyrasite/SimFrames.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <cstring>

using namespace simtest;
using vyrasim::SimControl;

namespace {

class EngineImageTest : public SimTest {
protected:
    // Reads the current image of a channel the way the live pump does; returns false when
    // there was none. Every lock is matched by its unlock.
    template <typename Channel>
    static bool ReadImage(
        VyraSite& site, Channel ch, std::vector<uint8_t>& bytes, int& w, int& h, bool& jpeg)
    {
        int cookie = 0;
        // A failed lock hands out nothing to release, so this return skips the unlock.
        if (!site.CurImageLock(ch, cookie))
            return false;
        BITMAPINFO bmi;
        const int got = site.CurImageGet(ch, &bmi, nullptr, nullptr);
        bool ok = false;
        // Zero means that there is no image. An image already read gives VYRA_IMAGE_SAME, which
        // passes this check, so the same picture can be read again.
        if (got != 0) {
            if (site.IsMPEG(ch)) {
                unsigned char* px = nullptr;
                // Streams that report IsMPEG hand over decoded rows, and the H.264 ones among them
                // have their own call. Other streams hand over the compressed JPEG with its size.
                ok = site.IsH264(ch) ? site.GetH264RowImage(ch, &px, &bmi, cookie)
                                     : site.GetRowImage(ch, &px, &bmi, cookie);
                if (ok) {
                    w = bmi.bmiHeader.biWidth;
                    h = bmi.bmiHeader.biHeight;
                    // The pixels are copied because the pointer refers to the locked image and
                    // must not be used after the unlock. The size assumes 3 bytes per pixel and no
                    // padding, so 640 x 360 gives 691200 bytes.
                    bytes.assign(px, px + size_t(w) * h * 3);
                    jpeg = false;
                }
            } else {
                unsigned char* data = nullptr;
                int size = 0;
                ok = site.GetJPEGRowImage(ch, &data, &size, cookie);
                if (ok) {
                    bytes.assign(data, data + size);
                    // The JPEG call returns just data and length; the dimensions come from the
                    // header filled by CurImageGet.
                    w = bmi.bmiHeader.biWidth;
                    h = bmi.bmiHeader.biHeight;
                    jpeg = true;
                }
            }
        }
        // Reached on every path after a successful lock, including those without an image.
        // Skipping it would leave a lock outstanding.
        EXPECT_TRUE(site.CurImageUnLock(ch, cookie));
        return ok;
    }

    // Call this when no lock is held any more. A test that provokes wrong cookies has to reset the
    // statistics first, because the bad counters must be zero too.
    void ExpectBalanced()
    {
        const vyrasim::LockStats s = SimControl::GetLockStats();
        EXPECT_EQ(s.outstanding, 0);
        EXPECT_EQ(s.locks, s.unlocks);
        EXPECT_EQ(s.badUnlocks, 0);
        EXPECT_EQ(s.badCookies, 0);
    }
};

TEST_F(EngineImageTest, DirectJpegCameraHandsOverDecodableBaselineJpegs)
{
    const int id = Connect("127.0.0.1", 18081, "admin", "admin", VYRA_PLUGIN_MOLLAVEX, 1);
    ASSERT_GE(id, 0);
    VyraSite site;
    site.Object(id);
    EXPECT_EQ(site.GetPTZBitSet(), 12u);
    EXPECT_TRUE(site.IsPTZ_Dome(0));
    EXPECT_TRUE(site.ConnectionStatus());

    std::vector<uint8_t> bytes;
    int w = 0, h = 0;
    bool jpeg = false;
    EXPECT_FALSE(ReadImage(site, 0, bytes, w, h, jpeg)) << "no image before Play";
    // The channel is switched on before play starts; the read above confirms that there is no
    // image until then.
    ASSERT_TRUE(site.S_ON_DDCH_ONE(0, 1));
    ASSERT_TRUE(site.Play("", nullptr, nullptr));
    ASSERT_TRUE(ReadImage(site, 0, bytes, w, h, jpeg));
    ASSERT_TRUE(jpeg);
    EXPECT_GT(bytes.size(), 800u);
    EXPECT_LT(bytes.size(), 600000u);
    // Makes sure that the indexing from the end below stays inside the buffer.
    ASSERT_GE(bytes.size(), 4u);
    // A JPEG begins with the marker FF D8 and ends with FF D9, so these four bytes show that the
    // picture was handed over whole.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
    // Decoding takes the size from the JPEG itself, while w and h below come from the image
    // header; both must agree.
    EXPECT_EQ(DecodeJpeg(bytes.data(), int(bytes.size())), std::make_pair(1280, 720));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_TRUE(site.Stop(""));
    Release(id);
    ExpectBalanced();
}

// The demo world's cameras make their pictures ahead, on the wall clock: the clock burnt into
// a picture is the second it was made in and runs on with the stream, for the JPEG stream and
// for the rows stream alike; the image's time is that clock.
TEST_F(EngineImageTest, ProducedPicturesShowTheRunningClock)
{
    // With the wall clock, pictures advance by themselves and the test has to sleep instead of
    // moving the clock.
    SimControl::UseSystemClock();
    for (const int stream : { 1, 2 }) {
        SCOPED_TRACE(stream);
        const int id = Connect("127.0.0.1", 18081, "admin", "admin", VYRA_PLUGIN_MOLLAVEX, stream);
        ASSERT_GE(id, 0);
        VyraSite site;
        site.Object(id);
        ASSERT_TRUE(site.S_ON_DDCH_ONE(0, 1));
        ASSERT_TRUE(site.Play("", nullptr, nullptr));
        std::vector<uint8_t> bytes;
        int w = 0, h = 0;
        bool jpeg = false;
        int64_t first = 0, shown = 0;
        // Up to 20 s for the picture's clock to move three seconds on.
        for (int i = 0; i < 400 && (first == 0 || shown < first + 3); ++i) {
            // A failed read is not an error here, as the first picture may take a while; first
            // stays 0 until one arrives. The loop allows 400 rounds of 50 ms.
            if (ReadImage(site, 0, bytes, w, h, jpeg)) {
                shown = SimControl::PictureTime(id, "0");
                if (first == 0)
                    first = shown;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_GT(first, 0) << "no picture";
        EXPECT_GE(shown, first + 3) << "the picture's clock stays at " << shown - first << " s";
        EXPECT_EQ(site.CurTimeGet(0), SimControl::PictureTime(id, "0"));
        EXPECT_TRUE(site.Stop(""));
        Release(id);
    }
    ExpectBalanced();
}

TEST_F(EngineImageTest, SecondStreamHandsOverBottomUpBgrRows)
{
    const int id = Connect("127.0.0.1", 18081, "admin", "admin", VYRA_PLUGIN_MOLLAVEX, 2);
    ASSERT_GE(id, 0);
    VyraSite site;
    site.Object(id);
    site.Play("");
    EXPECT_TRUE(site.IsMPEG(0));
    EXPECT_TRUE(site.IsH264(0));
    std::vector<uint8_t> bytes;
    int w = 0, h = 0;
    // Starts as true so that the check for false below shows that the read really set it.
    bool jpeg = true;
    // Clearing the log here, after play and the format checks, leaves just the calls made by one
    // read, whose order is compared below.
    SimControl::ClearCallLog();
    ASSERT_TRUE(ReadImage(site, 0, bytes, w, h, jpeg));
    std::vector<std::string> names;
    for (const vyrasim::SimCall& c : SimControl::CallLog())
        names.push_back(c.name);
    EXPECT_EQ(names,
        (std::vector<std::string> { "CurImageLock", "CurImageGet", "IsMPEG", "IsH264",
            "GetH264RowImage", "CurImageUnLock" }));
    EXPECT_FALSE(jpeg);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(bytes.size(), size_t(640) * 360 * 3);

    // Bottom-up: the frame's time text is drawn near the top of the picture, which is the
    // end of the buffer; the matching frame rendered directly must agree byte for byte.
    vyrasim::SimFrame f;
    // Converts the clock to a frame number: at 25 frames a second, 2000 ms would be frame 50. The
    // clock is not moved between the read and this line, so both refer to the same frame.
    const int64_t fn = SimControl::NowMs() * 25 / 1000; // the demo streams run at 25 fps
    ASSERT_TRUE(SimControl::RenderFrame(kJpegCam, 0, 1, fn, f));
    EXPECT_EQ(f.bytes, bytes);
    Release(id);
    ExpectBalanced();
}

TEST_F(EngineImageTest, EveryJpegChannelOfTheDemoWorldGivesBaselineJpegsInTheDecoderRange)
{
    struct Case {
        std::string key;
        int channel, stream;
    } cases[] = {
        { kJpegCam, 0, 0 },
        { "127.0.0.1:18083", 0, 0 },
        { "127.0.0.1:18085", 0, 0 },
        { kMollNvr, 0, 1 },
        { kMollNvr, 1, 0 },
        { kMollNvr, 2, 0 },
        { kKestNvr, 2, 0 },
    };
    for (const Case& c : cases) {
        vyrasim::SimFrame f;
        // The frame number is asked for per stream at the common start time instead of being
        // calculated here.
        const int64_t fn = SimControl::FrameNumberAt(c.key, c.channel, c.stream, kStartMs);
        ASSERT_TRUE(SimControl::RenderFrame(c.key, c.channel, c.stream, fn, f)) << c.key;
        ASSERT_TRUE(f.jpeg) << c.key;
        EXPECT_GT(f.bytes.size(), 800u) << c.key;
        EXPECT_LT(f.bytes.size(), 600000u) << c.key;
        bool sof0 = false, progressive = false;
        // The two-byte markers tell the coding: FF C0 is a baseline frame header and FF C2 a
        // progressive one. Compressed JPEG data puts a 00 after an FF data byte, so picture
        // content does not imitate them. Comparing i + 1 with the size also copes with an empty
        // buffer.
        for (size_t i = 0; i + 1 < f.bytes.size(); ++i) {
            sof0 |= f.bytes[i] == 0xFF && f.bytes[i + 1] == 0xC0;
            progressive |= f.bytes[i] == 0xFF && f.bytes[i + 1] == 0xC2;
        }
        EXPECT_TRUE(sof0) << c.key << " baseline frame header";
        EXPECT_FALSE(progressive) << c.key;
        EXPECT_EQ(
            DecodeJpeg(f.bytes.data(), int(f.bytes.size())), std::make_pair(f.width, f.height))
            << c.key;
    }
}

TEST_F(EngineImageTest, FramesAreDeterministicAndMove)
{
    vyrasim::SimFrame a, b, c;
    ASSERT_TRUE(SimControl::RenderFrame(kJpegCam, 0, 0, 42, a));
    // The same frame number is rendered twice and must give identical bytes, which is what allows
    // other tests to compare a delivered image with a rendered one.
    ASSERT_TRUE(SimControl::RenderFrame(kJpegCam, 0, 0, 42, b));
    ASSERT_TRUE(SimControl::RenderFrame(kJpegCam, 0, 0, 43, c));
    EXPECT_TRUE(a.jpeg);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_NE(a.bytes, c.bytes);
    vyrasim::SimFrame other;
    ASSERT_TRUE(SimControl::RenderFrame(kAxisCam, 0, 0, 42, other));
    EXPECT_FALSE(other.jpeg);
    // This camera delivers raw rows, so the size follows from the picture: 800 x 450 x 3 is
    // 1080000 bytes.
    EXPECT_EQ(other.bytes.size(), size_t(800) * 450 * 3);
    EXPECT_FALSE(SimControl::RenderFrame(kAxisCam, 0, 1, 42, other)) << "one stream only";
    // An address without a device makes rendering fail, just like a stream the device does not
    // have.
    EXPECT_FALSE(SimControl::RenderFrame("127.0.0.1:1", 0, 0, 42, other));
}

TEST_F(EngineImageTest, ImageIdSignalsOnlyNewImagesAndTheClockBringsThem)
{
    const int id = Connect("127.0.0.1", 18082, "root", "pass", VYRA_PLUGIN_AXIS);
    ASSERT_GE(id, 0);
    VyraSite site;
    site.Object(id);
    site.Play("");
    // A nonzero id announces an image that has not been read yet. Reading it brings the id to 0
    // until the clock moves on.
    EXPECT_NE(site.CurImageID(0), 0);
    std::vector<uint8_t> first, again, later;
    int w, h;
    bool jpeg;
    ASSERT_TRUE(ReadImage(site, 0, first, w, h, jpeg));
    EXPECT_EQ(site.CurImageID(0), 0) << "nothing new on the same clock";
    int cookie = 0;
    // Done by hand because ReadImage does not pass on what CurImageGet returned.
    ASSERT_TRUE(site.CurImageLock(0, cookie));
    EXPECT_EQ(site.CurImageGet(0, nullptr, nullptr, nullptr), VYRA_IMAGE_SAME);
    site.CurImageUnLock(0, cookie);
    // Although it is no longer new, the image can still be fetched and has the same bytes.
    ASSERT_TRUE(ReadImage(site, 0, again, w, h, jpeg));
    EXPECT_EQ(first, again);
    SimControl::AdvanceClock(1000);
    EXPECT_NE(site.CurImageID(0), 0);
    ASSERT_TRUE(ReadImage(site, 0, later, w, h, jpeg));
    EXPECT_NE(first, later);
    Release(id);
    ExpectBalanced();
}

// Kept frames: a replayed stretch of the clock hands over the very frames rendered the first
// time (the same bytes at the same place); without keeping, the same bytes rendered anew.
TEST_F(EngineImageTest, KeptFramesAreHandedOverAgainWhenTheClockReplays)
{
    const int id = Connect("127.0.0.1", 18081, "admin", "admin", VYRA_PLUGIN_MOLLAVEX, 1);
    ASSERT_GE(id, 0);
    VyraSite site;
    site.Object(id);
    ASSERT_TRUE(site.S_ON_DDCH_ONE(0, 1));
    ASSERT_TRUE(site.Play("", nullptr, nullptr));
    // Returns the address of the image in addition to copying it. The address is used after the
    // unlock for comparison alone and must not be read through.
    const auto read = [&](std::vector<uint8_t>& bytes) {
        int cookie = 0;
        const unsigned char* at = nullptr;
        if (site.CurImageLock(0, cookie)) {
            unsigned char* data = nullptr;
            int size = 0;
            if (site.GetJPEGRowImage(0, &data, &size, cookie)) {
                bytes.assign(data, data + size);
                at = data;
            }
            site.CurImageUnLock(0, cookie);
        }
        return at;
    };
    // The first round keeps up to 4 frames, enough for the two moments visited; the second keeps
    // none.
    for (const int keep : { 4, 0 }) {
        SimControl::KeepRenderedFrames(keep);
        std::vector<uint8_t> first, second, replayed;
        SimControl::UseManualClock(kStartMs);
        const unsigned char* a = read(first);
        SimControl::AdvanceClock(1000);
        read(second);
        // Setting the clock back to the start makes the first frame current again.
        SimControl::UseManualClock(kStartMs);
        const unsigned char* b = read(replayed);
        ASSERT_TRUE(a && b) << keep;
        EXPECT_NE(first, second) << keep;
        EXPECT_EQ(first, replayed) << keep;
        // Without keeping, the frame is rendered anew and its address may or may not be the same,
        // so just the bytes are compared in that round.
        if (keep > 0) {
            EXPECT_EQ(a, b) << "the kept frame itself";
        }
    }
    Release(id);
    ExpectBalanced();
}

TEST_F(EngineImageTest, LockIsSharedAndHoldsTheImageUntilTheLastReaderLeaves)
{
    const int id = Connect("127.0.0.1", 18082, "root", "pass", VYRA_PLUGIN_AXIS);
    VyraSite site;
    site.Object(id);
    site.Play("");
    int c1 = 0, c2 = 0;
    ASSERT_TRUE(site.CurImageLock(0, c1));
    unsigned char* p1 = nullptr;
    BITMAPINFO bmi;
    ASSERT_TRUE(site.GetRowImage(0, &p1, &bmi, c1));
    // This copy is the reference for the second reader, who locks after the clock has moved on.
    std::vector<uint8_t> held(p1, p1 + bmi.bmiHeader.biSizeImage);
    SimControl::AdvanceClock(5000);
    ASSERT_TRUE(site.CurImageLock(0, c2)) << "a second reader never waits";
    // Each reader gets a cookie of its own, which is how the two unlocks are told apart.
    EXPECT_NE(c1, c2);
    unsigned char* p2 = nullptr;
    ASSERT_TRUE(site.GetRowImage(0, &p2, &bmi, c2));
    EXPECT_EQ(std::vector<uint8_t>(p2, p2 + bmi.bmiHeader.biSizeImage), held)
        << "the image does not change under a reader";
    EXPECT_EQ(SimControl::GetLockStats().outstanding, 2);

    // Wrong cookies are refused and counted; they release nothing.
    EXPECT_FALSE(site.CurImageUnLock(0, 424242));
    EXPECT_FALSE(site.GetRowImage(0, &p2, &bmi, 424242));
    EXPECT_EQ(SimControl::GetLockStats().badUnlocks, 1);
    EXPECT_EQ(SimControl::GetLockStats().badCookies, 1);
    EXPECT_TRUE(site.CurImageUnLock(0, c1));
    EXPECT_FALSE(site.CurImageUnLock(0, c1)) << "a cookie unlocks once";
    EXPECT_TRUE(site.CurImageUnLock(0, c2));
    // The refused calls above were intended, but their counts would make ExpectBalanced fail at
    // the end.
    SimControl::ResetLockStats();

    std::vector<uint8_t> now;
    int w, h;
    bool jpeg;
    ASSERT_TRUE(ReadImage(site, 0, now, w, h, jpeg));
    // With both readers gone the image is no longer held, so the five seconds the clock moved on
    // take effect.
    EXPECT_NE(now, held) << "the next lock brings the newer image";
    Release(id);
    ExpectBalanced();
}

TEST_F(EngineImageTest, NoImagesWhileTheLinkIsDownOrTheStatusIsOff)
{
    const int id = Connect("127.0.0.1", 18082, "root", "pass", VYRA_PLUGIN_AXIS);
    VyraSite site;
    site.Object(id);
    site.Play("");
    SimControl::SetConnectionStatus(kAxisCam, false);
    EXPECT_FALSE(site.ConnectionStatus());
    // With the status off, the id reads 0 as if there were nothing new, although play has started
    // and no image has been read.
    EXPECT_EQ(site.CurImageID(0), 0);
    SimControl::SetConnectionStatus(kAxisCam, true);
    EXPECT_TRUE(site.ConnectionStatus());
    SimControl::DropLink(kAxisCam);
    EXPECT_FALSE(site.ConnectionStatus());
    // A dropped link also refuses new connects, while the existing id survives it and delivers
    // again once the link is restored.
    EXPECT_EQ(Connect("127.0.0.1", 18082, "root", "pass", VYRA_PLUGIN_AXIS), VYRA_INVALIDURL);
    SimControl::RestoreLink(kAxisCam);
    EXPECT_TRUE(site.ConnectionStatus());
    EXPECT_NE(site.CurImageID(0), 0);
    Release(id);
}

TEST_F(EngineImageTest, CallsOnUnknownIdsFailQuietly)
{
    VyraSite_Client site;
    // No connect has returned this id. The object accepts it, and each call then answers with
    // false or 0 instead of failing hard.
    site.Object(9999);
    int cookie = 0;
    EXPECT_FALSE(site.CurImageLock("0", cookie));
    EXPECT_FALSE(site.CurImageUnLock("0", cookie));
    EXPECT_EQ(site.CurImageGet("0", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(site.CurImageID("0"), 0);
    EXPECT_FALSE(site.Play("0"));
    EXPECT_FALSE(site.ConnectionStatus());
    EXPECT_EQ(site.GetSiteInfo(nullptr, 0), 0);
    char buffer[VYRA_ALIVE_BUFFER_SIZE];
    EXPECT_FALSE(site.SendAliveMessage(buffer));
    EXPECT_EQ(site.DOME_CONTROL("UP", 0, 100, 50, 0, 0, 0), 0);
    char* text = nullptr;
    int length = 0;
    EXPECT_FALSE(site.GetMonthRecordInfo(2026, 1, &text, &length));
}

} // namespace

// The client writes its own name and time at the top left of a picture; the burnt-in channel
// name keeps to the bottom right, so neither covers the other.
TEST(SimFrames, ChannelNameLiesAtTheBottomRight)
{
    // A small and a large picture are tried, because the place of the text depends on the size.
    for (const auto& [width, height] : { std::make_pair(352, 240), std::make_pair(1280, 720) }) {
        vyrasim::FrameSpec spec;
        spec.width = width;
        spec.height = height;
        spec.seed = 7;
        spec.frameNo = 30; // the moving block away from the corners
        spec.timeSeconds = 1700000000;
        vyrasim::SimFrame a, b;
        // The two renderings differ in nothing but the name, so any pixel that differs belongs to
        // the text.
        spec.name = "Gate 1";
        ASSERT_TRUE(vyrasim::RenderFrame(spec, a));
        spec.name = "Yard North 12";
        ASSERT_TRUE(vyrasim::RenderFrame(spec, b));
        // The loop reads both buffers with one index and therefore needs equal sizes.
        ASSERT_EQ(a.bytes.size(), b.bytes.size());
        // Where the two names differ; rows are bottom-up.
        int minX = width, minY = height, changed = 0;
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < width; ++x) {
                // Offset of the pixel's three bytes, with rows stored one after the other without
                // padding.
                const size_t i = (size_t(row) * size_t(width) + size_t(x)) * 3;
                if (std::memcmp(&a.bytes[i], &b.bytes[i], 3) == 0)
                    continue;
                ++changed;
                minX = std::min(minX, x);
                minY = std::min(minY, height - 1 - row);
            }
        }
        // Needed because with no difference at all minX and minY would keep their start values and
        // pass the two checks below.
        EXPECT_GT(changed, 0) << width;
        EXPECT_GT(minX, width / 2) << width;
        EXPECT_GT(minY, height * 3 / 4) << width;
    }
}
