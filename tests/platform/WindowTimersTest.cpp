#include "platform/ui/WindowTimers.h"
#include "platform/core/Waits.h"

#include <gtest/gtest.h>

#include <map>

using namespace vyra;

namespace {

class Ticker : public WindowTimers {
public:
    void OnTimer(int id) override
    {
        ++fired[id];
        if (id == 3) // one-shot timers kill themselves in their handler
            KillTimer(3);
    }
    std::map<int, int> fired;
};

} // namespace

TEST(WindowTimers, FireRearmAndKill)
{
    Ticker t;
    t.KillTimer(42); // unknown id: harmless
    t.SetTimer(0, 1);
    t.SetTimer(3, 1);
    EXPECT_TRUE(t.IsTimerSet(0));
    WaitPumping([&] { return t.fired[0] >= 3 && t.fired[3] >= 1; }, -1);
    EXPECT_EQ(t.fired[3], 1);
    EXPECT_FALSE(t.IsTimerSet(3));

    t.SetTimer(0, 60 * 60 * 1000); // re-armed with a new period: no more ticks now
    const int before = t.fired[0];
    PumpMessages(5);
    EXPECT_EQ(t.fired[0], before);

    t.SetTimer(3, 1); // a killed timer can be set again
    WaitPumping([&] { return t.fired[3] == 2; }, -1);
    t.KillAllTimers();
    EXPECT_FALSE(t.IsTimerSet(0));
}
