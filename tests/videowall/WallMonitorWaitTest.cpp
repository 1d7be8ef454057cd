// A monitor chosen on the Video Wall tab waits while the cameras of the monitor shown stop.
// What the operator chooses in that wait (the other monitor again, in the Monitor combo or in
// the wall tree, a wall sequence layout, a camera of the device tree) never leaves the grid
// showing another choice's cameras, nor a camera streaming without a tile.
#include "WallFrameFixture.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "liveview/CellGrid.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "platform/core/Waits.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vyra;

namespace {

class WallMonitorWaitTest : public WallFrameTest {
protected:
    // The frame connected to a server holding the demo wall (its cameras those of the client's
    // demo devices), the Video Wall tab in front and the server selected in its pane.
    CMatrixInfo* StartSession()
    {
        CMatrixInfo* server = StartDemoWallSession(true);
        if (server)
            Tree().setCurrentItem(Find(server->GetName()));
        return server;
    }
    // The device keys the tiles show.
    std::set<std::string> TileKeys() const
    {
        std::set<std::string> keys;
        CViewerManager& viewers = m_doc->GetViewerManager();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && !tile->GetDeviceID().isEmpty())
                keys.insert(tile->GetDeviceID().toStdString());
        }
        return keys;
    }
    // Names of the cameras and NVR channels of the client that stream with no tile.
    std::vector<std::string> StreamsWithoutTile() const
    {
        std::vector<std::string> found;
        CViewerManager& viewers = m_doc->GetViewerManager();
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            for (CSiteInfo* camera : WallCameras(d.get()))
                if (camera->IsPlaying() && !viewers.HasDevice(camera->GetFullID()))
                    found.push_back(camera->GetName().toStdString());
        return found;
    }
    // Wall B chosen in the Monitor combo, with `entry` run once inside the wait of its stops;
    // then whatever was held comes.
    void WallBWith(const std::function<void()>& entry)
    {
        CommandWith(cmd::kMonitorCombo, 1, entry);
    }
    void CommandWith(int command, const QVariant& arg, const std::function<void()>& entry)
    {
        CommandWith([&] { m_frame->OnCommand(command, arg); }, entry);
    }
    void CommandWith(const std::function<void()>& command, const std::function<void()>& entry)
    {
        ASSERT_TRUE(RunInsideAWait(command, entry, [this] { return StopsRun(); }))
            << "no wait inside the stops";
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // Every tile shows one of `keys`, and every one of `keys` plays in a tile.
    void ExpectShownAndPlaying(const std::set<std::string>& keys)
    {
        EXPECT_EQ(TileKeys(), keys);
        for (const std::string& key : keys) {
            CSiteInfo* camera = nullptr;
            ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(QString::fromStdString(key), camera)
                && camera)
                << key;
            EXPECT_TRUE(WaitPumping([&] { return camera->IsPlaying(); }, 10000)) << key;
        }
    }

    // The cameras the server's copy stores for a monitor's grid, or for one of its sequence
    // layouts; the cells of the monitor's grid.
    size_t StoredCameras(CMatrixInfo* server, const QString& monitor, const QString& layout = {})
    {
        for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
            if (m.Name != monitor)
                continue;
            if (layout.isEmpty()) {
                std::vector<CDevice*> bound;
                server->GetConfig().GetMonitorDevices(m.GUID, bound);
                return bound.size();
            }
            if (!m.Groups)
                break;
            for (const auto& group : m.Groups->Groups())
                for (const auto& l : group->Layouts())
                    if (l->GetName() == layout)
                        return l->GetContent()->Devices.size();
        }
        ADD_FAILURE() << "no " << monitor.toStdString() << " " << layout.toStdString();
        return 0;
    }
    size_t StoredCells(CMatrixInfo* server, const QString& monitor)
    {
        QString id, guid;
        int mode = 0, shown = 1;
        CCellGrid grid;
        if (!server->GetConfig().GetMonitorByName(monitor, id, guid, mode, shown)
            || !server->GetConfig().GetMonitorCells(guid, grid))
            return 0;
        return grid.Cells.size();
    }

};

} // namespace

