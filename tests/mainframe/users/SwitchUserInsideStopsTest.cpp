// Switch User confirmed while the shown streams stop (a smaller grid's stops): the tile of a
// camera the new account may not use goes black at once, and the camera stops once those stops
// have ended, never beside them.
#include "tests/mainframe/devicemsg/EntriesInsideStopsFixture.h"

#include <gtest/gtest.h>

using namespace vyra;
using vyra::test::EntriesInsideStops;

namespace {

class SwitchUserInsideStops : public EntriesInsideStops { };

TEST_F(SwitchUserInsideStops, ARefusedCameraStopsOnceTheRunningStopsHaveEnded)
{
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    const QString warehouse = KeyOf(QStringLiteral("Warehouse"));
    test::AddPowerUser(QStringLiteral("b"), { {}, { warehouse } });
    CSiteInfo* camera = Channel(QStringLiteral("Warehouse"));
    ASSERT_TRUE(camera);
    ASSERT_TRUE(WaitPumping(
        [&] {
            Passes(1);
            return camera->IsPlaying();
        },
        10000));

    // 1 x 1 keeps Warehouse's cell 0 and stops the cameras of the cells it hides; the operator
    // confirms Switch User inside that wait.
    bool playedInsideTheStops = false;
    bool blackInsideTheStops = false;
    CommandWith([this] { ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout1x1)); },
        [&] {
            ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("b")));
            ASSERT_TRUE(StopsRun());
            playedInsideTheStops = camera->IsPlaying();
            CViewerInfo* tile = nullptr;
            blackInsideTheStops = m_doc->GetViewerManager().FindByCellIndex(0, &tile) && tile
                && tile->GetDeviceID() == warehouse && !tile->IsLiveAllowed();
        });
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(playedInsideTheStops) << "stopped beside the running stops";
    EXPECT_TRUE(blackInsideTheStops);
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), QStringLiteral("b"));
    EXPECT_TRUE(WaitPumping(
        [&] {
            Passes(1);
            return !StopsRun() && !camera->IsPlaying();
        },
        10000))
        << "still streaming for an account that may not see it";
}

} // namespace
