/*
 * Checks the shades a progress bar derives from its colour, and that its stripes move only while
 * it is indeterminate.
 */
#include "controls/MacProgressCtrl.h"

#include "platform/core/Waits.h"

#include <gtest/gtest.h>

namespace {

TEST(MacProgressCtrlTest, ShadesStopAtTheEndsAndStripesMove)
{
    CMacProgressCtrl bar;
    bar.SetColor(QColor(230, 20, 100));
    // Shades change a channel in steps of 51, and a step that would leave 0 to 255 is skipped: red
    // stays at 230 because 281 is too much, and blue falls from 100 to 49 and stays there because
    // the next step gives -2.
    const QColor expected[] = { QColor(230, 71, 151), QColor(230, 122, 202), QColor(230, 173, 253),
        QColor(179, 20, 49), QColor(128, 20, 49) };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar.Shade(i), expected[i]) << i;

    bar.resize(100, 12);
    bar.SetIndeterminate(true);
    EXPECT_TRUE(vyra::WaitPumping([&] { return bar.StripeOffset() >= 2; }, 5000));
    bar.SetIndeterminate(false);
    const int stopped = bar.StripeOffset();
    vyra::PumpMessages(60);
    EXPECT_EQ(bar.StripeOffset(), stopped);
}

} // namespace
