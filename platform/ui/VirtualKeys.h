#pragma once
// Virtual-key codes and hot-key modifier flags as stored in the settings files and cell texts,
// and their Qt equivalents. Any thread.

#include <Qt>

namespace vyra {

// Modifier flags of a hot-key control (stored in cells and settings).
inline constexpr int kHotKeyShift = 1;
inline constexpr int kHotKeyControl = 2;
inline constexpr int kHotKeyAlt = 4;
// Modifier flags of a hot-key registration.
inline constexpr int kModAlt = 1;
inline constexpr int kModControl = 2;
inline constexpr int kModShift = 4;

// The virtual key of a Qt key (Qt::Key_A ...); keypad tells a number-pad key apart. 0 when the
// key has no virtual key.
int QtKeyToVk(int qtKey, bool keypad = false);
// The Qt key of a virtual key; Qt::Key_unknown when there is none. keypad is set for the
// number-pad keys when given.
int VkToQtKey(int vk, bool* keypad = nullptr);

int QtModifiersToHotKeyFlags(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers HotKeyFlagsToQt(int flags);
// Registration modifiers (alt 1, control 2, shift 4) to hot-key control flags (shift 1,
// control 2, alt 4) and back; other bits are dropped.
int ModToHotKeyFlags(int mod);
int HotKeyFlagsToMod(int flags);

} // namespace vyra
