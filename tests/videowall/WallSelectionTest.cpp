// What a selection in the video-wall tree makes of the Video Wall tab's controls.
#include "videowall/WallSelection.h"

#include <gtest/gtest.h>

#include <string>

using namespace WallSelection;

namespace {

// A State is an optional flag with three values: '1' turns the control on, '0' turns it off, and
// '-' means the selection says nothing about it. The check is on the optional first, since reading
// an empty one is not allowed.
char C(const State& s)
{
    return s ? (*s ? '1' : '0') : '-';
}

// 146 304 295 432 324 293 337-339 120 336 431 354 732 352 440, then the two check marks.
std::string Controls(const Output& o)
{
    // The order here is the format of every expected string in the table: fourteen states, a
    // space, then two check marks. In "01111111110000 00" connect is off, disconnect through
    // monitorsGroupVisible are on, and the four sequence controls are off. Adding or moving an
    // entry shifts all the rows.
    std::string s { C(o.connect), C(o.disconnect), C(o.reset), C(o.identify), C(o.direct),
        C(o.monitorCombo), C(o.modes), C(o.displayMode), C(o.modesGroupVisible),
        C(o.monitorsGroupVisible), C(o.sequenceCombo), C(o.layoutCombo), C(o.interval),
        C(o.enableSequence), ' ', C(o.directCheck), C(o.sequenceCheck) };
    return s;
}

} // namespace

TEST(WallSelection, ControlsFollowTheKindAndTheServerState)
{
    struct Row {
        const char* what;
        Input in;
        const char* controls;
        IdentifyText text;
    };
    // The defaults let a row name only what differs from an idle server without groups or layouts.
    // The arguments are positional, so a row with groups and layouts has to spell out the three
    // flags before them.
    const auto in = [](int kind, bool connected, bool busy = false, bool direct = false,
                        bool sequence = false, int groups = 0, int layouts = 0) {
        Input i;
        i.kind = kind;
        i.connected = connected;
        i.senderBusy = busy;
        i.direct = direct;
        i.sequence = sequence;
        i.groupCount = groups;
        i.layoutCount = layouts;
        return i;
    };
    const IdentifyText all = IdentifyText::AllMonitors, one = IdentifyText::OneMonitor;
    // Rows are best read against "server". "sender busy" differs from it only in the fourth and
    // fifth places, identify and direct, while "direct on" differs only in the first check mark.
    const Row rows[] = {
        { "root", in(kRoot, false), "10000000-00000 --", all },
        // The Sequence combo and the mode buttons keep their state.
        { "closed server", in(0, false), "100000-0-0-000 --", all },
        { "server", in(0, true), "01111111110000 00", all },
        { "monitor", in(1, true, false, false, false, 2, 3), "00110011101111 00", one },
        { "group", in(2, true, false, false, false, 1, 1), "00000001100111 00", all },
        { "camera", in(3, true), "00000001100000 00", all },
        // A layout leaves the mode buttons as they are.
        { "layout", in(4, true, false, false, false, 2, 0), "001100-1101000 00", one },
        { "sender busy", in(0, true, true), "01100111110000 00", all },
        { "direct on", in(0, true, false, true), "01111111110000 10", all },
        { "sequence display", in(1, true, false, false, true, 2, 2), "00110011100001 01", one },
        { "closed monitor", in(1, false), "100000-0-0-000 --", one },
    };
    for (const Row& row : rows) {
        const Output out = Apply(row.in);
        EXPECT_EQ(Controls(out), row.controls) << row.what;
        // This is an ASSERT because the next line dereferences the optional.
        ASSERT_TRUE(out.identifyText.has_value()) << row.what;
        EXPECT_EQ(*out.identifyText, row.text) << row.what;
        EXPECT_EQ(out.clearMonitorCombo, !row.in.connected) << row.what;
    }
}

TEST(WallSelection, TheFrameIsRefilledOnlyWhenOutOfStep)
{
    Input server;
    server.kind = 0;
    server.connected = true;
    Output first = Apply(server);
    EXPECT_TRUE(first.fillWallMonitors);
    EXPECT_FALSE(first.rebuildMonitorsGroup);
    EXPECT_TRUE(first.frameInStepAfter);
    // The test carries the step over by hand: the first result reported frameInStepAfter, and the
    // next input has to say so. The same selection then rebuilds the group instead of filling the
    // monitors again.
    server.frameInStep = true;
    Output again = Apply(server);
    EXPECT_FALSE(again.fillWallMonitors);
    EXPECT_TRUE(again.rebuildMonitorsGroup);

    Input camera;
    camera.kind = 3;
    camera.connected = true;
    EXPECT_TRUE(Apply(camera).showWallMonitor);
    camera.frameInStep = true; // another camera of the same monitor
    EXPECT_FALSE(Apply(camera).showWallMonitor);

    Input group;
    group.kind = 2;
    group.connected = true;
    EXPECT_TRUE(Apply(group).disableAllViews);
    Input layout;
    layout.kind = 4;
    layout.connected = true;
    EXPECT_TRUE(Apply(layout).showSelectedWallLayout);
    EXPECT_TRUE(Apply(Input {}).clearViews);
}

TEST(WallSelection, SequenceControlsOfTheWallCombos)
{
    struct Row {
        int groups, layouts;
        bool sequence;
        bool combo, layout, interval, enable;
    };
    // The group combo needs more than one group and no running sequence. Layout and interval need
    // a layout and no running sequence. The enable button needs only a layout, so it stays on in
    // the fourth row, where it is the way to stop the sequence.
    const Row rows[] = {
        { 0, 0, false, false, false, false, false },
        { 1, 2, false, false, true, true, true }, // a single group: shown, not changeable
        { 2, 2, false, true, true, true, true },
        { 2, 2, true, false, false, false, true }, // sequence display
        { 2, 0, false, true, false, false, false }, // a group without layouts
    };
    for (const Row& r : rows) {
        const SequenceStates s = WallSequenceStates(r.groups, r.layouts, r.sequence);
        EXPECT_EQ(s.sequenceCombo, r.combo) << r.groups << r.layouts << r.sequence;
        EXPECT_EQ(s.layoutCombo, r.layout) << r.groups << r.layouts << r.sequence;
        EXPECT_EQ(s.interval, r.interval) << r.groups << r.layouts << r.sequence;
        EXPECT_EQ(s.enableSequence, r.enable) << r.groups << r.layouts << r.sequence;
    }
}
