#include "liveview/LiveChannel.h"
#include "liveview/DecodePool.h"
#include "tests/liveview/JpegTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const uint8_t kRed[4][3] = { { 0, 0, 255 }, { 0, 0, 255 }, { 0, 0, 255 }, { 0, 0, 255 } };
const uint8_t kBlue[4][3] = { { 255, 0, 0 }, { 255, 0, 0 }, { 255, 0, 0 }, { 255, 0, 0 } };

// Large enough to open a decoder (above 800 bytes).
std::vector<uint8_t> Jpeg(const uint8_t colours[4][3], int w = 320, int h = 240)
{
    auto jpeg = livetest::EncodeJpeg(livetest::Quadrants(w, h, colours), w, h);
    EXPECT_GT(jpeg.size(), size_t(CFrameDecoder::kMinOpenSize));
    return jpeg;
}

CLiveChannel::Input JpegInput(const char* time, int outW = 0, int outH = 0)
{
    CLiveChannel::Input in;
    in.kind = CLiveChannel::Jpeg;
    in.outWidth = outW;
    in.outHeight = outH;
    in.info.TimeText = QString::fromLatin1(time);
    return in;
}

} // namespace

TEST(LiveChannelTest, TheNewestImageReplacesOnesNoWorkerTookAndEachPictureIsTakenOnce)
{
    CLiveChannel c;
    EXPECT_FALSE(c.Take());
    EXPECT_EQ(c.Picture(), nullptr);
    EXPECT_EQ(c.Lowres(), -1);
    const auto red = Jpeg(kRed);
    const auto blue = Jpeg(kBlue);
    auto first = JpegInput("first");
    EXPECT_TRUE(c.Offer(red.data(), red.size(), first)) << "idle: hand it to a worker";
    EXPECT_TRUE(c.Busy());
    auto second = JpegInput("second", 32, 24);
    EXPECT_FALSE(c.Offer(blue.data(), blue.size(), second)) << "its job is queued already";
    c.Work();
    EXPECT_FALSE(c.Busy());
    EXPECT_EQ(c.TakeDropped(), 1);
    ASSERT_TRUE(c.Take());
    EXPECT_FALSE(c.Take()) << "nothing new since";
    ASSERT_NE(c.Picture(), nullptr);
    EXPECT_EQ(c.Info().TimeText, QStringLiteral("second"));
    EXPECT_EQ(c.Picture()->size(), QSize(32, 24));
    EXPECT_EQ(c.FullWidth(), 320);
    EXPECT_EQ(c.FullHeight(), 240);
    EXPECT_GT(qBlue(c.Picture()->pixel(16, 12)), 200);
    EXPECT_EQ(c.Lowres(), 0);

    // A picture finished while the drawn one is still shown leaves the drawn one untouched;
    // while it waits to be taken, no newer image is decoded (that one would never be shown),
    // and taking it hands the channel out again for the image that came meanwhile.
    auto third = JpegInput("third", 32, 24);
    EXPECT_TRUE(c.Offer(red.data(), red.size(), third));
    c.Work();
    EXPECT_GT(qBlue(c.Picture()->pixel(16, 12)), 200);
    auto fourth = JpegInput("fourth", 32, 24);
    EXPECT_FALSE(c.Offer(blue.data(), blue.size(), fourth)) << "a finished picture waits";
    EXPECT_FALSE(c.Busy());
    ASSERT_TRUE(c.Take());
    EXPECT_GT(qRed(c.Picture()->pixel(16, 12)), 200);
    EXPECT_EQ(c.Info().TimeText, QStringLiteral("third"));
    EXPECT_TRUE(c.Resume());
    EXPECT_FALSE(c.Resume()) << "handed out once";
    c.Work();
    ASSERT_TRUE(c.Take());
    EXPECT_EQ(c.Info().TimeText, QStringLiteral("fourth"));
    EXPECT_FALSE(c.Resume()) << "nothing waits";
}

TEST(LiveChannelTest, FailuresKeepThePictureShown)
{
    CLiveChannel c;
    const auto red = Jpeg(kRed);
    auto in = JpegInput("good");
    c.Offer(red.data(), red.size(), in);
    c.Work();
    ASSERT_TRUE(c.Take());
    // Data that is no JPEG counts as a failed decode; a small first image of a closed decoder
    // would not open it, but this one is open.
    std::vector<uint8_t> junk(2000, 0x5a);
    auto bad = JpegInput("bad");
    c.Offer(junk.data(), junk.size(), bad);
    c.Work();
    EXPECT_EQ(c.TakeErrors(), 1);
    EXPECT_EQ(c.TakeErrors(), 0);
    EXPECT_FALSE(c.Take());
    EXPECT_EQ(c.Info().TimeText, QStringLiteral("good"));
    EXPECT_GT(qRed(c.Picture()->pixel(10, 10)), 200);

    // Rows: 3 x 2 bottom-up, converted on the worker like JPEG.
    const uint8_t rows[18] = { 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0 };
    CLiveChannel::Input r;
    r.kind = CLiveChannel::Rows;
    r.width = 3;
    r.height = 2;
    c.Offer(rows, sizeof rows, r);
    c.Work();
    ASSERT_TRUE(c.Take());
    EXPECT_EQ(c.PictureKind(), CLiveChannel::Rows);
    EXPECT_EQ(c.Picture()->pixel(0, 0), qRgb(0, 255, 0)) << "the last row in memory is the top";
    EXPECT_EQ(c.Picture()->pixel(2, 1), qRgb(0, 0, 255));
}

TEST(LiveChannelTest, WorkersDecodeWhileTheReaderOffersAndTakes)
{
    // The reader offers and draws as a pass does while two workers decode; every picture it
    // takes is whole (one colour, of the size asked for).
    CDecodePool pool(2);
    CLiveChannel channels[3];
    const auto red = Jpeg(kRed);
    const auto blue = Jpeg(kBlue);
    // Passes go on until 60 pictures were taken: the workers decode while new images come.
    int taken = 0;
    for (int pass = 0; taken < 60; ++pass) {
        for (int i = 0; i < 3; ++i) {
            const auto& data = (pass + i) % 2 ? red : blue;
            auto in = JpegInput((pass + i) % 2 ? "red" : "blue", 80, 60);
            if (channels[i].Offer(data.data(), data.size(), in))
                pool.Post(&CLiveChannel::WorkJob, &channels[i]);
            if (!channels[i].Take())
                continue;
            if (channels[i].Resume())
                pool.Post(&CLiveChannel::WorkJob, &channels[i]);
            ++taken;
            const QImage& p = *channels[i].Picture();
            ASSERT_EQ(p.size(), QSize(80, 60));
            const bool isRed = channels[i].Info().TimeText == QLatin1String("red");
            EXPECT_GT(isRed ? qRed(p.pixel(5, 5)) : qBlue(p.pixel(5, 5)), 200);
            EXPECT_GT(isRed ? qRed(p.pixel(75, 55)) : qBlue(p.pixel(75, 55)), 200);
        }
        std::this_thread::yield();
    }
    pool.WaitIdle();
    for (CLiveChannel& c : channels)
        EXPECT_FALSE(c.Busy());
}
