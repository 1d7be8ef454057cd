// The device tab in the real main window on the simulator's demo world: the ribbon's Add NVR,
// Modify and Delete, the tree's Reconnect and the Delete key.
#include "mainframe/MainFrame.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"

#include "cameractl/CamInfoDlg.h"
#include "cameractl/TasklPanelDlg.h"
#include "controls/BasicListCtrl.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devicemgmt/SearchDevicesDlg.h"
#include "devicemgmt/VyraClientControl.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/users/UsersController.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/VyraTypes.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tests/devicemgmt/LanResponder.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace vyra;

namespace {

class MainFrameDeviceTabTest : public test::ClientFrameFixture {
protected:
    MainFrameDeviceTabTest()
        : ClientFrameFixture(QStringLiteral("devtab"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        MessageBox::SetAutoAnswer(IDOK);
        StartFrameAndDocument();
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void TearDown() override
    {
        MessageBox::SetAutoAnswer(IDYES);
        ClientFrameFixture::TearDown();
    }
    QByteArray Setting() const
    {
        QByteArray plain;
        DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain);
        return plain;
    }
    void Fill(CAddNVRDlg* add, const QStringList& values)
    {
        const char* ids[] = { "1018", "1020", "1026", "1022", "1024" };
        for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
            add->findChild<QLineEdit*>(QString::fromLatin1(ids[i]))->setText(values[i]);
    }
    QTreeWidgetItem* Item(const QString& text)
    {
        const auto found = Tab()->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    CDeviceDlg* Tab() { return m_frame->Links().DeviceTab().DeviceTab(); }
};

} // namespace

TEST_F(MainFrameDeviceTabTest, AddModifyReconnectAndDeleteFromTheMainWindow)
{
    ASSERT_TRUE(Tab());
    EXPECT_EQ(m_frame->GetPaneDialog(kPaneDevice), Tab());
    // 61502 (enabled by the root's selection), fields by id, OK.
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAddNvr));
    CAddNVRDlg* add = Tab()->AddDialog();
    ASSERT_TRUE(add->isVisible());
    Fill(add, { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" });
    add->accept();
    QTreeWidgetItem* nvrItem = Item(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(nvrItem);
    EXPECT_EQ(CDevicePanel::ItemIcon(nvrItem), 4);
    EXPECT_EQ(nvrItem->childCount(), 4);
    EXPECT_TRUE(Setting().contains("S-NVR East"));

    // 309 with a wrong password: the message, the NVR stays marked lost (icon 3).
    Tab()->Tree()->SelectItem(nvrItem);
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kModifyDevice));
    CModifyNVRDlg* modify = Tab()->ModifyDialog();
    ASSERT_TRUE(modify->isVisible());
    modify->Edit(CModifyNVRDlg::Password)->setText(QStringLiteral("wrong"));
    MessageBox::ClearShownTexts();
    modify->accept();
    QTest::qWait(0);
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList({ "Invalid Username and Password!" }));
    nvrItem = Item(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(nvrItem);
    EXPECT_EQ(CDevicePanel::ItemIcon(nvrItem), 3);
    EXPECT_TRUE(m_frame->GetRibbonBar()->isEnabled());

    // The password mended by modify, then 32862 reconnects.
    Tab()->Tree()->SelectItem(nvrItem);
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kModifyDevice));
    modify->Edit(CModifyNVRDlg::Password)->setText(QStringLiteral("admin"));
    modify->accept();
    QTest::qWait(0);
    nvrItem = Item(QStringLiteral("S-NVR East"));
    Tab()->Tree()->SelectItem(nvrItem);
    EXPECT_TRUE(m_frame->OnCommand(cmd::kReconnectDevice, {}));
    QTest::qWait(0);
    nvrItem = Item(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(nvrItem);
    EXPECT_EQ(CDevicePanel::ItemIcon(nvrItem), 4);

    // The Delete key: gone from the tree, the manager and setting.xml.
    vyrasim::SimControl::ClearCallLog();
    Tab()->Tree()->SelectItem(nvrItem);
    QTest::keyClick(Tab()->Tree(), Qt::Key_Delete);
    QTest::qWait(0);
    EXPECT_FALSE(Item(QStringLiteral("S-NVR East")));
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 0);
    EXPECT_FALSE(Setting().contains("S-NVR East"));
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount("127.0.0.1:18000"), 0);
}

