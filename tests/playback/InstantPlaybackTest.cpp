// The instant-playback request, the one-pane player's frame rules and the control bar's steps.
#include "playback/InstantPlaybackController.h"
#include "playback/InstantPlaybackRequest.h"
#include "playback/OnePanePlayer.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QWidget>

#include <cstdlib>
#include <ctime>

namespace {

// Runs body once with TZ set to zone, then restores the zone.
template <typename F> void WithZone(const char* zone, F&& body)
{
    // getenv points into the environment itself, which setenv may overwrite, so the value is
    // copied before the change. Afterwards old is only tested for null, to tell an unset TZ from
    // an empty one.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", zone, 1);
    // The C library keeps its own copy of the zone rules, so tzset is needed after each change of
    // TZ for local time to follow it.
    tzset();
    body();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Without this second call the following tests would go on with the temporary zone, although
    // the variable itself is restored.
    tzset();
}

// Paints a varied pattern so that the decoded picture cannot pass for a black pane. The small size
// and quality 60 keep the JPEG short, since the size test has to pad it up to exactly 800 bytes.
QByteArray SmallJpeg(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb((x * 37) & 255, (y * 91) & 255, ((x ^ y) * 13) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 60);
    return bytes;
}

// Looks at every fourth pixel in both directions and masks out the alpha byte, so opaque black
// 0xFF000000 still counts as black. An empty image gives false.
bool PaneNonBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                return true;
    return false;
}

} // namespace

// Runs each text through the parser and compares both the verdict and the fields. The rows refused
// for a letter or a plus sign have the full 19 characters, so their length cannot be what refuses
// them.
TEST(InstantPlaybackRequest, TimeTextTable)
{
    const struct {
        const char* text;
        bool ok;
        NvrTimeFields f;
    } cases[] = {
        { "2026/12/14 12:00:00", true, { 2026, 12, 14, 12, 0, 0 } },
        { "2026-12-14T12:00:00Z", true, { 2026, 12, 14, 12, 0, 0 } }, // separators not read
        { "2024/02/29 23:59:59", true, { 2024, 2, 29, 23, 59, 59 } },
        { "2026/12/14 12:00:0", false, {} }, // 18 characters
        { "2023/02/29 00:00:00", false, {} }, // no such day
        { "2026/13/01 00:00:00", false, {} },
        { "2026/12/14 24:00:00", false, {} },
        { "2026/12/14 12:60:00", false, {} },
        { "2026/12/14 12:00:60", false, {} },
        { "2026/1a/14 12:00:00", false, {} },
        { "1969/12/31 23:59:59", false, {} },
        { "2026/12/14 +1:00:00", false, {} },
    };
    for (const auto& c : cases) {
        const auto f = ParseNvrTimeText(QString::fromLatin1(c.text));
        EXPECT_EQ(f.has_value(), c.ok) << c.text;
        // The fields are read only if a value came back and one was expected, so a wrong verdict
        // is reported above without reading an empty optional.
        if (f && c.ok) {
            EXPECT_EQ(*f, c.f) << c.text;
        }
    }
    // The first second of 1970 is valid and gives 0, so zero is a real time here and not a sign of
    // failure; the second before it is refused in the table.
    EXPECT_EQ(ParseNvrTimeText(u"1970/01/01 00:00:00")->Utc(), 0);
}

TEST(InstantPlaybackRequest, StretchIsTheNvrClockInEveryZone)
{
    const int64_t noon = ParseNvrTimeText(u"2026/12/14 12:00:00")->Utc();
    // The period is halved in whole seconds on each side of the asked time. Period 7 gives 7 / 2 =
    // 3, the same six-second stretch as period 6, and period 0 gives an empty stretch whose start
    // and end are both noon. Among these rows only period 6 has record type 2.
    const struct {
        int period;
        int64_t start;
        int64_t end;
        const char* type;
    } cases[] = {
        { 30, noon - 15, noon + 15, "0" },
        { 6, noon - 3, noon + 3, "2" },
        { 7, noon - 3, noon + 3, "0" },
        { 0, noon, noon, "0" },
    };
    // The same numbers are expected in a zone at, ahead of and behind UTC, so any use of the
    // computer's local time would shift at least one of them by hours.
    for (const char* zone : { "UTC", "Asia/Taipei", "America/New_York" }) {
        WithZone(zone, [&] {
            for (const auto& c : cases) {
                const auto s
                    = InstantPlaybackStretchOf(QStringLiteral("2026/12/14 12:00:00"), c.period);
                // A failed ASSERT returns from this lambda only, so WithZone still restores the
                // zone; the remaining zones are then tried as well.
                ASSERT_TRUE(s) << zone;
                EXPECT_EQ(s->start, c.start) << zone << " " << c.period;
                EXPECT_EQ(s->end, c.end) << zone << " " << c.period;
                EXPECT_EQ(s->recordType, QLatin1String(c.type));
            }
            EXPECT_FALSE(InstantPlaybackStretchOf(QStringLiteral("2026/12/14 12:00:0"), 30));
        });
    }
    // 12:00:00 with 30 s is 11:59:45 to 12:00:15.
    EXPECT_EQ(noon - 15, ParseNvrTimeText(u"2026/12/14 11:59:45")->Utc());
}

