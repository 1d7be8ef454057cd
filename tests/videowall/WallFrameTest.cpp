// The Video Wall tab of the real main window against the fake wall server: link events, the
// direct-connection handshake, the commands of the tab and a whole session on the demo wall.
#include "tests/videowall/WallFrameFixture.h"

#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/DragFormats.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>

// Drives the Video Wall tab through frame commands, tree selections and hand-made link events,
// then checks what came of them in three places: the ribbon's state, the client's model and tree,
// and the log and documents of the fake server. A test first makes a fake server, then opens the
// frame with an entry holding that server's port, and usually connects it with ConnectSelected,
// which returns once "Wall A" is in the tree. Answers arrive through the event loop and rebuild
// the tree, so tests pump events until a condition holds and look items up by text again
// afterwards. Settings made on the frame or the server entry, such as the READY timeout or the
// port, carry over from one part of a test to the next.
TEST_F(WallFrameTest, LinkEventsAreSortedAsTheServerMeantThem)
{
    FakeWallServer fake({});
    CMatrixInfo* server = StartOnWallTab(fake);
    // Connected directly: ConnectSelected would wait for the item "Wall A", and this fake server
    // was given no configuration.
    ASSERT_TRUE(server->Connect(-1));
    // Event hands the payload to the frame's link command with no socket between, so exact texts
    // can be tried. The line break after READY is enough to make the text not count as the reply.
    Event(server, 4, QStringLiteral("QUERY_SERVER_STATE=READY\r\n"));
    EXPECT_FALSE(server->IsReplyReceived()) << "the value must end the text";
    // The text holds both a state reply and the words of a failed login. It must count as neither:
    // the reply flag stays off and no message is shown.
    Event(server, 4, QStringLiteral("QUERY_SERVER_STATE=READY Login fail"));
    EXPECT_FALSE(server->IsReplyReceived());
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty()) << "a state reply, not a failed login";
    Event(server, 4, QStringLiteral("QUERY_SERVER_STATE=READY"));
    EXPECT_TRUE(server->IsReplyReceived());
    // An empty payload is handled too and shows nothing.
    Event(server, 4, QString());
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty());
    // Alone, the same words are a failed login. SetUp's automatic answer closes the message box,
    // so the call returns, and comparing the whole list also proves that the earlier events added
    // no text.
    Event(server, 4, QStringLiteral("Login fail"));
    EXPECT_EQ(vyra::MessageBox::ShownTexts(),
        QStringList { QStringLiteral("Invalid Username and Password!") });
    EXPECT_TRUE(server->IsConnected()) << "the link stays open";
    // A message for a server that is gone changes nothing.
    m_frame->OnCommand(cmd::kWallLinkEvent,
        QVariantList { QStringLiteral("gone"), 4u, QStringLiteral("Login fail") });
    EXPECT_EQ(vyra::MessageBox::ShownTexts().size(), 1);
}