TEST_F(WallMonitorWaitTest, ChoicesInsideAMonitorSwitchLeaveTheGridToTheLatest)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    CDeviceDlg* devices = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(devices);
    const QString outside = KeyOf(QStringLiteral("Loading Bay"));
    ASSERT_FALSE(outside.isEmpty());
    std::set<std::string> wallA;
    const struct {
        const char* what;
        std::function<void()> entry;
        std::function<void()> after;
    } cases[] = {
        { "Wall A chosen again in the Monitor combo",
            [this] { m_frame->OnCommand(cmd::kMonitorCombo, 0); },
            [&] {
                EXPECT_EQ(Cells().size(), 4u) << "Wall A's grid";
                ExpectShownAndPlaying(wallA);
            } },
        { "Wall A selected in the wall tree",
            [this] { Tree().setCurrentItem(Find(QStringLiteral("Wall A"))); },
            [&] {
                EXPECT_EQ(Cells().size(), 4u) << "Wall A's grid";
                ExpectShownAndPlaying(wallA);
            } },
        { "a camera of the device tree double-clicked",
            [&] {
                QTreeWidgetItem* item = devices->FindDeviceItem(outside);
                ASSERT_TRUE(item);
                devices->Tree()->SelectItem(item);
                devices->OnTreeDoubleClick();
            },
            [&] {
                EXPECT_EQ(Cells().size(), 9u) << "Wall B's grid";
                EXPECT_EQ(TileKeys().count(outside.toStdString()), 0u) << "refused";
                m_frame->OnCommand(cmd::kMonitorCombo, 0);
                QApplication::processEvents();
                EXPECT_EQ(TileKeys().count(outside.toStdString()), 0u)
                    << "not recorded in a monitor's cells either";
            } },
        { "the wall sequence layout Entrances selected",
            [this] { Tree().setCurrentItem(Find(QStringLiteral("Entrances"))); },
            [&] { EXPECT_EQ(Cells().size(), 1u) << "the layout's grid"; } },
        // (Last: Wall B keeps the grid chosen here.)
        { "the 2 x 2 grid button",
            [this] { m_frame->OnCommand(cmd::kLayout2x2, {}); },
            [&] {
                EXPECT_EQ(Cells().size(), 4u) << "the grid chosen";
                EXPECT_EQ(StoredCells(server, QStringLiteral("Wall B")), 4u)
                    << "stored for Wall B";
                EXPECT_TRUE(m_fake->WaitForDocument(QStringLiteral("Name=\"Wall B\"")));
                const QStringList sent = m_fake->Documents();
                EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const QString& d) {
                    return d.contains(QStringLiteral("Name=\"Wall B\""))
                        && d.count(QStringLiteral("<Cell ")) == 4;
                })) << "sent to the wall";
                // Wall B chosen again comes in the grid chosen.
                m_frame->OnCommand(cmd::kMonitorCombo, 0);
                QApplication::processEvents();
                m_frame->OnCommand(cmd::kMonitorCombo, 1);
                QApplication::processEvents();
                EXPECT_EQ(Cells().size(), 4u);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Wall A with its cameras playing.
        Tree().setCurrentItem(Find(QStringLiteral("Wall server")));
        m_frame->OnCommand(cmd::kMonitorCombo, 0);
        QApplication::processEvents();
        ASSERT_EQ(Cells().size(), 4u);
        if (wallA.empty())
            wallA = TileKeys();
        ASSERT_FALSE(wallA.empty());
        ExpectShownAndPlaying(wallA);
        if (HasFatalFailure())
            return;

        WallBWith(c.entry);
        if (HasFatalFailure())
            return;
        c.after();
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
    }
}

