/*
 * Pins the program-wide tables to fixed values, the language list by count and sampled positions
 * and the picker rows by pixel edges, and checks by address that the names of the device lock
 * share one object.
 */
#include "runtime/Globals.h"
#include "devices/DeviceManager.h"

#include <gtest/gtest.h>

using namespace vyra;

TEST(Globals, LanguageNames)
{
    // This stops the test on a wrong size, because the reads below index up to 22.
    ASSERT_EQ(g_LanguageNames.size(), 23u);
    EXPECT_EQ(g_LanguageNames[0], QStringLiteral("English"));
    EXPECT_EQ(g_LanguageNames[1], QStringLiteral("繁體中文"));
    EXPECT_EQ(g_LanguageNames[12], QStringLiteral("Việt"));
    EXPECT_EQ(g_LanguageNames[15], QStringLiteral("한국의"));
    EXPECT_EQ(g_LanguageNames[18], QStringLiteral("Na Filipino"));
    EXPECT_EQ(g_LanguageNames[22], QStringLiteral("български"));
}

TEST(Globals, YearMonthPickerRows)
{
    for (int i = 0; i < 7; ++i) {
        const QRect& r = g_YearMonthPickerRows[static_cast<size_t>(i)];
        EXPECT_EQ(r.left(), 0);
        EXPECT_EQ(r.top(), 20 * i);
        // QRect::right() is one less than left plus width, so the outer edge is computed from x
        // and width instead.
        EXPECT_EQ(r.x() + r.width(), 110);
        EXPECT_EQ(r.y() + r.height(), 20 * i + 20);
    }
    // The seventh row spans pixels 120 to 140.
    EXPECT_EQ(g_YearMonthPickerRows[6].top(), 120);
    EXPECT_EQ(g_YearMonthPickerRows[6].y() + g_YearMonthPickerRows[6].height(), 140);
}

TEST(Globals, DeviceLockHasOneObjectUnderItsNames)
{
    EXPECT_EQ(&g_csDeviceConnect, &vyra::g_csDevices);
    EXPECT_EQ(&g_csDevice, &vyra::g_csDevices);
    // The device manager's lock is the same object, so every holder excludes the others.
    EXPECT_EQ(&vyra::g_csDevices, &::g_csDevices);
}