// Follows one toggle through its stages: state query, READY, media document, mode requests until
// OK. Then it tries the two ways the READY wait can end without an answer, by timeout and by a
// lost link. The same server entry is reused for all three parts.
TEST_F(WallFrameTest, DirectConnectionHandshakeAndItsEnds)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    // The first mode request goes without an OK and the second gets it, so the handshake completes
    // only if the client asks again.
    options.okAfter = 2;
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(server->GetName()));
    EXPECT_TRUE(Ribbon().State(cmd::kDirectConnection).enabled);
    const bool before = Ribbon().State(cmd::kDirectConnection).checked;
    // Empties the log, so the order checked below starts with this toggle and not with the lines
    // of connecting.
    fake.SetLog({});
    // The pane 322 takes no input while the READY wait runs events.
    int paneDuringWait = -1;
    // The timer is queued before the command and can fire only while the command itself runs
    // events. The value stays -1 if it never fired, and is 0 for a disabled pane or 1 for an
    // enabled one.
    QTimer::singleShot(
        0, m_frame.get(), [&] { paneDuringWait = Wall().WallPane()->isEnabled() ? 1 : 0; });
    m_frame->OnCommand(cmd::kDirectConnection, {});
    EXPECT_EQ(paneDuringWait, 0);
    EXPECT_TRUE(Wall().WallPane()->isEnabled());
    // The command returns after READY but before OK. The pane is already usable again, while the
    // check box shows its new state and stays disabled until the mode request is answered.
    EXPECT_FALSE(Ribbon().State(cmd::kDirectConnection).enabled) << "disabled until OK";
    EXPECT_NE(Ribbon().State(cmd::kDirectConnection).checked, before);
    ASSERT_TRUE(fake.WaitForLog(QStringLiteral("mode request 2 -> OK")));
    // The log line says only that the server answered. The client enables the box once its own
    // event loop has handled that answer, hence the second wait.
    ASSERT_TRUE(
        vyra::WaitPumping([&] { return Ribbon().State(cmd::kDirectConnection).enabled; }, 10000));
    QStringList order;
    // Keeps the first two words of a line, so "mode request 2 -> OK" becomes "mode request". Only
    // the first three entries are compared, because the request is repeated and adds a further
    // one.
    for (const QString& line : fake.Log())
        if (line.startsWith(QLatin1String("state")) || line.startsWith(QLatin1String("mode"))
            || line == QLatin1String("document Media"))
            order << line.section(QLatin1Char(' '), 0, 1);
    EXPECT_EQ(order.mid(0, 3), (QStringList { "state query", "document Media", "mode request" }));

    // Never READY: the check box comes back as it was, nothing else is sent.
    FakeWallServer::Options never = options;
    // With 0 the server answers BUSY to every query.
    never.readyAfter = 0;
    FakeWallServer silent(never);
    // The link to the first server is closed before the entry gets the new port; ConnectSelected
    // then opens a new one there.
    server->Disconnect();
    server->SetPort(QString::number(silent.Port()));
    ConnectSelected(server);
    Tree().setCurrentItem(Find(server->GetName()));
    // A short wait, since here it has to run out in full.
    Wall().SetWallReadyTimeout(300);
    const bool state = Ribbon().State(cmd::kDirectConnection).checked;
    m_frame->OnCommand(cmd::kDirectConnection, {});
    EXPECT_EQ(Ribbon().State(cmd::kDirectConnection).checked, state);
    EXPECT_TRUE(Ribbon().State(cmd::kDirectConnection).enabled);
    // The query did reach the server, so the missing media document means that the client stopped
    // at the READY step and not before it.
    EXPECT_TRUE(silent.WaitForLog(QStringLiteral("state query 1")));
    EXPECT_FALSE(silent.Log().contains(QStringLiteral("document Media")));
    EXPECT_TRUE(Wall().WallPane()->isEnabled()) << "a wait that ends without READY too";

    // The link lost during the wait ends it at once.
    Wall().SetWallReadyTimeout(60000);
    // Fires inside the wait of the command below. The limit of 30000 is half the timeout of 60000,
    // so staying under it shows that the lost link, not the timeout, ended the wait.
    QTimer::singleShot(300, [server] { server->NotifyConnectionLost(); });
    QElapsedTimer spent;
    spent.start();
    m_frame->OnCommand(cmd::kDirectConnection, {});
    EXPECT_LT(spent.elapsed(), 30000);
    EXPECT_FALSE(server->IsConnected());
    EXPECT_FALSE(Ribbon().State(cmd::kDirectConnection).enabled)
        << "no server is connected: the box stays off with the other wall controls";
}

