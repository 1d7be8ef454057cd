// What the Video Wall tab's waits let run meanwhile: the tree rebuilt and a link lost while a
// sequence layout is selected, a server deleted or connected again during its own connect, and
// link events still queued while the window closes.
#include "tests/videowall/WallFrameFixture.h"

#include "liveview/LiveviewView.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/live/ILiveGrid.h"
#include "platform/ui/Command.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/DragFormats.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/SilentNameServer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port whose accept queue is full: a connect to it hangs until its deadline.
class StalledPort {
public:
    StalledPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            m_fillers.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd p { fd, POLLOUT, 0 };
            if (::poll(&p, 1, 300) == 0) {
                m_stalled = true; // this one waits: the queue is full
                break;
            }
        }
    }
    ~StalledPort()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    quint16 Port() const { return m_port; }
    bool Stalled() const { return m_stalled; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    bool m_stalled = false;
    std::vector<int> m_fillers;
};

QString FirstClientCameraKey(CDeviceManager& devices)
{
    for (const auto& device : *devices.Devices()) {
        for (CSiteInfo* camera : WallCameras(device.get()))
            return camera->GetFullID();
    }
    return {};
}

} // namespace

TEST_F(WallFrameTest, SelectedSequenceLayoutSurvivesARebuildAndALinkLostOffTheTab)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake, true);
    ConnectSelected(server);
    const QString key = FirstClientCameraKey(m_doc->GetDeviceManager());
    ASSERT_FALSE(key.isEmpty());
    const auto dropOnFirstCell = [&] {
        auto* cell = m_frame->CurrentView()->findChild<CLiveviewView*>();
        if (!cell)
            cell = qobject_cast<CLiveviewView*>(m_frame->CurrentView());
        ASSERT_NE(cell, nullptr);
        cell->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(key));
    };
    const auto entrancesDevices = [&] {
        for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
            if (!m.Groups)
                continue;
            for (const auto& group : m.Groups->Groups()) {
                CSeqLayoutInfo* layout = nullptr;
                if (group->FindLayout(
                        QStringLiteral("{C0000000-0000-4000-8000-000000000001}"), &layout))
                    return int(layout->GetContent()->Devices.size());
            }
        }
        return -1;
    };
    Tree().setCurrentItem(Find(QStringLiteral("Entrances")));
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    const int before = entrancesDevices();

    // The tree rebuilt under the selected layout (a reply, the connect dialog, a push or any
    // wait's events do it): the layout's new item is the one worked on, and a camera dropped
    // on a cell goes into that layout.
    Wall().WallPane()->RebuildTree();
    dropOnFirstCell();
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    EXPECT_EQ(g_hSelectedWallLayoutItem->treeWidget(), &Tree());
    EXPECT_EQ(g_hSelectedWallLayoutItem->text(0), QStringLiteral("Entrances"));
    EXPECT_EQ(entrancesDevices(), before + 1);
    EXPECT_TRUE(fake.WaitForDocument(QStringLiteral("option=\"1\"")));

    // Off the tab the link drops; the tree loses the server's items and the layout with them.
    Tree().setCurrentItem(Find(QStringLiteral("Entrances")));
    Ribbon().SelectTab(vyra::kRibbonTabLiveview);
    QApplication::processEvents();
    server->NotifyConnectionLost();
    ASSERT_TRUE(vyra::WaitPumping([&] { return !server->IsConnected(); }, 10000));
    EXPECT_EQ(Find(QStringLiteral("Entrances")), nullptr);
    EXPECT_EQ(g_hSelectedWallLayoutItem, nullptr);

    // Back on the tab a camera dropped on a cell finds no layout to record it in.
    Ribbon().SelectTab(vyra::kRibbonTabVideoWall);
    QApplication::processEvents();
    dropOnFirstCell();
    EXPECT_EQ(g_hSelectedWallLayoutItem, nullptr);
}