// Checks which inputs the player takes and that a refused one leaves the shown picture alone. The
// window is declared before the player, so it is destroyed after it.
TEST(OnePanePlayer, JpegSizesAndFrameSizes)
{
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("jpeg"));
    QWidget window;
    COnePanePlayer player;
    player.Attach(&window, QStringLiteral("pb/cam"), 320, 240);
    const QByteArray jpeg = SmallJpeg(16, 16);
    // The smallest row pads up to 800 bytes, so the picture itself must be shorter or the padding
    // count would be negative.
    ASSERT_LT(jpeg.size(), 800);
    // Padding after the end marker keeps the picture; only the size rule decides.
    const struct {
        // Both limits are exclusive: 801 to 599999 bytes are decoded, while 800 and 600000 are
        // refused.
        int size;
        bool decoded;
    } sizes[] = { { 800, false }, { 801, true }, { 599999, true }, { 600000, false } };
    for (const auto& s : sizes) {
        QByteArray padded = jpeg;
        padded.append(QByteArray(s.size - jpeg.size(), '\0'));
        // The counter runs on through all rows, so each row compares only its own increase.
        const long long before = player.GetStats().decoded;
        EXPECT_EQ(player.ShowJpeg(reinterpret_cast<const uint8_t*>(padded.constData()), s.size),
            s.decoded)
            << s.size;
        EXPECT_EQ(player.GetStats().decoded - before, s.decoded ? 1 : 0) << s.size;
    }
    // The last row, 600000 bytes, was refused, so the picture found here is the one from the row
    // before it.
    ASSERT_TRUE(player.Picture());
    EXPECT_TRUE(PaneNonBlack(player.Pane().Surface()));
    // The header carries the width of the decoded picture, 16, not the pane's 320.
    EXPECT_EQ(player.Pane().LastFrameHeader().Width, 16);

    // Rows: 5000 x 5000 is copied, 5001 wide is dropped and the old picture stays.
    std::vector<uint8_t> rows(size_t(5001) * 5000 * 3, 0x40);
    // The buffer holds 5001 x 5000 pixels of three bytes, enough for the largest accepted frame
    // and for every size passed below.
    EXPECT_TRUE(player.ShowRows(rows.data(), 5000, 5000));
    EXPECT_EQ(player.RememberedWidth(), 5000);
    // Three separate reasons to refuse: a width over 5000, a height of zero and a null pointer.
    EXPECT_FALSE(player.ShowRows(rows.data(), 5001, 10));
    EXPECT_FALSE(player.ShowRows(rows.data(), 10, 0));
    EXPECT_FALSE(player.ShowRows(nullptr, 10, 10));
    EXPECT_EQ(player.Pane().LastFrameHeader().Width, 5000);
    // The total equals the three refused ShowRows calls, although two JPEGs were refused for their
    // size earlier in the test.
    EXPECT_EQ(player.GetStats().dropped, 3);
}

// A JPEG picture is converted at the pane's size; a resized pane is drawn again from the kept
// decoded picture at its new size, without another decode, and the picture stays in place.
namespace {

// The order is top left, top right, bottom left, bottom right. Pure blue and pure red are both
// present, so swapped colour channels would show up.
const QRgb kQuadrantColours[4]
    = { qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 0, 0), qRgb(255, 255, 255) };

// A 640 x 480 JPEG of four coloured quadrants.
QByteArray QuadrantJpeg()
{
    QImage quadrants(640, 480, QImage::Format_RGB32);
    // q % 2 picks the column and q / 2 the row: q = 2 fills rows 240 to 479 and columns 0 to 319,
    // the bottom left.
    for (int q = 0; q < 4; ++q)
        for (int y = (q / 2) * 240; y < (q / 2 + 1) * 240; ++y)
            for (int x = (q % 2) * 320; x < (q % 2 + 1) * 320; ++x)
                quadrants.setPixel(x, y, kQuadrantColours[q]);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    quadrants.save(&buffer, "JPEG", 95);
    return jpeg;
}