// A READY that comes after its query gave up answers nothing: the next toggle still waits for
// its own, and sends nothing while the server says only BUSY.
TEST_F(WallFrameTest, ALateReadyDoesNotAnswerTheNextDirectConnection)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    options.readyAfter = 0; // BUSY to every query; the late READY is written by hand
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(server->GetName()));
    Wall().SetWallReadyTimeout(300);
    const bool state = Ribbon().State(cmd::kDirectConnection).checked;
    m_frame->OnCommand(cmd::kDirectConnection, {});
    ASSERT_TRUE(fake.WaitForLog(QStringLiteral("state query 1 -> BUSY")));
    EXPECT_EQ(Ribbon().State(cmd::kDirectConnection).checked, state) << "gave up: as it was";

    // Written after the first command has given up, so no query is waiting for this READY.
    ASSERT_TRUE(fake.Server().Write(FakeWallServer::Frame("QUERY_SERVER_STATE=READY")));
    // The late reply still sets the flag. The next command therefore starts with the flag already
    // on, and would go ahead at once if it took that for its own answer.
    ASSERT_TRUE(vyra::WaitPumping([&] { return server->IsReplyReceived(); }, 10000));

    m_frame->OnCommand(cmd::kDirectConnection, {});
    // The second toggle sent a query of its own and got BUSY, so it must end like the first one.
    EXPECT_TRUE(fake.WaitForLog(QStringLiteral("state query 2 -> BUSY")));
    EXPECT_EQ(Ribbon().State(cmd::kDirectConnection).checked, state);
    EXPECT_TRUE(Ribbon().State(cmd::kDirectConnection).enabled);
    // The model must not keep the new choice either: the media source is 1 with the box checked
    // and 0 without, as before the toggle.
    EXPECT_EQ(server->GetConfig().GetMediaSource(), state ? 1 : 0);
    // Whatever the frame sent has reached the server once the log holds a later line.
    m_frame->OnCommand(cmd::kIdentifyMonitors, {});
    ASSERT_TRUE(fake.WaitForDocument(QStringLiteral("MonitorGUID=\"All_DISPLAY\"")));
    const QStringList log = fake.Log();
    EXPECT_FALSE(log.contains(QStringLiteral("document Media"))) << log.join('|').toStdString();
    for (const QString& line : log)
        EXPECT_FALSE(line.startsWith(QLatin1String("mode request"))) << line.toStdString();
}

// Runs one connected session through the tab's other commands. What a command acts on is the item
// selected in the tree, so each step selects first; the steps build on each other, as the resets
// empty the layouts for good.
TEST_F(WallFrameTest, IdentifyModesResetDisconnectAndNetworkLoss)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(server->GetName()));
    // With the server itself selected the request goes to all monitors. With "Wall B" selected
    // below, the caption names that monitor and the document carries its GUID.
    m_frame->OnCommand(cmd::kIdentifyMonitors, {});
    EXPECT_TRUE(fake.WaitForDocument(QStringLiteral("MonitorGUID=\"All_DISPLAY\"")));
    Tree().setCurrentItem(Find(QStringLiteral("Wall B")));
    EXPECT_EQ(Ribbon().State(cmd::kIdentifyMonitors).caption, QStringLiteral("Identify-Wall B"));
    m_frame->OnCommand(cmd::kIdentifyMonitors, {});
    EXPECT_TRUE(fake.WaitForDocument(
        QStringLiteral("<ShowMonitorName MonitorGUID=\"{B0000000-0000-4000-8000-00000000000B}\"")));
    // The expected Mode is the command's distance from kMonitorNormalMode, 0 for normal mode
    // itself, so this check relies on the IDs being spaced like the mode values.
    for (int id : { cmd::kMonitorNormalMode, cmd::kMonitorSequenceMode, cmd::kMonitorEventMode }) {
        m_frame->OnCommand(id, {});
        EXPECT_TRUE(Ribbon().State(id).checked);
        EXPECT_TRUE(
            fake.WaitForDocument(QStringLiteral("Mode=\"%1\"").arg(id - cmd::kMonitorNormalMode)))
            << id;
    }

    // Reset of a layout clears only that layout's bindings; the same item is selected after.
    Tree().setCurrentItem(Find(QStringLiteral("Entrances")));
    // Selecting a layout must have set this global before the reset is run.
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    m_frame->OnCommand(cmd::kWallReset, {});
    // Compared by text and not by pointer, since a rebuilt tree holds new items.
    ASSERT_NE(Tree().currentItem(), nullptr);
    EXPECT_EQ(Tree().currentItem()->text(0), QStringLiteral("Entrances"));
    EXPECT_TRUE(fake.WaitForDocument(QStringLiteral("<RemoveAllLiveview")));
    // Wall A's children are its cameras and the sequence group, so a count of 1 would mean that
    // its cameras had been cleared as well.
    EXPECT_NE(Find(QStringLiteral("Wall A"))->childCount(), 1) << "Wall A keeps its cameras";

    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    m_frame->OnCommand(cmd::kWallReset, {});
    EXPECT_EQ(Tree().currentItem()->text(0), QStringLiteral("Wall A"));
    EXPECT_EQ(Find(QStringLiteral("Wall A"))->childCount(), 1) << "only the group is left";

    // Disconnect hides the mode group and keeps its buttons; connecting shows them again.
    Tree().setCurrentItem(Find(server->GetName()));
    m_frame->OnCommand(cmd::kWallDisconnect, {});
    EXPECT_FALSE(server->IsConnected());
    // This pointer is used again after the reconnect below, which works because the group is
    // hidden and shown, not removed and made anew.
    auto* modes = Ribbon().FindGroup(vyra::grp::kMonitorSettings, vyra::kRibbonTabVideoWall);
    ASSERT_NE(modes, nullptr);
    EXPECT_FALSE(modes->IsVisible());
    EXPECT_FALSE(Ribbon().State(cmd::kMonitorNormalMode).enabled);
    ConnectSelected(server);
    EXPECT_TRUE(modes->IsVisible());
    EXPECT_EQ(modes->ControlIds().size(), 3u);
    EXPECT_TRUE(Ribbon().FindControl(cmd::kMonitorEventMode));

    // Timer 8 without a network drops the link of a server elsewhere (the test's server stands
    // for one).
    vyra::SetInternetConnectedProbe([] { return false; });
    vyra::SetLoopbackHostProbe([](const std::string&) { return false; });
    m_frame->SetTimer(8, 50);
    EXPECT_TRUE(vyra::WaitPumping([&] { return !server->IsConnected(); }, 10000));
}

