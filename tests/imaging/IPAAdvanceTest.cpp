/*
 * Runs CIPAAdvance on small hand-made images whose results can be worked out on paper. The tests
 * follow an image through grey conversion and resizing, thresholding, frame difference, dilation,
 * labelling, region statistics and grouping, and end with cropping, refused buffers and bitmap
 * writing. Packed, window, row-image and row-table variants of a step are compared where they
 * should agree and pinned separately where they differ. The object keeps state between calls: the
 * column table is read after a resize, and FillRowTable must come before labelling by row table.
 * Output buffers often start with marker values, so that untouched pixels can be told from written
 * ones.
 */
#include "imaging/IPAAdvance.h"

#include "ImageFixtures.h"
#include "tests/common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace NIQ_MEM2;
using namespace imaging_test;

TEST(IPAAdvanceTest, GreyValuesOfPrimaryColours)
{
    // The weights 299, 587 and 114 per 1000 are truncated, not rounded: green gives 587 * 255 /
    // 1000 = 149.685 and so 149.
    struct Case {
        Bgr px;
        uint8_t grey;
    } cases[] = {
        { { 255, 0, 0 }, 29 }, // blue
        { { 0, 0, 255 }, 76 }, // red
        { { 0, 255, 0 }, 149 }, // green
        { { 255, 255, 255 }, 255 },
        { { 0, 0, 0 }, 0 },
    };
    CIPAAdvance ipa;
    for (const Case& c : cases) {
        const auto frame = SolidFrame(2, 1, c.px);
        std::vector<uint8_t> grey(2);
        ASSERT_TRUE(ipa.RgbToGrey(frame, 2, 1, 3, grey));
        EXPECT_EQ(grey[0], c.grey) << int(c.px.b) << "," << int(c.px.g) << "," << int(c.px.r);
        // The four-byte layout ignores the fourth byte.
        std::vector<uint8_t> four = { c.px.b, c.px.g, c.px.r, 99 };
        ASSERT_TRUE(ipa.RgbToGrey(four, 1, 1, 4, grey));
        EXPECT_EQ(grey[0], c.grey);
    }
}

TEST(IPAAdvanceTest, ResizeHalvingPicksEvenRowsAndColumns)
{
    const int W = 640, H = 480;
    std::vector<uint8_t> frame(W * H * 3);
    // All three channels get the same value and the grey weights add up to 1000, so the grey
    // result equals that value and shows which source pixel was picked.
    auto value = [](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13) & 255); };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                frame[(y * W + x) * 3 + c] = value(x, y);
    CIPAAdvance ipa;
    std::vector<uint8_t> out(320 * 240);
    ASSERT_TRUE(ipa.ResizeToGrey(frame, W, H, 3, out, 320, 240));
    // The table holds the source columns of the preceding resize, so it is read after the call: j
    // * 2 + 0.5 truncates to 2j.
    for (int j = 0; j < 320; ++j)
        EXPECT_EQ(ipa.ColumnTable()[j], 2 * j);
    for (int i = 0; i < 240; ++i)
        for (int j = 0; j < 320; ++j)
            ASSERT_EQ(out[i * 320 + j], value(2 * j, 2 * i)) << j << "," << i;
}

TEST(IPAAdvanceTest, OtsuOfFlatAndTwoLevelImages)
{
    CIPAAdvance ipa;
    // Many cuts between 0 and 200 separate the two levels equally well, so the expected 1 pins
    // down which of them is returned; flat images also give 1.
    struct Case {
        uint8_t a, b;
        int expected;
    } cases[] = { { 77, 77, 1 }, { 0, 0, 1 }, { 255, 255, 1 }, { 0, 200, 1 } };
    for (const Case& c : cases) {
        std::vector<uint8_t> img(64);
        for (size_t i = 0; i < img.size(); ++i)
            img[i] = i < 32 ? c.a : c.b;
        EXPECT_EQ(ipa.OtsuThresholdPacked(img, 8, 8), c.expected) << int(c.a) << "/" << int(c.b);
        RowImage rows(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                rows[y][x] = img[y * 8 + x];
        EXPECT_EQ(ipa.OtsuThreshold(rows, 8, 8), c.expected);
    }
    // A window sees only its own pixels: 10 and 90 inside, 250 outside.
    std::vector<uint8_t> img(16 * 16, 250);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 12; ++x)
            img[y * 16 + x] = x < 8 ? 10 : 90;
    // Were the 250s counted, the best split would lie between 90 and 250 instead.
    EXPECT_EQ(ipa.OtsuThresholdWindow(img, 4, 4, 8, 4, 16, 16), 10);
}