TEST_F(WallFrameTest, ServerIsBusyWhileItConnects)
{
    StalledPort stalled;
    ASSERT_TRUE(stalled.Stalled()) << "the loopback accept queue did not fill";
    FakeWallServer fake({});
    CMatrixInfo* server = StartOnWallTab(fake);
    server->SetPort(QString::number(stalled.Port()));
    const QString id = server->GetID();
    Tree().setCurrentItem(Find(server->GetName()));

    // While the connect waits: Delete and Connect again, from the tree and the ribbon.
    bool asked = false, deleteOffered = true, connectOffered = true, connectEnabled = true;
    QTimer::singleShot(300, m_frame.get(), [&] {
        asked = true;
        const CMatrixPanel::MenuChoice choice = Tree().MenuFor(Tree().currentItem());
        deleteOffered = choice.remove;
        connectOffered = choice.connect;
        connectEnabled = Ribbon().State(cmd::kWallConnect).enabled;
        m_frame->OnCommand(CMatrixPanel::kCmdDelete, {});
        m_frame->OnCommand(cmd::kWallConnect, {});
        m_frame->OnCommand(CMatrixPanel::kCmdConnect, {});
    });
    m_frame->OnCommand(cmd::kWallConnect, {});
    ASSERT_TRUE(asked);
    EXPECT_FALSE(deleteOffered);
    EXPECT_FALSE(connectOffered);
    EXPECT_FALSE(connectEnabled);
    CMatrixInfo* again = nullptr;
    ASSERT_TRUE(Servers().FindServerByID(id, again)) << "not deleted during its connect";
    EXPECT_FALSE(again->IsConnected()) << "the stalled peer never answered";
    EXPECT_FALSE(again->IsConnecting());
    EXPECT_TRUE(Ribbon().State(cmd::kWallConnect).enabled);

    // Once the connect is over the server can go.
    Tree().setCurrentItem(Find(again->GetName()));
    EXPECT_TRUE(Tree().MenuFor(Tree().currentItem()).remove);
    m_frame->OnCommand(CMatrixPanel::kCmdDelete, {});
    EXPECT_FALSE(Servers().FindServerByID(id, again));
}

// A server named by a host whose name server never answers: the window closed while Connect
// waits for the look-up ends at once, not when the look-up gives up.
TEST_F(WallFrameTest, CloseDuringASilentLookUpEndsAtOnce)
{
    namespace dns = vyra::test::silent_dns;
    FakeWallServer fake({});
    CMatrixInfo* server = StartOnWallTab(fake);
    server->SetIP(QStringLiteral("wall.silent.test"));
    Tree().setCurrentItem(Find(server->GetName()));
    const int held = dns::Held();
    bool closed = false;
    qint64 closedAfterMs = -1;
    QElapsedTimer sinceAsked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, m_frame.get(), [&] {
        if (closed || dns::Held() == held)
            return;
        closed = true;
        poll.stop();
        sinceAsked.start();
        vyra::MessageBox::SetAutoAnswer(vyra::IDYES);
        m_frame->close();
        closedAfterMs = sinceAsked.elapsed();
    });
    poll.start(10);
    m_frame->OnCommand(cmd::kWallConnect, {});
    ASSERT_TRUE(vyra::WaitPumping([&] { return closedAfterMs >= 0; }, 60000));
    EXPECT_EQ(Servers().GetCount(), 0);
    // The look-up itself would have given up only at the connect's deadline.
    EXPECT_LT(closedAfterMs, CSocketComm::kConnectTimeoutMs) << "the close waited for the look-up";
    EXPECT_GT(dns::Waiting(), 0) << "the look-up is still held: the close did not wait for it";
    dns::ReleaseAll();
    EXPECT_TRUE(vyra::WaitPumping([] { return dns::Waiting() == 0; }, 30000));
}

