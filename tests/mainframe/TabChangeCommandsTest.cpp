// A tab change waits while the tab it leaves stops its streams. The new tab's ribbon is shown
// meanwhile; a button pressed then must not act on the tab being left (its handlers read the
// frame's current tab, which changes only once the change is done).
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/live/ILiveGrid.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace vyra;

namespace {

class RibbonInsideTabChange : public test::MassStopLockTest {
protected:
    void SetUp() override
    {
        MassStopLockTest::SetUp();
        m_hostileReconnect = false;
    }
};

TEST_F(RibbonInsideTabChange, ButtonsPressedWhileLiveviewStopsLeaveLiveviewAlone)
{
    const struct {
        const char* what;
        std::function<void()> press;
    } cases[] = {
        { "Playback's 2X2", [this] { Ribbon()->Execute(cmd::kLayout2x2); } },
        { "Delete All", [this] { Ribbon()->Execute(cmd::kDeleteAllLiveviews); } },
        { "Enable Sequence", [this] { Ribbon()->Execute(cmd::kEnableSequence); } },
        // A cell's menu posts its Disable All to the frame; it runs in this wait.
        { "a cell's Disable All",
            [this] {
                Cells()[0]->OnCellCommand(cellcmd::kDisableAll);
                QApplication::processEvents();
            } },
        { "a cell's double click", [this] { QTest::mouseDClick(Cells()[20], Qt::LeftButton); } },
    };
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Cells().size(), 64u);
        bool ran = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!ran && m_frame && m_frame->IsTabChanging()
                && m_frame->Links().DeviceWorkers().StopsRunning() > 0) {
                ran = true;
                c.press();
            }
        });
        ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabPlayback));
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_TRUE(ran) << "no wait inside the stops";
        Passes(3);
        EXPECT_FALSE(Ribbon()->State(cmd::kEnableSequence).checked);
        ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabLiveview));
        Passes(3);
        // Liveview comes back as it was left: its grid, its tiles, no tour.
        EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 64);
        EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Front Door"))));
        EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Lobby PTZ"))));
        EXPECT_FALSE(Ribbon()->State(cmd::kEnableSequence).checked);
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
        if (Ribbon()->State(cmd::kEnableSequence).checked)
            Ribbon()->Execute(cmd::kEnableSequence);
        if (m_frame->Links().LiveGrid().CurrentCellCount() != 64)
            ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout8x8));
        Passes(3);
    }
}

} // namespace

// A cell's Disable All and All Stream commands wait a moment before they act; a tab clicked in
// that moment is not the tab they were chosen on. Chosen on the Playback tab, with Liveview
// clicked meanwhile: Liveview comes back with its tiles, streams and stream choices.
TEST_F(RibbonInsideTabChange, CellCommandsWhoseWaitSeesAnotherTabLeaveThatTabAlone)
{
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    CSiteInfo* lobby = Channel(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(lobby);
    const int lobbyStream = lobby->GetStreamIndex();
    for (const int command : { int(cellcmd::kAllStream1), int(cellcmd::kDisableAll) }) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabPlayback));
        Passes(3);
        bool armed = true;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (std::exchange(armed, false))
                Ribbon()->SelectTab(kRibbonTabLiveview);
        });
        Cells()[0]->OnCellCommand(command);
        QApplication::processEvents();
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_FALSE(armed) << "the command waited for nothing";
        Passes(3);
        EXPECT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
        EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 64);
        EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Front Door"))));
        EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(lobby->GetFullID()));
        EXPECT_EQ(lobby->GetStreamIndex(), lobbyStream);
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
    }
}
