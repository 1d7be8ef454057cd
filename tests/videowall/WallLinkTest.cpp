// The wall link as the operator meets it on the Video Wall tab: the refused login's box while
// the window closes, the server's answers to changes made on the tab, a link lost and a
// connect refused.
#include "tests/videowall/WallFrameFixture.h"

#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerInfo.h"
#include "mainframe/live/ILiveGrid.h"
#include "platform/ui/DragFormats.h"
#include "tests/common/ScriptedTcpServer.h"
#include "videowall/SocketComm.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <atomic>
#include <map>

namespace {

const QString kInvalidLogin = QStringLiteral("Invalid Username and Password!");

QMessageBox* OpenBox(const QString& text)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->text().startsWith(text) ? box : nullptr;
}

// The main window as the operator sees it, with the box open over it.
void SaveWithBox(QWidget* window, QMessageBox* box, const QString& name)
{
    QPixmap shot = window->grab();
    box->adjustSize();
    const QPixmap face = box->grab();
    QPainter painter(&shot);
    const QPoint at((shot.width() - face.width()) / 2, (shot.height() - face.height()) / 2);
    painter.fillRect(QRect(at, face.size()).adjusted(-1, -1, 1, 1), Qt::darkGray);
    painter.drawPixmap(at, face);
    painter.end();
    shot.save(vyra::test::ShotsDir() + QLatin1Char('/') + name);
}

struct HostileSwitch {
    int id = 0;
    explicit HostileSwitch(std::function<void()> hook)
    {
        vyra::SetHostileWaits(true);
        id = vyra::AddHostileWaitHook(std::move(hook));
    }
    ~HostileSwitch()
    {
        vyra::RemoveHostileWaitHook(id);
        vyra::SetHostileWaits(false);
    }
};

} // namespace

// The refused login's box belongs to the wall pane; closing the main window meanwhile deletes
// the pane, and the box goes with it (it was once a child on the stack: freed twice).
TEST_F(WallFrameTest, ClosingTheWindowUnderTheRefusedLoginBoxTakesTheBoxAlong)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    options.password = QStringLiteral("other");
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    vyra::MessageBox::SetAutoAnswer(0);
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (closed || !OpenBox(kInvalidLogin))
            return;
        closed = true;
        vyra::MessageBox::SetAutoAnswer(vyra::IDYES); // "exit?" is answered Yes
        m_frame->close();
    });
    watch.start(5);
    Tree().setCurrentItem(Find(server->GetName()));
    m_frame->OnCommand(cmd::kWallConnect, {});
    ASSERT_TRUE(vyra::WaitPumping([&] { return closed; }, 20000));
    watch.stop();
    EXPECT_TRUE(m_frame->IsClosing());
    EXPECT_EQ(Wall().WallPane(), nullptr);
    EXPECT_EQ(OpenBox(kInvalidLogin), nullptr);
}

// Under the hostile-wait switch the deletions run while the box is open, as the close above.
TEST_F(WallFrameTest, HostileWaitsCloseTheWindowInsideTheRefusedLoginBox)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    options.password = QStringLiteral("other");
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    vyra::MessageBox::SetAutoAnswer(0);
    bool closedInsideBox = false;
    HostileSwitch hostile([&] {
        if (closedInsideBox || !OpenBox(kInvalidLogin))
            return;
        closedInsideBox = true;
        vyra::MessageBox::SetAutoAnswer(vyra::IDYES);
        m_frame->close();
    });
    // A box that the hooks leave open waits for the operator: it is closed on the second look
    // (the hooks of its loop run on its first pass, before any look).
    int looks = 0;
    bool answered = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The close runs waits of its own, and a slow one must not meet a second look.
        if (closedInsideBox)
            return;
        QMessageBox* box = OpenBox(kInvalidLogin);
        if (box && ++looks == 2) {
            answered = true;
            box->reject();
        }
    });
    watch.start(20);
    Tree().setCurrentItem(Find(server->GetName()));
    m_frame->OnCommand(cmd::kWallConnect, {});
    ASSERT_TRUE(vyra::WaitPumping([&] { return closedInsideBox || answered; }, 20000));
    watch.stop();
    EXPECT_TRUE(closedInsideBox);
    EXPECT_FALSE(answered);
    EXPECT_EQ(Wall().WallPane(), nullptr);
}

