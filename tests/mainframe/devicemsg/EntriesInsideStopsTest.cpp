// Delete All waits while the shown streams stop. What the operator (or the tour's timer) starts
// in that wait to place, play or switch cameras is refused or comes once the stops have ended:
// Delete All then removes its tiles, and no camera is left streaming without a tile.
#include "mainframe/FrameControllers.h"
#include "controls/AFCYearSelectWnd.h"
#include "mainframe/MainFrame.h"

#include "liveview/SequenceTour.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/layouts/SequenceController.h"
#include "platform/core/Clock.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/playbacktab/IPlaybackTab.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <functional>
#include <string>
#include <vector>

using namespace vyra;

namespace {

class EntriesInsideStops : public test::MassStopLockTest {
protected:
    void SetUp() override
    {
        MassStopLockTest::SetUp();
        // Whether a camera plays is read off the cameras: no hostile Reconnect makes them anew.
        m_hostileReconnect = false;
    }

    // Names of the cameras and NVR channels that stream while no tile shows them.
    std::vector<std::string> StreamsWithoutTile() const
    {
        std::vector<std::string> names;
        for (CSiteInfo* camera : StraysWithoutTile())
            names.push_back(camera->GetName().toStdString());
        return names;
    }
    std::vector<CSiteInfo*> StraysWithoutTile() const
    {
        std::vector<CSiteInfo*> found;
        CViewerManager& viewers = m_doc->GetViewerManager();
        const auto check = [&](CSiteInfo* camera) {
            if (camera && camera->IsPlaying() && !viewers.HasDevice(camera->GetFullID()))
                found.push_back(camera);
        };
        for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
            if (d->GetType() == CDevice::TypeCamera)
                check(static_cast<CSiteInfo*>(d.get()));
            else if (d->GetType() == CDevice::TypeNVR)
                for (const auto& c : *static_cast<CNVSInfo*>(d.get())->Channels())
                    check(c.get());
        }
        return found;
    }

    // A favourite group of two one-camera layouts ("Front Door", then "Server Room"), made in
    // the device pane; the device tree's first item is selected again afterwards.
    void MakeTwoCameraGroup()
    {
        CDeviceDlg* tab = Tab();
        ASSERT_TRUE(tab && tab->FindGroupRootItem());
        tab->Tree()->SelectItem(tab->FindGroupRootItem());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        QTreeWidgetItem* group = tab->FindGroupRootItem()->child(0);
        for (const char* camera : { "Front Door", "Server Room" }) {
            tab->Tree()->SelectItem(group);
            ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
            group = tab->FindGroupRootItem()->child(0);
            tab->Tree()->SelectItem(group->child(group->childCount() - 1));
            ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout1x1));
            tab->Tree()->SelectItem(tab->FindDeviceItem(KeyOf(QString::fromLatin1(camera))));
            tab->OnTreeDoubleClick();
        }
        tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
    }

    // Delete All, with `entry` run once inside the wait of its stops; then what was held comes.
    void DeleteAllWith(const std::function<void()>& entry)
    {
        CommandWith([this] { m_frame->OnCommand(cmd::kDeleteAllLiveviews, {}); }, entry);
    }
    // `command`, with `entry` run once inside the wait of the stops it runs.
    void CommandWith(const std::function<void()>& command, const std::function<void()>& entry)
    {
        bool ran = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!ran && m_frame && m_frame->Links().DeviceWorkers().StopsRunning() > 0) {
                ran = true;
                entry();
            }
        });
        command();
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_TRUE(ran) << "no wait inside the stops";
        Passes(3);
    }

    SequenceController& Sequences() const { return *m_frame->Controllers().sequences; }
    // The tour's next step, as timer 0's pass takes it.
    void TourTick()
    {
        m_tourClock.Advance(60000);
        Sequences().CheckSequenceTour();
    }

    ManualClock m_tourClock { 1000000 };
};

} // namespace

