// The hot keys' controller on the test window: its settings pages, the in-front watch of
// timers 2 to 4 and its place in the shutdown order, without the main frame.
#include "mainframe/hotkeys/HotKeysController.h"
#include "mainframe/ControllerLinks.h"
#include "tests/common/RecordingFrameServices.h"
#include "tests/common/RecordingSettingsSheet.h"

#include <gtest/gtest.h>

using namespace vyra;

TEST(HotKeysControllerTest, FrontWatchRegistersOnceEachWayAndStopsForTheSheet)
{
    test::RecordingFrameServices frame;
    ControllerLinks links;
    test::RecordingSettingsSheet sheet;
    links.Use(static_cast<ISettingsSheet&>(sheet));
    HotKeysController keys(frame, links);
    ASSERT_EQ(&links.HotKeys(), static_cast<IHotKeys*>(&keys));

    ASSERT_EQ(frame.ShutdownSteps().size(), 1u);
    EXPECT_EQ(frame.ShutdownSteps()[0].order, IFrameServices::kShutdownHotKeys);
    EXPECT_EQ(frame.ShutdownSteps()[0].name, QStringLiteral("hot keys"));

    keys.RegisterCommands();
    EXPECT_EQ(sheet.calls,
        QStringList({ QStringLiteral("AddSettingsPage 1 238 409"),
            QStringLiteral("AddSettingsPage 2 3220 409") }));

    keys.StartFrontWatch();
    EXPECT_EQ(frame.calls, QStringList { QStringLiteral("SetTimer 2 500") });

    struct Step {
        bool active; // the frame in front when the timer runs
        int timer;
        const char* call; // what the timer asks of the window
        bool inFront, registered, unregistered; // the watch's state afterwards
    };
    const Step steps[] = {
        { true, 2, "SetTimer 3 100", true, false, false },
        { true, 3, "KillTimer 3", true, true, false },
        { true, 3, "KillTimer 3", true, true, false }, // registered once only
        { false, 2, "SetTimer 4 100", false, false, false },
        { false, 4, "KillTimer 4", false, false, true },
        { true, 2, "SetTimer 3 100", true, false, false },
        { false, 3, "KillTimer 3", true, false, false }, // gone again before timer 3: nothing
        { true, 4, "KillTimer 4", true, false, false }, // back in front before timer 4: nothing
    };
    int n = 0;
    for (const Step& s : steps) {
        frame.Clear();
        frame.frameActive = s.active;
        ASSERT_TRUE(frame.RunTimer(s.timer)) << n;
        EXPECT_EQ(frame.calls, QStringList { QString::fromLatin1(s.call) }) << n;
        EXPECT_EQ(keys.m_bFrameInFront, s.inFront) << n;
        EXPECT_EQ(keys.m_bHotKeysRegistered, s.registered) << n;
        EXPECT_EQ(keys.m_bHotKeysUnregistered, s.unregistered) << n;
        ++n;
    }

    // The Settings sheet stops the watch and forgets what it registered.
    frame.RunTimer(3);
    keys.m_bHotKeysRegistered = keys.m_bHotKeysUnregistered = true;
    frame.Clear();
    keys.StopFrontWatch();
    EXPECT_EQ(frame.calls, QStringList { QStringLiteral("KillTimer 2") });
    EXPECT_FALSE(frame.IsTimerSet(2));
    EXPECT_FALSE(keys.m_bFrameInFront);
    EXPECT_FALSE(keys.m_bHotKeysRegistered);
    EXPECT_FALSE(keys.m_bHotKeysUnregistered);
}
