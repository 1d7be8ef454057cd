/*
 * Maps a hot-key id and the frame's state to a target and a command, keeping nothing between
 * calls. An unknown id or a frame that is not live gives the default, unhandled action.
 */
#include "cameractl/HotKeyActions.h"

HotKeyAction DecideHotKey(int id, const HotKeyContext& c)
{
    using namespace hotkey;
    HotKeyAction a;
    if (!c.live)
        return a;
    switch (id) {
    case kFullScreen:
        // Set before the right is checked: a key without the right counts as handled, with target
        // None.
        a.handled = true;
        if (c.fullScreenRight && !c.fullScreen) {
            a.target = HotKeyAction::Frame;
            a.command = kFullScreen;
        }
        return a;
    case kSingleChannel:
        a.handled = true;
        if (c.snapshotRight) {
            a.target = HotKeyAction::FocusedCells;
            a.command = kSnapshotSingle;
        }
        return a;
    case kAllChannels:
    case kMatrix:
        a.handled = true;
        if (c.snapshotRight) {
            a.target = HotKeyAction::FirstCell;
            if (c.hasTiles)
                a.command = id == kAllChannels ? kSnapshotAll : kSnapshotMatrix;
        }
        return a;
    default:
        return a;
    }
}