// Connect, Monitor 1, 3X3 and a camera dropped on a cell: after each answer of the server the
// monitor stays selected, its view shows the new cells and the ribbon the live link.
TEST_F(WallFrameTest, ServerAnswersKeepTheSelectedMonitorTheViewAndTheLiveRibbon)
{
    FakeWallServer first({});
    CMatrixInfo* server = StartOnWallTab(first, true);
    FakeWallServer::Options options;
    options.config = LinkedDemoConfig(FrameDemoConfig(), m_doc->GetDeviceManager());
    options.applyAndAnswer = true;
    FakeWallServer fake(options);
    server->SetPort(QString::number(fake.Port()));
    vyra::ILiveGrid& grid = m_frame->Links().LiveGrid();
    const auto selected
        = [&] { return Tree().currentItem() ? Tree().currentItem()->text(0) : QString(); };
    // As the connected server's items set it (the root's and a closed server's turn Connect on
    // and Reset off).
    const auto live = [&] {
        return !Ribbon().State(cmd::kWallConnect).enabled
            && Ribbon().State(cmd::kWallReset).enabled;
    };

    ConnectSelected(server);
    // The answer to the login is the configuration: the server stays selected.
    EXPECT_EQ(selected(), server->GetName());
    EXPECT_TRUE(live());
    EXPECT_EQ(Ribbon().State(cmd::kMonitorCombo).items, (QStringList { "Wall A", "Wall B" }));

    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    ASSERT_EQ(grid.CurrentCellCount(), 4);
    // The monitor's cells play their cameras (their NVRs connect meanwhile).
    const auto playing = [&](std::initializer_list<const char*> names) {
        return vyra::WaitPumping(
            [&] {
                for (const char* name : names) {
                    CLiveviewView* cell = CellOf(QString::fromLatin1(name));
                    CViewerInfo* tile = nullptr;
                    if (!cell
                        || !m_doc->GetViewerManager().FindByCellIndex(cell->GetCellIndex(), &tile)
                        || tile->IsConnecting())
                        return false;
                }
                return true;
            },
            10000);
    };
    ASSERT_TRUE(playing({ "Lobby PTZ", "Gate" }));
    const int open = vyrasim::SimControl::ConnectionCount();
    // Each answer rebuilds the tree: a new item for the monitor tells that it was handled.
    MarkOld(Find(QStringLiteral("Wall A")));
    m_frame->OnCommand(cmd::kLayout3x3, {});
    ASSERT_TRUE(WaitForNewItem(QStringLiteral("Wall A")));
    vyra::PumpMessages(0);
    EXPECT_EQ(selected(), QStringLiteral("Wall A"));
    EXPECT_EQ(grid.CurrentCellCount(), 9);
    EXPECT_TRUE(live());
    EXPECT_EQ(Wall().GetSelectedMonitorName(), QStringLiteral("Wall A"));
    // The monitor shown again keeps its cameras playing: a camera stopped for the change would
    // say "Connecting" for ever, the wall tab starts none.
    EXPECT_TRUE(playing({ "Lobby PTZ", "Gate" }));
    vyra::PumpMessages(1000);
    m_frame->grab().save(vyra::test::ShotsDir() + QStringLiteral("/wall-monitor-kept.png"));

    // "Warehouse" of "S-NVR East" dropped on the empty cell 5.
    CSiteInfo* warehouse = nullptr;
    for (const auto& device : *m_doc->GetDeviceManager().Devices()) {
        if (device->GetName() != QLatin1String("S-NVR East"))
            continue;
        for (CSiteInfo* channel : WallCameras(device.get()))
            if (channel->GetName() == QLatin1String("Warehouse"))
                warehouse = channel;
    }
    ASSERT_NE(warehouse, nullptr);
    CLiveviewView* cell5 = nullptr;
    for (auto* cell : m_frame->CurrentView()->findChildren<CLiveviewView*>())
        if (cell->GetCellIndex() == 5)
            cell5 = cell;
    ASSERT_NE(cell5, nullptr);
    EXPECT_TRUE(cell5->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(warehouse->GetFullID())));
    ASSERT_TRUE(fake.WaitForDocument(QStringLiteral("option=\"1\"")));
    // The drop rebuilds the tree itself: the answer is the configuration with the camera.
    ASSERT_TRUE(vyra::WaitPumping(
        [&] { return Find(QStringLiteral("Warehouse(S-NVR East)")) != nullptr; }, 10000));
    vyra::PumpMessages(0);
    EXPECT_EQ(selected(), QStringLiteral("Wall A"));
    EXPECT_EQ(grid.CurrentCellCount(), 9);
    EXPECT_TRUE(live());
    EXPECT_NE(CellOf(QStringLiteral("Warehouse")), nullptr) << "the view shows the dropped camera";
    // Every cell with a camera gets new pictures: its time text moves. A camera stopped on the
    // way would say "Connecting" for ever, the wall tab starts none.
    const auto cameraTiles = [&] {
        std::vector<CViewerInfo*> tiles;
        auto* view = qobject_cast<CSplitterView*>(m_frame->CurrentView());
        for (CCellPane* c : view ? view->CellsInReadingOrder() : std::vector<CCellPane*> {}) {
            auto* cell = qobject_cast<CLiveviewView*>(c);
            CViewerInfo* tile = nullptr;
            if (cell && m_doc->GetViewerManager().FindByCellIndex(cell->GetCellIndex(), &tile)
                && !tile->GetDeviceID().isEmpty())
                tiles.push_back(tile);
        }
        return tiles;
    };
    std::map<QString, QString> firstTime;
    for (CViewerInfo* tile : cameraTiles())
        firstTime[tile->GetViewerID()] = tile->Display().TimeText;
    EXPECT_EQ(firstTime.size(), 3u) << "Lobby PTZ, Gate and Warehouse";
    QStringList still;
    const bool moving = vyra::WaitPumping(
        [&] {
            still.clear();
            for (CViewerInfo* tile : cameraTiles()) {
                const QString& now = tile->Display().TimeText;
                const auto was = firstTime.find(tile->GetViewerID());
                if (now.isEmpty() || (was != firstTime.end() && was->second == now))
                    still << tile->Display().Name;
            }
            return still.isEmpty();
        },
        20000);
    EXPECT_TRUE(moving) << "no new pictures in " << still.join(u", ").toStdString();
    m_frame->grab().save(vyra::test::ShotsDir() + QStringLiteral("/wall-drop-playing.png"));

    // Disconnect empties the wall's view: no cell is left waiting. The client's own
    // connections to the devices the wall showed stay open, through every answer too.
    Tree().setCurrentItem(Find(server->GetName()));
    m_frame->OnCommand(cmd::kWallDisconnect, {});
    ASSERT_TRUE(vyra::WaitPumping([&] { return !server->IsConnected(); }, 10000));
    // The pump draws no waiting frame any more.
    const CLivePump& pump = *m_frame->Links().LiveGrid().LivePump();
    const auto passed = [&](int n) {
        const long long until = pump.Stats().passes + n;
        return vyra::WaitPumping([&] { return pump.Stats().passes >= until; }, 10000);
    };
    ASSERT_TRUE(passed(2));
    const long long waiting = pump.Stats().connectingDrawn;
    ASSERT_TRUE(passed(5));
    EXPECT_EQ(pump.Stats().connectingDrawn, waiting);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), open);
}

