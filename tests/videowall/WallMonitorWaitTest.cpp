// A monitor chosen on the Video Wall tab waits while the cameras of the monitor shown stop.
// What the operator chooses in that wait (the other monitor again, in the Monitor combo or in
// the wall tree, a wall sequence layout, a camera of the device tree) never leaves the grid
// showing another choice's cameras, nor a camera streaming without a tile.
#include "WallFrameFixture.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "platform/core/Waits.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace vyra;

namespace {

class WallMonitorWaitTest : public WallFrameTest {
protected:
    // The frame connected to a server holding the demo wall (its cameras those of the client's
    // demo devices), the Video Wall tab in front and the server selected in its pane.
    CMatrixInfo* StartSession()
    {
        FakeWallServer first({});
        CMatrixInfo* server = StartOnWallTab(first, true);
        FakeWallServer::Options options;
        options.config = LinkedDemoConfig(FrameDemoConfig(), m_doc->GetDeviceManager());
        m_fake = std::make_unique<FakeWallServer>(options);
        server->SetPort(QString::number(m_fake->Port()));
        ConnectSelected(server);
        Tree().setCurrentItem(Find(server->GetName()));
        return HasFatalFailure() ? nullptr : server;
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
        bool ran = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!ran && m_frame && m_frame->Links().DeviceWorkers().StopsRunning() > 0) {
                ran = true;
                entry();
            }
        });
        m_frame->OnCommand(command, arg);
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_TRUE(ran) << "no wait inside the stops";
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

    std::unique_ptr<FakeWallServer> m_fake;
};

} // namespace

TEST_F(WallMonitorWaitTest, ChoicesInsideAMonitorSwitchLeaveTheGridToTheLatest)
{
    ASSERT_TRUE(StartSession());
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
