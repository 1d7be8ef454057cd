/*
 * Translates key codes between Windows virtual keys and Qt, and modifier flags between three
 * layouts. Letters, digits and function keys form unbroken runs on both sides and are converted by
 * offset; the other keys are looked up in one table that serves both directions. Nothing here
 * keeps state.
 */
#include "platform/ui/VirtualKeys.h"

#include <array>
#include <utility>

namespace vyra {

namespace {

// In the table each vk occurs once, but a qt value may occur twice: Key_Minus stands at 0x6D and
// at 0xBD.
struct KeyPair {
    int vk;
    int qt;
};

// Keys whose code is not a simple run (letters, digits and F-keys are computed).
constexpr std::array<KeyPair, 45> kKeys { {
    { 0x08, Qt::Key_Backspace },
    { 0x09, Qt::Key_Tab },
    { 0x0C, Qt::Key_Clear },
    { 0x0D, Qt::Key_Return },
    { 0x10, Qt::Key_Shift },
    { 0x11, Qt::Key_Control },
    { 0x12, Qt::Key_Alt },
    { 0x13, Qt::Key_Pause },
    { 0x14, Qt::Key_CapsLock },
    { 0x1B, Qt::Key_Escape },
    { 0x20, Qt::Key_Space },
    { 0x21, Qt::Key_PageUp },
    { 0x22, Qt::Key_PageDown },
    { 0x23, Qt::Key_End },
    { 0x24, Qt::Key_Home },
    { 0x25, Qt::Key_Left },
    { 0x26, Qt::Key_Up },
    { 0x27, Qt::Key_Right },
    { 0x28, Qt::Key_Down },
    { 0x29, Qt::Key_Select },
    { 0x2A, Qt::Key_Print },
    { 0x2B, Qt::Key_Execute },
    { 0x2C, Qt::Key_SysReq },
    { 0x2D, Qt::Key_Insert },
    { 0x2E, Qt::Key_Delete },
    { 0x2F, Qt::Key_Help },
    { 0x5B, Qt::Key_Meta },
    { 0x5D, Qt::Key_Menu },
    { 0x6A, Qt::Key_Asterisk },
    { 0x6B, Qt::Key_Plus },
    { 0x6D, Qt::Key_Minus },
    { 0x6E, Qt::Key_Period },
    { 0x6F, Qt::Key_Slash },
    { 0x90, Qt::Key_NumLock },
    { 0x91, Qt::Key_ScrollLock },
    { 0xBA, Qt::Key_Semicolon },
    { 0xBB, Qt::Key_Equal },
    { 0xBC, Qt::Key_Comma },
    { 0xBD, Qt::Key_Minus },
    { 0xBE, Qt::Key_Period },
    { 0xBF, Qt::Key_Slash },
    { 0xC0, Qt::Key_QuoteLeft },
    { 0xDB, Qt::Key_BracketLeft },
    { 0xDC, Qt::Key_Backslash },
    { 0xDD, Qt::Key_BracketRight },
} };

// The keypad operators (0x6A..0x6F) share Qt keys with the main keyboard's; they are chosen
// only with the keypad flag.
bool IsKeypadVk(int vk)
{
    // Covers the keypad digits 0x60 to 0x69 as well as the operators after them.
    return (vk >= 0x60 && vk <= 0x6F);
}

} // namespace

int QtKeyToVk(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 0x41 + (qtKey - Qt::Key_A);
    // Key_5 gives 0x35, or 0x65 with the keypad flag.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? 0x60 : 0x30) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    // Both Enter keys share one virtual key, so the way back gives Key_Return.
    if (qtKey == Qt::Key_Enter)
        return 0x0D;
    if (qtKey == Qt::Key_Apostrophe || qtKey == Qt::Key_QuoteDbl)
        return 0xDE;
    // The first pass wants the matching side of the keyboard: Key_Minus gives 0x6D with the keypad
    // flag and 0xBD without.
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey && IsKeypadVk(k.vk) == keypad)
            return k.vk;
    // The second pass drops the flag for keys listed on one side only: Key_Asterisk without it
    // still gives 0x6A, and Key_Left with it gives 0x25.
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    return 0;
}

int VkToQtKey(int vk, bool* keypad)
{
    // Written before any lookup, so the caller gets a value even when the result is Key_unknown.
    if (keypad)
        *keypad = IsKeypadVk(vk);
    if (vk >= 0x41 && vk <= 0x5A)
        return Qt::Key_A + (vk - 0x41);
    if (vk >= 0x30 && vk <= 0x39)
        return Qt::Key_0 + (vk - 0x30);
    // Both digit runs end in the same Qt keys, so only the flag keeps 0x65 apart from 0x35.
    if (vk >= 0x60 && vk <= 0x69)
        return Qt::Key_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    if (vk == 0xDE)
        return Qt::Key_Apostrophe;
    for (const KeyPair& k : kKeys)
        if (k.vk == vk)
            return k.qt;
    return Qt::Key_unknown;
}

int QtModifiersToHotKeyFlags(Qt::KeyboardModifiers modifiers)
{
    // Control with Alt gives 2 | 4 = 6; modifiers without a flag here, such as Meta, are dropped.
    int flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= kHotKeyShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kHotKeyControl;
    if (modifiers & Qt::AltModifier)
        flags |= kHotKeyAlt;
    return flags;
}

Qt::KeyboardModifiers HotKeyFlagsToQt(int flags)
{
    Qt::KeyboardModifiers m;
    if (flags & kHotKeyShift)
        m |= Qt::ShiftModifier;
    if (flags & kHotKeyControl)
        m |= Qt::ControlModifier;
    if (flags & kHotKeyAlt)
        m |= Qt::AltModifier;
    return m;
}

int ModToHotKeyFlags(int mod)
{
    // Alt and Shift swap their bits, so the value cannot be passed through: 6 (control, shift)
    // becomes 3.
    return ((mod & kModAlt) ? kHotKeyAlt : 0) | ((mod & kModControl) ? kHotKeyControl : 0)
        | ((mod & kModShift) ? kHotKeyShift : 0);
}

int HotKeyFlagsToMod(int flags)
{
    // The reverse swap: 3 (shift, control) becomes 6.
    return ((flags & kHotKeyAlt) ? kModAlt : 0) | ((flags & kHotKeyControl) ? kModControl : 0)
        | ((flags & kHotKeyShift) ? kModShift : 0);
}

} // namespace vyra