// The server goes while connected: the operator is told once, the link is tried again in the
// background and comes back by itself once the server answers again.
TEST_F(WallFrameTest, ALostLinkIsToldOnceAndComesBackInTheBackground)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    auto fake = std::make_unique<FakeWallServer>(options);
    CMatrixInfo* server = StartOnWallTab(*fake);
    const QString id = server->GetID();
    Wall().SetWallRetryInterval(50);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));

    const QString lost = QStringLiteral(
        "The link to the video wall server \"Wall server\" (127.0.0.1:%1) was lost. It is "
        "tried again in the background.")
                             .arg(fake->Port());
    vyra::MessageBox::SetAutoAnswer(0);
    int boxes = 0;
    QMessageBox* seen = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMessageBox* box = OpenBox(lost.left(30));
        if (!box || box == seen)
            return;
        seen = box;
        ++boxes;
        EXPECT_EQ(box->text(), lost);
        if (boxes == 1)
            SaveWithBox(m_frame.get(), box, QStringLiteral("wall-link-lost.png"));
        box->accept();
    });
    watch.start(10);
    options.port = fake->Port();
    fake.reset();
    ASSERT_TRUE(vyra::WaitPumping([&] { return boxes == 1; }, 10000));
    EXPECT_FALSE(server->IsConnected());
    EXPECT_EQ(Find(QStringLiteral("Wall A")), nullptr);
    EXPECT_TRUE(Wall().IsRetryingWallLink(id));
    // Tries fail meanwhile, silently.
    vyra::PumpMessages(500);
    EXPECT_EQ(boxes, 1);

    FakeWallServer back(options);
    ASSERT_TRUE(back.IsListening());
    // No command: the tries find the server.
    ASSERT_TRUE(
        vyra::WaitPumping([&] { return Find(QStringLiteral("Wall A")) != nullptr; }, 10000));
    EXPECT_TRUE(back.Log().contains(QStringLiteral("login admin ok")));
    EXPECT_TRUE(server->IsConnected());
    EXPECT_FALSE(Wall().IsRetryingWallLink(id));
    EXPECT_EQ(CMatrixPanel::Image(Find(server->GetName())), 2);
    EXPECT_EQ(boxes, 1);

    // A Disconnect by the operator is no loss: nothing is told, nothing tried. The server
    // stays selected with Connect offered again, and the wall's view is emptied.
    Tree().setCurrentItem(Find(server->GetName()));
    m_frame->OnCommand(cmd::kWallDisconnect, {});
    vyra::PumpMessages(200);
    EXPECT_FALSE(server->IsConnected());
    EXPECT_FALSE(Wall().IsRetryingWallLink(id));
    EXPECT_EQ(boxes, 1);
    ASSERT_NE(Tree().currentItem(), nullptr);
    EXPECT_EQ(Tree().currentItem()->text(0), server->GetName());
    EXPECT_TRUE(Ribbon().State(cmd::kWallConnect).enabled);
    EXPECT_FALSE(Ribbon().State(cmd::kWallDisconnect).enabled);
    EXPECT_FALSE(Ribbon().FindGroup(vyra::grp::kMonitors, vyra::kRibbonTabVideoWall)->IsVisible());
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 1);
}