TEST_F(WallFrameTest, LinkEventsQueuedAtExitAreDropped)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    const QString id = server->GetID();
    // Just before the servers go, their link reports as a busy server's would: configurations,
    // a refused login and the loss of the link, all still queued while the servers disconnect.
    m_frame->AddShutdownStep(
        vyra::CMainFrame::kShutdownWallServers - 1, QStringLiteral("wall events"), [&] {
            const QString config = QString::fromUtf8(FrameDemoConfig());
            for (int i = 0; i < 20; ++i)
                vyra::PostCommand(
                    m_frame.get(), cmd::kWallLinkEvent, QVariantList { id, 4u, config });
            vyra::PostCommand(m_frame.get(), cmd::kWallLinkEvent,
                QVariantList { id, 4u, QStringLiteral("Login fail") });
            server->NotifyConnectionLost();
        });
    vyra::MessageBox::SetAutoAnswer(vyra::IDYES);
    vyra::MessageBox::ClearShownTexts();
    ASSERT_TRUE(m_frame->close());
    EXPECT_EQ(Servers().GetCount(), 0);
    for (const QString& text : vyra::MessageBox::ShownTexts())
        EXPECT_FALSE(text.contains(QLatin1String("Invalid Username"))) << text.toStdString();
    // What was still queued finds no server.
    QApplication::processEvents();
}

// The exit's waits take the wall's link events and the operator's Connect: a configuration that
// comes while the devices go reselects no monitor (whose cameras would stop and play beside the
// exit's disconnects), and Connect neither connects a server nor shows the pane the exit closed.
TEST_F(WallFrameTest, DuringTheExitWallEventsAndConnectStartNothing)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    FakeWallServer other(options);
    CMatrixInfo* server = StartOnWallTab(fake, true);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(QStringLiteral("Wall A"))); // Lobby PTZ and Gate play
    QString id;
    auto* second = static_cast<CMatrixInfo*>(Servers().Add(CMatrixDevice::kKindServer, id));
    second->SetName(QStringLiteral("Second server"));
    second->SetIP(QStringLiteral("127.0.0.1"));
    second->SetPort(QString::number(other.Port()));
    second->SetUsername(QStringLiteral("admin"));
    second->SetPassword(QStringLiteral("admin"));
    Wall().WallPane()->RebuildTree();
    ASSERT_TRUE(vyra::WaitPumping([&] { return Find(QStringLiteral("Wall A")); }, 10000));
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    int calls = -1;
    bool paneShown = true;
    m_frame->AddShutdownStep(
        vyra::CMainFrame::kShutdownDevices - 1, QStringLiteral("wall doors"), [&] {
            const vyrasim::SimCallWatch watch({ "Stop", "Play", "Cr_Si" });
            Event(server, 4u, QString::fromUtf8(FrameDemoConfig()));
            Tree().setCurrentItem(Find(QStringLiteral("Second server")));
            m_frame->OnCommand(cmd::kWallConnect, {});
            calls = watch.Count();
            paneShown = !m_frame->GetPaneManager()->IsPaneClosed(vyra::kPaneVideoWall);
        });
    vyra::MessageBox::SetAutoAnswer(vyra::IDYES);
    ASSERT_TRUE(m_frame->close());
    EXPECT_EQ(calls, 0) << "the configuration stopped or played streams beside the exit's";
    EXPECT_FALSE(paneShown) << "Connect showed the pane again";
    EXPECT_TRUE(other.Log().isEmpty()) << "Connect reached a server during the exit";
}

// A wall link lost in the exit's waits clears no wall tile: their cameras would stop beside the
// exit's own disconnects.
TEST_F(WallFrameTest, ALinkLostDuringTheExitStopsNoWallCamera)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake, true);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(QStringLiteral("Wall A"))); // Lobby PTZ and Gate play
    int calls = -1;
    m_frame->AddShutdownStep(
        vyra::CMainFrame::kShutdownDevices - 1, QStringLiteral("wall link lost"), [&] {
            const vyrasim::SimCallWatch watch({ "Stop", "Play", "Cr_Si" });
            Event(server, CSocketComm::EventAbandoned, {});
            calls = watch.Count();
        });
    vyra::MessageBox::SetAutoAnswer(vyra::IDYES);
    ASSERT_TRUE(m_frame->close());
    EXPECT_EQ(calls, 0) << "the lost link stopped the wall's cameras beside the exit's";
    EXPECT_EQ(Servers().GetCount(), 0);
}