// Every way "Add NVR" can fail says why and keeps what was typed; an NVR at the address and
// port of one already listed is refused before anything connects.
TEST_F(MainFrameDeviceTabTest, AddNvrSaysWhyItFailsAndRefusesADuplicate)
{
    ASSERT_TRUE(Tab());
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAddNvr));
    CAddNVRDlg* add = Tab()->AddDialog();
    ASSERT_TRUE(add->isVisible());
    // The first connect of the case "a code without words" gets a code nobody names.
    const auto refuseOnce = [] { vyrasim::SimControl::RefuseConnect("127.0.0.1:18000", -7, 1); };
    struct Case {
        const char* what;
        QStringList fields;
        QString message;
    };
    const Case cases[] = {
        { "a camera's address", { "Door", "127.0.0.1", "18081", "admin", "admin" },
            "The device at this address is not an NVR." },
        { "nobody at the port", { "Door", "127.0.0.1", "18999", "admin", "admin" }, "Invalid url" },
        { "a wrong password", { "East", "127.0.0.1", "18000", "admin", "wrong" },
            "Invalid Username and Password!" },
        { "a code without words", { "East", "127.0.0.1", "18000", "admin", "admin" },
            "The device could not be connected (error -7)." },
    };
    for (const Case& c : cases) {
        if (c.message.contains(QLatin1String("error -7")))
            refuseOnce();
        Fill(add, c.fields);
        MessageBox::ClearShownTexts();
        add->accept();
        EXPECT_EQ(MessageBox::ShownTexts(), QStringList { c.message }) << c.what;
        EXPECT_TRUE(add->isVisible()) << c.what;
        EXPECT_EQ(add->Edit(CAddNVRDlg::Address)->text(), c.fields[1]) << c.what;
        EXPECT_EQ(add->Edit(CAddNVRDlg::Port)->text(), c.fields[2]) << c.what;
        EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 0) << c.what;
    }

    // Added once; the same address and port again (another name, the host in capitals) is
    // refused without a connection, and the list keeps one NVR.
    Fill(add, { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" });
    add->accept();
    ASSERT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 1);
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAddNvr));
    ASSERT_TRUE(add->isVisible());
    Fill(add, { "East again", "127.0.0.1", "18000", "admin", "admin" });
    MessageBox::ClearShownTexts();
    vyrasim::SimControl::ClearCallLog();
    add->accept();
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList { "Already in Site List" });
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 1);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount("127.0.0.1:18000"), 1);
    EXPECT_FALSE(Item(QStringLiteral("East again")));
    // Another port of the same host is another device.
    Tab()->OnPanelCommand(32782); // "Add Camera"
    ASSERT_TRUE(add->isVisible());
    // A camera of another maker where the maker's camera was asked for.
    Fill(add, { "Loading Bay", "127.0.0.1", "18082", "admin", "admin" });
    MessageBox::ClearShownTexts();
    add->accept();
    EXPECT_EQ(MessageBox::ShownTexts(),
        QStringList { "The device at this address is not a camera of the chosen brand." });
    Fill(add, { "Front Door", "127.0.0.1", "18081", "admin", "admin" });
    MessageBox::ClearShownTexts();
    add->accept();
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty());
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 2);
}