// A computer whose only interface up is the loopback: the frame's network check finds no
// network, yet a wall server on this computer's own address answers all the same. Its link is
// not dropped; lost for another reason (the server restarts), it is tried again and comes back
// without waiting for a network.
TEST_F(WallFrameTest, WithoutANetworkAServerOnThisComputerKeepsItsLink)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    auto fake = std::make_unique<FakeWallServer>(options);
    CMatrixInfo* server = StartOnWallTab(*fake);
    const QString id = server->GetID();
    Wall().SetWallRetryInterval(50);
    ConnectSelected(server);
    const auto told
        = [] { return vyra::MessageBox::ShownTexts().filter(QStringLiteral("was lost")).size(); };
    vyra::MessageBox::ClearShownTexts();

    const auto checks = std::make_shared<std::atomic<int>>(0);
    vyra::SetInternetConnectedProbe([checks] {
        ++*checks;
        return false;
    });
    m_frame->SetTimer(8, 20);
    ASSERT_TRUE(vyra::WaitPumping([&] { return checks->load() >= 3; }, 20000)) << "the check ran";
    EXPECT_TRUE(server->IsConnected());
    EXPECT_FALSE(Wall().IsRetryingWallLink(id));
    EXPECT_EQ(told(), 0);

    options.port = fake->Port();
    fake.reset();
    ASSERT_TRUE(vyra::WaitPumping([&] { return told() == 1; }, 10000)) << "the loss is told";
    fake = std::make_unique<FakeWallServer>(options);
    ASSERT_TRUE(fake->IsListening());
    ASSERT_TRUE(vyra::WaitPumping(
        [&] { return server->IsConnected() && !Wall().IsRetryingWallLink(id); }, 20000))
        << "the link is back without a network";
    EXPECT_TRUE(fake->WaitForLog(QStringLiteral("login admin ok")));
    EXPECT_EQ(told(), 1);
}

