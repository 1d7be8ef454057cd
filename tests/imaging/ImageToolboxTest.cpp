/*
 * Checks the image toolbox on small images whose exact results can be worked out by hand:
 * settings, colour conversion, crops, resizing, differencing, filters, thresholds, labelling,
 * watershed, region grouping and hulls. Images come either as a RowImage, addressed as [y][x], or
 * as a packed byte vector with its size passed alongside. The tests count on a new RowImage being
 * all zero and often set just the pixels that matter. Where no short table of results would do,
 * the fast code is compared with a slow, plain calculation instead. Random input uses fixed seeds,
 * so a failure can be repeated.
 */
#include "imaging/ImageToolbox.h"
#include "imaging/IPAAdvance.h"
#include "imaging/PixelKernels.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace NIQ_MEM2;
using namespace imaging_test;

namespace {

// The first line sets the width, so the list must not be empty and no later line may be shorter. A
// dot becomes 0 and any other character 255.
RowImage FromPicture(std::initializer_list<const char*> lines)
{
    const int h = static_cast<int>(lines.size());
    const int w = static_cast<int>(std::strlen(*lines.begin()));
    RowImage img(w, h);
    int y = 0;
    for (const char* line : lines) {
        for (int x = 0; x < w; ++x)
            img[y][x] = line[x] == '.' ? 0 : 255;
        ++y;
    }
    return img;
}

// Looks at the top left w x h part, so w and h must not exceed the image. Width comes before
// height here, while the image itself is indexed row first.
int CountValue(const RowImage& img, int w, int h, uint8_t v)
{
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            n += img[y][x] == v;
    return n;
}

} // namespace

TEST(ImageToolboxTest, DefaultsAndDerivedSettings)
{
    CImageToolbox tb;
    EXPECT_EQ(tb.GetWorkWidth(), 320);
    EXPECT_EQ(tb.GetWorkHeight(), 240);
    EXPECT_EQ(tb.GetMinimumArea(), 84u);
    EXPECT_EQ(tb.GetMergeDistance(), 80);
    EXPECT_FLOAT_EQ(tb.GetDifferenceFraction(), 0.1f);

    // The areas fit (101 - sensitivity) ten-thousandths of the 320 x 240 = 76800 working pixels,
    // rounded down: 90 gives 11 * 76800 / 10000 = 84 and 100 gives 7. The distances fit a
    // percentage of the 400-pixel diagonal: 20 % is 80, 10 % is 40.
    struct Case {
        unsigned sensitivity, percent, area;
        int distance;
    } cases[] = { { 100, 20, 7, 80 }, { 1, 20, 768, 80 }, { 90, 10, 84, 40 } };
    for (const Case& c : cases) {
        tb.SetDetectionSettings(c.sensitivity, c.percent, 0.1f, 1, 2, 3);
        EXPECT_EQ(tb.GetMinimumArea(), c.area) << c.sensitivity;
        EXPECT_EQ(tb.GetMergeDistance(), c.distance);
    }
    unsigned s, p;
    float f;
    int a, b;
    uint8_t o;
    // Reads back what the last case of the loop stored, hence the sensitivity of 90; reordering
    // the cases changes these expectations.
    tb.GetDetectionSettings(s, p, f, a, b, o);
    EXPECT_EQ(s, 90u);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(o, 3);

    // The working size never exceeds what the resize tables hold.
    tb.SetWorkWidth(321).SetWorkHeight(0);
    // Neither the width of 321, one above the limit, nor the height of 0 takes effect.
    EXPECT_EQ(tb.GetWorkWidth(), 320);
    EXPECT_EQ(tb.GetWorkHeight(), 240);

    const std::vector<AreaRect> zones = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 12 } };
    tb.SetZones(zones);
    std::vector<AreaRect> back;
    tb.GetZones(back);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].left, 9);
    EXPECT_EQ(tb.GetZoneCount(), 3);

    // Offsets run row by row from the top left. The disk has rows of 3, 5, 5, 5 and 3, so it
    // begins at (-2, -1) and ends at column 1; the square's middle entry, index 4, is its centre.
    ASSERT_EQ(tb.Disk21().size(), 21u);
    EXPECT_EQ(tb.Disk21()[0].row, -2);
    EXPECT_EQ(tb.Disk21()[0].col, -1);
    EXPECT_EQ(tb.Disk21()[20].col, 1);
    ASSERT_EQ(tb.Square9().size(), 9u);
    EXPECT_EQ(tb.Square9()[4].row, 0);
    EXPECT_EQ(tb.Square9()[4].col, 0);
}