// Deleting many devices disconnects them side by side: each waits for its own reconnect to go
// idle, and a device whose reconnect is still busy holds up no other.
// An address where the engine finds no NVR: the message tells a name that is not found, a
// refused connection and a device that never answers apart, so the operator knows which field
// to check; nothing is added. A name of the NVR's address ("localhost") reaches it.
TEST_F(MainFrameDeviceTabTest, AddNvrTellsANameNotFoundARefusalAndNoAnswerApart)
{
    // A port on 127.0.0.1 that listens and never accepts: the system completes the connection,
    // and nobody ever says a word.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int silentPort = ntohs(address.sin_port);
    vyrasim::SimControl::SetReach(true, 500);
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAddNvr));
    CAddNVRDlg* add = Tab()->AddDialog();
    ASSERT_TRUE(add->isVisible());
    const struct {
        const char* what;
        QString address;
        int port;
        QString message;
    } cases[] = {
        { "a name that does not resolve", "nohost.invalid", 18000,
            "The address could not be found: check the host name or IP address." },
        { "a closed port", "127.0.0.1", test::ClosedLoopbackPort(),
            "The connection was refused: nothing answers at this port." },
        { "a port that accepts and never answers", "127.0.0.1", silentPort,
            "The device did not answer in time: check that it is on and reachable at this "
            "address." },
    };
    for (const auto& c : cases) {
        Fill(add, { "East", c.address, QString::number(c.port), "admin", "admin" });
        MessageBox::ClearShownTexts();
        add->accept();
        EXPECT_EQ(MessageBox::ShownTexts(), QStringList { c.message }) << c.what;
        EXPECT_TRUE(add->isVisible()) << c.what;
        EXPECT_EQ(add->Edit(CAddNVRDlg::Address)->text(), c.address) << c.what;
        EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 0) << c.what;
    }
    Fill(add, { "East", "localhost", "18000", "admin", "admin" });
    MessageBox::ClearShownTexts();
    add->accept();
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList {});
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 1);
    EXPECT_TRUE(Item(QStringLiteral("East")));
    ::close(silent);
}

TEST_F(MainFrameDeviceTabTest, DeletingManyDisconnectsEachAfterItsOwnReconnectInParallel)
{
    Tab()->OnPanelCommand(32782); // the tree's "Add Camera"
    Fill(Tab()->AddDialog(), { "Front Door", "127.0.0.1", "18081", "admin", "admin" });
    Tab()->AddDialog()->accept();
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAddNvr));
    Fill(Tab()->AddDialog(), { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" });
    Tab()->AddDialog()->accept();
    CDeviceManager& devices = m_doc->GetDeviceManager();
    ASSERT_EQ(devices.GetDeviceCount(true), 2);
    std::shared_ptr<CDevice> camera, nvr;
    for (const auto& d : *devices.Devices())
        (d->GetType() == CDevice::TypeNVR ? nvr : camera) = d;
    ASSERT_TRUE(camera && nvr);
    auto up = [](const std::shared_ptr<CDevice>& d) {
        return d->GetType() == CDevice::TypeNVR ? static_cast<CNVSInfo*>(d.get())->IsConnected()
                                                : static_cast<CSiteInfo*>(d.get())->IsConnected();
    };
    ASSERT_TRUE(up(camera) && up(nvr));
    // The NVR's reconnect thread is in the middle of an attempt.
    nvr->SetReconnectIdle(false);

    // While the page waits: the camera goes although the NVR's reconnect is busy; the NVR stays
    // until its reconnect is idle.
    bool cameraWentFirst = false;
    bool nvrWaited = true;
    QElapsedTimer since;
    since.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (nvr->IsReconnectIdle())
            return;
        if (!up(nvr))
            nvrWaited = false;
        if (!up(camera) || since.elapsed() > 10000) {
            cameraWentFirst = !up(camera) && up(nvr);
            nvr->SetReconnectIdle(true); // the attempt ends
        }
    });
    watch.start(5);

    // The NVR is the current item (117 is on for it), the camera selected beside it.
    Tab()->Tree()->SelectItem(Item(QStringLiteral("S-NVR East")));
    Item(QStringLiteral("Front Door"))->setSelected(true);
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kDeleteDevice));
    watch.stop();
    EXPECT_TRUE(cameraWentFirst);
    EXPECT_TRUE(nvrWaited) << "the NVR was disconnected during its reconnect";
    EXPECT_FALSE(up(camera));
    EXPECT_FALSE(up(nvr));
    EXPECT_EQ(devices.GetDeviceCount(true), 0);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
}