// The sample wall describes the demo devices as the demo seeder writes them (addresses, MACs,
// logins, models): a client on the demo world finds its own cameras on the wall, and they play.
TEST_F(WallFrameTest, TheSampleWallShowsTheClientsDemoCamerasPlaying)
{
    FakeWallServer::Options options;
    // The sample file is used as it is, not passed through LinkedDemoConfig. A match with the
    // client's devices then rests on the file's own values, which is the point of this test.
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake, true);
    // Finds a channel by its NVR's name and its own, and returns its full ID, or an empty string
    // if there is none.
    const auto clientKey = [&](const char* nvr, const char* name) {
        for (const auto& device : *m_doc->GetDeviceManager().Devices()) {
            if (device->GetName() != QLatin1String(nvr))
                continue;
            for (CSiteInfo* channel : WallCameras(device.get()))
                if (channel->GetName() == QLatin1String(name))
                    return channel->GetFullID();
        }
        return QString();
    };
    // Taken from the client's own device list before the wall is connected, so the keys do not
    // depend on anything the server sends.
    const QString lobby = clientKey("VU-RAD Main", "Lobby PTZ");
    const QString gate = clientKey("S-NVR East", "Gate");
    ASSERT_FALSE(lobby.isEmpty());
    ASSERT_FALSE(gate.isEmpty());
    ConnectSelected(server);
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    CViewerManager& viewers = m_doc->GetViewerManager();
    // Looks the tile up at each call, so the wait below keeps no pointer across the events it
    // runs. Null means that the cell is not bound.
    const auto tileAt = [&](int cell) {
        CViewerInfo* tile = nullptr;
        return viewers.FindByCellIndex(cell, &tile) ? tile : nullptr;
    };
    // There is no wait after the selection: the cells are bound by the time setCurrentItem
    // returns.
    ASSERT_NE(tileAt(0), nullptr);
    ASSERT_NE(tileAt(3), nullptr);
    EXPECT_EQ(tileAt(0)->GetDeviceID().toStdString(), lobby.toStdString());
    EXPECT_EQ(tileAt(3)->GetDeviceID().toStdString(), gate.toStdString());
    // A camera the wall names with settings no device has says "Connecting" for ever.
    EXPECT_TRUE(vyra::WaitPumping(
        [&] {
            // A missing tile counts as not ready, so the wait goes on until both exist and have
            // finished connecting.
            CViewerInfo* a = tileAt(0);
            CViewerInfo* b = tileAt(3);
            return a && b && !a->IsConnecting() && !b->IsConnecting();
        },
        10000));
}

