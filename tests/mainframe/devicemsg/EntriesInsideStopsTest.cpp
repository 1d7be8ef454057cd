// Delete All waits while the shown streams stop. What the operator (or the tour's timer) starts
// in that wait to place, play or switch cameras is refused or comes once the stops have ended:
// Delete All then removes its tiles, and no camera is left streaming without a tile.
#include "mainframe/FrameControllers.h"
#include "controls/AFCYearSelectWnd.h"
#include "mainframe/MainFrame.h"

#include "emap/EMapView.h"
#include "emap/EmapCamViewDlg.h"
#include "mainframe/maps/MapsController.h"
#include "settings/SettingsCipher.h"

#include "liveview/CellMenu.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/layouts/SequenceController.h"
#include "platform/core/Clock.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/playbacktab/IPlaybackTab.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "tests/common/UserSwitch.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <pugixml.hpp>

#include <functional>
#include <sstream>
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

    // The program closed and started again with `name` placed on a stored picture map.
    void RestartWithMapOf(const QString& name)
    {
        const QString key = KeyOf(name);
        Stop();
        QDir().mkpath(DataFolder() + QStringLiteral("/EMap"));
        const QString picture = DataFolder() + QStringLiteral("/EMap/Plan.png");
        QImage plan(1600, 1000, QImage::Format_RGB32);
        plan.fill(QColor(230, 236, 240));
        ASSERT_TRUE(plan.save(picture));
        QByteArray plain;
        ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
        pugi::xml_document stored;
        ASSERT_TRUE(stored.load_buffer(plain.constData(), size_t(plain.size())));
        pugi::xml_node root = stored.document_element();
        root.remove_child("EMaps");
        pugi::xml_node maps = root.append_child("EMaps");
        maps.append_attribute("LastActiveMapID") = "plan-1";
        pugi::xml_node map = maps.append_child("EMap");
        map.append_attribute("ID") = "plan-1";
        map.append_attribute("Name") = "Plan";
        map.append_attribute("Filename") = picture.toUtf8().constData();
        pugi::xml_node site = map.append_child("Site");
        site.append_attribute("ID") = key.toUtf8().constData();
        site.append_attribute("X") = 400;
        site.append_attribute("Y") = 300;
        site.append_attribute("Rotate") = 0;
        site.append_attribute("IPCamStyle") = 2;
        std::ostringstream text;
        stored.save(text);
        ASSERT_TRUE(WriteEncipheredSettingsFile(
            DataPath(QStringLiteral("setting.xml")), QByteArray::fromStdString(text.str())));
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
        m_frame->KillTimer(0);
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_frame->KillTimer(0);
        m_frame->resize(1400, 900);
        m_frame->show();
        QApplication::processEvents();
        m_hostileArmed = true;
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