// Choosing a monitor changes the view, which waits: the server deleted meanwhile is not read
// afterwards.
TEST_F(WallFrameTest, MonitorChosenWhileItsServerIsDeletedInTheWait)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    const QString id = server->GetID();
    Tree().setCurrentItem(Find(server->GetName()));
    ASSERT_EQ(Ribbon().State(cmd::kMonitorCombo).items, (QStringList { "Wall A", "Wall B" }));
    bool deleted = false;
    vyra::SetHostileWaits(true);
    const int hook = vyra::AddHostileWaitHook([&] {
        if (std::exchange(deleted, true))
            return;
        Tree().setCurrentItem(Find(QStringLiteral("Wall server")));
        m_frame->OnCommand(CMatrixPanel::kCmdDelete, {});
    });
    m_frame->OnCommand(cmd::kMonitorCombo, 1);
    vyra::RemoveHostileWaitHook(hook);
    vyra::SetHostileWaits(false);
    EXPECT_TRUE(deleted);
    CMatrixInfo* again = nullptr;
    EXPECT_FALSE(Servers().FindServerByID(id, again));
}

// Delete confirmed while a lost link's retry is connecting: the operator is told the server is
// busy and it stays (tree and file as they were); the retries stop, and once the try is over the
// server can go.
TEST_F(WallFrameTest, DeleteWhileALostLinksRetryConnects)
{
    StalledPort stalled;
    ASSERT_TRUE(stalled.Stalled()) << "the loopback accept queue did not fill";
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    auto fake = std::make_unique<FakeWallServer>(options);
    CMatrixInfo* server = StartOnWallTab(*fake);
    const QString id = server->GetID();
    Wall().SetWallRetryInterval(20);
    ConnectSelected(server);
    server->SetPort(QString::number(stalled.Port()));
    fake.reset(); // the link is lost; its retries go to the stalled port
    ASSERT_TRUE(vyra::WaitPumping(
        [&] { return Wall().IsRetryingWallLink(id) && server->IsConnecting(); }, 10000));

    Tree().setCurrentItem(Find(server->GetName()));
    vyra::MessageBox::ClearShownTexts();
    m_frame->OnCommand(CMatrixPanel::kCmdDelete, {});
    CMatrixInfo* again = nullptr;
    ASSERT_TRUE(Servers().FindServerByID(id, again));
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().join('\n').contains(
        QStringLiteral("\"Wall server\" is connecting and was not deleted")));
    EXPECT_NE(Find(QStringLiteral("Wall server")), nullptr);
    EXPECT_FALSE(Wall().IsRetryingWallLink(id));

    ASSERT_TRUE(vyra::WaitPumping([&] { return !again->IsConnecting(); }, 30000));
    vyra::PumpMessages(100);
    EXPECT_FALSE(again->IsConnecting()) << "no try started again";
    Tree().setCurrentItem(Find(QStringLiteral("Wall server")));
    m_frame->OnCommand(CMatrixPanel::kCmdDelete, {});
    EXPECT_FALSE(Servers().FindServerByID(id, again));
    EXPECT_EQ(Find(QStringLiteral("Wall server")), nullptr);
}

