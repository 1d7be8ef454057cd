#pragma once

// What a hot key does, decided without a window: the main frame asks this with what it knows
// (whether it is live for keys, the user's rights, full screen, tiles) and carries it out.
// Any thread (pure).

struct HotKeyContext {
    bool live = false; // the frame (or its pop-up) is in front, no modal dialog open
    bool snapshotRight = false;
    bool fullScreenRight = false;
    bool fullScreen = false;
    bool hasTiles = false;
};

struct HotKeyAction {
    enum Target {
        None,
        FocusedCells, // every live-view cell with the keyboard focus, focus given back
        FirstCell, // the first live-view cell, focused afterwards
        Frame, // the frame's own command
    };
    bool handled = false; // the id was a hot-key function (and the frame was in front)
    Target target = None;
    int command = 0; // 0: nothing is sent (the first cell is still focused for FirstCell)
};

// The ids of the four functions and the commands they send.
namespace hotkey {
inline constexpr int kFullScreen = 151;
inline constexpr int kSingleChannel = 229;
inline constexpr int kAllChannels = 230;
inline constexpr int kMatrix = 237;
inline constexpr int kSnapshotSingle = 32793;
inline constexpr int kSnapshotAll = 32794;
inline constexpr int kSnapshotMatrix = 32795;
} // namespace hotkey

HotKeyAction DecideHotKey(int id, const HotKeyContext& context);