// The machine loses its network while the wall server stays reachable (the test's server,
// over loopback, stands for one elsewhere): timer 8 drops the link, and the tries wait for the
// network instead of logging in again only to be dropped by the next check, with a new box each
// time. The network back, the link is.
TEST_F(WallFrameTest, WithoutANetworkTheLostLinkWaitsForItAndIsToldOnce)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    const QString id = server->GetID();
    Wall().SetWallRetryInterval(50);
    ConnectSelected(server);
    const auto links = [&] { return fake.Server().ConnectionCount(); };
    const auto told
        = [] { return vyra::MessageBox::ShownTexts().filter(QStringLiteral("was lost")).size(); };
    const int linked = links();
    vyra::MessageBox::ClearShownTexts();

    const auto network = std::make_shared<std::atomic<bool>>(false);
    vyra::SetInternetConnectedProbe([network] { return network->load(); });
    vyra::SetLoopbackHostProbe([](const std::string&) { return false; });
    m_frame->SetTimer(8, 50);
    ASSERT_TRUE(vyra::WaitPumping([&] { return !server->IsConnected(); }, 10000));
    vyra::PumpMessages(600); // many tries and checks
    EXPECT_FALSE(server->IsConnected());
    EXPECT_FALSE(server->IsConnecting());
    EXPECT_TRUE(Wall().IsRetryingWallLink(id));
    EXPECT_EQ(links(), linked) << "no try without a network";
    EXPECT_EQ(told(), 1);

    network->store(true);
    ASSERT_TRUE(vyra::WaitPumping(
        [&] { return server->IsConnected() && !Wall().IsRetryingWallLink(id); }, 10000));
    EXPECT_EQ(links(), linked + 1);
    EXPECT_TRUE(fake.WaitForLog(QStringLiteral("login admin ok")));
    EXPECT_EQ(told(), 1);
}

