/*
 * Feeds generated JPEGs through CFrameDecoder and raw bottom-up BGR rows through CRowConverter,
 * and checks the size, row order and colours that come out. A decoder must be opened before it
 * decodes; Open takes a byte count and a reduction k, which halves each side k times. A good
 * decode replaces the picture behind Frame, and the tests require a failed one to leave it alone.
 * The open hook and the clock are static, so they act on decoders made later too.
 */
#include "liveview/FrameDecoder.h"

#include "platform/core/Clock.h"
#include "tests/liveview/JpegTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Blue, green, red, white as BGR.
const uint8_t kColours[4][3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } };

// The hook and the clock outlive a test because they belong to the class, not to a decoder.
// Clearing them in TearDown keeps one test's forced failures and manual time out of the next, even
// when an ASSERT ends a test early.
class FrameDecoderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CFrameDecoder::SetOpenHook({});
        CFrameDecoder::SetClock(nullptr);
    }
};

} // namespace

TEST_F(FrameDecoderTest, TwoByTwoPictureComesOutBottomRowFirstInBlueGreenRedOrder)
{
    // At 2 x 2 each quadrant is a single pixel, so a swapped row, column or colour byte shows at
    // once.
    const auto jpeg = livetest::EncodeJpeg(livetest::Quadrants(2, 2, kColours), 2, 2);
    ASSERT_FALSE(jpeg.empty());
    CFrameDecoder decoder;
    // Small data never opens a closed decoder; an open one decodes pictures of any size.
    EXPECT_FALSE(decoder.Open(int(jpeg.size()), 0));
    // The minimum itself is too small; one byte more is the least that opens.
    ASSERT_TRUE(decoder.Open(CFrameDecoder::kMinOpenSize + 1, 0));

    uint8_t out[2 * 2 * 3] = {};
    int w = 0, h = 0;
    // The buffer is exactly 2 * 2 * 3 = 12 bytes, with no padding between rows; the call further
    // down that passes 11 is one byte short.
    ASSERT_EQ(
        decoder.DecodeBgr24BottomUp(jpeg.data(), int(jpeg.size()), out, sizeof out, &w, &h), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // Bottom row first: bottom-left, bottom-right, then top-left, top-right.
    const int order[4] = { 2, 3, 0, 1 };
    // JPEG is lossy, so each byte may be off by up to 8.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[i * 3 + c], kColours[order[i]][c], 8) << "pixel " << i << " byte " << c;

    // Too small an output buffer fails.
    EXPECT_EQ(decoder.DecodeBgr24BottomUp(jpeg.data(), int(jpeg.size()), out, 11, &w, &h), -1);

    // The kept picture is top-down, 32 bits a pixel.
    ASSERT_TRUE(decoder.Decode(jpeg.data(), int(jpeg.size())));
    const QImage& img = *decoder.Frame().Image;
    const QRgb topLeft = img.pixel(0, 0), bottomRight = img.pixel(1, 1);
    EXPECT_LT(qRed(topLeft), 12); // blue
    EXPECT_GT(qBlue(topLeft), 240);
    EXPECT_GT(qRed(bottomRight), 240); // white
    EXPECT_GT(qGreen(bottomRight), 240);
}

TEST_F(FrameDecoderTest, OpenGateAndRetries)
{
    // Open tries at most ten times and pauses 30 ms between tries, not after the last: 3 failures
    // give 4 calls and 90 ms, while 10 failures give 10 calls, 9 pauses and 270 ms.
    struct Case {
        int failures; // opens that fail before one succeeds (10: never)
        bool opened;
        int calls;
        uint64_t pausedMs;
    } cases[]
        = { { 0, true, 1, 0 }, { 3, true, 4, 90 }, { 9, true, 10, 270 }, { 10, false, 10, 270 } };
    for (const Case& c : cases) {
        vyra::ManualClock clock;
        CFrameDecoder::SetClock(&clock);
        int calls = 0;
        // The count goes up on every call, so exactly the first c.failures opens return -1 and the
        // later ones 0.
        CFrameDecoder::SetOpenHook([&] { return calls++ < c.failures ? -1 : 0; });
        CFrameDecoder decoder;
        EXPECT_EQ(decoder.Open(900, 0), c.opened) << c.failures;
        EXPECT_EQ(decoder.IsOpen(), c.opened);
        EXPECT_EQ(calls, c.calls) << c.failures;
        EXPECT_EQ(clock.NowMs(), c.pausedMs) << c.failures;
    }
    // The last hook refers to locals of the loop body, which are gone, so it must be cleared
    // before the next Open.
    CFrameDecoder::SetOpenHook({});
    CFrameDecoder decoder;
    // Both ends of the range are shut out: 800 and 600000 are refused, 801 is accepted.
    const int sizes[] = { 700, 800, 600000, 600001 };
    for (int size : sizes)
        EXPECT_FALSE(decoder.Open(size, 0)) << size;
    EXPECT_TRUE(decoder.Open(801, 0));
    // The size gate applies only to a closed decoder; 700 was refused above but passes here.
    EXPECT_TRUE(decoder.Open(700, 0)) << "open stays open";
}

TEST_F(FrameDecoderTest, ReducedDecodeKeepsTheFullSize)
{
    std::vector<uint8_t> bgr(size_t(640) * 480 * 3);
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = uint8_t((i * 7) ^ (i >> 9));
    const auto jpeg = livetest::EncodeJpeg(bgr, 640, 480);
    CFrameDecoder decoder;
    for (int k = 0; k <= 3; ++k) {
        // From the second round on the decoder is already open, and Open with another k must
        // switch its reduction. At k = 3 the 640 x 480 picture comes out at 80 x 60.
        ASSERT_TRUE(decoder.Open(int(jpeg.size()), k));
        EXPECT_EQ(decoder.Lowres(), k);
        ASSERT_TRUE(decoder.Decode(jpeg.data(), int(jpeg.size()))) << k;
        const DecodedFrame& f = decoder.Frame();
        EXPECT_EQ(f.Width, 640 >> k);
        EXPECT_EQ(f.Height, 480 >> k);
        EXPECT_EQ(f.FullWidth, 640);
        EXPECT_EQ(f.FullHeight, 480);
    }
    // A snapshot wants the full size: a reduced decoder refuses.
    std::vector<uint8_t> out(640 * 480 * 3);
    int w = 0, h = 0;
    // The loop leaves the decoder at k = 3. The buffer has room for the full picture, so the
    // reduction is the reason for the -1.
    EXPECT_EQ(decoder.DecodeBgr24BottomUp(
                  jpeg.data(), int(jpeg.size()), out.data(), int(out.size()), &w, &h),
        -1);
}

TEST_F(FrameDecoderTest, BadDataFailsAndKeepsThePicture)
{
    const auto jpeg = livetest::EncodeJpeg(livetest::Quadrants(16, 16, kColours), 16, 16);
    CFrameDecoder decoder;
    // Open looks at the number it is given, not at the data, so 900 gets past the gate however
    // short this small JPEG is.
    ASSERT_TRUE(decoder.Open(900, 0));
    ASSERT_TRUE(decoder.Decode(jpeg.data(), int(jpeg.size())));
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 20);
    // A JPEG begins with the byte 0xFF, so a run of 0x5a holds no picture at all, while the cut
    // data starts well and ends early.
    std::vector<uint8_t> noise(3000, 0x5a);
    EXPECT_FALSE(decoder.Decode(cut.data(), int(cut.size())));
    EXPECT_FALSE(decoder.Decode(noise.data(), int(noise.size())));
    EXPECT_FALSE(decoder.Decode(nullptr, 10));
    EXPECT_EQ(decoder.Frame().Width, 16);
}

