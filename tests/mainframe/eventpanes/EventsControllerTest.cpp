// The events' controller on the test window: the events engine lives exactly as long as the
// controller, and timer 7 empties the trees' alarmed-site list, without the main frame.
#include "mainframe/eventpanes/EventsController.h"
#include "events/AlarmEventList.h"
#include "events/EventConfig.h"
#include "events/EventDispatchThread.h"
#include "mainframe/ControllerLinks.h"
#include "platform/core/CriticalSection.h"
#include "tests/common/RecordingFrameServices.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vyra;

TEST(EventsControllerTest, EngineLivesWithTheControllerAndTimersDoTheirWork)
{
    CEventConfig* const keptStore = g_eventConfig;
    CEventDispatchThread* const keptThread = g_eventDispatchThread;
    g_eventConfig = nullptr;
    g_eventDispatchThread = nullptr;
    {
        test::RecordingFrameServices frame;
        ControllerLinks links;
        auto events = std::make_unique<EventsController>(frame, links);
        ASSERT_EQ(&links.Events(), static_cast<IEvents*>(events.get()));
        EXPECT_NE(g_eventConfig, nullptr);
        ASSERT_NE(g_eventDispatchThread, nullptr);
        // The dispatch thread runs: the controller has to stop it when it goes.
        EXPECT_TRUE(links.Events().ReloadEventDispatch());

        events->RegisterCommands();
        EXPECT_TRUE(frame.RunTimer(6));
        {
            CsLock lock(g_alarmedSitesForTreesLock);
            g_alarmedSitesForTrees.push_back(QStringLiteral("nvr1/1"));
        }
        ASSERT_TRUE(frame.RunTimer(7));
        EXPECT_TRUE(TakeAlarmedSitesForTrees().empty());

        events.reset();
        EXPECT_EQ(g_eventConfig, nullptr);
        EXPECT_EQ(g_eventDispatchThread, nullptr);
        EXPECT_TRUE(frame.calls.isEmpty()) << frame.calls.join(QLatin1Char('\n')).toStdString();
    }
    g_eventConfig = keptStore;
    g_eventDispatchThread = keptThread;
}