TEST_F(WallMonitorWaitTest, ResetGivesWayToAChoiceInItsWait)
{
    ASSERT_TRUE(StartSession());
    const struct {
        const char* what;
        std::function<void()> entry;
        size_t cells; // the grid of the choice made in the wait
        bool cameras; // the choice shows cameras
    } cases[] = {
        { "the wall sequence layout Entrances selected",
            [this] { Tree().setCurrentItem(Find(QStringLiteral("Entrances"))); }, 1, true },
        { "Wall B chosen in the Monitor combo",
            [this] { m_frame->OnCommand(cmd::kMonitorCombo, 1); }, 9, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Wall A with its cameras playing (a Reset that gave way left them), then Reset.
        Tree().setCurrentItem(Find(QStringLiteral("Wall server")));
        m_frame->OnCommand(cmd::kMonitorCombo, 0);
        QApplication::processEvents();
        ASSERT_EQ(Cells().size(), 4u);
        ASSERT_FALSE(TileKeys().empty());

        CommandWith(cmd::kWallReset, {}, c.entry);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Cells().size(), c.cells);
        const std::set<std::string> shown = TileKeys();
        EXPECT_EQ(!shown.empty(), c.cameras) << "the choice's cameras are in its cells";
        ExpectShownAndPlaying(shown);
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
    }
}

// Stream 1 chosen in the cell menu of a Wall A cell while the switch to Wall B waits, or Wall B
// chosen while that stream change waits: the wall hears of the stream on Wall A's cell, or not
// at all, never on Wall B's.
TEST_F(WallMonitorWaitTest, AStreamChosenOnAWallCellNeverReachesTheMonitorChosenMeanwhile)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    QString guidA, guidB, id;
    int mode = 0, shown = 1;
    const CMatrixConfig& config = server->GetConfig();
    ASSERT_TRUE(config.GetMonitorByName(QStringLiteral("Wall A"), id, guidA, mode, shown));
    ASSERT_TRUE(config.GetMonitorByName(QStringLiteral("Wall B"), id, guidB, mode, shown));
    // Stream 1 from the menu of Wall A's first cell that shows a camera.
    const auto stream1 = [this] {
        CViewerManager& viewers = m_doc->GetViewerManager();
        for (CLiveviewView* cell : Cells()) {
            CViewerInfo* tile = nullptr;
            if (viewers.FindByUUID(cell->GetViewerID(), &tile) && tile
                && !tile->GetDeviceID().isEmpty()) {
                ASSERT_TRUE(cell->OnCellCommand(cellcmd::kStream1));
                break;
            }
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents(); // the posted command runs
    };
    // A monitor picked in the Monitor combo, as the operator picks it.
    const auto pick = [this](int index) {
        for (QWidget* w : Ribbon().FindControls(cmd::kMonitorCombo)) {
            auto* combo = qobject_cast<QComboBox*>(w);
            if (!combo)
                combo = w->findChild<QComboBox*>();
            if (combo && w->isVisibleTo(m_frame.get())) {
                combo->setCurrentIndex(index);
                emit combo->activated(index);
                return;
            }
        }
        ADD_FAILURE() << "no Monitor combo";
    };
    const auto wallB = [&] { pick(1); };
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        { "Stream 1 inside Wall B's switch", [&] { CommandWith(wallB, stream1); } },
        { "Wall B inside Stream 1's wait",
            [&] {
                ASSERT_TRUE(RunInsideAWait(stream1, wallB, [this] { return !StopsRun(); }))
                    << "no wait in the stream change";
                for (int i = 0; i < 5; ++i)
                    QApplication::processEvents();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree().setCurrentItem(Find(QStringLiteral("Wall server")));
        pick(0);
        QApplication::processEvents();
        ASSERT_EQ(Cells().size(), 4u);
        ASSERT_FALSE(TileKeys().empty());
        const int sent = int(m_fake->Documents().size());

        c.run();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Ribbon().State(cmd::kMonitorCombo).currentIndex, 1) << "Wall B chosen";
        // Back on Wall A, Stream 1 once more: the documents come in order, so once that one
        // came every earlier one has.
        const auto switches = [&] {
            QStringList out;
            for (const QString& d : m_fake->Documents().mid(sent))
                if (d.contains(QLatin1String("<Devices>"))
                    && d.contains(QLatin1String("option=\"3\"")))
                    out << d;
            return out;
        };
        const int before = int(switches().size());
        pick(0);
        QApplication::processEvents();
        stream1();
        ASSERT_TRUE(WaitPumping([&] { return switches().size() > before; }, 10000));
        for (const QString& d : switches())
            EXPECT_FALSE(d.contains(QStringLiteral("MonitorGUID=\"%1\"").arg(guidB)))
                << d.toStdString();
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
    }
}