TEST(IPAAdvanceTest, FrameDifferenceCutAndStretch)
{
    CIPAAdvance ipa;
    const std::vector<uint8_t> prev = { 0, 0, 0, 0 };
    const std::vector<uint8_t> cur = { 37, 38, 100, 0 };
    std::vector<uint8_t> out(4, 7);
    // f = 0.15 cuts at 38; the largest difference 100 stretches by the integer 255 / 100 = 2.
    ASSERT_TRUE(ipa.DifferenceScaledPacked(cur, 2, 2, prev, 0.15f, out));
    // 0.15 * 255 = 38.25 truncates to the cut 38, so 37 drops to 0 while 38 is kept and doubled to
    // 76.
    EXPECT_EQ(out, (std::vector<uint8_t> { 0, 76, 200, 0 }));

    // The window form stretches by the single-precision 2.55: 100 becomes 254.
    std::vector<uint8_t> wout(4, 7);
    ASSERT_TRUE(ipa.DifferenceScaledWindow(cur, 2, 2, prev, 0, 0, 2, 2, 0.15f, wout));
    // 38 * 2.55 = 96.9 truncates to 96, where the packed form gives 76.
    EXPECT_EQ(wout, (std::vector<uint8_t> { 0, 96, 254, 0 }));

    // A window beyond the image only clears the output.
    std::vector<uint8_t> cleared(4, 7);
    // The window spans columns 1 and 2 of an image that has only 0 and 1. This is not reported as
    // a failure: the call still returns true.
    ASSERT_TRUE(ipa.DifferenceScaledWindow(cur, 2, 2, prev, 1, 0, 2, 2, 0.15f, cleared));
    EXPECT_EQ(cleared, (std::vector<uint8_t>(4, 0)));

    RowImage rows(2, 2);
    ASSERT_TRUE(ipa.DifferenceScaled(cur, 2, 2, prev, rows, 0.15f));
    EXPECT_EQ(rows[1][0], 200);
}

TEST(IPAAdvanceTest, DiskDilationOfOnePixel)
{
    CIPAAdvance ipa;
    // The disk is a 5 x 5 square without its corners, 25 - 4 = 21 pixels. At an image corner 3 x 3
    // - 1 = 8 remain, and beside the left edge 3 x 5 - 2 = 13.
    struct Case {
        int x, y, expectedCount;
    } cases[] = { { 5, 5, 21 }, { 0, 0, 8 }, { 9, 0, 8 }, { 0, 5, 13 } };
    for (const Case& c : cases) {
        std::vector<uint8_t> in(10 * 10, 0), out(10 * 10, 99);
        in[c.y * 10 + c.x] = 200;
        ASSERT_TRUE(ipa.ThresholdAndDilatePacked(in, 10, 10, out, 200, ipa.Offsets().Disk()));
        int set = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const int v = out[y * 10 + x];
                ASSERT_TRUE(v == 0 || v == 255);
                const int dx = x - c.x, dy = y - c.y;
                const bool inDisk = std::abs(dx) <= 2 && std::abs(dy) <= 2
                    && !(std::abs(dx) == 2 && std::abs(dy) == 2);
                EXPECT_EQ(v == 255, inDisk) << x << "," << y;
                set += v == 255;
            }
        EXPECT_EQ(set, c.expectedCount);
    }
    // Window form: pixels outside the window are neither read nor written.
    std::vector<uint8_t> in(10 * 10, 0), out(10 * 10, 99);
    in[5 * 10 + 5] = 255;
    in[0] = 255;
    // The window covers 4 to 6 both ways. Pixel (5,3) is within the disk's reach of (5,5) but
    // outside the window, so it keeps 99.
    ASSERT_TRUE(ipa.ThresholdAndDilateWindow(in, 4, 4, 3, 3, 10, 10, out, 1, ipa.Offsets().Disk()));
    EXPECT_EQ(out[0], 99);
    EXPECT_EQ(out[3 * 10 + 5], 99);
    EXPECT_EQ(out[4 * 10 + 4], 255);
}

