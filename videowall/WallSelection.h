#pragma once

// What the Video Wall tab's controls become when an item of the video-wall tree is selected,
// as a plain function of the item's kind and its server's state. The tree applies the result
// through the frame; the rights of the current user are applied there too.

#include <optional>

namespace WallSelection {

// -1: the root item; otherwise CMatrixItemInfo::Kind.
inline constexpr int kRoot = -1;

struct Input {
    int kind = kRoot;
    bool connected = false; // link open (and a video-wall server)
    bool senderBusy = false; // the repeat sender runs: a mode change is pending
    bool direct = false; // the configuration's Media Source is not 0
    bool sequence = false; // the monitor's sequence flag is 1
    bool frameInStep = false; // the frame's monitor controls already match the selection
    // The current monitor's sequence groups and the layouts of the chosen group.
    int groupCount = 0;
    int layoutCount = 0;
};

// Unset: the control keeps its state.
using State = std::optional<bool>;

enum class IdentifyText { AllMonitors, OneMonitor };

struct Output {
    State connect, disconnect, reset, identify, direct;
    State monitorCombo;
    bool clearMonitorCombo = false;
    State modes; // 337..339
    State modesGroupVisible; // 336
    State monitorsGroupVisible; // 431
    State displayMode; // group 120
    State devicePane;
    State sequenceCombo, layoutCombo, interval, enableSequence; // 354, 732, 352, 440
    std::optional<IdentifyText> identifyText;
    State directCheck; // 324's check mark
    State sequenceCheck; // 440's check mark

    // What the frame is asked to do, in this order.
    bool clearViews = false; // the root: every tile goes, 1x1
    bool fillWallMonitors = false; // server item not in step: combo 293 and group 431
    bool rebuildMonitorsGroup = false; // server item in step: group 431 only
    bool selectMonitorInCombo = false; // kinds 1..4
    bool disableAllViews = false; // a group item
    bool showSelectedWallLayout = false; // a layout item
    bool showWallMonitor = false; // a monitor or camera item not in step
    bool fillWallSequenceCombo = false;
    bool frameInStepAfter = false;
};

Output Apply(const Input& in);

// The sequence controls after the Video Wall variants of the combo fills: no groups → all
// four off; the monitor in sequence display (or a single group) → 354 off; no layouts in the
// group → 440, 732 and 352 off; sequence display → 732 and 352 off.
struct SequenceStates {
    bool sequenceCombo = false, layoutCombo = false, interval = false, enableSequence = false;
};
SequenceStates WallSequenceStates(int groupCount, int layoutCount, bool sequence);

} // namespace WallSelection