TEST_F(FrameDecoderTest, LowresFollowsTheLargestPicture)
{
    // The answer is the largest k up to 3 at which both reduced sides still cover the needed size.
    // 1280 x 720 at k = 2 is exactly 320 x 180; one more column needs k = 1. For 640 x 361, k = 1
    // gives 360 rows, one short, so k is 0. An unknown full size of 0 x 0 also gives 0.
    struct Case {
        int fw, fh, nw, nh, k;
    } cases[] = { { 1280, 720, 320, 180, 2 }, { 1280, 720, 321, 180, 1 }, { 1280, 720, 160, 90, 3 },
        { 1280, 720, 10, 10, 3 }, { 1280, 720, 1600, 1000, 0 }, { 0, 0, 10, 10, 0 },
        { 1280, 720, 640, 361, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(CFrameDecoder::ChooseLowres(c.fw, c.fh, c.nw, c.nh), c.k)
            << c.fw << "x" << c.fh << " for " << c.nw << "x" << c.nh;
}

// Widths around the converter's four-pixel steps, on buffers of exactly the picture's size so
// that a read past the last row shows under the address checker.
TEST(RowConverterTest, BottomUpRowsBecomeTopDownWordsForAnyWidth)
{
    // One converter serves all sizes, so its image must follow each change of width and height.
    CRowConverter rows;
    for (const int w : { 1, 2, 5, 6, 7, 9, 17, 1281 }) {
        for (const int h : { 1, 3 }) {
            std::vector<uint8_t> in(size_t(w) * size_t(h) * 3);
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = uint8_t(i * 7 + 3);
            ASSERT_TRUE(rows.Convert(in.data(), w, h)) << w << "x" << h;
            const QImage& img = rows.Image();
            ASSERT_EQ(img.size(), QSize(w, h));
            ASSERT_EQ(img.format(), QImage::Format_RGB32);
            for (int y = 0; y < h; ++y) {
                const uint8_t* src = in.data() + size_t(h - 1 - y) * size_t(w) * 3;
                const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    // qRgb takes red first while the source has blue first. It also sets alpha to
                    // 255, so the comparison covers the fourth byte of each word.
                    const QRgb want = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
                    ASSERT_EQ(line[x], want) << w << "x" << h << " at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_FALSE(rows.Convert(nullptr, 4, 4));
    // The pointer is good for one pixel here; the zero width alone must cause the refusal.
    EXPECT_FALSE(rows.Convert(reinterpret_cast<const uint8_t*>("abc"), 0, 1));
}

// The colour of the quadrant centres of a picture (top-left, top-right, bottom-left,
// bottom-right) must be the quadrant colours, whatever size the picture was made at.
static void ExpectQuadrants(const QImage& img, const char* what)
{
    // Points a quarter in from the edges stay clear of the borders between quadrants, where
    // scaling blends colours. At 200 x 112 they are (50,28), (150,28), (50,84) and (150,84).
    const QPoint centres[4] = { { img.width() / 4, img.height() / 4 },
        { 3 * img.width() / 4, img.height() / 4 }, { img.width() / 4, 3 * img.height() / 4 },
        { 3 * img.width() / 4, 3 * img.height() / 4 } };
    for (int q = 0; q < 4; ++q) {
        const QRgb p = img.pixel(centres[q]);
        EXPECT_NEAR(qBlue(p), kColours[q][0], 12) << what << " quadrant " << q;
        EXPECT_NEAR(qGreen(p), kColours[q][1], 12) << what << " quadrant " << q;
        EXPECT_NEAR(qRed(p), kColours[q][2], 12) << what << " quadrant " << q;
    }
}

TEST_F(FrameDecoderTest, OutputSizeScalesInTheConversionAndRescaleNeedsNoDecode)
{
    const auto jpeg = livetest::EncodeJpeg(livetest::Quadrants(640, 480, kColours), 640, 480);
    CFrameDecoder decoder;
    // With k = 1 the 640 x 480 picture is decoded at 320 x 240, and every output size below is
    // made from that.
    ASSERT_TRUE(decoder.Open(int(jpeg.size()), 1));
    EXPECT_FALSE(decoder.Rescale(10, 10)) << "nothing decoded yet";
    // Smaller, larger and stretched outputs of a picture decoded at half size.
    const QSize sizes[] = { { 200, 112 }, { 320, 240 }, { 333, 77 }, { 800, 600 } };
    for (const QSize& out : sizes) {
        ASSERT_TRUE(decoder.Decode(jpeg.data(), int(jpeg.size()), out.width(), out.height()));
        const DecodedFrame& f = decoder.Frame();
        EXPECT_EQ(QSize(f.Width, f.Height), out);
        EXPECT_EQ(f.Image->size(), out);
        // The full size stays that of the JPEG, whatever the reduction or the output size.
        EXPECT_EQ(QSize(f.FullWidth, f.FullHeight), QSize(640, 480));
        ExpectQuadrants(*f.Image, "decode");
    }
    // The kept decoded picture is converted again; 0 x 0 is its decoded size.
    ASSERT_TRUE(decoder.Rescale(160, 90));
    EXPECT_EQ(decoder.Frame().Image->size(), QSize(160, 90));
    ExpectQuadrants(*decoder.Frame().Image, "rescale");
    ASSERT_TRUE(decoder.Rescale(0, 0));
    EXPECT_EQ(decoder.Frame().Image->size(), QSize(320, 240));
    // A failed decode keeps nothing to convert again; the picture shown stays.
    std::vector<uint8_t> noise(3000, 0x5a);
    EXPECT_FALSE(decoder.Decode(noise.data(), int(noise.size()), 50, 50));
    EXPECT_FALSE(decoder.Rescale(50, 50));
    EXPECT_EQ(decoder.Frame().Image->size(), QSize(320, 240));
}

TEST_F(FrameDecoderTest, PicturesOverTheLimitsAreRefusedAndThePictureStays)
{
    const auto small = livetest::EncodeJpeg(livetest::Quadrants(16, 16, kColours), 16, 16);
    std::vector<uint8_t> wide(size_t(5001) * 8 * 3, 0x40);
    // 5001 x 8 is only 40008 pixels, so this picture stands out by its width rather than its area.
    const auto tooWide = livetest::EncodeJpeg(wide, 5001, 8);
    const auto big = livetest::EncodeJpeg(std::vector<uint8_t>(size_t(64) * 64 * 3, 0x80), 64, 64);
    ASSERT_FALSE(tooWide.empty());
    CFrameDecoder decoder;
    ASSERT_TRUE(decoder.Open(900, 0));
    ASSERT_TRUE(decoder.Decode(small.data(), int(small.size())));
    EXPECT_FALSE(decoder.TooLarge());

    EXPECT_FALSE(decoder.Decode(tooWide.data(), int(tooWide.size())));
    EXPECT_TRUE(decoder.TooLarge());
    // 64 * 63 is 4032, under the 4096 pixels of the big picture. The refusal also shows that
    // TooLarge speaks of the latest decode: it was true after the wide picture and is false again
    // here.
    decoder.SetPixelLimit(64 * 63);
    EXPECT_FALSE(decoder.Decode(big.data(), int(big.size())));
    EXPECT_FALSE(decoder.TooLarge()) << "over the pixel limit only";
    EXPECT_EQ(decoder.Frame().Width, 16);
    ExpectQuadrants(*decoder.Frame().Image, "kept");
    // The limit is inclusive: 4096 pixels pass a limit of 4096.
    decoder.SetPixelLimit(64 * 64);
    EXPECT_TRUE(decoder.Decode(big.data(), int(big.size())));
}

// Scaled straight from bottom-up rows: a picture of flat quadrants keeps them in place at any
// output size, a flat picture stays exactly flat, and the edge columns and rows never read
// outside the rows (buffers of exactly the picture's size).
TEST(RowConverterTest, ScaledOutputKeepsThePictureInPlace)
{
    CRowConverter rows;
    for (const QSize in : { QSize(640, 360), QSize(7, 5), QSize(1, 1) }) {
        const auto topDown = livetest::Quadrants(in.width(), in.height(), kColours);
        std::vector<uint8_t> bottomUp(topDown.size());
        const size_t row = size_t(in.width()) * 3;
        // Quadrants builds rows top-down and the converter expects the bottom row first, so the
        // rows are copied in reverse order.
        for (int y = 0; y < in.height(); ++y)
            std::copy_n(topDown.data() + size_t(y) * row, row,
                bottomUp.data() + size_t(in.height() - 1 - y) * row);
        for (const QSize out : { QSize(200, 112), QSize(1280, 720), QSize(3, 640), QSize(1, 1) }) {
            ASSERT_TRUE(
                rows.Convert(bottomUp.data(), in.width(), in.height(), out.width(), out.height()));
            ASSERT_EQ(rows.Image().size(), out);
            // A 1 x 1 source has only the bottom-right colour, and outputs of 3 or 1 columns are
            // too narrow to sample clear of the borders. For those only the size is checked, along
            // with reads staying inside the buffer.
            if (in.width() >= 4 && out.width() >= 8 && out.height() >= 8)
                ExpectQuadrants(rows.Image(), "rows");
        }
    }
    std::vector<uint8_t> flat(size_t(33) * 17 * 3);
    for (size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 10;
        flat[i + 1] = 200;
        flat[i + 2] = 77;
    }
    // Widens 33 to 50 and shrinks 17 to 9 in one call. The match is exact because blending equal
    // values must give the same value; weights that lose a fraction would show as a colour one
    // step off.
    ASSERT_TRUE(rows.Convert(flat.data(), 33, 17, 50, 9));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(rows.Image().pixel(x, y), qRgb(77, 200, 10)) << x << "," << y;
    // The same size is the plain conversion.
    ASSERT_TRUE(rows.Convert(flat.data(), 33, 17, 33, 17));
    EXPECT_EQ(rows.Image().size(), QSize(33, 17));
}