// Plays an operator's session from the connect dialog to the disconnect and saves pictures on the
// way. The steps depend on each other: the 3x3 layout set midway is the one that the camera is
// later dropped on.
TEST_F(WallFrameTest, SessionOnTheDemoWall)
{
    // Only gives the entry a port for opening the frame. The real server comes later, because its
    // configuration is linked to the seeded devices, which can be read only once the document
    // exists.
    FakeWallServer first({});
    StartOnWallTab(first, true);
    Servers().Remove(Servers().At(0)->GetID()); // this session adds its server by the dialog
    FakeWallServer::Options options;
    options.config = LinkedDemoConfig(FrameDemoConfig(), m_doc->GetDeviceManager());
    // The server applies what it receives and answers, so changes made by the client come back and
    // rebuild the tree.
    options.applyAndAnswer = true;
    FakeWallServer fake(options);
    // The entry was removed from the list directly, so the tree has to be told.
    Wall().WallPane()->RebuildTree();
    const QString shots = vyra::test::ShotsDir();

    m_frame->OnCommand(cmd::kWallConnect, {});
    // With no server entry left, Connect opens the dialog instead. The command returns while the
    // dialog is still up, so its fields can be filled in here.
    CAddMatrixDlg* dialog = Wall().WallConnectDialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    dialog->AddressEdit()->setText(QStringLiteral("127.0.0.1"));
    dialog->PortEdit()->setText(QString::number(fake.Port()));
    dialog->UserEdit()->setText(QStringLiteral("admin"));
    dialog->PasswordEdit()->setText(QStringLiteral("admin"));
    dialog->OnOK();
    ASSERT_TRUE(vyra::WaitPumping([&] { return Find(QStringLiteral("Wall A")); }, 10000));
    // Once the demo NVRs play, each camera shows its NVR family's picture.
    const auto image = [&](const char* text) {
        // Gives -1 for an item that is not in the tree, a value that neither comparison after the
        // wait accepts.
        QTreeWidgetItem* item = Find(QString::fromLatin1(text));
        return item ? CMatrixPanel::Image(item) : -1;
    };
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            // Rebuilt in each round so that the pictures are chosen from the devices' present
            // state.
            Wall().WallPane()->RebuildTree();
            return image("Lobby PTZ(VU-RAD Main)") != 3 && image("Gate(S-NVR East)") != 3;
        },
        10000));
    EXPECT_EQ(image("Lobby PTZ(VU-RAD Main)"), 5);
    EXPECT_EQ(image("Gate(S-NVR East)"), 7);
    // Taken only after the rebuilds above, which replace the items. The entry was given no name in
    // the dialog, so its address is shown.
    QTreeWidgetItem* serverItem = Tree().Root()->child(0);
    EXPECT_EQ(serverItem->text(0), QStringLiteral("127.0.0.1"));
    {
        // The server's, a group's and a layout's menus side by side, for the picture.
        QList<QPixmap> menus;
        for (QTreeWidgetItem* item :
            { serverItem, Find(QStringLiteral("Sequence Group")), Find(QStringLiteral("Yard")) }) {
            // Built without a parent, so the pointer here owns the menu and frees it after the
            // grab.
            std::unique_ptr<QMenu> menu(Tree().BuildMenu(Tree().MenuFor(item), nullptr));
            ASSERT_TRUE(menu);
            menu->adjustSize();
            menus << menu->grab();
        }
        // The 16 are the two gaps of 8 between three menus. With widths 100, 120 and 90 they start
        // at 0, 108 and 236, and the sheet is 326 wide.
        QPixmap sheet(menus[0].width() + menus[1].width() + menus[2].width() + 16,
            std::max({ menus[0].height(), menus[1].height(), menus[2].height() }));
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        int x = 0;
        for (const QPixmap& menu : menus) {
            painter.drawPixmap(x, 0, menu);
            x += menu.width() + 8;
        }
        painter.end();
        sheet.save(shots + QStringLiteral("/videowall-menus.png"));
    }
    for (const char* item : { "Wall A", "Wall B", "Lobby PTZ(VU-RAD Main)", "Gate(S-NVR East)",
             "Sequence Group", "Entrances", "Yard" })
        EXPECT_NE(Find(QString::fromLatin1(item)), nullptr) << item;
    // A taller pane for the picture of the tree.
    if (QDockWidget* dock = m_frame->GetPaneManager()->FindPane(vyra::kPaneVideoWall))
        m_frame->resizeDocks({ dock }, { 520 }, Qt::Vertical);
    QApplication::processEvents();
    Wall().WallPane()->grab().save(shots + QStringLiteral("/videowall-tree.png"));

    Tree().setCurrentItem(serverItem);
    EXPECT_EQ(Ribbon().State(cmd::kMonitorCombo).items, (QStringList { "Wall A", "Wall B" }));
    EXPECT_TRUE(Ribbon().State(cmd::kMonitorCombo).enabled);
    // Lets the ribbon settle before its picture is taken.
    vyra::PumpMessages(300);
    Ribbon().grab().save(shots + QStringLiteral("/videowall-ribbon.png"));
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    EXPECT_EQ(Wall().GetSelectedMonitorName(), QStringLiteral("Wall A"));
    // Wall A starts with four cells, so the nine counted below can only come from the new layout.
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 4);
    auto* monitors = Ribbon().FindGroup(vyra::grp::kMonitors, vyra::kRibbonTabVideoWall);
    ASSERT_NE(monitors, nullptr);
    EXPECT_EQ(monitors->ControlIds().size(), 2u);
    // The bound cells play the demo NVRs' channels.
    EXPECT_TRUE(
        vyra::WaitPumping([&] { return m_doc->GetViewerManager().GetCount() >= 1; }, 10000));
    vyra::PumpMessages(1500);
    m_frame->grab().save(shots + QStringLiteral("/videowall-main.png"));

    m_frame->OnCommand(cmd::kLayout3x3, {});
    ASSERT_TRUE(fake.WaitForDocument(QStringLiteral("<Cells>")));
    bool nine = false;
    // Looks through all documents, as the list covers the whole session. The space in "<Cell "
    // keeps the enclosing "<Cells>" from being counted: a 3x3 layout gives 9, not 10.
    for (const QString& doc : fake.Documents())
        nine = nine || (doc.contains(QLatin1String("<Monitors>")) && Count(doc, "<Cell ") == 9);
    EXPECT_TRUE(nine);

    // "Gate" of "S-NVR East" dropped on cell 3 of Wall A.
    ASSERT_TRUE(vyra::WaitPumping([&] { return Find(QStringLiteral("Wall A")); }, 10000));
    // Selected again, because the answer to the layout change may have rebuilt the tree.
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    QString gateKey, nvrPort;
    for (const auto& device : *m_doc->GetDeviceManager().Devices()) {
        if (device->GetName() != QLatin1String("S-NVR East"))
            continue;
        // The port is kept as well, to check that the document describes the NVR as this client
        // knows it.
        nvrPort = device->GetPort();
        for (CSiteInfo* channel : WallCameras(device.get()))
            if (channel->GetName() == QLatin1String("Gate"))
                gateKey = channel->GetFullID();
    }
    ASSERT_FALSE(gateKey.isEmpty());
    // Stays null if the grid shows no cell 3, which the assertion below catches before the drop.
    CLiveviewView* cell3 = nullptr;
    for (auto* cell : m_frame->CurrentView()->findChildren<CLiveviewView*>())
        if (cell->GetCellIndex() == 3)
            cell3 = cell;
    ASSERT_NE(cell3, nullptr);
    EXPECT_TRUE(cell3->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(gateKey)));
    ASSERT_TRUE(fake.WaitForDocument(QStringLiteral("option=\"1\"")));
    // Later matches overwrite earlier ones, so the newest document of this kind is checked.
    QString devices;
    for (const QString& doc : fake.Documents())
        if (doc.contains(QLatin1String("option=\"1\"")))
            devices = doc;
    EXPECT_TRUE(devices.contains(QLatin1String("CellID=\"3\""))) << devices.toStdString();
    EXPECT_TRUE(devices.contains(QLatin1String("dis=\"S-NVR East\""))) << devices.toStdString();
    EXPECT_TRUE(devices.contains(QStringLiteral("port=\"%1\"").arg(nvrPort)))
        << devices.toStdString();

    ASSERT_TRUE(vyra::WaitPumping([&] { return Find(QStringLiteral("Wall A")); }, 10000));
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    m_frame->OnCommand(cmd::kWallReset, {});
    EXPECT_TRUE(fake.WaitForDocument(QStringLiteral("<RemoveAllLiveview")));

    Tree().setCurrentItem(Tree().Root()->child(0));
    m_frame->OnCommand(cmd::kWallDisconnect, {});
    EXPECT_FALSE(
        Ribbon().FindGroup(vyra::grp::kMonitorSettings, vyra::kRibbonTabVideoWall)->IsVisible());
    EXPECT_EQ(CMatrixPanel::Image(Tree().Root()->child(0)), 3);
}