// A search round that finds nothing says so once it has ended; a round that finds a device
// does not.
TEST_F(MainFrameDeviceTabTest, SearchOnANetworkWithoutDevicesSaysNoneWasFound)
{
    ASSERT_TRUE(Tab());
    LanResponder nobody({});
    CVyraClientControl& control = m_frame->GetClientControl();
    control.SetSearchNet(LoopbackNet(nobody.Port(), 300));
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSearchDevice));
    CSearchDevicesDlg* search = Tab()->SearchDialog();
    ASSERT_TRUE(search && search->isVisible());
    QLabel* notice = search->EmptyNotice();
    EXPECT_FALSE(notice->isVisible()) << "nothing is said while the round runs";
    ASSERT_TRUE(WaitPumping([&] { return notice->isVisible(); }, 10000));
    EXPECT_EQ(notice->text(), "No device was found.");
    EXPECT_EQ(search->List()->RowCount(), 0);
    EXPECT_GT(nobody.Requests(), 0) << "the round did ask";
    EXPECT_TRUE(
        search->grab().save(test::ShotsDir() + QStringLiteral("/search-devices-none-found.png")));
    search->hide();

    LanResponder one({ { "S-NVR East", "00:1B:FE:40:00:01", "127.0.0.1", "QV100", "18000" } });
    control.SetSearchNet(LoopbackNet(one.Port(), 300));
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSearchDevice));
    EXPECT_FALSE(notice->isVisible());
    ASSERT_TRUE(WaitPumping([&] { return control.IsSearchDone(); }, 10000));
    QApplication::processEvents();
    search->UpdateEmptyNotice(); // what the dialog's timer does next
    EXPECT_EQ(search->List()->RowCount(), 1);
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(MainFrameDeviceTabTest, AddedCameraIsProbedAndTheTreeMenuDeletesIt)
{
    ASSERT_TRUE(Tab());
    // The demo cameras on ports of this test's own: the client may run on this machine.
    const auto ports = vyrasim::SimControl::ServeCameraCgisOnOwnPorts();
    const auto stop = qScopeGuard([] { vyrasim::SimControl::StopCameraCgis(); });
    ASSERT_TRUE(ports.count("127.0.0.1:18081"));
    // The tree's "Add Camera" (menu 316).
    Tab()->OnPanelCommand(32782);
    CAddNVRDlg* add = Tab()->AddDialog();
    ASSERT_TRUE(add->isVisible());
    EXPECT_EQ(add->Mode(), 1);
    Fill(add,
        { "Front Door", "127.0.0.1", QString::number(ports.at("127.0.0.1:18081")), "admin",
            "admin" });
    add->accept();
    QTreeWidgetItem* item = Item(QStringLiteral("Front Door"));
    ASSERT_TRUE(item);
    EXPECT_EQ(CDevicePanel::ItemIcon(item), 1);
    CDevice* camera = nullptr;
    ASSERT_TRUE(
        m_doc->GetDeviceManager().FindDevice(CDevicePanel::DeviceData(item)->m_strKey, camera));
    EXPECT_EQ(camera->GetMAC(), QStringLiteral("00:1B:FE:10:00:01"));

    // A camera selected: the ribbon's 117 is off; the tree's "Delete Camera" deletes it.
    Tab()->Tree()->SelectItem(item);
    EXPECT_FALSE(m_frame->GetRibbonBar()->Execute(cmd::kDeleteDevice));
    Tab()->OnPanelCommand(61459);
    QTest::qWait(0);
    EXPECT_FALSE(Item(QStringLiteral("Front Door")));
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 0);
}