TEST_F(EntriesInsideStops, EachEntryIsRefusedOrComesAfterAndNoStreamIsLeftWithoutATile)
{
    const auto doubleClick = [this](const QString& name) {
        QTreeWidgetItem* item = Tab()->FindDeviceItem(KeyOf(name));
        ASSERT_TRUE(item);
        Tab()->Tree()->SelectItem(item);
        Tab()->OnTreeDoubleClick();
    };
    const struct {
        const char* what;
        bool touring; // the tour runs when Delete All is chosen
        std::function<void()> entry;
        // What the entry leaves once everything has settled.
        std::function<void()> after;
    } cases[] = {
        { "the device tree's double-click on a camera without a tile", false,
            [&] { doubleClick(QStringLiteral("Loading Bay")); },
            [this] {
                EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Loading Bay"))))
                    << "refused";
            } },
        { "the device tree's Show in Live View on a camera without a tile", false,
            [this] { ChooseFromDeviceMenu(QStringLiteral("Loading Bay"), 32786); },
            [this] {
                EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Loading Bay"))))
                    << "refused";
            } },
        { "Show in Live View on the tree's root (every device)", false,
            [this] { ChooseFromDeviceMenu(QString(), 32786); },
            [this] { EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0) << "refused"; } },
        { "Enable Sequence ticked", false,
            [this] { ASSERT_TRUE(Ribbon()->Execute(cmd::kEnableSequence)); },
            [this] {
                ASSERT_TRUE(Sequences().SequenceBusy());
                EXPECT_FALSE(Sequences().Tour().ShownLayoutGUID().isEmpty())
                    << "the first layout came after the stops";
                EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Front Door"))));
            } },
        { "the tour's step", true, [this] { TourTick(); },
            [this] {
                // The step not taken in the wait comes at the next pass.
                const QString shown = Sequences().Tour().ShownLayoutGUID();
                TourTick();
                Passes(3);
                EXPECT_NE(Sequences().Tour().ShownLayoutGUID(), shown);
                EXPECT_GT(m_doc->GetViewerManager().GetCount(), 0);
            } },
        { "Enable Sequence unticked (the operator's tiles come back)", true,
            [this] { ASSERT_TRUE(Ribbon()->Execute(cmd::kEnableSequence)); },
            [this] {
                EXPECT_FALSE(Sequences().SequenceBusy());
                // Delete All gave way: the operator's view is on screen and playing.
                for (const char* name : { "Warehouse", "Lobby PTZ", "Front Door" }) {
                    const QString key = KeyOf(QString::fromLatin1(name));
                    EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(key)) << name;
                    CSiteInfo* camera = nullptr;
                    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(key, camera) && camera);
                    EXPECT_TRUE(WaitPumping([&] { return camera->IsPlaying(); }, 10000)) << name;
                }
            } },
        { "the E-map tab and back to Liveview (the operator's tiles brought back)", false,
            [this] {
                ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabEmap));
                ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabLiveview));
            },
            [this] {
                ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
                // Delete All holds for the tiles brought back: none is left, nothing plays.
                EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
                Passes(3);
            } },
    };
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    MakeTwoCameraGroup();
    if (HasFatalFailure())
        return;
    Sequences().Tour().SetClock(m_tourClock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The operator's own tiles in 8 x 8 (Front Door among them), the tour on when asked.
        if (Sequences().SequenceBusy())
            ASSERT_TRUE(Ribbon()->Execute(cmd::kEnableSequence));
        Tab()->Tree()->SelectItem(Tab()->Tree()->topLevelItem(0));
        ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout8x8));
        if (m_doc->GetViewerManager().GetCount() == 0) {
            Drop(0, KeyOf(QStringLiteral("Warehouse")));
            Drop(10, KeyOf(QStringLiteral("Lobby PTZ")));
            Drop(20, KeyOf(QStringLiteral("Front Door")));
        }
        Passes(3);
        if (c.touring) {
            ASSERT_TRUE(Ribbon()->Execute(cmd::kEnableSequence));
            ASSERT_TRUE(Sequences().SequenceBusy());
            Passes(3);
        }
        ASSERT_GT(m_doc->GetViewerManager().GetCount(), 0);
        // A stream an earlier case left without a tile (reported there) stops: each case starts
        // from none.
        for (CSiteInfo* stray : StraysWithoutTile())
            m_doc->GetDeviceManager().StopDevice(stray->GetFullID());
        ASSERT_TRUE(StreamsWithoutTile().empty());

        DeleteAllWith(c.entry);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
        c.after();
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
    }
}

