// Decoded pictures of real cameras: made into 24-bit rows once, when asked or prepared, from
// the decoder's own frame, which the picture holds until then.

#include "sdk/vyrasite/RtspPicture.h"
#include "sdk/vyrasite/RtspRowConverter.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using vyraonvif::Picture;
using vyraonvif::RowConverter;

namespace {

struct Yuv {
    uint8_t y, u, v;
};
// Limited-range BT.601, as decoders hand them over.
constexpr Yuv kRed { 81, 90, 240 };
constexpr Yuv kBlue { 41, 240, 110 };

// A 4:2:0 frame: top half one colour, bottom half the other.
AVFrame* TwoColourFrame(int w, int h, Yuv top, Yuv bottom)
{
    AVFrame* f = av_frame_alloc();
    f->width = w;
    f->height = h;
    f->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(f, 0) < 0)
        return f;
    for (int y = 0; y < h; ++y)
        std::memset(f->data[0] + y * f->linesize[0], y < h / 2 ? top.y : bottom.y, size_t(w));
    for (int y = 0; y < h / 2; ++y) {
        const Yuv& c = y < h / 4 ? top : bottom;
        std::memset(f->data[1] + y * f->linesize[1], c.u, size_t(w / 2));
        std::memset(f->data[2] + y * f->linesize[2], c.v, size_t(w / 2));
    }
    return f;
}

// The holders of the frame's first buffer: the decoder's pool counts as one.
int Holders(const AVFrame* f)
{
    return av_buffer_get_ref_count(f->buf[0]);
}

} // namespace

TEST(RtspPictureTest, RowsAreMadeOnceOnTheFirstAskBottomRowFirstInBgr)
{
    const int w = 64, h = 32;
    auto converter = std::make_shared<RowConverter>();
    AVFrame* decoded = TwoColourFrame(w, h, kRed, kBlue);
    AVFrame* keep = av_frame_clone(decoded); // stands for the decoder's own reference
    Picture p;
    p.SetDecoded(decoded, converter);
    EXPECT_EQ(decoded->buf[0], nullptr) << "the reference moved into the picture";
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.Size(), size_t(w) * h * 3) << "known before converting";
    EXPECT_EQ(Holders(keep), 2) << "the decoder cannot reuse the buffer while it waits";
    EXPECT_EQ(converter->GetStats().conversions, 0);

    // Several threads ask at once: one conversion, one answer.
    std::vector<const uint8_t*> seen(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = p.Data(); });
    for (std::thread& t : threads)
        t.join();
    const uint8_t* rows = seen[0];
    ASSERT_NE(rows, nullptr);
    for (const uint8_t* s : seen)
        EXPECT_EQ(s, rows);
    EXPECT_EQ(converter->GetStats().conversions, 1);
    EXPECT_EQ(converter->Taken(), 1) << "one picture taken, however often asked";
    EXPECT_EQ(Holders(keep), 1) << "converted: the decoder has its buffer back";

    // The first row in memory is the picture's bottom (blue), the last its top (red); B, G, R.
    const uint8_t* bottom = rows;
    const uint8_t* top = rows + size_t(h - 1) * w * 3;
    EXPECT_GT(bottom[0], 200);
    EXPECT_LT(bottom[2], 60);
    EXPECT_LT(top[0], 60);
    EXPECT_GT(top[2], 200);

    // Used again for a picture of the same size, prepared by the reader before anyone asks:
    // the same buffer (no new allocation), converted once, taken only when asked.
    av_frame_free(&decoded);
    decoded = TwoColourFrame(w, h, kBlue, kRed);
    p.Clear();
    p.SetDecoded(decoded, converter);
    p.Prepare();
    EXPECT_EQ(converter->GetStats().conversions, 2);
    EXPECT_EQ(converter->Taken(), 1);
    EXPECT_EQ(p.Data(), rows);
    EXPECT_GT(rows[2], 200) << "and the new picture's rows in it";
    EXPECT_EQ(converter->GetStats().conversions, 2);
    EXPECT_EQ(converter->Taken(), 2);
    av_frame_free(&decoded);
    av_frame_free(&keep);
}