// A disconnect and a lost link show the 1 x 1 grid with the wall send off, and that waits: the
// pane closed and made anew in the wait neither takes the window down nor leaves the layout
// choices of the tab unsent.
TEST_F(WallFrameTest, PaneClosedWhileTheWallControlsGoOffLeavesLayoutChoicesSent)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    const auto wallSend
        = [&] { return m_frame->Links().LiveGrid().LayoutSelection().m_bNotifyWall; };
    const struct {
        const char* name;
        std::function<void()> start;
    } starts[] = {
        { "Disconnect", [&] { m_frame->OnCommand(cmd::kWallDisconnect, {}); } },
        { "link lost", [&] { server->NotifyConnectionLost(); } },
    };
    for (const auto& start : starts) {
        if (!server->IsConnected())
            ConnectSelected(server);
        Tree().setCurrentItem(Find(server->GetName()));
        bool closed = false;
        vyra::SetHostileWaits(true);
        const int hook = vyra::AddHostileWaitHook([&] {
            // Only inside the wait that sends nothing to the wall.
            if (closed || wallSend())
                return;
            closed = true;
            delete Wall().WallPane();
            if (CMatrixDeviceDlg* pane = Wall().ShowWallPane())
                pane->RebuildTree();
        });
        start.start();
        vyra::WaitPumping([&] { return closed; }, 10000);
        vyra::RemoveHostileWaitHook(hook);
        vyra::SetHostileWaits(false);
        ASSERT_TRUE(closed) << start.name;
        ASSERT_NE(Wall().WallPane(), nullptr) << start.name;
        EXPECT_TRUE(wallSend()) << start.name;
    }
}

// The delete question of a server whose link was lost: no retry runs under it, a Cancel leaves
// the server to its retries (it comes back with its server), an OK removes it for good.
TEST_F(WallFrameTest, CancelledDeleteOfALostServerKeepsItsRetry)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    auto fake = std::make_unique<FakeWallServer>(options);
    CMatrixInfo* server = StartOnWallTab(*fake);
    const QString id = server->GetID(), name = server->GetName();
    options.port = fake->Port();
    Wall().SetWallRetryInterval(50);
    ConnectSelected(server);
    fake.reset();
    ASSERT_TRUE(vyra::WaitPumping([&] { return !server->IsConnected(); }, 10000));
    ASSERT_TRUE(Wall().IsRetryingWallLink(id));

    // The server comes back while the question is up: no try reaches it meanwhile.
    fake = std::make_unique<FakeWallServer>(options);
    ASSERT_TRUE(fake->IsListening());
    bool asked = false, triedUnderQuestion = false;
    Tree().setCurrentItem(Find(name));
    vyra::MessageBox::SetAutoAnswer(vyra::IDCANCEL);
    vyra::SetHostileWaits(true);
    const int hook = vyra::AddHostileWaitHook([&] {
        if (std::exchange(asked, true))
            return;
        // Several retry periods pass under the question.
        vyra::PumpMessages(300);
        triedUnderQuestion = server->IsConnecting() || server->IsConnected();
    });
    m_frame->OnCommand(CMatrixPanel::kCmdDelete, {});
    vyra::RemoveHostileWaitHook(hook);
    vyra::SetHostileWaits(false);
    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(triedUnderQuestion);
    CMatrixInfo* again = nullptr;
    ASSERT_TRUE(Servers().FindServerByID(id, again));
    EXPECT_TRUE(Wall().IsRetryingWallLink(id)) << "Cancel keeps the retry";
    ASSERT_TRUE(vyra::WaitPumping(
        [&] { return again->IsConnected() && Find(QStringLiteral("Wall A")); }, 10000));

    // Lost again, deleted with OK: no retry is left for it.
    fake.reset();
    ASSERT_TRUE(vyra::WaitPumping([&] { return !again->IsConnected(); }, 10000));
    ASSERT_TRUE(Wall().IsRetryingWallLink(id));
    Tree().setCurrentItem(Find(name));
    m_frame->OnCommand(CMatrixPanel::kCmdDelete, {});
    EXPECT_FALSE(Servers().FindServerByID(id, again));
    EXPECT_FALSE(Wall().IsRetryingWallLink(id));
}

