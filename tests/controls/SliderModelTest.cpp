/*
 * Drives the slider's arithmetic without a widget: positions to thumb-centre pixels and back,
 * dragging through Press, Move and Release, and keys. Press and Move return true when the position
 * changed.
 */
#include "controls/SliderModel.h"

#include <gtest/gtest.h>

namespace {

// A thumb 10 wide leaves 190 usable pixels, with its centre running from 5 to 195. Position 50 is
// therefore at 5 + 95 = 100.
CSliderModel Slider200()
{
    CSliderModel s;
    s.SetWidth(200);
    s.SetThumbSize(10, 8);
    return s;
}

TEST(SliderModelTest, PositionsAndPixelsBothWays)
{
    const CSliderModel s = Slider200();
    struct Case {
        int pos, pixel;
    };
    for (const Case c : { Case { 0, 5 }, Case { 50, 100 }, Case { 100, 195 } }) {
        EXPECT_EQ(s.PosToPixel(c.pos), c.pixel);
        EXPECT_EQ(s.PixelToPos(c.pixel), c.pos);
    }
}

TEST(SliderModelTest, EmptyRangeOrNoRoomGivesTheLeftEnd)
{
    CSliderModel s = Slider200();
    s.SetRange(7, 7);
    EXPECT_EQ(s.PosToPixel(7), 5);
    EXPECT_EQ(s.PixelToPos(150), 7);
    CSliderModel narrow;
    narrow.SetWidth(8);
    narrow.SetThumbSize(10, 8);
    // The thumb is wider than the slider, so its centre stays at half its width.
    EXPECT_EQ(narrow.PosToPixel(50), 5);
    EXPECT_EQ(narrow.PixelToPos(3), 0);
}

TEST(SliderModelTest, FarClickJumpsAndNearClickKeepsTheGrabPoint)
{
    // 100 usable pixels for a range of 100: one position per pixel.
    CSliderModel s;
    s.SetWidth(110);
    s.SetThumbSize(10, 8);
    EXPECT_TRUE(s.Press(80)) << "far from the thumb at 5: it jumps";
    EXPECT_EQ(s.PosToPixel(s.Pos()), 80);
    s.Release();

    CSliderModel t = s;
    t.SetPos(50); // centre 55
    EXPECT_FALSE(t.Press(58)) << "on the thumb: nothing moves yet";
    // The grab was 58 - 55 = 3 pixels right of centre, so the centre goes to 75, which is position
    // 70.
    EXPECT_TRUE(t.Move(78));
    EXPECT_EQ(t.PosToPixel(t.Pos()), 75) << "the grab point stays 3 px right of centre";
    EXPECT_FALSE(t.Move(78)) << "no new pixel, no track";
    EXPECT_TRUE(t.Move(1000));
    EXPECT_EQ(t.Pos(), 100);
    EXPECT_FALSE(t.Move(2000)) << "held at the end";
    t.Release();
    EXPECT_FALSE(t.Move(10)) << "not dragging";
}

TEST(SliderModelTest, KeysMoveAndClamp)
{
    struct Case {
        int start, vk, expected;
    };
    // 0x21 goes back by 20 and 0x28 forward by 1. A key that would pass an end still counts as
    // handled and returns true.
    for (const Case c : { Case { 50, 0x24, 0 }, Case { 50, 0x23, 100 }, Case { 100, 0x22, 100 },
             Case { 50, 0x21, 30 }, Case { 0, 0x25, 0 }, Case { 50, 0x28, 51 } }) {
        CSliderModel s = Slider200();
        s.SetPos(c.start);
        EXPECT_TRUE(s.Key(c.vk));
        EXPECT_EQ(s.Pos(), c.expected) << "vk " << c.vk;
    }
    CSliderModel s = Slider200();
    EXPECT_FALSE(s.Key(0x41));
    s.SetPos(1000);
    EXPECT_EQ(s.Pos(), 100);
}

} // namespace