namespace {

// Dots sit on even columns and rows, 32 to a row, so no two touch even diagonally and each needs
// its own label. The mask has room for 512 of them; more would write past its end.
int LabelDots(int dots, std::vector<uint8_t>& out, QString& message, int& count)
{
    const int W = 64;
    const int H = 32;
    std::vector<uint8_t> mask(W * H, 0);
    for (int i = 0; i < dots; ++i)
        mask[(i / 32) * 2 * W + (i % 32) * 2] = 255;
    out.assign(W * H, 0);
    CIPAAdvance ipa;
    return ipa.LabelRegionsPacked(mask, W, H, out, count, message);
}

} // namespace

TEST(IPAAdvanceTest, LabelsRunOutAfter245)
{
    std::vector<uint8_t> out;
    QString message;
    int count = -5;
    ASSERT_EQ(LabelDots(245, out, message, count), 0);
    EXPECT_EQ(count, 245);
    EXPECT_EQ(message, QStringLiteral("  number of labels : 245 \n"));
    EXPECT_EQ(out[0], 10);
    // Dot 244 is in dot row 7 at position 20, that is pixel (40,14), and gets the last label, 10 +
    // 244 = 254.
    EXPECT_EQ(out[(244 / 32) * 2 * 64 + (244 % 32) * 2], 254);

    count = -5;
    // On failure the message is replaced but count keeps the caller's value.
    EXPECT_EQ(LabelDots(246, out, message, count), -1);
    EXPECT_EQ(message, QStringLiteral("--Error! too many labels. \n"));
    EXPECT_EQ(count, -5);
}

