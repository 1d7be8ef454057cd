/*
 * Draws single tiles into their memory surfaces and checks the result by pixels, geometry or
 * picture difference. TileFixture sets up a viewer manager with one tile; a test changes the
 * tile's or the drawer's state, calls DrawViewer or DrawConnecting, and reads the surface back.
 * State stays in the tile and the drawer between calls, so several tests draw twice to see what a
 * single change does. The last two tests use a frame from the site simulator, decoded first, and
 * the final one also saves a sheet of all its states.
 */
#include "liveview/TileDrawer.h"

#include "liveview/FrameDecoder.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/StringTable.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// One tile of w x h with its cell window.
struct TileFixture {
    // Declared before viewers, so it is destroyed after the manager that was given its address.
    QWidget window;
    CViewerManager viewers;
    // Found through the manager, which the fixture keeps alive as long as this pointer; the
    // fixture never deletes it.
    CViewerInfo* tile = nullptr;
    QString id;
    TileFixture(int w, int h, const QString& name = QStringLiteral("Gate"))
    {
        // Set before the tile is added, and answers yes for whatever device is asked about.
        viewers.SetLiveAllowedQuery([](const QString&) { return true; });
        window.resize(w, h);
        viewers.AddViewer(0, &window, QStringLiteral("nvr/cam"), w, h, &id, true, 0, name, false);
        viewers.FindByUUID(id, &tile);
        tile->SetOSDName(name);
        // A fixed text keeps drawings repeatable. The time starts switched off, and tests that
        // need it turn it on.
        tile->SetOSDTimeText(QStringLiteral("2026/12/14 17:30:01"));
        tile->SetOSDTimeEnabled(false);
    }
    // Drops the alpha byte, so results compare directly with 0xRRGGBB values.
    QRgb At(int x, int y) const { return tile->Surface().pixel(x, y) & 0xffffff; }
};

QImage Flat(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Gives the likeness of two pictures in decibels, from the mean squared difference over the three
// colour channels. Both must have the same size, because b is read at a's coordinates.
double Psnr(const QImage& a, const QImage& b)
{
    double se = 0;
    long long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int s : { 0, 8, 16 }) {
                const double d = double((p >> s) & 255) - double((q >> s) & 255);
                se += d * d;
                ++n;
            }
        }
    // Identical pictures have no error to divide by, so they get a fixed high value of 99.
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

} // namespace