// A camera whose second stream is switched off (its CRLF answer says "CH2.video.enabled=0")
// is added with its first stream only: nothing offers the other one, and its Device Info shows
// the first stream's format.
TEST_F(MainFrameDeviceTabTest, AddedCameraKeepsNoSecondStreamItHasSwitchedOff)
{
    ASSERT_TRUE(Tab());
    const auto ports = vyrasim::SimControl::ServeCameraCgisOnOwnPorts();
    const auto stop = qScopeGuard([] { vyrasim::SimControl::StopCameraCgis(); });
    ASSERT_TRUE(ports.count("127.0.0.1:18085"));
    Tab()->OnPanelCommand(32782);
    CAddNVRDlg* add = Tab()->AddDialog();
    Fill(add,
        { "Server Room", "127.0.0.1", QString::number(ports.at("127.0.0.1:18085")), "admin",
            "admin" });
    add->accept();
    QTreeWidgetItem* item = Item(QStringLiteral("Server Room"));
    ASSERT_TRUE(item);
    CDevice* device = nullptr;
    ASSERT_TRUE(
        m_doc->GetDeviceManager().FindDevice(CDevicePanel::DeviceData(item)->m_strKey, device));
    auto* camera = static_cast<CSiteInfo*>(device);
    int w = 0, h = 0;
    camera->GetResolution(0, w, h);
    EXPECT_EQ(QSize(w, h), QSize(640, 480));
    EXPECT_FALSE(camera->HasSecondStream());
    // Selected in the tree: the task pane's Device Info shows the format of the stream it
    // plays, whichever stream index it keeps for a second stream.
    for (const int index : { 0, 1 }) {
        camera->SetStreamIndex(index, false);
        Tab()->Tree()->SelectItem(Tab()->Tree()->topLevelItem(0));
        Tab()->Tree()->SelectItem(Item(QStringLiteral("Server Room")));
        CCamInfoDlg* info = m_frame->Links().CameraControl().TaskPane()->InfoPage();
        EXPECT_EQ(info->Label(1015)->text(), QStringLiteral("JPEG")) << index;
        EXPECT_EQ(info->Label(1012)->text(), QStringLiteral("640x480")) << index;
    }
}

// The tree's Delete (61459) asks the one-device question for one selected item and the
// many-items question for more; Cancel deletes nothing.
TEST_F(MainFrameDeviceTabTest, DeleteAsksForOneOrForManyBySelection)
{
    Tab()->OnPanelCommand(32782); // the tree's "Add Camera"
    Fill(Tab()->AddDialog(), { "Front Door", "127.0.0.1", "18081", "admin", "admin" });
    Tab()->AddDialog()->accept();
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAddNvr));
    Fill(Tab()->AddDialog(), { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" });
    Tab()->AddDialog()->accept();
    struct Case {
        bool withNvr; // the NVR selected beside the camera
        const char* question;
    };
    const Case cases[] = {
        { false, "Are you sure to delete this camera \"Front Door\"?" },
        { true, "Are you sure you want to delete these 2 items?" },
    };
    MessageBox::SetAutoAnswer(IDCANCEL);
    for (const Case& c : cases) {
        QTreeWidgetItem* camera = Item(QStringLiteral("Front Door"));
        QTreeWidgetItem* nvr = Item(QStringLiteral("S-NVR East"));
        ASSERT_TRUE(camera && nvr) << "Cancel keeps them";
        Tab()->Tree()->SelectItem(camera);
        nvr->setSelected(c.withNvr);
        MessageBox::ClearShownTexts();
        Tab()->OnPanelCommand(61459);
        QTest::qWait(0);
        EXPECT_EQ(MessageBox::ShownTexts(), QStringList { QString::fromLatin1(c.question) });
    }
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 2);
}

