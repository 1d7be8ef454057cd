// Delete All waits while the shown streams stop. What the operator (or the tour's timer) starts
// in that wait to place, play or switch cameras is refused or comes once the stops have ended:
// Delete All then removes its tiles, and no camera is left streaming without a tile.
#include "tests/mainframe/devicemsg/EntriesInsideStopsFixture.h"

#include <gtest/gtest.h>

using namespace vyra;
using vyra::test::EntriesInsideStops;

TEST_F(EntriesInsideStops, EachEntryIsRefusedOrComesAfterAndNoStreamIsLeftWithoutATile)
{
    const auto doubleClick = [this](const QString& name) {
        QTreeWidgetItem* item = Tab()->FindDeviceItem(KeyOf(name));
        ASSERT_TRUE(item);
        Tab()->Tree()->SelectItem(item);
        Tab()->OnTreeDoubleClick();
    };
    enum class Start { OwnTiles, Touring, GroupLayout };
    const struct {
        const char* what;
        Start start; // what is on screen when Delete All is chosen
        std::function<void()> entry;
        // What the entry leaves once everything has settled.
        std::function<void()> after;
    } cases[] = {
        { "the device tree's double-click on a camera without a tile", Start::OwnTiles,
            [&] { doubleClick(QStringLiteral("Loading Bay")); },
            [this] {
                EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Loading Bay"))))
                    << "refused";
            } },
        { "the device tree's Show in Live View on a camera without a tile", Start::OwnTiles,
            [this] { ChooseFromDeviceMenu(QStringLiteral("Loading Bay"), 32786); },
            [this] {
                EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Loading Bay"))))
                    << "refused";
            } },
        { "Show in Live View on the tree's root (every device)", Start::OwnTiles,
            [this] { ChooseFromDeviceMenu(QString(), 32786); },
            [this] { EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0) << "refused"; } },
        { "Enable Sequence ticked", Start::OwnTiles,
            [this] { ASSERT_TRUE(Ribbon()->Execute(cmd::kEnableSequence)); },
            [this] {
                ASSERT_TRUE(Sequences().SequenceBusy());
                EXPECT_FALSE(Sequences().Tour().ShownLayoutGUID().isEmpty())
                    << "the first layout came after the stops";
                EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Front Door"))));
            } },
        { "the tour's step", Start::Touring, [this] { TourTick(); },
            [this] {
                // The step not taken in the wait comes at the next pass.
                const QString shown = Sequences().Tour().ShownLayoutGUID();
                TourTick();
                Passes(3);
                EXPECT_NE(Sequences().Tour().ShownLayoutGUID(), shown);
                EXPECT_GT(m_doc->GetViewerManager().GetCount(), 0);
            } },
        { "Enable Sequence unticked (the operator's tiles come back)", Start::Touring,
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
        { "the E-map tab and back to Liveview (the operator's tiles brought back)", Start::OwnTiles,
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
        { "Switch User to the same administrator (the group layout shown again)",
            Start::GroupLayout,
            [this] {
                ASSERT_TRUE(test::SwitchUserTo(*m_frame, DefaultAccountName(), QStringLiteral("root")));
            },
            [this] {
                // Delete All gave way: the layout's camera is on screen and playing.
                const QString key = KeyOf(QStringLiteral("Front Door"));
                EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(key));
                CSiteInfo* camera = Channel(QStringLiteral("Front Door"));
                ASSERT_TRUE(camera);
                EXPECT_TRUE(WaitPumping(
                    [&] {
                        Passes(1);
                        return camera->IsPlaying();
                    },
                    10000));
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
        // The operator's own tiles in 8 x 8 (Front Door among them), the tour on or the group's
        // first layout shown when asked.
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
        if (c.start == Start::Touring) {
            ASSERT_TRUE(Ribbon()->Execute(cmd::kEnableSequence));
            ASSERT_TRUE(Sequences().SequenceBusy());
            Passes(3);
        } else if (c.start == Start::GroupLayout) {
            QTreeWidgetItem* group = Tab()->FindGroupRootItem()->child(0);
            ASSERT_TRUE(group && group->childCount() > 0);
            Tab()->Tree()->SelectItem(group->child(0));
            Passes(3);
            ASSERT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Front Door"))));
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

// A group layout clicked in the device pane waits while the cameras of the layout shown stop.
// Delete All pressed in that wait is refused: the layout coming up keeps its stored camera and
// shows it playing, and no camera streams without a tile.
TEST_F(EntriesInsideStops, DeleteAllInsideAGroupLayoutsDisplayLeavesTheLayoutComingUp)
{
    const struct {
        const char* what;
        std::function<void()> entry;
    } cases[] = {
        { "the ribbon's Delete All",
            [this] { m_frame->OnCommand(cmd::kDeleteAllLiveviews, {}); } },
        { "the cell menu's Disable All",
            [this] { m_frame->OnCommand(cellcmd::kDisableAll, {}); } },
    };
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    MakeTwoCameraGroup();
    if (HasFatalFailure())
        return;
    const auto layoutItem = [this](int n) {
        QTreeWidgetItem* group = Tab()->FindGroupRootItem()->child(0);
        return group && group->childCount() > n ? group->child(n) : nullptr;
    };
    const auto storedCameras = [this](int n) {
        return m_doc->GetSeqManager().Groups()[0]->Layouts()[size_t(n)]->GetContent()->Devices.size();
    };
    const QString door = KeyOf(QStringLiteral("Front Door"));
    const QString room = KeyOf(QStringLiteral("Server Room"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first layout (Front Door) on screen.
        ASSERT_TRUE(layoutItem(0));
        Tab()->Tree()->SelectItem(layoutItem(0));
        Passes(3);
        ASSERT_TRUE(m_doc->GetViewerManager().HasDevice(door));
        ASSERT_EQ(storedCameras(1), 1u);

        // The second one clicked; the deletion pressed while the first one's camera stops.
        CommandWith(
            [&] {
                Tab()->Tree()->SelectItem(layoutItem(1));
                Passes(3);
            },
            c.entry);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(storedCameras(1), 1u) << "the layout coming up keeps its camera";
        EXPECT_EQ(storedCameras(0), 1u);
        EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(room));
        CSiteInfo* camera = Channel(QStringLiteral("Server Room"));
        ASSERT_TRUE(camera);
        EXPECT_TRUE(WaitPumping(
            [&] {
                Passes(1);
                return camera->IsPlaying();
            },
            10000));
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

// Delete All waits while the operator goes to the E-map tab and opens the pop-up of a camera
// Delete All is stopping: the pop-up plays once the stops have ended (it does not stay black),
// and its close lets go of the stream it holds.
TEST_F(EntriesInsideStops, AMapPopupOpenedInDeleteAllsWaitPlaysAndItsCloseStopsTheStream)
{
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    RestartWithMapOf(QStringLiteral("Front Door"));
    if (HasFatalFailure())
        return;
    const QString key = KeyOf(QStringLiteral("Front Door"));
    ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
    ASSERT_TRUE(m_doc->GetViewerManager().HasDevice(key)) << "its tile came back at the start";
    CSiteInfo* door = Channel(QStringLiteral("Front Door"));
    ASSERT_TRUE(door);
    ASSERT_TRUE(WaitPumping(
        [&] {
            Passes(1);
            return door->IsPlaying();
        },
        10000));

    QPointer<CEMapView> canvas;
    DeleteAllWith([&] {
        ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabEmap));
        canvas = m_frame->Controllers().maps->EMapCanvas();
        ASSERT_TRUE(WaitPumping([&] { return canvas && canvas->HasPicture(); }, 5000));
        ASSERT_EQ(canvas->GetItemCount(), 1);
        const CEMapItem icon = canvas->Items()[0];
        QTest::mouseDClick(canvas, Qt::LeftButton, {},
            canvas->Geometry().IconRect(icon.X, icon.Y, 0, 0).topLeft());
        ASSERT_TRUE(canvas->Popup(key)) << "the double click opens the pop-up";
    });
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabEmap);
    ASSERT_TRUE(canvas && canvas->Popup(key)) << "the pop-up stays open";
    // Only the pop-up shows the camera now (the stop took the Liveview tile away).
    door = Channel(QStringLiteral("Front Door"));
    ASSERT_TRUE(door);
    EXPECT_TRUE(WaitPumping(
        [&] {
            Passes(1);
            return door->IsPlaying();
        },
        10000))
        << "the pop-up stays black";
    EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());

    // Closed, it lets go of the stream it started.
    canvas->Popup(key)->close();
    ASSERT_TRUE(WaitPumping([&] { return !canvas || !canvas->Popup(key); }, 5000));
    Passes(3);
    EXPECT_FALSE(door->IsPlaying());
}

// Enable Sequence ticked in Delete All's wait starts the tour once the stops have ended. The
// tour's first camera deleted in the same wait stays deleted: the tour shows and connects only
// the devices still listed, and nothing streams without a tile.
TEST_F(EntriesInsideStops, ATourStartedInDeleteAllsWaitLeavesACameraDeletedThereAlone)
{
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    MakeTwoCameraGroup(); // Front Door (a direct camera), then Server Room
    if (HasFatalFailure())
        return;
    Sequences().Tour().SetClock(m_tourClock);
    const QString doorKey = KeyOf(QStringLiteral("Front Door"));
    const std::shared_ptr<CDevice> door = m_doc->GetDeviceManager().FindDeviceShared(doorKey);
    ASSERT_TRUE(door && door->GetType() == CDevice::TypeCamera);
    ASSERT_TRUE(m_doc->GetViewerManager().HasDevice(doorKey));

    DeleteAllWith([this] {
        ASSERT_TRUE(Ribbon()->Execute(cmd::kEnableSequence));
        ChooseFromDeviceMenu(QStringLiteral("Front Door"), 61459);
    });
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitPumping([&] { return !Tab()->IsBusy(); }, 10000));
    Passes(3);
    ASSERT_TRUE(Sequences().SequenceBusy());
    EXPECT_FALSE(m_doc->GetDeviceManager().FindDeviceShared(doorKey)) << "deleted";
    EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(doorKey));
    auto* camera = static_cast<CSiteInfo*>(door.get());
    EXPECT_FALSE(camera->IsConnected()) << "the deleted camera was connected again";
    EXPECT_FALSE(camera->IsPlaying()) << "the deleted camera plays";
    EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());

    // The tour goes on with the camera that is left.
    TourTick();
    Passes(3);
    EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(KeyOf(QStringLiteral("Server Room"))));
    EXPECT_FALSE(camera->IsConnected());
    EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
}