// Reads the middle of each quadrant, away from the borders where scaling and JPEG compression mix
// colours. On a 200 x 100 surface quadrant 3 is read at (150, 75). The tolerance of 24 per channel
// absorbs compression loss.
void ExpectQuadrants(const QImage& surface, const QString& label)
{
    for (int q = 0; q < 4; ++q) {
        const QRgb p = surface.pixel(
            (q % 2 ? 3 : 1) * surface.width() / 4, (q / 2 ? 3 : 1) * surface.height() / 4);
        const QRgb c = kQuadrantColours[q];
        EXPECT_NEAR(qRed(p), qRed(c), 24) << qPrintable(label) << " quadrant " << q;
        EXPECT_NEAR(qGreen(p), qGreen(c), 24) << qPrintable(label) << " quadrant " << q;
        EXPECT_NEAR(qBlue(p), qBlue(c), 24) << qPrintable(label) << " quadrant " << q;
    }
}

} // namespace

TEST(OnePanePlayer, JpegPictureFollowsThePaneSize)
{
    const QByteArray jpeg = QuadrantJpeg();
    // A JPEG of 800 bytes or less would be refused for its size before any scaling could be
    // tested.
    ASSERT_GT(jpeg.size(), 800);

    QWidget window;
    COnePanePlayer player;
    player.Attach(&window, QStringLiteral("pb/cam"), 320, 240);
    ASSERT_TRUE(player.ShowJpeg(reinterpret_cast<const uint8_t*>(jpeg.constData()), jpeg.size()));
    EXPECT_EQ(player.Pane().LastFrameHeader().Width, 640);
    EXPECT_EQ(player.Pane().LastFrameHeader().Height, 480);
    // The first size is the one given to Attach, so that pass checks the picture as ShowJpeg drew
    // it, without a Resize. The other two have different proportions from 640 x 480, so the
    // picture must be stretched to fill the pane.
    for (const QSize pane : { QSize(320, 240), QSize(200, 100), QSize(900, 700) }) {
        if (pane != QSize(320, 240))
            player.Resize(&window, pane.width(), pane.height());
        ASSERT_TRUE(player.Picture());
        EXPECT_EQ(player.Picture()->size(), pane);
        ExpectQuadrants(player.Pane().Surface(), QString::number(pane.width()));
    }
    // One decode for three pane sizes shows that Resize draws from the kept picture.
    EXPECT_EQ(player.GetStats().decoded, 1);
}

// Once the picture's size is known, JPEG pictures are decoded at the largest reduction that
// still covers what the pane draws (zoom and a turned picture included), and still fill the
// pane the same way.
TEST(OnePanePlayer, JpegDecodedAtTheSmallestCoveringReduction)
{
    const QByteArray jpeg = QuadrantJpeg();
    const auto* data = reinterpret_cast<const uint8_t*>(jpeg.constData());
    QWidget window;
    COnePanePlayer player;
    player.Attach(&window, QStringLiteral("pb/cam"), 150, 100);
    // This first picture makes the size 640 x 480 known, which every row of the table relies on.
    ASSERT_TRUE(player.ShowJpeg(data, jpeg.size()));
    EXPECT_EQ(player.DecoderLowres(), 0); // the size was not known yet
    // Each step of lowres halves both sides: 320 x 240, 160 x 120, then 80 x 60. A 150 x 100 pane
    // fits in 160 x 120, so 2; one 321 wide no longer fits in 320, so 0. Zoom 2 turns 150 x 100
    // into 300 x 200, so 1. Turned by 90 degrees, 320 x 120 needs 120 x 320, which is taller than
    // 240, so 0.
    const struct {
        QSize pane;
        int zoom, rotation;
        int lowres;
    } cases[] = {
        { { 150, 100 }, 1, 0, 2 },
        { { 80, 60 }, 1, 0, 3 },
        { { 320, 240 }, 1, 0, 1 },
        { { 321, 240 }, 1, 0, 0 },
        { { 900, 700 }, 1, 0, 0 },
        { { 150, 100 }, 2, 0, 1 },
        { { 320, 120 }, 1, 0, 1 },
        { { 320, 120 }, 1, 90, 0 },
    };
    for (const auto& c : cases) {
        // Zoom and rotation are both set in every row, so nothing carries over from the row
        // before, and they are set before ShowJpeg because the reduction depends on them.
        CViewerDisplaySettings& disp = player.Pane().Display();
        disp.ZoomFactor = c.zoom;
        disp.Rotation = c.rotation;
        player.Resize(&window, c.pane.width(), c.pane.height());
        ASSERT_TRUE(player.ShowJpeg(data, jpeg.size()));
        const QString label = QStringLiteral("%1x%2 zoom %3 turned %4")
                                  .arg(c.pane.width())
                                  .arg(c.pane.height())
                                  .arg(c.zoom)
                                  .arg(c.rotation);
        EXPECT_EQ(player.DecoderLowres(), c.lowres) << qPrintable(label);
        // The header keeps the full width even when the decoder delivers a reduced picture.
        EXPECT_EQ(player.Pane().LastFrameHeader().Width, 640) << qPrintable(label);
        // Zoom and rotation move the quadrants away from their plain places, so those rows check
        // only the reduction and the header.
        if (c.zoom == 1 && c.rotation == 0) {
            EXPECT_EQ(player.Picture()->size(), c.pane) << qPrintable(label);
            ExpectQuadrants(player.Pane().Surface(), label);
        }
    }
}