// The Delete key deletes only what the ribbon and the tree's menu would offer to delete: the
// account holds the "Delete device" right, may use every device selected, and the tree is the
// Liveview page's. Anything else keeps the devices, asks nothing and saves nothing.
TEST_F(MainFrameDeviceTabTest, DeleteKeyHonoursTheRightTheDenyListAndThePage)
{
    ASSERT_TRUE(Tab());
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    // An NVR and a camera, by the tree's "Add NVR" and "Add Camera".
    const struct {
        int command;
        QStringList fields;
    } devices[] = { { 32776, { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" } },
        { 32782, { "Front Door", "127.0.0.1", "18081", "admin", "admin" } } };
    struct Case {
        const char* what;
        int tab;
        bool deleteRight;
        bool denied; // the NVR is on the account's deny list
        bool several; // the camera selected too
        bool deleted;
    } const cases[] = {
        { "one, Liveview", kRibbonTabLiveview, true, false, false, true },
        { "one, no right", kRibbonTabLiveview, false, false, false, false },
        { "one, denied", kRibbonTabLiveview, true, true, false, false },
        { "one, E-map", kRibbonTabEmap, true, false, false, false },
        { "one, Video Wall", kRibbonTabVideoWall, true, false, false, false },
        { "two, Liveview", kRibbonTabLiveview, true, false, true, true },
        { "two, no right", kRibbonTabLiveview, false, false, true, false },
        { "two, one denied", kRibbonTabLiveview, true, true, true, false },
        { "two, E-map", kRibbonTabEmap, true, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The administrator puts back what an earlier row deleted.
        g_AccountList.resize(1);
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("admin")));
        m_frame->Controllers().users->ApplyUserRights();
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
        for (const auto& d : devices) {
            if (Item(d.fields[0]))
                continue;
            Tab()->Tree()->SelectItem(Tab()->Tree()->topLevelItem(0));
            Tab()->OnPanelCommand(d.command);
            Fill(Tab()->AddDialog(), d.fields);
            Tab()->AddDialog()->accept();
            ASSERT_TRUE(Item(d.fields[0]));
        }
        const QString nvrKey
            = CDevicePanel::DeviceData(Item(QStringLiteral("S-NVR East")))->m_strKey;

        // A Power User with every right but the ones the row takes away.
        auto user = std::make_unique<CAccount>(QStringLiteral("u"), QStringLiteral("p"), 1);
        for (int i = 0; i < 42; ++i)
            user->SetAuthorityByIndex(i, i == 2 && !c.deleteRight ? 0 : 1);
        if (c.denied)
            user->SetDeviceList({ nvrKey });
        g_AccountList.push_back(std::move(user));
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("u")));
        m_frame->Controllers().users->ApplyUserRights();
        ASSERT_TRUE(ribbon->SelectTab(c.tab));

        QTreeWidgetItem* nvr = Item(QStringLiteral("S-NVR East"));
        QTreeWidgetItem* camera = Item(QStringLiteral("Front Door"));
        ASSERT_TRUE(nvr && camera);
        Tab()->Tree()->SelectItem(nvr);
        camera->setSelected(c.several);
        ASSERT_EQ(Tab()->Tree()->SelectedCount(), c.several ? 2 : 1);
        MessageBox::ClearShownTexts();
        QTest::keyClick(Tab()->Tree(), Qt::Key_Delete);
        QTest::qWait(0);

        const int left = c.deleted ? (c.several ? 0 : 1) : 2;
        EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), left);
        EXPECT_EQ(Setting().contains("S-NVR East"), !c.deleted);
        EXPECT_EQ(Setting().contains("Front Door"), !(c.deleted && c.several));
        EXPECT_EQ(vyrasim::SimControl::ConnectionCount("127.0.0.1:18000") > 0, !c.deleted);
        if (!c.deleted)
            EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
                << MessageBox::ShownTexts().join('|').toStdString();
    }
}