// Camera pictures come in any width; the converter's vector code works on groups of pixels.
// Every pixel of every row must be the picture's own: none left unwritten, none overwritten by
// a neighbouring row's spill (which would carry the plane's padding, zero here).
TEST(RtspPictureTest, EveryPixelOfEveryRowIsConvertedWhateverTheWidth)
{
    const int h = 16;
    for (const AVPixelFormat format : { AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12 })
        for (const int w : { 1920, 1366, 1918, 642, 720, 34 }) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", width " << w);
            AVFrame* f = av_frame_alloc();
            f->width = w;
            f->height = h;
            f->format = format;
            ASSERT_EQ(av_frame_get_buffer(f, 0), 0);
            const int cw = (w + 1) / 2;
            for (int y = 0; y < h; ++y) {
                const Yuv& c = y < h / 2 ? kRed : kBlue;
                uint8_t* luma = f->data[0] + y * f->linesize[0];
                std::memset(luma, 0, size_t(f->linesize[0]));
                std::memset(luma, c.y, size_t(w));
                if (y % 2)
                    continue;
                uint8_t* u = f->data[1] + y / 2 * f->linesize[1];
                std::memset(u, 0, size_t(f->linesize[1]));
                if (format == AV_PIX_FMT_NV12) {
                    for (int x = 0; x < cw; ++x) {
                        u[2 * x] = c.u;
                        u[2 * x + 1] = c.v;
                    }
                } else {
                    uint8_t* v = f->data[2] + y / 2 * f->linesize[2];
                    std::memset(v, 0, size_t(f->linesize[2]));
                    std::memset(u, c.u, size_t(cw));
                    std::memset(v, c.v, size_t(cw));
                }
            }
            RowConverter converter;
            std::vector<uint8_t> rows;
            ASSERT_TRUE(converter.Convert(*f, rows));
            ASSERT_GE(rows.size(), size_t(w) * h * 3);
            int wrong = 0, firstRow = -1, firstColumn = -1;
            for (int y = 0; y < h; ++y) {
                // Bottom row first: memory row y is picture row h - 1 - y.
                const int row = h - 1 - y;
                // A scaler may blend the chroma of the two rows at the colours' border.
                if (row == h / 2 - 1 || row == h / 2)
                    continue;
                const bool red = row < h / 2;
                const uint8_t* pixels = rows.data() + size_t(y) * w * 3;
                for (int x = 0; x < w; ++x) {
                    const uint8_t* px = pixels + x * 3;
                    const bool ok = red ? (px[2] > 200 && px[0] < 60) : (px[0] > 200 && px[2] < 60);
                    if (!ok && wrong++ == 0) {
                        firstRow = y;
                        firstColumn = x;
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << "first at memory row " << firstRow << ", column " << firstColumn;
            av_frame_free(&f);
        }
}

TEST(RtspPictureTest, APictureLetGoUnaskedIsNeverConvertedAndFreesTheDecoderBuffer)
{
    auto converter = std::make_shared<RowConverter>();
    AVFrame* decoded = TwoColourFrame(32, 16, kRed, kBlue);
    AVFrame* keep = av_frame_clone(decoded);
    {
        Picture p;
        p.SetDecoded(decoded, converter);
        EXPECT_EQ(Holders(keep), 2);
    }
    EXPECT_EQ(Holders(keep), 1);
    EXPECT_EQ(converter->GetStats().conversions, 0);
    // A recycled picture that becomes a JPEG lets go of its frame too.
    Picture p;
    AVFrame* again = av_frame_clone(keep);
    p.SetDecoded(again, converter);
    const uint8_t jpeg[] = { 0xFF, 0xD8, 0xFF, 0xD9 };
    p.SetJpeg(jpeg, sizeof jpeg);
    EXPECT_EQ(Holders(keep), 1);
    ASSERT_NE(p.Data(), nullptr);
    EXPECT_EQ(p.Size(), sizeof jpeg);
    EXPECT_EQ(std::memcmp(p.Data(), jpeg, sizeof jpeg), 0);
    EXPECT_EQ(converter->GetStats().conversions, 0);
    av_frame_free(&again);
    av_frame_free(&decoded);
    av_frame_free(&keep);
}

TEST(RtspPictureTest, FramesThatCannotBeConvertedGiveNoRows)
{
    struct Case {
        const char* what;
        int width, height, format;
        bool buffer;
    } cases[] = {
        { "no size", 0, 16, AV_PIX_FMT_YUV420P, false },
        { "wider than 8K", RowConverter::kMaxSide + 2, 16, AV_PIX_FMT_YUV420P, true },
        { "no pixel format", 32, 16, AV_PIX_FMT_NONE, false },
        { "no pixels", 32, 16, AV_PIX_FMT_YUV420P, false },
    };
    auto converter = std::make_shared<RowConverter>();
    for (const Case& c : cases) {
        AVFrame* f = av_frame_alloc();
        f->width = c.width;
        f->height = c.height;
        f->format = c.format;
        if (c.buffer) {
            ASSERT_EQ(av_frame_get_buffer(f, 0), 0) << c.what;
        }
        std::vector<uint8_t> rows(5, 1);
        EXPECT_FALSE(converter->Convert(*f, rows)) << c.what;
        EXPECT_TRUE(rows.empty()) << c.what;
        Picture p;
        p.SetDecoded(f, converter);
        EXPECT_EQ(p.Data(), nullptr) << c.what;
        EXPECT_EQ(p.Data(), nullptr) << c.what << " (asked again)";
        av_frame_free(&f);
    }
    // A good picture after the bad ones converts.
    AVFrame* f = TwoColourFrame(32, 16, kRed, kBlue);
    Picture p;
    p.SetDecoded(f, converter);
    EXPECT_NE(p.Data(), nullptr);
    av_frame_free(&f);
}