// A server whose first answer is larger than a message may be: each link drops at that answer,
// also every try's, which connects and logs in first. The operator is told of the loss once,
// whatever the tries do; once the server has sent its configuration, a new loss is told again.
TEST_F(WallFrameTest, AServerWhoseFirstAnswerIsTooLargeIsToldLostOnceWhateverTheTries)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig() + QByteArray(CSocketComm::kMaxMessage, '\n');
    auto fake = std::make_unique<FakeWallServer>(options);
    CMatrixInfo* server = StartOnWallTab(*fake);
    const QString id = server->GetID();
    Wall().SetWallRetryInterval(50);
    const auto told
        = [] { return vyra::MessageBox::ShownTexts().filter(QStringLiteral("was lost")).size(); };
    Tree().setCurrentItem(Find(server->GetName()));
    m_frame->OnCommand(cmd::kWallConnect, {});
    ASSERT_TRUE(vyra::WaitPumping([&] { return fake->Server().ConnectionCount() >= 5; }, 30000));
    EXPECT_GE(fake->Log().filter(QStringLiteral("login admin ok")).size(), 4);
    EXPECT_TRUE(Wall().IsRetryingWallLink(id) || server->IsConnected());
    EXPECT_EQ(told(), 1);

    // The server sends a configuration of its size again: the link is back, and its next loss
    // is a new one.
    options.port = fake->Port();
    options.config = FrameDemoConfig();
    fake.reset();
    fake = std::make_unique<FakeWallServer>(options);
    ASSERT_TRUE(fake->IsListening());
    ASSERT_TRUE(vyra::WaitPumping(
        [&] { return Find(QStringLiteral("Wall A")) && !Wall().IsRetryingWallLink(id); }, 20000));
    EXPECT_EQ(told(), 1);
    fake.reset();
    ASSERT_TRUE(vyra::WaitPumping([&] { return told() == 2; }, 10000));
}

// A loss while the box of the previous one is still open opens no box inside it (the losses
// come from the network's: the test's server stands for one elsewhere).
TEST_F(WallFrameTest, ALossWhileTheLossBoxIsOpenOpensNoSecondBox)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    const QString id = server->GetID();
    Wall().SetWallRetryInterval(50);
    ConnectSelected(server);

    const auto network = std::make_shared<std::atomic<bool>>(false);
    vyra::SetInternetConnectedProbe([network] { return network->load(); });
    vyra::SetLoopbackHostProbe([](const std::string&) { return false; });
    vyra::MessageBox::SetAutoAnswer(0);
    QList<QMessageBox*> boxes;
    QMessageBox* first = nullptr;
    enum { kWaitBox, kWaitBack, kWaitLost, kDone } step = kWaitBox;
    int ticks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMessageBox* box = OpenBox(QStringLiteral("The link to the video wall server"));
        if (box && !boxes.contains(box)) {
            boxes << box;
            if (!first)
                first = box;
            else
                box->accept(); // a box inside the first one
        }
        switch (step) {
        case kWaitBox: // the first box is up: the network comes back, and the link
            if (first) {
                network->store(true);
                step = kWaitBack;
            }
            break;
        case kWaitBack: // back under the box: the network goes again, and so does the link
            if (server->IsConnected()) {
                network->store(false);
                step = kWaitLost;
            }
            break;
        case kWaitLost:
            if (!server->IsConnected() && Wall().IsRetryingWallLink(id) && ++ticks > 20) {
                step = kDone;
                if (first)
                    first->accept();
            }
            break;
        case kDone:
            break;
        }
    });
    watch.start(10);
    m_frame->SetTimer(8, 50);
    ASSERT_TRUE(vyra::WaitPumping([&] { return step == kDone; }, 20000));
    vyra::PumpMessages(200);
    watch.stop();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_FALSE(server->IsConnected());
    network->store(true);
    EXPECT_TRUE(vyra::WaitPumping([&] { return server->IsConnected(); }, 10000));
}