// The ribbon's device buttons follow the tree: an NVR may be deleted and modified from the
// ribbon; a camera or an NVR's channel may not. Modify reaching the frame with a channel
// selected changes nothing: the channel goes on playing on its NVR's connection.
TEST_F(MainFrameDeviceTabTest, RibbonModifyIsForAnNvrAndLeavesItsChannelsPlaying)
{
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kAddNvr));
    Fill(Tab()->AddDialog(), { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" });
    Tab()->AddDialog()->accept();
    Tab()->OnPanelCommand(32782); // the tree's "Add Camera"
    Fill(Tab()->AddDialog(), { "Front Door", "127.0.0.1", "18081", "admin", "admin" });
    Tab()->AddDialog()->accept();
    QTreeWidgetItem* nvrItem = Item(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(nvrItem && nvrItem->childCount() > 0);
    QTreeWidgetItem* channelItem = nvrItem->child(0);
    auto buttons = [&] {
        ribbon->RunIdleUpdate();
        std::string mask;
        for (int id : { cmd::kAddNvr, cmd::kDeleteDevice, cmd::kModifyDevice, cmd::kSearchDevice })
            mask += ribbon->State(id).enabled ? '1' : '0';
        return mask;
    };
    const struct {
        const char* what;
        QTreeWidgetItem* item;
        const char* buttons; // add, delete, modify, search
    } cases[] = {
        { "an NVR", nvrItem, "1111" },
        { "a channel", channelItem, "1001" },
        { "a camera", Item(QStringLiteral("Front Door")), "1001" },
        { "the device root", Tab()->Tree()->topLevelItem(0), "1001" },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.item) << c.what;
        Tab()->Tree()->SelectItem(c.item);
        EXPECT_EQ(buttons(), c.buttons) << c.what;
    }

    Tab()->Tree()->SelectItem(channelItem);
    const QString channelKey = CDevicePanel::DeviceData(channelItem)->m_strKey;
    auto channel = [&]() -> CSiteInfo* {
        CDevice* device = nullptr;
        return m_doc->GetDeviceManager().FindDevice(channelKey, device)
            ? static_cast<CSiteInfo*>(device)
            : nullptr;
    };
    ASSERT_TRUE(channel() && channel()->GetConnectionID() >= 0);
    EXPECT_FALSE(ribbon->Execute(cmd::kModifyDevice));
    m_frame->OnCommand(cmd::kModifyDevice, {});
    CModifyNVRDlg* modify = Tab()->ModifyDialog();
    EXPECT_FALSE(modify->isVisible());
    if (modify->isVisible())
        modify->accept(); // what the operator did with the values as they were
    QTest::qWait(0);
    ASSERT_TRUE(channel());
    EXPECT_GE(channel()->GetConnectionID(), 0);
    EXPECT_FALSE(channel()->IsConnectionLost());
    EXPECT_FALSE(channel()->IsReconnectPaused());
    EXPECT_TRUE(m_frame->GetRibbonBar()->isEnabled());

    // The NVR itself: the dialog opens; Cancel lets its reconnect run again.
    nvrItem = Item(QStringLiteral("S-NVR East"));
    Tab()->Tree()->SelectItem(nvrItem);
    ASSERT_TRUE(ribbon->Execute(cmd::kModifyDevice));
    ASSERT_TRUE(modify->isVisible());
    modify->reject();
    CDevice* nvr = Tab()->DeviceOf(Item(QStringLiteral("S-NVR East")));
    ASSERT_TRUE(nvr);
    EXPECT_FALSE(nvr->IsReconnectPaused());
}

// Add Camera of the ONVIF brand tells a name that is not found, a refused port and a port that
// accepts and never answers apart, with Add NVR's words; nothing is added.
TEST_F(MainFrameDeviceTabTest, AddOnvifCameraTellsANameNotFoundARefusalAndNoAnswerApart)
{
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int silentPort = ntohs(address.sin_port);
    vyrasim::SimControl::SetReach(true, 500);
    Tab()->OnPanelCommand(32782); // the tree's "Add Camera"
    CAddNVRDlg* add = Tab()->AddDialog();
    ASSERT_TRUE(add->isVisible());
    auto* brand = add->findChild<QComboBox*>(QStringLiteral("1050"));
    ASSERT_TRUE(brand);
    brand->setCurrentText(QStringLiteral("ONVIF"));
    ASSERT_EQ(add->Brand(), QStringLiteral("ONVIF"));
    const struct {
        const char* what;
        QString address;
        int port;
        QString message;
    } cases[] = {
        { "a name that does not resolve", "nohost.invalid", 80,
            "The address could not be found: check the host name or IP address." },
        { "a closed port", "127.0.0.1", test::ClosedLoopbackPort(),
            "The connection was refused: nothing answers at this port." },
        { "a port that accepts and never answers", "127.0.0.1", silentPort,
            "The device did not answer in time: check that it is on and reachable at this "
            "address." },
    };
    for (const auto& c : cases) {
        Fill(add, { "Gate", c.address, QString::number(c.port), "admin", "admin" });
        MessageBox::ClearShownTexts();
        add->accept();
        EXPECT_EQ(MessageBox::ShownTexts(), QStringList { c.message }) << c.what;
        EXPECT_TRUE(add->isVisible()) << c.what;
        EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 0) << c.what;
    }
    ::close(silent);
}