TEST(ImageToolboxTest, ColourConversions)
{
    // Fractions are dropped, not rounded: pure green at the usual weight of 0.587 is 149.7 and
    // gives 149. White and black both have saturation 0, yet white reports hue 0 and black -1, so
    // a hue can be negative.
    struct Case {
        uint8_t r, g, b;
        int grey;
        float hue, sat, val;
        int y, cb, cr;
    } cases[] = {
        { 0, 0, 255, 29, 240.0f, 1.0f, 1.0f, 29, 127, -20 },
        { 255, 0, 0, 76, 0.0f, 1.0f, 1.0f, 76, -42, 127 },
        { 0, 255, 0, 149, 120.0f, 1.0f, 1.0f, 149, -84, -106 },
        { 255, 255, 255, 255, 0.0f, 0.0f, 1.0f, 255, 0, 0 },
        { 0, 0, 0, 0, -1.0f, 0.0f, 0.0f, 0, 0, 0 },
    };
    CImageToolbox tb;
    for (const Case& c : cases) {
        // Packed pixels are stored blue, green, red, while the single-pixel converters below take
        // red first.
        const std::vector<uint8_t> px = { c.b, c.g, c.r };
        std::vector<uint8_t> grey(1);
        // With one pixel in the image the return value equals that pixel's grey level.
        EXPECT_EQ(tb.RgbToGrey(px, 1, 1, 3, grey), c.grey);
        float h, s, v;
        CImageToolbox::RgbToHsv(c.r, c.g, c.b, h, s, v);
        EXPECT_FLOAT_EQ(h, c.hue) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_FLOAT_EQ(s, c.sat);
        EXPECT_FLOAT_EQ(v, c.val);
        uint8_t y;
        int8_t cb, cr;
        CImageToolbox::RgbToYCbCr(c.r, c.g, c.b, y, cb, cr);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(cb, c.cb);
        EXPECT_EQ(cr, c.cr);
    }
}

TEST(ImageToolboxTest, CropsAndRectangleMasks)
{
    CImageToolbox tb;
    RowImage src(4, 3), dst(4, 3);
    // Every pixel encodes its own position as 10 * row + column, so 12 in a result can only have
    // come from row 1, column 2.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            src[y][x] = static_cast<uint8_t>(10 * y + x);
    // The first crop ends exactly at the image edge (2 + 2 = 4, 1 + 2 = 3) and is accepted. The
    // others reach column 5, reach row 4, or start at column -1.
    struct Case {
        int x, y, w, h;
        bool ok;
    } cases[] = { { 2, 1, 2, 2, true }, { 3, 1, 2, 2, false }, { 0, 2, 2, 2, false },
        { -1, 0, 1, 1, false } };
    for (const Case& c : cases) {
        // The value 77 does not occur in the source, whose largest value is 23, so any pixel the
        // crop writes shows up.
        tb.FillRows(dst, 4, 3, 77);
        EXPECT_EQ(tb.CropRowsChecked(src, 4, 3, c.x, c.y, c.w, c.h, dst), c.ok);
        if (c.ok) {
            EXPECT_EQ(dst[0][0], 12);
            EXPECT_EQ(dst[1][1], 23);
            EXPECT_EQ(dst[0][2], 77); // outside w x h untouched
        } else {
            // All 4 * 3 pixels still hold the fill value: a refused crop must not write part of
            // its result.
            EXPECT_EQ(CountValue(dst, 4, 3, 77), 12);
        }
    }
    // KeepRectangle with w = h = 0 keeps exactly column x of row y.
    RowImage ones(4, 3);
    tb.FillRows(ones, 4, 3, 200);
    ASSERT_TRUE(tb.KeepRectangle(ones, 4, 3, 1, 2, 0, 0, dst));
    EXPECT_EQ(CountValue(dst, 4, 3, 200), 1);
    EXPECT_EQ(dst[2][1], 200);
    // PaintRectangle includes its far edges.
    tb.FillRows(ones, 4, 3, 0);
    // Columns 0 to 1 and rows 0 to 1 are painted, which makes four pixels although w and h are 1.
    ASSERT_TRUE(tb.PaintRectangle(ones, 4, 3, 0, 0, 1, 1, dst));
    EXPECT_EQ(CountValue(dst, 4, 3, 255), 4);
}