// Checks that asking for a control to be enabled works only if the current account has the right
// for it. Rights are looked at when an Enable call runs, so these calls come after the change of
// user and are repeated after each further change.
TEST_F(WallFrameTest, GuardedControlsFollowTheCurrentAccountsRights)
{
    FakeWallServer fake({});
    StartOnWallTab(fake);
    auto user = std::make_unique<CAccount>(QStringLiteral("user"), QStringLiteral("pw"), 2);
    // Grants all 42 rights and then takes away three, so a control found disabled below can be
    // traced to one of those three.
    for (int kind = 0; kind < 42; ++kind)
        user->SetAuthorityByIndex(kind, 1);
    user->SetAuthorityByIndex(14, 0); // sequences
    user->SetAuthorityByIndex(25, 0); // the grid layouts
    user->SetAuthorityByIndex(27, 0); // user-defined layouts
    // The list takes over the account. It has to be in there before SetCurrentUser, which gets
    // only the name; a name not in the list falls back to the default account, as shown further
    // down.
    g_AccountList.push_back(std::move(user));
    g_UACManager.SetCurrentUser(QStringLiteral("user"));
    m_frame->EnableDisplayModeGroup(true);
    // Both the sequence combo and its interval depend on right 14, so both are expected off
    // although they are asked on here.
    Wall().EnableSequenceCombo(true);
    Wall().EnableIntervalEdit(true);
    Wall().EnableConnectButton(true);
    struct Row {
        int id;
        bool enabled;
    };
    const Row rows[] = {
        { cmd::kLayout1x1, false },
        { cmd::kLayout3x3, false },
        { cmd::kLayout8x8, false },
        { cmd::kLayout9x9, false }, // 9X9 follows the grid right like the others
        { cmd::kFullScreen, true },
        { cmd::kUserDefinedLayout, false },
        { cmd::kSequenceCombo, false },
        { cmd::kSequenceInterval, false },
        { cmd::kWallConnect, true },
    };
    // The failure text carries the command ID, which tells the rows apart.
    for (const Row& row : rows)
        EXPECT_EQ(Ribbon().State(row.id).enabled, row.enabled) << row.id;
    Wall().EnableConnectButton(false);
    EXPECT_FALSE(Ribbon().State(cmd::kWallConnect).enabled) << "asking off always disables";
    EXPECT_TRUE(Ribbon().State(cmd::kSequenceCombo).manualUpdate);

    // No account of that name: the default account's rights decide.
    g_UACManager.SetCurrentUser(QStringLiteral("nobody"));
    // The expected value is asked from a default account instead of being written down, so the
    // test still holds if the default rights change.
    Wall().EnableSequenceCombo(true);
    EXPECT_EQ(Ribbon().State(cmd::kSequenceCombo).enabled,
        CAccount().HasAuthority_SeqManager_SeqSetting());
    g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    // The same request now succeeds, so the refusals above came from the account and not from the
    // control.
    Wall().EnableSequenceCombo(true);
    EXPECT_TRUE(Ribbon().State(cmd::kSequenceCombo).enabled);
}