TEST(IPAAdvanceTest, LabellingConnectivityAndBoxes)
{
    // Two diagonal pixels are one component; a U labelled from its left arm is wholly one
    // label; a one-row line has right == left only when it is one pixel wide.
    const char* picture[] = {
        "X.......X.X",
        ".X......X.X",
        "........X.X",
        "XXXX....XXX",
    };
    const int W = 11, H = 4;
    std::vector<uint8_t> mask(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            mask[y * W + x] = picture[y][x] == 'X' ? 255 : 0;
    CIPAAdvance ipa;
    std::vector<uint8_t> out(W * H);
    int count = 0;
    QString message;
    ASSERT_EQ(ipa.LabelRegionsPacked(mask, W, H, out, count, message), 0);
    // Components are counted, not provisional labels: the arms at columns 8 and 10 meet only in
    // the bottom row, yet both end as 11, and the line at the lower left gets 12 with no gap.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1 * W + 1], 10);
    EXPECT_EQ(out[8], 11);
    EXPECT_EQ(out[10], 11);
    EXPECT_EQ(out[3 * W + 9], 11);
    EXPECT_EQ(out[3 * W + 0], 12);

    int mx = -1, my = -1;
    Box box {};
    EXPECT_EQ(ipa.RegionStatsPacked(out, W, H, 12, mx, my, box), 4);
    EXPECT_EQ(box, (Box { 0, 3, 3, 3 })); // one row: bottom == top
    // The centre is the truncated mean: (0 + 1 + 2 + 3) / 4 = 1.5 becomes 1.
    EXPECT_EQ(mx, 1);
    EXPECT_EQ(my, 3);
    // For a label that does not occur the box comes back inverted, with left and top at the image
    // size, and the centre is not written.
    mx = my = -7;
    EXPECT_EQ(ipa.RegionStatsPacked(out, W, H, 99, mx, my, box), 0);
    EXPECT_EQ(box, (Box { W, H, 0, 0 }));
    EXPECT_EQ(mx, -7);

    RegionList regions;
    ASSERT_EQ(ipa.CollectRegions(out, W, H, count, 3, regions), 0);
    ASSERT_EQ(regions.size(), 2u); // label 10 has two pixels only
    EXPECT_EQ(regions[0].count, 9);
    EXPECT_EQ(regions[1].left2, 0);
    EXPECT_EQ(regions[1].right2, 3);

    // The window form labels only inside its window.
    std::vector<uint8_t> wout(W * H);
    ASSERT_EQ(ipa.LabelRegionsWindow(mask, 8, 0, 3, 4, wout, W, H, count, message), 0);
    EXPECT_EQ(count, 1);
    // wout started as zeros, so this 255 outside the window was put there by the call; numbering
    // inside the window begins at 10 again.
    EXPECT_EQ(wout[0], 255);
    EXPECT_EQ(wout[8], 10);

    // Row tables and the column-table form agree with the packed form.
    ASSERT_TRUE(ipa.FillRowTable(W, H));
    std::vector<uint8_t> tout(W * H);
    ASSERT_EQ(ipa.LabelRegionsByRowTable(mask, W, H, tout, count, message), 0);
    EXPECT_EQ(tout, out);
}

TEST(IPAAdvanceTest, GroupingAtTwoDistances)
{
    auto region = [](int x, int y) {
        RegionInfo r;
        r.x = x;
        r.y = y;
        r.count = 1;
        r.SetBoxes(x, y, x, y);
        return r;
    };
    const RegionList regions = { region(0, 0), region(10, 0), region(100, 0) };
    CIPAAdvance ipa;
    // The entry already in the list has to be replaced, not added to.
    RegionList out = { region(5, 5) };
    ASSERT_EQ(ipa.GroupRegions(regions, out, 50), 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].x, 5);
    EXPECT_EQ(out[0].count, 2);
    EXPECT_EQ(out[0].right, 10);
    EXPECT_EQ(out[1].x, 100);
    EXPECT_EQ(out[1].index, -1);

    ASSERT_EQ(ipa.GroupRegions(regions, out, 100), 1);
    ASSERT_EQ(out.size(), 1u);
    // The three x positions average 110 / 3 = 36.67, truncated to 36, and the box spans all
    // members.
    EXPECT_EQ(out[0].x, 36);
    EXPECT_EQ(out[0].y, 0);
    EXPECT_EQ(out[0].count, 3);
    EXPECT_EQ(out[0].left2, 0);
    EXPECT_EQ(out[0].right2, 100);

    EXPECT_EQ(CIPAAdvance::Distance(0, 0, 3, 4), 5);
    EXPECT_EQ(CIPAAdvance::Distance(0, 0, 1, 1), 1);
    EXPECT_EQ(CIPAAdvance::SumDistancesToLast(regions), 100 + 90);
    EXPECT_TRUE(CIPAAdvance::ContainsPoint(regions, 10, 0));
    EXPECT_FALSE(CIPAAdvance::ContainsPoint(regions, 10, 1));
}

TEST(IPAAdvanceTest, CropFitsOnlyInside)
{
    CIPAAdvance ipa;
    std::vector<uint8_t> src(4 * 3);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i);
    struct Case {
        int x, y, w, h;
        bool ok;
    } cases[] = {
        { 2, 1, 2, 2, true }, // ends exactly at the edges
        { 3, 1, 2, 2, false }, // one column beyond
        { 0, 2, 4, 2, false }, // one row beyond
        { -1, 0, 2, 2, false },
        { 0, 0, -2, 2, false },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(4, 0xEE);
        EXPECT_EQ(ipa.CropImage(src, 4, 3, 1, c.x, c.y, c.w, c.h, out), c.ok) << c.x << "," << c.y;
        // Each source byte equals its index, so the 2 x 2 crop at (2,1) reads 1 * 4 + 2 = 6 and 7,
        // then 10 and 11. A refused crop leaves the output as it was.
        if (c.ok)
            EXPECT_EQ(out, (std::vector<uint8_t> { 6, 7, 10, 11 }));
        else
            EXPECT_EQ(out, (std::vector<uint8_t>(4, 0xEE)));
    }
}

