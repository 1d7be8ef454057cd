/*
 * Checks the numbers behind the progress bar without painting: stepping, clamping, the text, the
 * packed range and the split into leading, bar and trailing rectangles. Marquee mode changes
 * several of these rules, since its block may run past the end by its own width and its direction
 * is kept in each model.
 */
#include "controls/TextProgressModel.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(TextProgressModelTest, StepWrapsAroundTheBounds)
{
    struct Case {
        int pos, step, expected;
    };
    for (const Case c : { Case { 95, 10, 5 }, Case { 5, -10, 95 }, Case { 40, 10, 50 },
             Case { 100, 10, 10 }, Case { 0, -1, 99 } }) {
        CTextProgressModel m;
        m.SetPos(c.pos);
        m.SetStep(c.step);
        // StepIt returns the position before the step. From 95 a step of 10 reaches 105 and wraps
        // to 5.
        EXPECT_EQ(m.StepIt(), c.pos);
        EXPECT_EQ(m.Pos(), c.expected) << c.pos << " step " << c.step;
    }
}

TEST(TextProgressModelTest, SetPosClampsToTheStyleLimit)
{
    CTextProgressModel m;
    EXPECT_EQ(m.SetPos(500), 0);
    EXPECT_EQ(m.Pos(), 100);
    m.SetPos(-5);
    EXPECT_EQ(m.Pos(), 0);
    m.SetMarquee(true);
    m.SetPos(500);
    // The limit is now the upper bound of 100 plus the default block width of 20; a width of 50
    // moves it to 150.
    EXPECT_EQ(m.Pos(), 120) << "the block may run wholly past the end";
    m.SetMarqueeWidth(50);
    m.SetPos(500);
    EXPECT_EQ(m.Pos(), 150);
    // Deltas near the int limits saturate instead of wrapping.
    CTextProgressModel big;
    big.SetRange32(0, 2147483647);
    big.SetPos(2147483600);
    big.DeltaPos(1000);
    EXPECT_EQ(big.Pos(), 2147483647);
}

TEST(TextProgressModelTest, PercentIsRoundedAndTheFlagYieldsToMarquee)
{
    CTextProgressModel m;
    m.SetRange32(0, 3);
    m.SetPos(1);
    // One third is 33.3 and two thirds 66.7, so the result is rounded, not cut. The caller's text
    // is ignored until marquee mode is on.
    EXPECT_EQ(m.Text(QStringLiteral("x")), QStringLiteral("33%"));
    m.SetPos(2);
    EXPECT_EQ(m.Text(QStringLiteral("x")), QStringLiteral("67%"));
    m.SetMarquee(true);
    EXPECT_EQ(m.Text(QStringLiteral("Processing ...")), QStringLiteral("Processing ..."));
}

TEST(TextProgressModelTest, RangeAbove16BitsIsKeptAndOldRangeIsPacked)
{
    CTextProgressModel m;
    // The old range comes back with its upper bound in the high 16 bits and its lower bound in the
    // low 16 bits.
    EXPECT_EQ(m.SetRange32(0, 100000), (100 << 16) | 0);
    m.SetPos(50000);
    EXPECT_EQ(m.Upper(), 100000);
    EXPECT_DOUBLE_EQ(m.Fraction(), 0.5);
    // The old upper bound is cut to 16 bits: 100000 becomes 34464. Shifted up, that sets the top
    // bit, so the shift is done unsigned before the conversion to int.
    EXPECT_EQ(m.SetRange16((200u << 16) | 10u), int((uint32_t(100000 & 0xFFFF) << 16) | 0));
    EXPECT_EQ(m.Lower(), 10);
    EXPECT_EQ(m.Upper(), 200);
}

TEST(TextProgressModelTest, MarqueeRunsPastBothEndsAndTurns)
{
    CTextProgressModel m;
    m.SetMarquee(true);
    for (int i = 0; i < 120; ++i)
        m.MarqueeTick();
    EXPECT_EQ(m.Pos(), 120);
    // The turn costs no tick of its own: the first of these goes from 120 to 119, so 120 ticks end
    // exactly at 0.
    for (int i = 0; i < 120; ++i)
        m.MarqueeTick();
    EXPECT_EQ(m.Pos(), 0) << "turned past the end and ran back";
    m.MarqueeTick();
    EXPECT_EQ(m.Pos(), 1) << "turned at the start";
}

TEST(TextProgressModelTest, MarqueeDirectionBelongsToEachBar)
{
    CTextProgressModel a, b;
    a.SetMarquee(true);
    b.SetMarquee(true);
    a.SetPos(120);
    a.MarqueeTick(); // a turns
    b.SetPos(10);
    b.MarqueeTick();
    EXPECT_EQ(a.Direction(), -1);
    EXPECT_EQ(b.Pos(), 11) << "b keeps its own direction";
}

TEST(TextProgressModelTest, SplitOfNormalAndMarqueeBars)
{
    const QRect inner(1, 1, 200, 10);
    CTextProgressModel m;
    m.SetPos(25);
    auto p = m.Split(inner, false);
    // A quarter of 200 pixels is 50, starting at the rectangle's left edge of 1.
    EXPECT_EQ(p.bar, QRect(1, 1, 50, 10));
    EXPECT_EQ(p.trailing, QRect(51, 1, 150, 10));
    EXPECT_TRUE(p.leading.isEmpty());

    m.SetMarquee(true);
    m.SetPos(50); // block end 101, start 101 - 40
    p = m.Split(inner, false);
    EXPECT_EQ(p.leading, QRect(1, 1, 60, 10));
    EXPECT_EQ(p.bar, QRect(61, 1, 40, 10));
    EXPECT_EQ(p.trailing, QRect(101, 1, 100, 10));
    m.SetPos(110); // running out past the end: no trailing part
    p = m.Split(inner, false);
    EXPECT_TRUE(p.trailing.isEmpty());
    // The block ends at 1 + 220 = 221 and starts 40 pixels earlier at 181. Clipped to the inner
    // width, 20 pixels remain.
    EXPECT_EQ(p.bar, QRect(181, 1, 20, 10));
    m.SetPos(120); // wholly past the end
    EXPECT_TRUE(m.Split(inner, false).bar.isEmpty());

    CTextProgressModel v;
    v.SetPos(30);
    p = v.Split(QRect(0, 0, 10, 100), true);
    EXPECT_EQ(p.bar, QRect(0, 70, 10, 30)) << "fills from the bottom";
}

} // namespace