// The link lost with a monitor selected comes back with that monitor selected, its grid and its
// cameras shown; a configuration without the monitor leaves the root selected.
TEST_F(WallFrameTest, ALinkBackSelectsTheMonitorTheLossTookAway)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    auto fake = std::make_unique<FakeWallServer>(options);
    CMatrixInfo* server = StartOnWallTab(*fake);
    const QString id = server->GetID();
    Wall().SetWallRetryInterval(50);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    vyra::ILiveGrid& grid = m_frame->Links().LiveGrid();
    ASSERT_EQ(grid.CurrentCellCount(), 4);
    const auto selected
        = [&] { return Tree().currentItem() ? Tree().currentItem()->text(0) : QString(); };
    const auto tileAt = [&](int cell) {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) ? tile->GetDeviceID()
                                                                      : QString();
    };
    // The server goes and comes back on its port with `config`; true once it has answered.
    options.port = fake->Port();
    const auto loseAndGetBack = [&](const QByteArray& config) {
        fake.reset();
        if (!vyra::WaitPumping([&] { return Wall().IsRetryingWallLink(id); }, 10000))
            return false;
        options.config = config;
        fake = std::make_unique<FakeWallServer>(options);
        return fake->IsListening()
            && vyra::WaitPumping(
                [&] { return Find(QStringLiteral("Wall B")) && !Wall().IsRetryingWallLink(id); },
                10000);
    };

    ASSERT_TRUE(loseAndGetBack(FrameDemoConfig()));
    EXPECT_TRUE(vyra::WaitPumping([&] { return selected() == QStringLiteral("Wall A"); }, 10000))
        << "selected: " << selected().toStdString();
    vyra::PumpMessages(0);
    EXPECT_EQ(grid.CurrentCellCount(), 4);
    EXPECT_EQ(Wall().GetSelectedMonitorName(), QStringLiteral("Wall A"));
    EXPECT_TRUE(tileAt(0).contains(QLatin1String("{E0000000-0000-4000-8000-000000000001}")))
        << tileAt(0).toStdString();
    EXPECT_TRUE(tileAt(3).contains(QLatin1String("{E0000000-0000-4000-8000-000000000002}")))
        << tileAt(3).toStdString();
    EXPECT_FALSE(Ribbon().State(cmd::kWallConnect).enabled);
    EXPECT_TRUE(Ribbon().State(cmd::kWallReset).enabled);

    // Lost again, and the server comes back without Wall A.
    QByteArray withoutA = FrameDemoConfig();
    const qsizetype from = withoutA.indexOf("<Monitor Name=\"Wall A\"");
    const qsizetype to = withoutA.indexOf("</Monitor>", from);
    ASSERT_TRUE(from >= 0 && to > from);
    withoutA.remove(from, to + qsizetype(qstrlen("</Monitor>")) - from);
    ASSERT_TRUE(loseAndGetBack(withoutA));
    vyra::PumpMessages(0);
    EXPECT_EQ(Find(QStringLiteral("Wall A")), nullptr);
    EXPECT_EQ(Tree().currentItem(), Tree().Root());
    EXPECT_EQ(grid.CurrentCellCount(), 1);
}

// Connect to a server that does not answer says why and leaves Connect on; the next Connect
// tries again. The connect dialog offers the address last used.
TEST_F(WallFrameTest, ARefusedConnectSaysWhyAndConnectTriesAgain)
{
    quint16 closed = 0;
    {
        vyra::test::ScriptedTcpServer gone;
        closed = gone.Port();
    }
    FakeWallServer first({});
    CMatrixInfo* server = StartOnWallTab(first);
    server->SetPort(QString::number(closed));
    Tree().setCurrentItem(Find(server->GetName()));
    m_frame->OnCommand(cmd::kWallConnect, {});
    EXPECT_FALSE(server->IsConnected());
    EXPECT_EQ(vyra::MessageBox::ShownTexts(),
        QStringList { QStringLiteral("Cannot connect to 127.0.0.1:%1: no answer or connection "
                                     "refused.")
                          .arg(closed) });
    EXPECT_TRUE(Ribbon().State(cmd::kWallConnect).enabled);

    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    options.port = closed;
    FakeWallServer fake(options);
    ASSERT_TRUE(fake.IsListening());
    ConnectSelected(server);
    EXPECT_TRUE(server->IsConnected());

    Tree().setCurrentItem(Tree().Root());
    m_frame->OnCommand(cmd::kWallConnect, {});
    CAddMatrixDlg* dialog = Wall().WallConnectDialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->AddressEdit()->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dialog->PortEdit()->text(), QString::number(closed));
    EXPECT_EQ(dialog->UserEdit()->text(), QStringLiteral("admin"));
    EXPECT_TRUE(dialog->PasswordEdit()->text().isEmpty());
    dialog->hide();
}
