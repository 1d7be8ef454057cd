/*
 * Turns a tree selection and its server's state into control states and requests, without touching
 * a control itself. Apply takes one of three paths: the root item, a server that is not connected,
 * or a connected one. The first two start from AllOff; the third sets states by item kind, lets a
 * pending mode change override some of them, and takes the sequence controls from
 * WallSequenceStates. Fields left unset tell the caller to keep that control as it is.
 */
#include "videowall/WallSelection.h"

namespace WallSelection {

// One group, three layouts and no sequence display give sequenceCombo off and the other three on;
// with sequence display, only enableSequence stays on.
SequenceStates WallSequenceStates(int groupCount, int layoutCount, bool sequence)
{
    SequenceStates s;
    if (groupCount <= 0)
        return s;
    s.sequenceCombo = !sequence && groupCount != 1;
    s.enableSequence = layoutCount > 0;
    s.layoutCombo = layoutCount > 0 && !sequence;
    s.interval = s.layoutCombo;
    return s;
}

namespace {

// Callers write their differences after this call, because it overwrites identifyText too. It
// leaves modes, sequenceCombo and devicePane unset.
void AllOff(Output& o)
{
    o.disconnect = false;
    o.reset = false;
    o.monitorCombo = false;
    o.clearMonitorCombo = true;
    o.displayMode = false;
    o.direct = false;
    o.identify = false;
    o.identifyText = IdentifyText::AllMonitors;
    o.connect = true;
    o.enableSequence = false;
    o.layoutCombo = false;
    o.interval = false;
    o.monitorsGroupVisible = false;
}

} // namespace

Output Apply(const Input& in)
{
    Output o;
    if (in.kind == kRoot) {
        AllOff(o);
        o.clearViews = true;
        o.devicePane = true;
        o.modes = false;
        o.sequenceCombo = false;
        o.frameInStepAfter = false;
        return o;
    }
    const IdentifyText text
        = (in.kind == 1 || in.kind == 4) ? IdentifyText::OneMonitor : IdentifyText::AllMonitors;
    if (!in.connected) {
        // The Sequence combo and the mode buttons keep their state.
        AllOff(o);
        o.identifyText = text;
        o.frameInStepAfter = in.frameInStep;
        return o;
    }

    // Follows the requests chosen below and ends up in frameInStepAfter. Kind 0 with false asks
    // for a fill and ends true; kinds 2 and 4 pass the incoming value on unchanged.
    bool inStep = in.frameInStep;
    if (in.kind == 0) {
        if (!inStep) {
            o.fillWallMonitors = true;
            inStep = true;
        } else {
            o.rebuildMonitorsGroup = true;
        }
    }
    if (in.kind >= 1) {
        o.connect = false;
        o.disconnect = false;
        o.monitorCombo = false;
        o.selectMonitorInCombo = true;
        o.monitorsGroupVisible = false;
        o.identifyText = text;
        if (in.kind == 1) {
            o.reset = true;
            o.identify = true;
            o.modes = true;
        } else if (in.kind == 4) {
            o.reset = true;
            o.identify = true;
        } else {
            o.identify = false;
            o.reset = false;
            o.modes = false;
        }
    } else {
        o.connect = false;
        o.disconnect = true;
        o.reset = true;
        o.monitorCombo = true;
        o.modes = true;
        o.monitorsGroupVisible = true;
    }
    // The mode buttons' group comes back with every connected selection (a disconnect hid it).
    o.modesGroupVisible = true;
    o.displayMode = true;
    o.devicePane = true;
    // Has to come after the kind branches: a kind 1 item got identify true above, and a busy
    // sender turns it off again here.
    if (in.senderBusy) {
        o.direct = false;
        o.identifyText = text;
        o.identify = false;
    } else if (in.kind >= 1) {
        o.direct = false;
    } else {
        o.identifyText = text;
        o.identify = true;
        o.direct = true;
    }
    if (in.kind == 2) {
        o.disableAllViews = true;
    } else if (in.kind == 4) {
        o.showSelectedWallLayout = true;
    } else if ((in.kind == 1 || in.kind == 3) && !inStep) {
        o.showWallMonitor = true;
        inStep = true;
    }
    // Enabled, then the combo fill decides.
    o.fillWallSequenceCombo = true;
    const SequenceStates s = WallSequenceStates(in.groupCount, in.layoutCount, in.sequence);
    o.sequenceCombo = s.sequenceCombo;
    o.layoutCombo = s.layoutCombo;
    o.interval = s.interval;
    o.enableSequence = s.enableSequence;
    o.directCheck = in.direct;
    o.sequenceCheck = in.sequence;
    o.frameInStepAfter = inStep;
    return o;
}

} // namespace WallSelection
