// The advanced-event list settings of the client control: the mask rules of both lists.
#include "devicemgmt/VyraClientControl.h"

#include <gtest/gtest.h>

using namespace vyra;

// Bit 1 behaves as an exclusive choice when set or added, and the bits of 14 (2, 4 and 8) as the
// individual ones. Each case runs on the same control object.
TEST(VyraClientControlTest, EventTypeMaskRules)
{
    CVyraClientControl control;
    for (bool history : { false, true }) {
        EXPECT_EQ(control.GetRowLimit(history), 1000);
        EXPECT_EQ(control.GetSupportEventType(history), 1);
    }

    struct Case {
        const char* op;
        int start;
        int value;
        int expected;
    };
    // Setting 15 keeps 14, since 1 gives way to the others, and 16 lies outside them and leaves 0.
    // Adding 1 to 6 leaves just 1, yet adding 4 to 1 gives 5. Removing 1 from 4 selects all of 14.
    const Case cases[] = {
        { "set", 6, 1, 1 },
        { "set", 1, 6, 6 },
        { "set", 1, 15, 14 },
        { "set", 6, 16, 0 },
        { "add", 6, 1, 1 },
        { "add", 1, 4, 5 },
        { "add", 2, 8, 10 },
        { "remove", 4, 1, 14 },
        { "remove", 14, 4, 10 },
        { "remove", 2, 2, 0 },
    };
    for (const Case& c : cases) {
        // Both lists are reset for each case, because the control keeps the previous case's
        // result.
        control.SetSupportEventType(c.start, false);
        control.SetSupportEventType(6, true);
        const std::string op = c.op;
        if (op == "set")
            control.SetSupportEventType(c.value, false);
        else if (op == "add")
            control.AddSupportEventType(c.value, false);
        else
            control.RemoveSupportEventType(c.value, false);
        EXPECT_EQ(control.GetSupportEventType(false), c.expected)
            << c.op << " " << c.start << " " << c.value;
        EXPECT_EQ(control.GetSupportEventType(true), 6) << "the other list is untouched";
    }

    control.SetRowLimit(250, true);
    EXPECT_EQ(control.GetRowLimit(true), 250);
    EXPECT_EQ(control.GetRowLimit(false), 1000);
}