TEST(ImageToolboxTest, AveragingResizeAndLineDoubling)
{
    CImageToolbox tb;
    RowImage src(640, 480), dst(320, 240);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            src[y][x] = static_cast<uint8_t>((x * 3 + y * 5) & 255);
    // At exactly half size the source position has no fraction, so pixel (2x, 2y) is taken over
    // without blending: dst[1][1] is src[2][2] = 16.
    ASSERT_EQ(tb.ResizeAverageRows(src, 640, 480, dst, 320, 240), 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(dst[y][x], src[2 * y][2 * x]);
    // 768 x 576 to 320 x 240: steps of 240, so column 1 blends source 2 and 3 at 40 %.
    std::vector<uint8_t> frame(768 * 576 * 3, 0), out(320 * 240 * 3);
    // Sets the first channel of source column 3 in every row. Three bytes per pixel make out[3]
    // the same channel of target column 1.
    for (int y = 0; y < 576; ++y)
        frame[(y * 768 + 3) * 3] = 100;
    ASSERT_EQ(tb.ResizeAverage(frame, 768, 576, 3, out, 320, 240), 0);
    // The horizontal blend adds up to 4000 in hundredths and the remaining terms are zero;
    // dividing by 200 gives 20.
    EXPECT_EQ(out[3], (60 * 0 + 40 * 100 + 100 * 0 + 0) / 200);
    // A target one column wider than the limit is refused with -1.
    EXPECT_EQ(tb.ResizeAverage(frame, 768, 576, 3, out, 321, 240), -1);

    RowImage field(3, 2), frameRows(3, 4);
    for (int x = 0; x < 3; ++x) {
        field[0][x] = 10;
        field[1][x] = 21;
    }
    // Source lines go to the even rows and the odd rows hold the mean of their neighbours, rounded
    // down: (10 + 21) / 2 = 15. The last row has no line below it and repeats 21.
    ASSERT_EQ(tb.LineDouble(field, 0, 0, frameRows, 3, 4), 0);
    EXPECT_EQ(frameRows[0][0], 10);
    EXPECT_EQ(frameRows[1][0], 15);
    EXPECT_EQ(frameRows[2][0], 21);
    EXPECT_EQ(frameRows[3][0], 21);
}

TEST(ImageToolboxTest, DifferencingCutAndStretch)
{
    CImageToolbox tb;
    const std::vector<uint8_t> ref(4, 0);
    RowImage dst(2, 2);
    // The reference is all zero, so the difference is the current frame itself. A fraction of 0.1
    // puts the cut at 25 of 255. Stretching maps the maximum to 255, so 50 beside 100 becomes 50 *
    // 255 / 100 = 127. Scaling multiplies by the whole number 255 / maximum: 10 for 25, 6 for 40
    // and 2 for 100. The all-zero frame must come through without a division by its maximum of 0.
    struct Case {
        std::vector<uint8_t> cur;
        std::vector<uint8_t> stretched, scaled;
    } cases[] = {
        { { 25, 24, 0, 0 }, { 255, 0, 0, 0 }, { 250, 0, 0, 0 } }, // 25 survives, 24 does not
        { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { { 40, 0, 0, 0 }, { 255, 0, 0, 0 }, { 240, 0, 0, 0 } },
        { { 100, 50, 0, 0 }, { 255, 127, 0, 0 }, { 200, 100, 0, 0 } },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tb.DifferenceStretched(c.cur, 2, 2, ref, dst, 0.1f));
        EXPECT_EQ(
            (std::vector<uint8_t> { dst[0][0], dst[0][1], dst[1][0], dst[1][1] }), c.stretched);
        ASSERT_TRUE(tb.DifferenceScaled(c.cur, 2, 2, ref, dst, 0.1f));
        EXPECT_EQ((std::vector<uint8_t> { dst[0][0], dst[0][1], dst[1][0], dst[1][1] }), c.scaled);
    }
}

TEST(ImageToolboxTest, FiltersAndMorphology)
{
    CImageToolbox tb;
    // Threshold and dilate: one pixel in the middle gives the 21-pixel disk, in the corner 8.
    for (auto [x, y, expected] : { std::tuple { 5, 5, 21 }, std::tuple { 0, 0, 8 } }) {
        RowImage src(11, 11), dst(11, 11);
        src[y][x] = 90;
        // The pixel equals the threshold, so a value of exactly 90 counts as set. In the corner,
        // the disk offsets with row and column of at least 0 number 3 + 3 + 2 = 8.
        ASSERT_TRUE(tb.ThresholdAndDilate(src, 11, 11, dst, 90, tb.Disk21()));
        EXPECT_EQ(CountValue(dst, 11, 11, 255), expected);
    }
    // Binary erosion of an all-255 image with the square: the outermost frame becomes 0.
    RowImage all(6, 5), eroded(6, 5);
    tb.FillRows(all, 6, 5, 255);
    // The target begins as a copy of the source, so zeros found on its frame must come from the
    // erosion and not from a new image.
    tb.CopyRows(eroded, all, 6, 5);
    ASSERT_TRUE(tb.ErodeBinary(all, 6, 5, eroded, tb.Square9()));
    EXPECT_EQ(CountValue(eroded, 6, 5, 255), 4 * 3);
    EXPECT_EQ(eroded[0][2], 0);
    EXPECT_EQ(eroded[2][0], 0);
    EXPECT_EQ(eroded[2][2], 255);
    // Sobel across a horizontal edge clamps |-400| to 255 on the edge rows; borders untouched.
    RowImage edge(5, 6), sobel(5, 6);
    for (int y = 3; y < 6; ++y)
        for (int x = 0; x < 5; ++x)
            edge[y][x] = 100;
    // The fill value 7 tells border pixels that were never written from inner pixels whose result
    // is 0.
    tb.FillRows(sobel, 5, 6, 7);
    ASSERT_TRUE(tb.SobelRows(edge, 5, 6, sobel, 1.0f));
    // Rows 2 and 3 have the edge inside their 3 x 3 window: (1 + 2 + 1) * 100 = 400. Row 1 sees
    // rows 0 to 2, which are all zero.
    EXPECT_EQ(sobel[2][2], 255);
    EXPECT_EQ(sobel[3][2], 255);
    EXPECT_EQ(sobel[1][2], 0);
    EXPECT_EQ(sobel[0][2], 7);
    EXPECT_EQ(sobel[2][0], 7);
    // Grey dilation and erosion with the disk; in place is refused.
    RowImage g(7, 7), gd(7, 7);
    g[3][3] = 50;
    ASSERT_TRUE(tb.DilateGrey(g, 7, 7, gd, tb.Disk21()));
    EXPECT_EQ(CountValue(gd, 7, 7, 50), 21);
    // The erosion undoes the dilation: the disk fits entirely inside the 21 bright pixels only
    // when centred on (3, 3), so just that pixel keeps 50.
    ASSERT_TRUE(tb.ErodeGrey(gd, 7, 7, g, tb.Disk21()));
    EXPECT_EQ(g[3][3], 50);
    EXPECT_EQ(g[3][2], 0);
    EXPECT_FALSE(tb.Median3x3(g, 7, 7, g));
}

TEST(ImageToolboxTest, MedianMatchesTheSortedNine)
{
    CImageToolbox tb;
    // Six grey levels, 0 to 250 in steps of 50, give many equal values within a window, so ties in
    // the median are well covered.
    std::mt19937 rng(7);
    RowImage src(40, 30), dst(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            src[y][x] = static_cast<uint8_t>(rng() % 6 * 50);
    ASSERT_TRUE(tb.Median3x3(src, 40, 30, dst));
    // The outermost pixels are left out because their 3 x 3 window would reach outside the image.
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 39; ++x) {
            uint8_t v[9];
            int k = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    v[k++] = src[y + dy][x + dx];
            ASSERT_EQ(dst[y][x], CImageToolbox::MedianOf9(v)) << x << "," << y;
        }
}

TEST(ImageToolboxTest, OtsuEntropyAndBands)
{
    CImageToolbox tb;
    // The image is half a, half b. For 50 and 200 any threshold from 50 to 199 splits them equally
    // well and the lowest wins. A flat image of 77 gives 77, the first threshold with the whole
    // image in the lower class. Candidates run from 1 to 254, so flat 0 gives 1; for flat 255 all
    // candidates tie, which also gives 1.
    struct Case {
        uint8_t a, b;
        int otsu;
    } cases[] = { { 50, 200, 50 }, { 77, 77, 77 }, { 1, 1, 1 }, { 254, 254, 254 }, { 0, 0, 1 },
        { 255, 255, 1 } };
    for (const Case& c : cases) {
        RowImage img(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                img[y][x] = y < 4 ? c.a : c.b;
        EXPECT_EQ(tb.OtsuThreshold(img, 8, 8), c.otsu) << int(c.a) << "/" << int(c.b);
    }
    RowImage black(8, 8);
    EXPECT_EQ(tb.EntropyThreshold(black, 8, 8), 0);

    // The row sums rise by 30 at row 10 and fall again at row 20, so a band's end is one past its
    // last row. The band is 10 rows high: it passes a minGap of 5 but not one of 10, so it must be
    // longer than minGap.
    struct BandCase {
        int fallWidth, minGap;
        std::vector<CImageToolbox::Band> bands;
    } bandCases[] = {
        { 0, 5, { { 10, 20 } } }, { 0, 10, {} },
        { 37, 5, {} }, // a fall of 37 after a rise of 30 is too large to close
    };
    for (const BandCase& c : bandCases) {
        RowImage mask(40, 30);
        for (int y = 10; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                mask[y][x] = 255;
        // A wider row just above the block's end makes the fall larger.
        if (c.fallWidth)
            for (int x = 0; x < c.fallWidth; ++x)
                mask[19][x] = 255;
        // The list starts with a stale band, which proves that the call replaces the contents
        // instead of adding to them.
        std::vector<CImageToolbox::Band> bands = { { 1, 1 } };
        ASSERT_TRUE(tb.FindRowBands(mask, 40, 30, bands, 20, c.minGap));
        EXPECT_EQ(bands, c.bands) << c.fallWidth << " " << c.minGap;
    }
}

TEST(ImageToolboxTest, LabellersOnAUShape)
{
    const RowImage mask = FromPicture({
        "X...X..",
        "X...X..",
        "XXXXX..",
        "......X",
        ".....X.",
    });
    CImageToolbox tb;
    RowImage grown(7, 5), twoPass(7, 5);
    int count = -1;
    QString message;
    ASSERT_EQ(tb.LabelRegions(mask, 7, 5, grown, count, message), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(message, QStringLiteral("  number of labels : 2 \n"));
    // Labels start at 10. The U has 2 + 2 + 5 = 9 pixels, which all get 10, and the diagonal pair
    // gets 11.
    EXPECT_EQ(CountValue(grown, 7, 5, 10), 9);
    EXPECT_EQ(grown[3][6], 11);
    EXPECT_EQ(grown[4][5], 11); // diagonal neighbours join

    ASSERT_EQ(tb.LabelTwoPass(mask, 7, 5, twoPass, count, message), 0);
    EXPECT_EQ(count, 3); // provisional labels: both arms and the diagonal pair
    EXPECT_EQ(CountValue(twoPass, 7, 5, 10), 9);
    // The right arm first gets 11 and is merged into 10 when the bottom of the U joins both arms.
    // The freed number is not reused, so the pair keeps 12: after a two-pass run the labels can
    // have gaps. The 0 is the background.
    EXPECT_EQ(tb.GetDistinctLabels(), (std::vector<uint8_t> { 0, 10, 12 }));

    RowImage empty(5, 5), labels(5, 5);
    ASSERT_EQ(tb.LabelRegions(empty, 5, 5, labels, count, message), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(message, QStringLiteral("  number of labels : 0 \n"));

    int cx = -3, cy = -3;
    Box box;
    RowImage one(10, 10);
    one[7][5] = 12;
    EXPECT_EQ(tb.RegionStats(one, 10, 10, 12, cx, cy, box), 1.0f);
    EXPECT_EQ(cx, 5);
    EXPECT_EQ(cy, 7);
    EXPECT_EQ(box, (Box { 5, 7, 5, 7 }));
    // For a label that does not occur, the centre is left as it was and the box comes back
    // inverted, with left and top at the image size. Callers have to test the returned 0 before
    // using either.
    cx = cy = -3;
    EXPECT_EQ(tb.RegionStats(one, 10, 10, 13, cx, cy, box), 0.0f);
    EXPECT_EQ(box, (Box { 10, 10, 0, 0 }));
    EXPECT_EQ(cx, -3);
}

TEST(ImageToolboxTest, LabelOverflow)
{
    CImageToolbox tb;
    // Labels are bytes from 10 to 254, which leaves room for 245 regions; the 246th has no number.
    for (auto [dots, result] : { std::pair { 245, 0 }, std::pair { 246, -1 } }) {
        RowImage mask(64, 32), labels(64, 32);
        // Dots sit on every second column and row, 32 to a line, so no two touch, not even
        // diagonally. Dot 244, the 245th, lands at row 2 * (244 / 32) = 14 and column 2 * (244 %
        // 32) = 40.
        for (int i = 0; i < dots; ++i)
            mask[(i / 32) * 2][(i % 32) * 2] = 255;
        int count = -7;
        QString message;
        EXPECT_EQ(tb.LabelRegions(mask, 64, 32, labels, count, message), result);
        if (result == 0) {
            EXPECT_EQ(count, 245);
            EXPECT_EQ(labels[14][40], 254);
        } else {
            EXPECT_EQ(message, QStringLiteral("--Error! too many labels. \n"));
            // On overflow the count keeps its old value, so it means nothing unless the call
            // returned 0.
            EXPECT_EQ(count, -7);
        }
        // The two-pass labeller fails at the first pixel after its 245th label, so 245 dots
        // already overflow unless the last one is the image's last pixel.
        RowImage twoPass(64, 32);
        count = -7;
        EXPECT_EQ(tb.LabelTwoPass(mask, 64, 32, twoPass, count, message), -1);
        EXPECT_EQ(twoPass[14][40], 254);
    }
}

TEST(ImageToolboxTest, Watershed)
{
    CImageToolbox tb;
    // A ridge at column 5 between two basins.
    RowImage grey(11, 6), markers(11, 6), labels(11, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 11; ++x)
            grey[y][x] = static_cast<uint8_t>(x == 5 ? 200 : 20 + std::abs(x - 5));
    // Rows are passed before columns here, unlike the width, height order of the other calls.
    // Without a marker nothing is flooded: the result is 0 and all 11 * 6 labels stay 0.
    EXPECT_EQ(tb.Watershed(grey, markers, labels, 6, 11), 0);
    EXPECT_EQ(CountValue(labels, 11, 6, 0), 66);

    markers[2][1] = 255;
    // A single marker has no rival, so its label floods over the ridge and fills the image. The
    // call also writes to the marker image, turning the seed from 255 into 127.
    EXPECT_EQ(tb.Watershed(grey, markers, labels, 6, 11), 1);
    EXPECT_EQ(CountValue(labels, 11, 6, 1), 66);
    EXPECT_EQ(markers[2][1], 127);

    // The earlier call altered the seed, so the marker image is cleared before it is seeded again
    // with 255.
    tb.FillRows(markers, 11, 6, 0);
    markers[2][1] = 255;
    markers[3][9] = 255;
    EXPECT_EQ(tb.Watershed(grey, markers, labels, 6, 11), 2);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(labels[y][x], 1) << x << "," << y;
        for (int x = 6; x < 11; ++x)
            EXPECT_EQ(labels[y][x], 2) << x << "," << y;
        // Which basin wins the ridge is left open; it must just not stay unlabelled.
        EXPECT_NE(labels[y][5], 0);
    }
}

TEST(ImageToolboxTest, GroupingAndHull)
{
    auto region = [](int x, int y, int count) {
        RegionInfo r;
        r.x = x;
        r.y = y;
        r.count = count;
        r.SetBoxes(x - 1, y - 1, x + 1, y + 1);
        return r;
    };
    CImageToolbox tb;
    EXPECT_EQ(CImageToolbox::Distance(0, 0, 3, 4), 5);
    // The distance is cut to a whole number: the square root of 2 becomes 1.
    EXPECT_EQ(CImageToolbox::Distance(0, 0, 1, 1), 1);

    RegionList out;
    ASSERT_EQ(tb.GroupRegions({ region(10, 10, 5) }, out, 80), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x, 10);
    EXPECT_EQ(out[0].count, 5);
    EXPECT_EQ(out[0].left, 9);

    // The two regions are 50 apart, so they merge at a threshold of 80 and stay separate at 40. A
    // merged group adds the counts, 3 + 4 = 7, and its box spans both, from 0 - 1 to 50 + 1.
    struct Case {
        int threshold;
        size_t groups;
    } cases[] = { { 80, 1 }, { 40, 2 } };
    for (const Case& c : cases) {
        out.clear();
        EXPECT_EQ(tb.GroupRegions({ region(0, 0, 3), region(50, 0, 4) }, out, c.threshold),
            static_cast<int>(c.groups));
        ASSERT_EQ(out.size(), c.groups);
        if (c.groups == 1) {
            EXPECT_EQ(out[0].count, 7);
            EXPECT_EQ(out[0].left, -1);
            EXPECT_EQ(out[0].right, 51);
        }
    }
    // A near the first seed, C far away; B exactly as far from both joins the first seed.
    out.clear();
    // The seeds are the regions at 0 and 100. The one at 50 is farther than the threshold of 30
    // from both, yet it opens no group of its own; the group at 0 ends up with the regions at 0,
    // 10 and 50.
    ASSERT_EQ(
        tb.GroupRegions(
            { region(0, 0, 1), region(10, 0, 1), region(100, 0, 1), region(50, 0, 1) }, out, 30),
        2);
    EXPECT_EQ(out[0].count, 3);
    EXPECT_EQ(out[1].count, 1);
    EXPECT_EQ(out[1].x, 100);

    using P = CImageToolbox::HullPoint;
    // The outline starts at the smallest x, then smallest y, drops the inner point and repeats its
    // first point at the end. A single point is not repeated, so code walking the edges cannot
    // count on a closing point there.
    EXPECT_EQ(CImageToolbox::ConvexHull({ { 0, 0 }, { 0, 10 }, { 10, 0 }, { 10, 10 }, { 5, 5 } }),
        (std::vector<P> { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }));
    EXPECT_TRUE(CImageToolbox::ConvexHull({}).empty());
    EXPECT_EQ(CImageToolbox::ConvexHull({ { 3, 4 } }), (std::vector<P> { { 3, 4 } }));
    EXPECT_EQ(CImageToolbox::ConvexHull({ { 5, 1 }, { 2, 2 } }),
        (std::vector<P> { { 2, 2 }, { 5, 1 }, { 2, 2 } }));
}

TEST(ImageToolboxTest, StretchAgreesWithIntegerDivision)
{
    // The vectorised stretch must give (v - min) * 255 / (max - min) exactly, for every range.
    std::vector<uint8_t> row(256);
    for (int mn = 0; mn < 255; mn += 3) {
        for (int mx = mn + 1; mx < 256; ++mx) {
            // Fills the row with each value of the range once. It is refilled for every range
            // because the stretch works in place. Lengths run from 2 to 256, so rows that do not
            // fill whole vectors are covered too.
            for (int v = mn; v <= mx; ++v)
                row[v - mn] = static_cast<uint8_t>(v);
            const size_t n = static_cast<size_t>(mx - mn + 1);
            // The last argument is the range, not the maximum. With minimum 0 and range 2, the
            // value 1 becomes 255 / 2 = 127.
            NIQ_MEM2::detail::StretchRow(row.data(), n, mn, mx - mn);
            for (int v = mn; v <= mx; ++v)
                ASSERT_EQ(row[v - mn], (v - mn) * 255 / (mx - mn)) << mn << " " << mx << " " << v;
        }
    }
}

namespace {

// The threshold rule written out plainly, one candidate at a time.
int PlainOtsu(const std::vector<uint8_t>& px, bool classTwoFromReplaced)
{
    double p[256] = {};
    for (uint8_t v : px)
        p[v] += 1.0;
    for (double& v : p)
        v /= static_cast<double>(px.size());
    // Running sums: P[t] is the share of pixels up to level t and M[t] the sum of level times
    // share, so both class means follow without another pass.
    double P[256], M[256];
    P[0] = p[0];
    M[0] = 0.0;
    for (int i = 1; i < 256; ++i) {
        P[i] = P[i - 1] + p[i];
        M[i] = M[i - 1] + i * p[i];
    }
    double best = 1.7e308;
    int result = 0;
    for (int t = 1; t <= 254; ++t) {
        // An empty class would mean dividing by zero, so its weight is raised to 1e-9.
        double w0 = P[t];
        if (std::fabs(w0) < 1e-9)
            w0 = 1e-9;
        // The flag matters when the lower class is empty: the upper weight is then either 1 - 1e-9
        // or exactly 1. That tiny difference can decide which of several nearly equal thresholds
        // wins.
        double w1 = classTwoFromReplaced ? 1.0 - w0 : 1.0 - P[t];
        if (std::fabs(w1) < 1e-9)
            w1 = 1e-9;
        const double m0 = M[t] / w0, m1 = (M[255] - M[t]) / w1;
        double s0 = 0, s1 = 0;
        for (int i = 0; i <= t; ++i)
            s0 += (i - m0) * (i - m0) * p[i];
        for (int i = t + 1; i < 256; ++i)
            s1 += (i - m1) * (i - m1) * p[i];
        // Dividing and multiplying by the same weight cancels on paper but can change the last
        // bits, and with them the outcome of a near tie.
        const double score = w0 * (s0 / w0) + w1 * (s1 / w1);
        // The strict comparison keeps the lowest threshold when scores are equal.
        if (score < best) {
            best = score;
            result = t;
        }
    }
    return result;
}

} // namespace

TEST(ImageToolboxTest, OtsuAgreesWithThePlainRule)
{
    std::mt19937 rng(3);
    CImageToolbox tb;
    NIQ_MEM2::CIPAAdvance ipa;
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> px(40 * 30);
        // The spread grows from 1 to 248 within each block of 20 rounds. In the second block a
        // level can pass 255 and wraps in the byte: round 35 has spread 196, and 3 * 196 / 2 = 294
        // is stored as 38. Both detectors and the plain rule see the same wrapped bytes.
        const int spread = 1 + (round % 20) * 13;
        for (size_t k = 0; k < px.size(); ++k) {
            auto& v = px[k];
            if (round < 20) // two clusters of growing width
                v = static_cast<uint8_t>((rng() % spread) + (rng() % 2) * (255 - spread));
            else if (round < 40) // a few levels in equal numbers: many thresholds tie
                v = static_cast<uint8_t>((k % (2 + round % 3)) * spread / 2);
            else // one broad hill: the scores of neighbouring thresholds come close
                v = static_cast<uint8_t>(std::min<int>(255, (rng() % 128) + (rng() % 128)));
        }
        // The toolbox takes rows and the other class takes packed bytes, so the same pixels are
        // copied into both forms.
        RowImage rows(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                rows[y][x] = px[y * 40 + x];
        // The two implementations treat an empty lower class differently, which is why the plain
        // rule is called with a different flag for each.
        EXPECT_EQ(tb.OtsuThreshold(rows, 40, 30), PlainOtsu(px, true)) << round;
        EXPECT_EQ(ipa.OtsuThresholdPacked(px, 40, 30), PlainOtsu(px, false)) << round;
    }
}