TEST(TileDrawerTest, OsdFontSizes)
{
    // Several rows sit on either side of a limit. Without full, 175 x 99 gives { 9, 5 } and 176 x
    // 99 gives { 10, 6 }; at width 1289, height 99 gives { 10, 5 } and 100 gives { 0, 8 }. The
    // flag matters by itself too: 175 x 99 with full gives { 10, 6 }.
    struct Case {
        int w, h;
        bool full;
        OsdFontSize size;
    } cases[] = {
        { 176, 99, false, { 10, 6 } },
        { 175, 99, false, { 9, 5 } },
        { 1289, 100, false, { 0, 8 } },
        { 1289, 99, false, { 10, 5 } },
        { 1289, 149, true, { 12, 8 } },
        { 600, 100, false, { 0, 6 } },
        { 600, 200, true, { 0, 8 } },
        { 400, 100, true, { 12, 8 } },
        { 400, 160, true, { 14, 8 } },
        { 300, 90, false, { 10, 8 } },
        { 300, 200, true, { 10, 6 } },
        { 175, 99, true, { 10, 6 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetOsdFontSize(c.w, c.h, c.full), c.size) << c.w << "x" << c.h << " " << c.full;
}

TEST(TileDrawerTest, FourThreePictureInAWideCellHasBarsUnlessStretched)
{
    TileFixture f(320, 180);
    CTileDrawer drawer;
    const QImage red = Flat(400, 300, qRgb(255, 0, 0));
    drawer.DrawViewer(*f.tile, &red, 400, 300);
    // 4:3 in 320x180: 240 wide, centred.
    EXPECT_EQ(f.tile->Geometry().FitLeft, 40);
    // Full height 180 times 4/3 is 240, and half of the remaining 80 pixels makes the left bar 40
    // wide.
    EXPECT_EQ(f.tile->Geometry().FitWidth, 240);
    EXPECT_EQ(f.At(20, 170), 0x000000u) << "bar";
    EXPECT_EQ(f.At(160, 170), 0xff0000u);
    // The source is one solid red, so x = 20 turning from black to red shows that the bar is gone.
    f.tile->Display().Ratio = false;
    drawer.DrawViewer(*f.tile, &red, 400, 300);
    EXPECT_EQ(f.At(20, 170), 0xff0000u);
    // The size change resets the zoom rectangle to the whole picture.
    EXPECT_EQ(f.tile->Display().ZoomWidth, 400);
    EXPECT_EQ(f.tile->Display().SourceHeight, 300);
}

TEST(TileDrawerTest, SelectionFrameAndEventBlink)
{
    TileFixture f(320, 240);
    CTileDrawer drawer;
    const QImage grey = Flat(320, 240, qRgb(80, 80, 80));
    const QDateTime event(QDate(2026, 12, 14), QTime(17, 0, 0));
    f.tile->SetEventShown(true);
    f.tile->SetEventTime(event);
    // Selection goes by viewer id, and that alone brings the gold frame.
    drawer.View().selectedViewerId = f.id;
    struct Case {
        int secondsAfter;
        QRgb edge; // pixel (1, 120)
        QRgb inner; // pixel (4, 120): inside the gold frame, inside the red one
    } cases[] = {
        { 2, 0xccbd3du, 0x505050u }, // even second: gold only
        { 3, 0xff0000u, 0xff0000u }, // odd second: red 5 px over it
        { 9, 0xff0000u, 0xff0000u }, { 11, 0xccbd3du, 0x505050u }, // over 10 s
    };
    for (const Case& c : cases) {
        // The drawer keeps this function, which refers to the current case, so it is replaced
        // before every drawing. Second 9 is odd and within the ten seconds, so it is red; 11 is
        // odd too but past them, so gold remains.
        drawer.SetNow([&] { return event.addSecs(c.secondsAfter); });
        drawer.DrawViewer(*f.tile, &grey, 320, 240);
        EXPECT_EQ(f.At(1, 120), c.edge) << c.secondsAfter;
        EXPECT_EQ(f.At(4, 120), c.inner) << c.secondsAfter;
    }
    // An hour later the blink does not come back (the span is real seconds).
    drawer.SetNow([&] { return event.addSecs(3603); });
    drawer.DrawViewer(*f.tile, &grey, 320, 240);
    EXPECT_EQ(f.At(4, 120), 0x505050u);
    // With the selection cleared, pixel 1 returns to the grey of the picture.
    drawer.View().selectedViewerId.clear();
    drawer.DrawViewer(*f.tile, &grey, 320, 240);
    EXPECT_EQ(f.At(1, 120), 0x505050u);
}

TEST(TileDrawerTest, TimeTextNeedsMoreThan207PixelsOfPicture)
{
    for (int w : { 207, 208 }) {
        TileFixture f(w, 150);
        // Lets the picture fill the tile, so its width is exactly w and the limit is tested at 207
        // and 208.
        f.tile->Display().Ratio = false;
        CTileDrawer drawer;
        const QImage black = Flat(w, 150, qRgb(0, 0, 0));
        // With a black picture and no name, the time text is the one thing that can differ between
        // the two drawings.
        f.tile->SetOSDNameEnabled(false);
        drawer.DrawViewer(*f.tile, &black, w, 150);
        // A real copy is needed, since the next drawing goes to the same surface.
        const QImage without = f.tile->Surface().copy();
        f.tile->SetOSDTimeEnabled(true);
        drawer.DrawViewer(*f.tile, &black, w, 150);
        EXPECT_EQ(f.tile->Surface() != without, w == 208) << w;
    }
}

TEST(TileDrawerTest, WaitingAndNoPictureStates)
{
    TileFixture f(320, 180);
    CTileDrawer drawer;
    // Counts clearly red pixels. The margins on the three channels let in softened edges of
    // letters, so the tests compare counts instead of exact shapes.
    auto redPixels = [&] {
        int n = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x)
                n += (qRed(f.At(x, y)) > 120 && qGreen(f.At(x, y)) < 80 && qBlue(f.At(x, y)) < 80)
                    ? 1
                    : 0;
        return n;
    };
    drawer.DrawConnecting(*f.tile);
    EXPECT_GT(redPixels(), 20) << "red name and Connecting";
    // The language chosen while the tile waits: its text at the next drawing.
    {
        // The English count is the yardstick: the longer German text must add more than 20 red
        // pixels, and the switch back must give exactly this number again.
        const int english = redPixels();
        const QString pack = vyra::test::MakeTempDir(QStringLiteral("wait-text"))
            + QStringLiteral("/VyraClient_UIdeu.strings");
        ASSERT_TRUE(vyra::test::WriteFileBytes(pack, "357\tVerbindung wird aufgebaut\n"));
        ASSERT_TRUE(vyra::StringTable::SetLanguagePack(pack));
        drawer.DrawConnecting(*f.tile);
        const int german = redPixels();
        // The language is shared by the whole process, so it is put back before the next drawing.
        vyra::StringTable::SetLanguagePack(QString());
        EXPECT_GT(german, english + 20) << "the longer text of the pack in force";
        drawer.DrawConnecting(*f.tile);
        EXPECT_EQ(redPixels(), english);
    }
    // A connected tile with a 0 x 0 picture shows the erased rectangle.
    drawer.DrawViewer(*f.tile, nullptr, 0, 0);
    // Without the name, any red still found would be left over from the Connecting text.
    f.tile->SetOSDNameEnabled(false);
    drawer.DrawViewer(*f.tile, nullptr, 0, 0);
    EXPECT_EQ(redPixels(), 0);
    // Not connected: the red no-picture frame.
    f.tile->SetStreamConnected(false);
    drawer.DrawViewer(*f.tile, nullptr, 0, 0);
    EXPECT_GT(redPixels(), 20);
}

TEST(TileDrawerTest, ReducedDecodeDrawsLikeTheFullPicture)
{
    // Puts the simulator back to its starting state, whatever earlier tests did to it.
    vyrasim::SimControl::Reset();
    vyrasim::SimFrame frame;
    // The demo world's 1280 x 720 JPEG camera.
    ASSERT_TRUE(vyrasim::SimControl::RenderFrame("127.0.0.1:18081", 0, 0, 42, frame));
    ASSERT_TRUE(frame.jpeg);
    const int size = int(frame.bytes.size());
    // Decodes the same JPEG with reduction k and draws it into a new tile of w x h. The decoder,
    // tile and drawer are made anew in each call, so nothing carries over between the pictures
    // compared.
    auto draw = [&](int k, int w, int h, bool areaAverage) {
        CFrameDecoder decoder;
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning an image cannot do.
        EXPECT_TRUE(decoder.Open(size, k));
        EXPECT_TRUE(decoder.Decode(frame.bytes.data(), size));
        TileFixture f(w, h);
        f.tile->SetOSDTimeEnabled(true);
        CTileDrawer drawer;
        // The area-averaged picture is the full picture as a careful downscale sees it.
        const QImage averaged = areaAverage
            ? decoder.Frame().Image->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            : QImage();
        // The full 1280 x 720 is passed as the source size even when the decoded image is smaller;
        // that keeps the geometry independent of k.
        drawer.DrawViewer(*f.tile, areaAverage ? &averaged : decoder.Frame().Image, 1280, 720);
        // Same rectangles whatever the reduction.
        EXPECT_EQ(f.tile->Geometry().FitWidth, w);
        EXPECT_EQ(f.tile->Display().SourceWidth, 1280);
        // The tile ends with this call, so the caller gets its own copy.
        return f.tile->Surface().copy();
    };
    // A tile half the picture's width gets k = 1 from the pump, a quarter k = 2.
    const double half = Psnr(draw(0, 640, 360, false), draw(1, 640, 360, false));
    // 30 dB corresponds to a root mean square error of about 8 levels out of 255.
    EXPECT_GE(half, 30.0);
    const double quarter = Psnr(draw(0, 320, 180, true), draw(2, 320, 180, false));
    EXPECT_GE(quarter, 30.0);
    // The full picture drawn 4:1 with bilinear sampling aliases; printed for the record.
    const double quarterBilinear = Psnr(draw(0, 320, 180, false), draw(2, 320, 180, false));
    std::printf("reduced draw PSNR: k=1 %.1f dB, k=2 %.1f dB (area-averaged full), %.1f dB "
                "(bilinear full)\n",
        half, quarter, quarterBilinear);
}

TEST(TileDrawerTest, TileStatesSideBySide)
{
    vyrasim::SimControl::Reset();
    vyrasim::SimFrame frame;
    ASSERT_TRUE(vyrasim::SimControl::RenderFrame("127.0.0.1:18081", 0, 0, 42, frame));
    CFrameDecoder decoder;
    ASSERT_TRUE(decoder.Open(int(frame.bytes.size()), 0));
    ASSERT_TRUE(decoder.Decode(frame.bytes.data(), int(frame.bytes.size())));
    // Points to the decoder's image, so the decoder stays in scope until the last state is drawn.
    const QImage* picture = decoder.Frame().Image;
    const QDateTime event(QDate(2026, 12, 14), QTime(17, 30, 0));

    struct State {
        const char* label;
        // Gets a new tile and drawer, sets the state and draws; the loop below then reads the
        // surface.
        std::function<void(TileFixture&, CTileDrawer&)> draw;
    };
    const State states[] = {
        { "Connecting", [](TileFixture& f, CTileDrawer& d) { d.DrawConnecting(*f.tile); } },
        { "Reconnecting",
            [](TileFixture& f, CTileDrawer& d) {
                // This flag is what sets the state apart from Connecting, as the drawing call is
                // the same.
                f.tile->SetWasConnected(true);
                d.DrawConnecting(*f.tile);
            } },
        { "name and time",
            [&](TileFixture& f, CTileDrawer& d) {
                f.tile->SetOSDTimeEnabled(true);
                d.DrawViewer(*f.tile, picture, 1280, 720);
            } },
        { "selected, recording",
            [&](TileFixture& f, CTileDrawer& d) {
                d.View().selectedViewerId = f.id;
                f.tile->SetRecording(true);
                d.DrawViewer(*f.tile, picture, 1280, 720);
            } },
        { "event blink",
            [&](TileFixture& f, CTileDrawer& d) {
                f.tile->SetEventShown(true);
                f.tile->SetEventTime(event);
                // Three seconds is odd and within ten, so the red frame is on.
                d.SetNow([&] { return event.addSecs(3); });
                d.DrawViewer(*f.tile, picture, 1280, 720);
            } },
        { "zoom x2",
            [&](TileFixture& f, CTileDrawer& d) {
                // The first drawing makes the source size known and resets the zoom rectangle.
                // Zoom values set before it would be lost; the second drawing has the same size
                // and keeps them.
                d.DrawViewer(*f.tile, picture, 1280, 720);
                auto& s = f.tile->Display();
                s.ZoomFactor = 2;
                s.ZoomWidth = 640;
                s.ZoomHeight = 360;
                // Half of 1280 x 720 is 640 x 360, and (1280 - 640) / 2 = 320 and (720 - 360) / 2
                // = 180 centre it.
                s.ZoomLeft = 320;
                s.ZoomTop = 180;
                d.DrawViewer(*f.tile, picture, 1280, 720);
            } },
        { "stretched (Fit)",
            [&](TileFixture& f, CTileDrawer& d) {
                f.tile->Display().Ratio = false;
                // A square source size is given because 1280 x 720 already has the shape of the
                // tile, where stretching would change nothing.
                d.DrawViewer(*f.tile, picture, 960, 960);
            } },
        { "turned 90",
            [&](TileFixture& f, CTileDrawer& d) {
                // Turned, the picture is 9:16, so at height 180 it is about 101 pixels wide and
                // leaves roughly 109 on each side.
                f.tile->Display().Rotation = 90;
                d.DrawViewer(*f.tile, picture, 1280, 720);
            } },
    };
    const int W = 320, H = 180, gap = 6;
    // Room for four columns and two rows with a 20-pixel label strip above each tile: 1310 x 418.
    // A ninth state would need a third row.
    QImage sheet(4 * W + 5 * gap, 2 * (H + 20) + 3 * gap, QImage::Format_RGB32);
    sheet.fill(QColor(60, 60, 60));
    std::vector<QImage> shots;
    for (size_t i = 0; i < std::size(states); ++i) {
        TileFixture f(W, H, QStringLiteral("VU-RAD Main/Corridor"));
        CTileDrawer drawer;
        states[i].draw(f, drawer);
        shots.push_back(f.tile->Surface().copy());
        QPainter p(&sheet);
        // State 5 lands in column 1, row 1: x = 6 + 326 = 332 and y = 6 + 206 = 212.
        const int x = gap + int(i % 4) * (W + gap);
        const int y = gap + int(i / 4) * (H + 20 + gap);
        p.setPen(Qt::white);
        p.drawText(
            QRect(x, y, W, 18), Qt::AlignLeft | Qt::AlignVCenter, QLatin1String(states[i].label));
        p.drawImage(x, y + 20, shots.back());
    }
    // Compares every pair once, so two states that came out alike are named in the message.
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j)
            EXPECT_NE(shots[i], shots[j]) << states[i].label << " / " << states[j].label;
    // The turned picture is taller than wide: bars left and right in the wide tile.
    EXPECT_EQ(shots[7].pixel(10, 90) & 0xffffff, 0u);
    // The sheet is for looking at; the checks use the separate copies in shots, where index 7 must
    // stay the turned picture.
    sheet.save(vyra::test::ShotsDir() + QStringLiteral("/liveview-tile-states.png"));
}