// Liveview left for the Playback tab waits while its streams stop (the ribbon shows Playback
// at once). What the operator starts in that wait leaves Liveview's grid and tiles as they were
// stored, and no stream without a tile.
TEST_F(EntriesInsideStops, ChoicesInsideLiveviewsStopsOnLeavingKeepItsGridAndTiles)
{
    const auto openSearchAndPlay = [this] {
        auto* button = qobject_cast<QToolButton*>(Ribbon()->FindControl(cmd::kTimeSearch));
        ASSERT_TRUE(button && button->menu());
        for (QAction* a : button->menu()->actions())
            if (a->text() == QLatin1String("S-NVR East"))
                a->trigger();
        CTimeSearchDlg* search = m_frame->Links().PlaybackTab().TimeSearchDialog();
        if (!search || !search->isVisible())
            return; // refused
        // A minute of yesterday's recordings.
        const QDate day = QDateTime::fromMSecsSinceEpoch(1765700000000, Qt::UTC).date().addDays(-1);
        search->Picker()->SetDate(day.year(), day.month(), day.day());
        search->OnCalendarSelChange();
        ASSERT_FALSE(search->NameView()->Rows().empty());
        search->NameView()->SetRowChecked(0, true);
        const int64_t wall = QDateTime(day, QTime(10, 30), Qt::UTC).toSecsSinceEpoch();
        search->SetPickers(wall, wall + 60);
        search->findChild<QPushButton*>(QStringLiteral("1"))->click();
    };
    const struct {
        const char* what;
        std::function<void()> entry;
    } cases[] = {
        { "Time Search of an NVR, a camera ticked, OK", openSearchAndPlay },
        { "the device tree's double-click on a camera without a tile",
            [this] {
                Tab()->Tree()->SelectItem(Tab()->FindDeviceItem(KeyOf(QStringLiteral("Loading Bay"))));
                Tab()->OnTreeDoubleClick();
            } },
    };
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    // The search's menu lists the NVRs once the Playback tab has been shown.
    ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabPlayback));
    ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabLiveview));
    Passes(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Cells().size(), 64u);
        ASSERT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Front Door"))));
        bool ran = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!ran && m_frame && m_frame->IsTabChanging()
                && m_frame->Links().DeviceWorkers().StopsRunning() > 0) {
                ran = true;
                c.entry();
            }
        });
        ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabPlayback));
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_TRUE(ran) << "no wait inside the stops";
        Passes(3);
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
        if (CTimeSearchDlg* search = m_frame->Links().PlaybackTab().TimeSearchDialog())
            search->findChild<QPushButton*>(QStringLiteral("2"))->click();
        // Back on Liveview the operator's grid and tiles come as they were left.
        ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabLiveview));
        Passes(3);
        EXPECT_EQ(Cells().size(), 64u);
        EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Front Door"))));
        EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Lobby PTZ"))));
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
    }
}

// A smaller grid waits while the cameras it hides stop. What the operator starts in that wait
// is refused or wins over the smaller grid, and no camera streams on without a tile.
TEST_F(EntriesInsideStops, ChoicesInsideAViewChangeLeaveNoStreamWithoutATile)
{
    const struct {
        const char* what;
        std::function<void()> entry;
        int cells; // the grid shown once everything has settled
    } cases[] = {
        { "the device tree's double-click on a camera without a tile",
            [this] {
                Tab()->Tree()->SelectItem(Tab()->FindDeviceItem(KeyOf(QStringLiteral("Loading Bay"))));
                Tab()->OnTreeDoubleClick();
            },
            1 },
        { "Show in Live View on a camera without a tile",
            [this] { ChooseFromDeviceMenu(QStringLiteral("Loading Bay"), 32786); }, 1 },
        { "another grid button", [this] { ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout4x4)); }, 16 },
        { "a drop on the first cell",
            [this] {
                if (!Cells().empty())
                    Cells()[0]->DropDeviceKey(
                        DragFormats::EncodeDeviceKey(KeyOf(QStringLiteral("Loading Bay"))));
            },
            1 },
    };
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tab()->Tree()->SelectItem(Tab()->Tree()->topLevelItem(0));
        ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout8x8));
        Drop(0, KeyOf(QStringLiteral("Warehouse")));
        Drop(10, KeyOf(QStringLiteral("Lobby PTZ")));
        Drop(20, KeyOf(QStringLiteral("Front Door")));
        Passes(3);
        for (CSiteInfo* stray : StraysWithoutTile())
            m_doc->GetDeviceManager().StopDevice(stray->GetFullID());
        ASSERT_TRUE(StreamsWithoutTile().empty());

        CommandWith([this] { ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout1x1)); }, c.entry);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), c.cells);
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
    }
}
