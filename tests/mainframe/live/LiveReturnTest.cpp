// What the live view plays when the operator's tiles come back (Liveview entered again, a tour
// or a group layout ended), and what the interface looks like when a window gives it back during
// a tour: cameras that only cells off screen hold stay stopped, the device pane stays off.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/SiteInfo.h"
#include "events/EventTaskPanelAdvDlg.h"
#include "events/IVADialog.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/TaskPanel.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/DemoOperatorFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTreeWidgetItem>

using namespace vyra;

namespace {

class LiveReturnTest : public test::DemoOperatorFixture {
protected:
    LiveReturnTest()
        : DemoOperatorFixture(QStringLiteral("live-return"))
    {
    }
    void SetUp() override
    {
        DemoOperatorFixture::SetUp();
        // Connects and plays are counted: a Reconnect started in a wait would add its own.
        m_hostileReconnect = false;
        StartOperating(QSize(1400, 900));
    }

    static int PlaysOf(const vyrasim::SimCallWatch& plays, int connection)
    {
        return plays.Count([connection](const vyrasim::SimCall& c) { return c.id == connection; });
    }
};

} // namespace

// A camera that only a cell off screen holds (beyond the smaller grid, or on another page of the
// single-cell view) stays stopped when the operator comes back from the E-map tab; the camera of
// the shown cell plays again.
TEST_F(LiveReturnTest, BackFromTheMapOnlyTheShownCellsCamerasPlay)
{
    CSiteInfo* room = Camera(QStringLiteral("Server Room"));
    CSiteInfo* door = Camera(QStringLiteral("Front Door"));
    ASSERT_TRUE(room && door);
    const struct {
        const char* name;
        int grid, shownCell, hiddenCell, smaller;
    } cases[] = {
        { "8x8, then 2x2", cmd::kLayout8x8, 1, 20, cmd::kLayout2x2 },
        { "2x2, then the single-cell view", cmd::kLayout2x2, 0, 1, cmd::kLayout1x1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_ribbon->Execute(c.grid));
        ASSERT_TRUE(DropAndPlay(Cells().at(size_t(c.shownCell)), door));
        ASSERT_TRUE(DropAndPlay(Cells().at(size_t(c.hiddenCell)), room));
        ASSERT_TRUE(m_ribbon->Execute(c.smaller));
        ASSERT_FALSE(room->IsPlaying()) << "the smaller view stopped it";
        const int connection = room->GetConnectionID();

        vyrasim::SimCallWatch plays({ "Play" });
        ASSERT_TRUE(m_ribbon->SelectTab(kRibbonTabEmap));
        ASSERT_TRUE(m_ribbon->SelectTab(kRibbonTabLiveview));
        EXPECT_TRUE(ShowsPicture(Cells().at(size_t(c.shownCell % Cells().size()))))
            << "the shown cell plays again";
        EXPECT_EQ(PlaysOf(plays, connection), 0);
        EXPECT_EQ(PlaysOf(plays, room->GetConnectionID()), 0);
        EXPECT_FALSE(room->IsPlaying()) << "no cell on screen holds it";
        if (HasFailure())
            return;
    }
}

// A group layout left for My Vyra and a tour's end bring the operator's tiles back: a camera
// that only a cell beyond the grid holds is not played again.
TEST_F(LiveReturnTest, GroupLayoutAndTourEndedLeaveCamerasOfCellsOffScreenStopped)
{
    CSiteInfo* room = Camera(QStringLiteral("Server Room"));
    ASSERT_TRUE(room);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout8x8));
    ASSERT_TRUE(DropAndPlay(Cells().at(20), room));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    ASSERT_FALSE(room->IsPlaying());
    const int connection = room->GetConnectionID();
    vyrasim::SimCallWatch plays({ "Play" });
    // The new group's layout is shown, then My Vyra brings the operator's tiles back.
    AddGroupLayout(nullptr);
    Passes(5);
    EXPECT_EQ(PlaysOf(plays, connection), 0) << "back from the group layout";
    EXPECT_FALSE(room->IsPlaying());

    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(m_frame->Controllers().sequences->SequenceBusy()) << "the tour runs";
    Passes(5);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    ASSERT_FALSE(m_frame->Controllers().sequences->SequenceBusy());
    Passes(5);
    EXPECT_EQ(PlaysOf(plays, connection), 0) << "back from the tour";
    EXPECT_FALSE(room->IsPlaying()) << "no cell on screen holds it";
    CViewerInfo* tile = nullptr;
    EXPECT_TRUE(m_doc->GetViewerManager().FindByCellIndex(20, &tile)) << "the tile stays";
}

// A window that holds the rest of the program off while it is open (the advanced event pane's
// "People Counting") gives the interface back when it closes: while a tour runs the device pane
// stays off, as the tour wants it (a group layout picked there would be edited under the tour).
TEST_F(LiveReturnTest, WindowClosedDuringATourLeavesTheDevicePaneOff)
{
    AddGroupLayout(Camera(QStringLiteral("Front Door")));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    ASSERT_TRUE(m_frame->Controllers().sequences->SequenceBusy());
    DockingPaneManager* panes = m_frame->GetPaneManager();
    ASSERT_EQ(panes->PaneEnabledState(kPaneDevice), 0) << "the tour switched it off";

    auto* adv = dynamic_cast<CEventTaskPanelAdvDlg*>(m_frame->GetPaneDialog(kPaneAdvEvent));
    ASSERT_TRUE(adv);
    emit adv->Panel()->ItemClicked(CEventTaskPanelAdvDlg::kPeopleCountingLink);
    QPointer<CIVADialog> people;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CIVADialog*>(w); d && d->isVisible())
            people = d;
    ASSERT_TRUE(people);
    ASSERT_FALSE(m_ribbon->isEnabled());
    people->reject();
    ASSERT_TRUE(m_ribbon->isEnabled()) << "the interface is back";
    EXPECT_TRUE(m_frame->Controllers().sequences->SequenceBusy());
    EXPECT_EQ(panes->PaneEnabledState(kPaneDevice), 0) << "still off while the tour runs";
    EXPECT_FALSE(m_tab->isEnabled());

    // Once the tour ends the pane is the operator's again.
    ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    EXPECT_NE(panes->PaneEnabledState(kPaneDevice), 0);
}

// The exit's waits still take clicks: a tab clicked while the devices go starts no change of
// mode (its mass stop would call the engine beside the exit's own disconnects).
TEST_F(LiveReturnTest, ATabClickedDuringTheExitStartsNoChange)
{
    ASSERT_EQ(m_frame->m_nCurrentTab, kRibbonTabLiveview);
    CSiteInfo* door = Camera(QStringLiteral("Front Door"));
    ASSERT_TRUE(door);
    m_tab->Tree()->SelectItem(m_tab->FindDeviceItem(door->GetFullID()));
    m_tab->OnTreeDoubleClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return door->IsConnected(); }, 10000));
    int stopsInClick = -1;
    m_frame->AddShutdownStep(
        IFrameServices::kShutdownDevices - 1, QStringLiteral("tab click"), [&] {
            const vyrasim::SimCallWatch stops({ "Stop", "De_Si" });
            m_frame->OnRibbonTabChanged(kRibbonTabEmap);
            stopsInClick = int(stops.Calls().size());
        });
    MessageBox::SetAutoAnswer(IDYES);
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(stopsInClick, 0) << "the click stopped streams beside the exit's disconnects";
}