TEST(IPAAdvanceTest, RefusesBuffersSmallerThanTheirSize)
{
    CIPAAdvance ipa;
    // big holds 1000 bytes, so it is also too small for 40 x 40 = 1600. small is filled with 1 and
    // checked at the end, since a refused call must not write to it.
    std::vector<uint8_t> small(10, 1), big(1000, 0);
    int count = 0;
    QString message;
    int mx, my;
    Box box;
    RegionList list;
    EXPECT_FALSE(ipa.RgbToGrey(small, 4, 4, 3, big));
    EXPECT_FALSE(ipa.RgbToGrey(big, 4, 4, 3, small));
    EXPECT_FALSE(ipa.ResizeToGrey(big, 10, 10, 3, big, 1281, 1));
    EXPECT_FALSE(ipa.ResizeToGrey(small, 10, 10, 3, big, 5, 5));
    EXPECT_FALSE(ipa.DifferenceScaledPacked(big, 40, 40, small, 0.1f, big));
    EXPECT_FALSE(ipa.ThresholdAndDilatePacked(big, 40, 40, small, 1, ipa.Offsets().Disk()));
    EXPECT_EQ(ipa.LabelRegionsPacked(big, 40, 40, small, count, message), -1);
    // 30 x 30 = 900 bytes do fit in big; the window is what exceeds the image.
    EXPECT_EQ(ipa.LabelRegionsWindow(big, 0, 0, 40, 40, big, 30, 30, count, message), -1);
    EXPECT_EQ(ipa.RegionStatsPacked(small, 40, 40, 10, mx, my, box), 0);
    EXPECT_EQ(ipa.CollectRegions(small, 40, 40, 1, 0, list), -1);
    EXPECT_EQ(ipa.OtsuThresholdWindow(big, 20, 20, 20, 20, 30, 30), 0);
    EXPECT_FALSE(ipa.FillRegionPacked(small, 40, 40, 0, 0, 10));
    EXPECT_FALSE(ipa.FillRowTable(10, 1281));
    // The column-table form refuses rows that would end past the buffer.
    ASSERT_TRUE(ipa.FillRowTable(100, 10));
    std::vector<uint8_t> almost(999);
    EXPECT_EQ(ipa.LabelRegionsByRowTable(almost, 100, 10, big, count, message), -1);
    ipa.FreeRowTable();
    EXPECT_EQ(ipa.LabelRegionsByRowTable(big, 10, 10, big, count, message), -1);
    EXPECT_EQ(small, (std::vector<uint8_t>(10, 1)));
}

TEST(IPAAdvanceTest, BitmapFileLayout)
{
    const QString path = vyra::test::MakeTempDir(QStringLiteral("bmp")) + QStringLiteral("/a.bmp");
    const std::vector<uint8_t> pixels = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    ASSERT_TRUE(CIPAAdvance::WriteBitmap(pixels, 2, 2, 24, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.size(), 54 + 12);
    // Reads four bytes, lowest first. Each goes through uint8_t because char may be signed, and a
    // value from 128 up would then spread ones into the higher bytes.
    auto u32 = [&](int at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8
            | uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
    };
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(u32(2), 66u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 2u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(uint8_t(b[26]), 1);
    EXPECT_EQ(uint8_t(b[28]), 24);
    EXPECT_EQ(u32(34), 12u);
    EXPECT_EQ(b.mid(54), QByteArray(reinterpret_cast<const char*>(pixels.data()), 12));
    // a.bmp is a regular file, so no path below it can be opened for writing.
    EXPECT_FALSE(CIPAAdvance::WriteBitmap(pixels, 2, 2, 24, path + QStringLiteral("/no/such")));
}