// Liveview chosen while the pane's Connect waits: the link comes up, and the wall's
// configuration that follows leaves Liveview's grid, its camera and the sequence controls both
// tabs share as they were. Back on the Video Wall tab the tree rests on its root.
TEST_F(WallFrameTest, AConnectEndedOnLiveviewLeavesLiveviewAsItWas)
{
    FakeWallServer fake({}); // no configuration with the login: the test sends it below
    CMatrixInfo* server = StartOnWallTab(fake, true);
    ILiveGrid& grid = m_frame->Links().LiveGrid();
    ASSERT_TRUE(Ribbon().SelectTab(vyra::kRibbonTabLiveview));
    ASSERT_TRUE(Ribbon().Execute(cmd::kLayout4x4));
    QApplication::processEvents();
    const QString key = FirstClientCameraKey(m_doc->GetDeviceManager());
    ASSERT_EQ(Cells().size(), 16u);
    ASSERT_TRUE(Cells()[5]->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(key)));
    const auto liveview = [&] {
        QStringList state { QString::number(grid.CurrentCellCount()) };
        for (int i = 0; i < m_doc->GetViewerManager().GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (m_doc->GetViewerManager().GetAt(i, &tile) && tile)
                state << QStringLiteral("%1:%2").arg(tile->GetCellIndex()).arg(tile->GetDeviceID());
        }
        for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval,
                 cmd::kEnableSequence }) {
            const vyra::RibbonCommandState& s = Ribbon().State(id);
            state << QStringLiteral("%1:%2:%3").arg(id).arg(s.enabled).arg(s.items.join(','));
        }
        CSiteInfo* camera = nullptr;
        state << QString::number(
            m_doc->GetDeviceManager().FindChannel(key, camera) && camera->IsConnected());
        return state.join(QLatin1Char('|')).toStdString();
    };
    ASSERT_TRUE(Ribbon().SelectTab(vyra::kRibbonTabVideoWall));
    QApplication::processEvents();
    Tree().setCurrentItem(Find(server->GetName()));

    bool left = false;
    vyra::SetHostileWaits(true);
    const int hook = vyra::AddHostileWaitHook([&] {
        if (std::exchange(left, true))
            return;
        Ribbon().SelectTab(vyra::kRibbonTabLiveview);
    });
    m_frame->OnCommand(cmd::kWallConnect, {});
    vyra::RemoveHostileWaitHook(hook);
    vyra::SetHostileWaits(false);
    ASSERT_TRUE(left);
    ASSERT_EQ(m_frame->CurrentTab(), vyra::kRibbonTabLiveview);
    ASSERT_TRUE(server->IsConnected());
    ASSERT_TRUE(fake.WaitForLog(QStringLiteral("login admin ok")));
    ASSERT_EQ(grid.CurrentCellCount(), 16);
    QApplication::processEvents();
    const std::string before = liveview();

    ASSERT_TRUE(fake.Server().Write(FakeWallServer::Frame(FrameDemoConfig())));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !server->GetConfig().Monitors().empty(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(liveview(), before);
    EXPECT_EQ(g_hSelectedWallLayoutItem, nullptr);

    ASSERT_TRUE(Ribbon().SelectTab(vyra::kRibbonTabVideoWall));
    QApplication::processEvents();
    EXPECT_EQ(Tree().currentItem(), Tree().Root());
    EXPECT_NE(Find(QStringLiteral("Wall A")), nullptr);
}

// Liveview chosen while Disconnect shows the wall's single cell: the link goes as asked, and
// Liveview keeps its grid buttons and its device pane.
TEST_F(WallFrameTest, ADisconnectEndedOnLiveviewLeavesItsControlsOn)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(server->GetName()));
    bool left = false;
    vyra::SetHostileWaits(true);
    const int hook = vyra::AddHostileWaitHook([&] {
        if (!std::exchange(left, true))
            Ribbon().SelectTab(vyra::kRibbonTabLiveview);
    });
    m_frame->OnCommand(cmd::kWallDisconnect, {});
    vyra::RemoveHostileWaitHook(hook);
    vyra::SetHostileWaits(false);
    ASSERT_TRUE(left);
    ASSERT_EQ(m_frame->CurrentTab(), vyra::kRibbonTabLiveview);
    EXPECT_FALSE(server->IsConnected());
    EXPECT_TRUE(Ribbon().State(cmd::kLayout4x4).enabled);
    EXPECT_EQ(m_frame->GetPaneManager()->PaneEnabledState(vyra::kPaneDevice),
        vyra::DockingPaneManager::PaneEnabled);
}
