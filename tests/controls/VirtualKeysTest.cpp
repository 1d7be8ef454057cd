/*
 * Checks the tables that turn Qt keys and modifiers into virtual-key codes and hotkey flags and
 * back, and the scaling of dialog units to pixels.
 */
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/DialogUnits.h"

#include <gtest/gtest.h>

namespace {

using namespace vyra;

TEST(VirtualKeysTest, KeysAndModifiersBothWays)
{
    struct Case {
        int qt;
        bool keypad;
        int vk;
    };
    // The keypad flag separates keys that Qt gives one code: Key_7 is 0x37 on the main keys and
    // 0x67 on the keypad.
    for (const Case c : { Case { Qt::Key_S, false, 0x53 }, Case { Qt::Key_7, false, 0x37 },
             Case { Qt::Key_7, true, 0x67 }, Case { Qt::Key_F12, false, 0x7B },
             Case { Qt::Key_PageDown, false, 0x22 }, Case { Qt::Key_Minus, false, 0xBD },
             Case { Qt::Key_Minus, true, 0x6D }, Case { Qt::Key_Delete, false, 0x2E } }) {
        EXPECT_EQ(QtKeyToVk(c.qt, c.keypad), c.vk) << c.vk;
        // Starts with the wrong value, so a call that leaves the flag unset fails.
        bool keypad = !c.keypad;
        EXPECT_EQ(VkToQtKey(c.vk, &keypad), c.qt) << c.vk;
        EXPECT_EQ(keypad, c.keypad) << c.vk;
    }
    EXPECT_EQ(QtKeyToVk(Qt::Key_unknown), 0);
    EXPECT_EQ(VkToQtKey(0xFF), int(Qt::Key_unknown));
    EXPECT_EQ(ModToHotKeyFlags(kModControl | kModShift), kHotKeyControl | kHotKeyShift);
    EXPECT_EQ(ModToHotKeyFlags(kModAlt), kHotKeyAlt);
    EXPECT_EQ(HotKeyFlagsToMod(kHotKeyShift), kModShift);
    EXPECT_EQ(QtModifiersToHotKeyFlags(Qt::ControlModifier | Qt::AltModifier), 6);
    EXPECT_EQ(HotKeyFlagsToQt(1), Qt::KeyboardModifiers(Qt::ShiftModifier));
}

TEST(VirtualKeysTest, DialogUnitsRoundToTheNearestPixel)
{
    // Widths scale by 1.5 and heights by 1.625: 23 gives 34.5, rounded to 35, and 22 gives 35.75,
    // rounded to 36.
    EXPECT_EQ(DialogUnits::Size(196, 56), QSize(294, 91));
    EXPECT_EQ(DialogUnits::Rect(23, 22, 145, 11), QRect(35, 36, 218, 18));
}

} // namespace