// A wall sequence layout clicked in the wall tree waits while the cameras of the layout shown
// stop. Reset or Delete All pressed in that wait is refused: the layout coming up keeps its
// cameras, in the client's copy and on the wall, and shows them playing.
TEST_F(WallMonitorWaitTest, ResetInsideAWallLayoutsDisplayLeavesTheLayoutComingUp)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    const struct {
        const char* what;
        int command;
    } cases[] = {
        { "Reset", cmd::kWallReset },
        { "Delete All", cmd::kDeleteAllLiveviews },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout Yard on screen (empty, 2 x 2), then Entrances (Gate in its cell) clicked.
        Tree().setCurrentItem(Find(QStringLiteral("Yard")));
        QApplication::processEvents();
        ASSERT_EQ(Cells().size(), 4u);
        ASSERT_EQ(StoredCameras(server, QStringLiteral("Wall B"), QStringLiteral("Entrances")), 1u);
        const int sent = int(m_fake->Documents().size());

        CommandWith([this] { Tree().setCurrentItem(Find(QStringLiteral("Entrances"))); },
            [&] { m_frame->OnCommand(c.command, {}); });
        if (HasFatalFailure())
            return;
        EXPECT_EQ(StoredCameras(server, QStringLiteral("Wall B"), QStringLiteral("Entrances")), 1u)
            << "the layout coming up keeps its camera";
        for (const QString& d : m_fake->Documents().mid(sent))
            EXPECT_FALSE(d.contains(QStringLiteral("RemoveAllLiveview"))) << d.toStdString();
        EXPECT_EQ(Cells().size(), 1u);
        const std::set<std::string> shown = TileKeys();
        EXPECT_EQ(shown.size(), 1u) << "Gate in the layout's cell";
        ExpectShownAndPlaying(shown);
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
    }
}

// A monitor clicked in the wall tree while another click's switch waits: the later click's
// monitor comes up with its own sequence controls, not those of the monitor clicked first.
TEST_F(WallMonitorWaitTest, AMonitorClickedInsideAnotherClicksWaitKeepsItsOwnControls)
{
    ASSERT_TRUE(StartSession());
    const auto controls = [this] {
        QStringList state { QString::number(Cells().size()),
            QString::number(Ribbon().State(cmd::kMonitorCombo).currentIndex) };
        for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval,
                 cmd::kEnableSequence }) {
            const vyra::RibbonCommandState& s = Ribbon().State(id);
            state << QStringLiteral("%1:%2:%3:%4")
                         .arg(id)
                         .arg(s.enabled)
                         .arg(s.checked)
                         .arg(s.items.join(QLatin1Char(',')));
        }
        return state.join(QLatin1Char('|')).toStdString();
    };
    // Wall A (normal, its cameras playing) on screen, the server selected in the tree.
    const auto start = [this] {
        Tree().setCurrentItem(Find(QStringLiteral("Wall server")));
        m_frame->OnCommand(cmd::kMonitorCombo, 0);
        QApplication::processEvents();
        ASSERT_EQ(Cells().size(), 4u);
        ASSERT_FALSE(TileKeys().empty());
    };
    const struct {
        const char* first; // clicked first: its switch waits
        const char* later; // clicked in that wait
    } cases[] = {
        { "Wall B", "Wall A" }, // a monitor in Sequence Mode, then a normal one
        { "Wall A", "Wall B" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.later);
        start();
        if (HasFatalFailure())
            return;
        Tree().setCurrentItem(Find(QString::fromLatin1(c.later)));
        QApplication::processEvents();
        const std::string alone = controls();
        start();
        if (HasFatalFailure())
            return;

        bool ran = false;
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!std::exchange(ran, true))
                Tree().setCurrentItem(Find(QString::fromLatin1(c.later)));
        });
        Tree().setCurrentItem(Find(QString::fromLatin1(c.first)));
        RemoveHostileWaitHook(hook);
        SetHostileWaits(false);
        ASSERT_TRUE(ran) << "no wait in the switch";
        QApplication::processEvents();
        EXPECT_EQ(Tree().currentItem(), Find(QString::fromLatin1(c.later)));
        EXPECT_EQ(controls(), alone);
        EXPECT_EQ(StreamsWithoutTile(), std::vector<std::string>());
    }
}
