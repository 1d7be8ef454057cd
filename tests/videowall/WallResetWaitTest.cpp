// Reset on the Video Wall tab waits while the cameras shown stop. Another wall server clicked in
// the wall tree in that wait stays selected: its monitors fill the Monitor combo and "Available
// Monitors", its monitor comes up in the grid, and the commands of those controls go to it, never
// to the server the Reset was for (which is reset all the same).
#include "WallFrameFixture.h"

#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "platform/core/Waits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vyra;

namespace {

// A second wall: "Hall 1" one cell, "Hall 2" three by three, no cameras.
QByteArray HallConfig()
{
    const auto cells = [](int square) {
        QByteArray out;
        for (int y = 0; y < square; ++y)
            for (int x = 0; x < square; ++x)
                out += QStringLiteral("<Cell Square=\"%1\" LocationX=\"%2\" LocationY=\"%3\" "
                                      "WidthUnit=\"1\" LengthUnit=\"1\" Select=\"%4\"/>")
                           .arg(square)
                           .arg(x)
                           .arg(y)
                           .arg(x + y == 0 ? 1 : 0)
                           .toUtf8();
        return out;
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><VYRA_SERVER><Monitors>"
           "<Monitor Name=\"Hall 1\" ID=\"1\" GUID=\"{F0000000-0000-4000-8000-000000000001}\" "
           "IsSequence=\"0\" IsShow=\"1\"><Cells>"
        + cells(1)
        + "</Cells></Monitor>"
          "<Monitor Name=\"Hall 2\" ID=\"2\" GUID=\"{F0000000-0000-4000-8000-000000000002}\" "
          "IsSequence=\"0\" IsShow=\"1\"><Cells>"
        + cells(3) + "</Cells></Monitor></Monitors><Devices></Devices></VYRA_SERVER>";
}

class WallResetWaitTest : public WallFrameTest {
protected:
    // Two servers connected: "Wall server" with the demo wall (its cameras the client's demo
    // devices) and "Hall server" with the hall wall.
    bool StartTwoWalls()
    {
        FakeWallServer first({});
        m_wall = StartOnWallTab(first, true);
        FakeWallServer::Options wall;
        wall.config = LinkedDemoConfig(FrameDemoConfig(), m_doc->GetDeviceManager());
        m_wallFake = std::make_unique<FakeWallServer>(wall);
        m_wall->SetPort(QString::number(m_wallFake->Port()));
        ConnectSelected(m_wall);
        if (HasFatalFailure())
            return false;
        FakeWallServer::Options hall;
        hall.config = HallConfig();
        m_hallFake = std::make_unique<FakeWallServer>(hall);
        QString id;
        m_hall = static_cast<CMatrixInfo*>(Servers().Add(CMatrixDevice::kKindServer, id));
        m_hall->SetName(QStringLiteral("Hall server"));
        m_hall->SetIP(QStringLiteral("127.0.0.1"));
        m_hall->SetPort(QString::number(m_hallFake->Port()));
        m_hall->SetUsername(QStringLiteral("admin"));
        m_hall->SetPassword(QStringLiteral("admin"));
        Wall().WallPane()->RebuildTree();
        Tree().setCurrentItem(Find(QStringLiteral("Hall server")));
        m_frame->OnCommand(cmd::kWallConnect, {});
        return m_hall->IsConnected()
            && WaitPumping([&] { return Find(QStringLiteral("Hall 1")) != nullptr; }, 10000);
    }
    int TileCount() const
    {
        CViewerManager& viewers = m_doc->GetViewerManager();
        int n = 0;
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && !tile->GetDeviceID().isEmpty())
                ++n;
        }
        return n;
    }
    static bool AnySent(const FakeWallServer& fake, int from, const QString& what)
    {
        for (const QString& d : fake.Documents().mid(from))
            if (d.contains(what))
                return true;
        return false;
    }

    CMatrixInfo* m_wall = nullptr;
    CMatrixInfo* m_hall = nullptr;
    std::unique_ptr<FakeWallServer> m_wallFake;
    std::unique_ptr<FakeWallServer> m_hallFake;
};

} // namespace

TEST_F(WallResetWaitTest, AServerClickedInTheResetsWaitKeepsItsMonitorsAndCommands)
{
    ASSERT_TRUE(StartTwoWalls());
    const struct {
        const char* clicked; // in the Hall server's part of the tree, during the Reset's wait
        const char* shown; // the Hall monitor that comes up
        size_t cells;
    } cases[] = {
        { "Hall server", "Hall 1", 1 },
        { "Hall 2", "Hall 2", 9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicked);
        // Wall A of the Wall server on screen with its cameras, then Reset.
        Tree().setCurrentItem(Find(QStringLiteral("Wall server")));
        m_frame->OnCommand(cmd::kMonitorCombo, 0);
        QApplication::processEvents();
        ASSERT_EQ(Cells().size(), 4u);
        const int wallSent = int(m_wallFake->Documents().size());
        const int hallSent = int(m_hallFake->Documents().size());

        bool ran = false;
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!ran && m_frame->Links().DeviceWorkers().StopsRunning() > 0) {
                ran = true;
                Tree().setCurrentItem(Find(QString::fromLatin1(c.clicked)));
            }
        });
        m_frame->OnCommand(cmd::kWallReset, {});
        RemoveHostileWaitHook(hook);
        SetHostileWaits(false);
        ASSERT_TRUE(ran) << "no wait inside the Reset's stops";
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();

        // The Reset cleared Wall A, on the Wall server only.
        EXPECT_TRUE(m_wallFake->WaitForDocument(QStringLiteral("RemoveAllLiveview")));
        EXPECT_FALSE(AnySent(*m_hallFake, hallSent, QStringLiteral("RemoveAllLiveview")));
        // The operator's click holds: the Hall server, its monitors and its monitor's grid.
        EXPECT_EQ(Tree().currentItem(), Find(QString::fromLatin1(c.clicked)));
        CMatrixInfo* selected = nullptr;
        ASSERT_TRUE(Wall().GetSelectedWallDevice(selected));
        EXPECT_EQ(selected->GetName().toStdString(), "Hall server");
        EXPECT_EQ(Ribbon().State(cmd::kMonitorCombo).items,
            QStringList({ QStringLiteral("Hall 1"), QStringLiteral("Hall 2") }));
        EXPECT_EQ(Wall().GetSelectedMonitorName(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Cells().size(), c.cells);
        EXPECT_EQ(TileCount(), 0) << "the Hall wall has no cameras";

        // An Available Monitors box of the Hall server goes to the Hall server.
        if (Find(QString::fromLatin1(c.clicked))->parent() == Tree().Root()) {
            m_frame->OnCommand(cmd::kFirstMonitorButton + 1, {});
            EXPECT_TRUE(m_hallFake->WaitForDocument(QStringLiteral("ShowMonitor")));
            EXPECT_FALSE(AnySent(*m_wallFake, wallSent, QStringLiteral("ShowMonitor")));
            m_frame->OnCommand(cmd::kFirstMonitorButton + 1, {}); // shown again
        }
    }
}