TEST(OnePanePlayer, BufferGrowsOnlyForALargerFrame)
{
    QWidget window;
    COnePanePlayer player;
    player.Attach(&window, QStringLiteral("pb/cam"), 64, 48);
    std::vector<uint8_t> rows(size_t(200) * 200 * 3, 0x80);
    // Width and height are remembered separately, each as its own maximum. After 100 x 60, a 120 x
    // 10 frame makes the remembered size 120 x 60, so the 120 x 60 frame after it fits without a
    // new buffer.
    const struct {
        int w, h;
        int rememberedW, rememberedH;
        bool newBuffer;
    } steps[] = {
        { 100, 50, 100, 50, true },
        { 80, 40, 100, 50, false }, // smaller: the same buffer
        { 100, 60, 100, 60, true }, // taller only
        { 120, 10, 120, 60, true }, // wider only
        { 120, 60, 120, 60, false },
    };
    // The first step has no earlier buffer to compare with, so its newBuffer value is not checked.
    const uint8_t* last = nullptr;
    for (const auto& s : steps) {
        ASSERT_TRUE(player.ShowRows(rows.data(), s.w, s.h));
        EXPECT_EQ(player.RememberedWidth(), s.rememberedW);
        EXPECT_EQ(player.RememberedHeight(), s.rememberedH);
        const uint8_t* now = player.Pane().LastFrame().data();
        if (last) {
            // The address of the data tells whether the buffer was replaced.
            EXPECT_EQ(now != last, s.newBuffer) << s.w << "x" << s.h;
        }
        EXPECT_GE(player.Pane().LastFrame().size(), size_t(s.rememberedW) * s.rememberedH * 3);
        last = now;
    }
}

// Zero is never a step: rewinding goes from 1 straight to -1, and forward from -1 back to 1. The
// second loop starts from the 3 at which the first one stopped.
TEST(InstantPlaybackController, SpeedSteps)
{
    double s = 1;
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(s = CInstantPlaybackController::StepForward(s));
    EXPECT_EQ(seen, (std::vector<double> { 2, 3, 3, 3, 3 }));
    seen.clear();
    for (int i = 0; i < 5; ++i)
        seen.push_back(s = CInstantPlaybackController::StepRewind(s));
    EXPECT_EQ(seen, (std::vector<double> { 2, 1, -1, -2, -2 }));
    s = CInstantPlaybackController::StepRewind(1);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(CInstantPlaybackController::StepForward(s), 1);
}

TEST(InstantPlaybackController, SliderFollowsThePlayTime)
{
    using S = CInstantPlaybackController::SliderState;
    S s;
    CInstantPlaybackController::FollowPlayTime(s, 0, 1); // nothing yet; period 1 keeps 0..100
    EXPECT_TRUE(s.waiting);
    EXPECT_EQ(s.rangeMax, 100);
    // The first real play time becomes the start of the slider and ends the waiting; the range is
    // then 0 to 30 - 1 = 29.
    CInstantPlaybackController::FollowPlayTime(s, 1000, 30);
    EXPECT_FALSE(s.waiting);
    EXPECT_EQ(s.start, 1000);
    EXPECT_EQ(s.rangeMax, 29);
    EXPECT_EQ(s.pos, 1); // D = 0: not moved
    // The position is the distance from the start, 1012 - 1000 = 12. At 1030 the distance would be
    // 30, beyond the maximum of 29, so the slider stays where it is.
    CInstantPlaybackController::FollowPlayTime(s, 1012, 30);
    EXPECT_EQ(s.pos, 12);
    CInstantPlaybackController::FollowPlayTime(s, 1030, 30); // D = P: not moved
    EXPECT_EQ(s.pos, 12);
}
