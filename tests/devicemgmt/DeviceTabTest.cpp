// The device tab over a device manager of its own: icons, menus, the tree of each ribbon page,
// find, the drag block and the add dialog's checks.
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceMenus.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeBuilder.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/FindControl.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devices/DeviceClock.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Waits.h"
#include "platform/core/WallClock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/VyraTypes.h"
#include "tests/common/RecordingDeviceTabHost.h"
#include "tests/common/ScriptedTcpServer.h"
#include "platform/ui/DragFormats.h"
#include "tests/common/TestEnv.h"

#include <climits>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

using namespace vyra;

namespace {

class DeviceTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.activeMap = true;
        vyrasim::SimControl::Reset();
        MessageBox::ClearShownTexts();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        m_page.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        MessageBox::SetAutoAnswer(0);
        vyrasim::SimControl::Reset();
    }

    CAccount& Admin() { return *g_AccountList.front(); }

    CNVSInfo* AddNvr(const QString& plugin, const QString& name, int channels)
    {
        QString id;
        auto* nvr = static_cast<CNVSInfo*>(m_host.devices.CreateDevice(2, plugin, name, id));
        for (int i = 0; i < channels; ++i) {
            QString site;
            nvr->AddChannel(QStringLiteral("%1 ch%2").arg(name).arg(i + 1), site);
        }
        return nvr;
    }
    CSiteInfo* AddCamera(const QString& name)
    {
        QString id;
        return static_cast<CSiteInfo*>(
            m_host.devices.CreateDevice(1, QStringLiteral("Mollavex"), name, id));
    }
    CDeviceDlg& Page()
    {
        if (!m_page)
            m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
        return *m_page;
    }
    // Item text and icon, depth first, one line per item, indented by level.
    QStringList Dump()
    {
        QStringList out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out << QStringLiteral("%1%2 %3")
                       .arg(QString(depth, QLatin1Char(' ')), item->text(0))
                       .arg(CDevicePanel::ItemIcon(item));
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < Page().Tree()->topLevelItemCount(); ++i)
            walk(Page().Tree()->topLevelItem(i), 0);
        return out;
    }

    test::RecordingDeviceTabHost m_host;
    std::unique_ptr<CDeviceDlg> m_page;
};

TEST(DeviceTreeIcons, StateTable)
{
    struct Case {
        bool nvr;
        int family; // the NVR's, or the channel's NVR's; 0 for a direct camera
        bool lost, allowed, shown;
        int icon;
    } cases[] = {
        { true, 2, false, true, false, 0 },
        { true, 4, false, true, false, 4 },
        { true, 4, true, true, false, 3 },
        { false, 0, false, true, true, 1 }, // a direct camera never shows "shown"
        { false, 0, true, true, true, 3 },
        { false, 2, false, true, true, 12 },
        { false, 2, false, false, true, 1 },
        { false, 2, true, false, false, 3 }, // lost whatever the rights
        { false, 4, false, true, true, 5 },
        { false, 4, false, false, true, 6 }, // shown but not allowed
        { false, 4, false, true, false, 6 }, // tiles ignored
        { false, 4, true, false, true, 3 },
    };
    for (const Case& c : cases) {
        const int icon = c.nvr ? devtree::NvrIcon(c.lost, c.family)
                               : devtree::CameraIcon(c.lost, c.family, c.allowed, c.shown);
        EXPECT_EQ(icon, c.icon) << c.nvr << c.family << c.lost << c.allowed << c.shown;
    }
}

TEST_F(DeviceTabTest, MenusByPageSubjectCountAndRights)
{
    using Q = DeviceMenuQuery;
    CAccount guest; // no rights at all
    struct Case {
        int mode;
        int count;
        Q::Subject subject;
        bool connected;
        bool admin;
        int menu;
        std::vector<std::pair<int, bool>> entries; // id, enabled
    } cases[] = {
        { 0, 1, Q::Channel, true, true, 0, {} },
        { 0, 0, Q::None, true, true, 0, {} },
        { 1, 1, Q::Device, true, true, 0, {} },
        { 2, 1, Q::DeviceRoot, true, true, 0, {} },
        { 3, 1, Q::DeviceRoot, true, true, 0, {} },
        { 0, 1, Q::DeviceRoot, true, true, 316,
            { { 32776, true }, { 32782, true }, { 32786, true }, { 32871, true },
                { 32832, true } } },
        { 0, 1, Q::DeviceRoot, true, false, 316,
            { { 32776, false }, { 32782, false }, { 32786, true }, { 32871, false },
                { 32832, false } } },
        { 0, 2, Q::Device, true, true, 315,
            { { 32862, false }, { 61458, false }, { 61459, true }, { 32786, false },
                { 32885, false } } },
        { 3, 1, Q::Device, false, true, 315, { { 32786, false } } },
        { 2, 1, Q::Device, true, true, 315, { { 32862, true }, { 61458, true }, { 32885, true } } },
        { 0, 1, Q::GroupRoot, true, false, 437, { { 32818, false } } },
        { 0, 1, Q::Layout, true, true, 442, { { 32831, true }, { 32827, true } } },
        { 0, 3, Q::Group, true, true, 436, { { 32817, true } } },
    };
    for (const Case& c : cases) {
        Q q;
        q.mode = c.mode;
        q.selectedCount = c.count;
        q.subject = c.subject;
        q.connected = c.connected;
        q.isNvr = true;
        const DeviceMenu menu = BuildDeviceMenu(q, c.admin ? Admin() : guest);
        EXPECT_EQ(menu.menuId, c.menu) << c.mode << " " << c.subject;
        ASSERT_EQ(menu.entries.size(), c.entries.size()) << c.mode << " " << c.subject;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(menu.entries[i].id, c.entries[i].first);
            EXPECT_EQ(menu.entries[i].enabled, c.entries[i].second) << menu.entries[i].id;
        }
    }
}

TEST_F(DeviceTabTest, TreeOfEachPage)
{
    CNVSInfo* moll = AddNvr(QStringLiteral("MollNVRLV"), QStringLiteral("VU-RAD"), 2);
    CNVSInfo* kest = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR"), 2);
    CSiteInfo* camera = AddCamera(QStringLiteral("Door"));
    CNVSInfo* playback = AddNvr(QStringLiteral("KestNVRPB"), QStringLiteral("Replay"), 2);
    // The playback page lists only the channels its playback opened (number -1).
    playback->GetChannelAt(1)->SetNVRChannelNumber(3);
    playback->GetChannelAt(0)->SetNVRChannelNumber(-1);
    kest->GetChannelAt(1)->SetConnectionLost(true);
    QWidget window;
    window.resize(100, 100);
    ASSERT_TRUE(m_host.viewers.AddViewer(0, &window, moll->GetChannelAt(0)->GetFullID(), 100, 100,
        nullptr, false, 0, QString(), false));
    m_host.onMap.insert(camera->GetFullID());

    Page().BuildDeviceTree();
    EXPECT_EQ(Dump(),
        QStringList({ "My Vyra 2", " VU-RAD 0", "  VU-RAD ch1 12", "  VU-RAD ch2 1", " S-NVR 4",
            "  S-NVR ch1 6", "  S-NVR ch2 3", " Door 1", "Group Management 7" }));
    // Every device and channel (not the playback driver) is listed once.
    EXPECT_EQ(Page().DeviceItems().size(), 8);

    m_host.tab = 102;
    Page().SetTreeMode(2);
    Page().BuildDeviceTree();
    EXPECT_EQ(Dump().filter(QStringLiteral("Door")), QStringList({ " Door 10" }));
    EXPECT_FALSE(Page().FindGroupRootItem());

    m_host.tab = 137;
    Page().SetTreeMode(1);
    Page().BuildDeviceTree();
    EXPECT_EQ(Dump(), QStringList({ "My Vyra 2", " Replay 3", "  Replay ch1 6" }));
    EXPECT_EQ(playback->GetChannelCount(), 2); // the NVR's own list stays

    // Rights: a channel the account may not use is grey and never "shown".
    m_host.tab = 106;
    Page().SetTreeMode(0);
    Admin().SetDeviceList({ moll->GetChannelAt(0)->GetFullID() });
    Page().BuildDeviceTree();
    QTreeWidgetItem* refused = Page().FindDeviceItem(moll->GetChannelAt(0)->GetFullID());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->foreground(0).color(), QColor(204, 204, 204));
    Page().UpdateDeviceTreeState(moll, false);
    EXPECT_EQ(CDevicePanel::ItemIcon(refused), 1);
    Admin().SetDeviceList({});
    Page().UpdateDeviceTreeState(moll, false);
    EXPECT_EQ(CDevicePanel::ItemIcon(refused), 12);
    Page().UpdateDeviceTreeState(moll, true);
    EXPECT_EQ(CDevicePanel::ItemIcon(refused), 1);
}

// On the E-map page a double-click locates the camera on its map; the map's waits may build the
// tree again meanwhile (a device message), and the key it was given stays whole.
TEST_F(DeviceTabTest, CameraLocatedOnTheMapKeepsItsKeyWhenTheTreeIsBuiltAgainMeanwhile)
{
    // A channel's key is made for its item (the NVR's ID and the channel's).
    CNVSInfo* nvr = AddNvr(QStringLiteral("MollNVRLV"), QStringLiteral("VU-RAD"), 2);
    CSiteInfo* camera = nvr->GetChannelAt(1).get();
    m_host.onMap.insert(camera->GetFullID());
    m_host.tab = 102;
    Page().SetTreeMode(2);
    Page().BuildDeviceTree();
    QTreeWidgetItem* item = Page().FindDeviceItem(camera->GetFullID());
    ASSERT_TRUE(item);
    ASSERT_TRUE(CDevicePanel::DeviceData(item) && CDevicePanel::DeviceData(item)->m_bOnMap);
    Page().Tree()->SelectItem(item);
    ASSERT_EQ(Page().Tree()->FirstSelectedItem(), item);
    m_host.Clear();
    m_host.duringLocate = [this] { Page().BuildDeviceTree(); };
    Page().OnTreeDoubleClick();
    m_host.duringLocate = nullptr;
    EXPECT_EQ(m_host.Calls(QStringLiteral("LocateCameraOnMap")),
        QStringList { QStringLiteral("LocateCameraOnMap ") + camera->GetFullID() });
}

// On the E-map page a camera placed on a map is located by a double-click whether it is a
// direct camera or an NVR channel, and still after an alarm's blinking has ended.
TEST_F(DeviceTabTest, CameraOnAMapIsLocatedByADoubleClickAlsoAfterItsAlarmBlinked)
{
    CNVSInfo* nvr = AddNvr(QStringLiteral("MollNVRLV"), QStringLiteral("VU-RAD"), 1);
    const QString channel = nvr->GetChannelAt(0)->GetFullID();
    const QString direct = AddCamera(QStringLiteral("Door"))->GetFullID();
    m_host.onMap = { channel, direct };
    m_host.tab = 102;
    ManualWallClock wall(1765700000000);
    Page().SetWallClock(&wall);
    Page().SetTreeMode(2);
    Page().BuildDeviceTree();
    struct Case {
        const char* what;
        QString key;
        bool alarm;
    } cases[] = {
        { "direct camera", direct, false },
        { "channel", channel, false },
        { "direct camera after an alarm", direct, true },
        { "channel after an alarm", channel, true },
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* item = Page().FindDeviceItem(c.key);
        ASSERT_TRUE(item) << c.what;
        if (c.alarm) {
            Page().OnCameraAlarm(c.key);
            Page().OnTimer(2);
            ASSERT_EQ(Page().BlinkCount(), 1u) << c.what;
            wall.Advance(10500);
            Page().OnTimer(2);
            ASSERT_EQ(Page().BlinkCount(), 0u) << c.what;
        }
        EXPECT_EQ(CDevicePanel::ItemIcon(item), int(devtree::kIconOnMap)) << c.what;
        Page().Tree()->SelectItem(item);
        m_host.Clear();
        Page().OnTreeDoubleClick();
        EXPECT_EQ(m_host.Calls(QStringLiteral("LocateCameraOnMap")),
            QStringList { QStringLiteral("LocateCameraOnMap ") + c.key })
            << c.what;
    }
    Page().SetWallClock(nullptr);
}

// The channel items an NVR's refresh puts in are the ones lookups and state updates reach
// afterwards (the old ones are gone).
TEST_F(DeviceTabTest, LookupsReachTheItemsOfARefreshedNvr)
{
    CNVSInfo* nvr = AddNvr(QStringLiteral("MollNVRLV"), QStringLiteral("VU"), 2);
    Page().BuildDeviceTree();
    const QString key = nvr->GetChannelAt(1)->GetFullID();
    ASSERT_TRUE(Page().FindDeviceItem(key));
    ASSERT_TRUE(Page().RefreshNVRItem(nvr));
    QTreeWidgetItem* item = Page().FindDeviceItem(key);
    ASSERT_TRUE(item);
    EXPECT_EQ(Page().DeviceItems().count(item), 1);
    EXPECT_EQ(item->parent(), Page().FindDeviceItem(nvr->GetID()));
    nvr->GetChannelAt(1)->SetConnectionLost(true);
    Page().UpdateDeviceTreeState(nvr, false);
    EXPECT_EQ(CDevicePanel::ItemIcon(item), int(devtree::kIconLost));
}

TEST_F(DeviceTabTest, FindByNameWithOptionsAndWrap)
{
    AddCamera(QStringLiteral("Camera 1"));
    AddCamera(QStringLiteral("CAM-02"));
    AddCamera(QStringLiteral("Webcam"));
    AddCamera(QStringLiteral("Gate"));
    CDeviceDlg& page = Page();
    page.BuildDeviceTree();
    MessageBox::SetAutoAnswer(IDOK);
    CFindControl* find = page.FindBox();
    struct Case {
        bool matchCase, whole;
        int found;
    } cases[] = { { false, false, 3 }, { true, false, 1 }, { false, true, 0 } };
    for (const Case& c : cases) {
        find->findChild<QAbstractButton*>(QStringLiteral("1160"))->setChecked(c.matchCase);
        find->findChild<QAbstractButton*>(QStringLiteral("1161"))->setChecked(c.whole);
        page.Tree()->SelectItem(page.Tree()->topLevelItem(0));
        find->show();
        find->Edit()->setText(QStringLiteral("cam"));
        std::set<QString> names;
        MessageBox::ClearShownTexts();
        for (int i = 0; i < 5; ++i) {
            find->OnFindNext();
            if (QTreeWidgetItem* item = page.Tree()->FirstSelectedItem();
                item && item != page.Tree()->topLevelItem(0))
                names.insert(item->text(0));
        }
        EXPECT_EQ(int(names.size()), c.found) << c.matchCase << c.whole;
        if (c.found == 0) {
            EXPECT_TRUE(MessageBox::ShownTexts().contains(
                QStringLiteral("The specified text was not found until end.")));
        }
        find->hide();
    }
    // Down from the last device wraps to the first; the root is never found.
    find->findChild<QAbstractButton*>(QStringLiteral("1160"))->setChecked(false);
    find->findChild<QAbstractButton*>(QStringLiteral("1161"))->setChecked(false);
    QTreeWidgetItem* root = page.Tree()->topLevelItem(0);
    page.Tree()->SelectItem(root->child(3));
    find->show();
    find->Edit()->setText(QStringLiteral("a"));
    find->OnFindNext();
    EXPECT_EQ(page.Tree()->FirstSelectedItem(), root->child(0));
    // An empty text names the field.
    MessageBox::ClearShownTexts();
    find->Edit()->clear();
    find->OnFindNext();
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList({ "[Find What]  can not be blank" }));
}

// The map is told a drag's key and may answer inside a wait, in which an NVR's reconnect builds
// the tree anew: the drag goes on from the item that carries the key now, or not at all.
TEST_F(DeviceTabTest, ADragWhoseTreeIsBuiltAnewInTheMapsWaitUsesOnlyTheNewItems)
{
    CNVSInfo* nvr = AddNvr(QStringLiteral("MollNVRLV"), QStringLiteral("N"), 2);
    nvr->GetChannelAt(0)->SetConnectionID(2);
    nvr->GetChannelAt(1)->SetConnectionID(3);
    Page().BuildDeviceTree();
    CDevicePanel* tree = Page().Tree();
    const QString key = nvr->GetChannelAt(0)->GetFullID();
    const QString other = nvr->GetChannelAt(1)->GetFullID();
    struct Case {
        const char* name;
        QString currentAfter; // empty: nothing current once the tree is built anew
        bool drags;
    } cases[] = {
        { "the same channel current again", key, true },
        { "another channel current", other, false },
        { "nothing current", {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->setCurrentItem(Page().FindDeviceItem(key));
        const QByteArray block = tree->DragBlockFor(tree->currentItem());
        ASSERT_EQ(block.size(), 1024);
        m_host.duringTreeDrag = [&] {
            Page().BuildDeviceTree();
            tree->setCurrentItem(c.currentAfter.isEmpty() ? nullptr
                                                          : Page().FindDeviceItem(c.currentAfter));
        };
        std::unique_ptr<QDrag> drag(tree->PrepareDrag());
        m_host.duringTreeDrag = nullptr;
        EXPECT_EQ(drag != nullptr, c.drags);
        if (drag)
            EXPECT_EQ(drag->mimeData()->data(QString::fromLatin1(DragFormats::kDeviceKeyMime)), block);
    }
}

TEST_F(DeviceTabTest, DragCarriesTheKeyInAZeroFilledBlock)
{
    CNVSInfo* nvr = AddNvr(QStringLiteral("MollNVRLV"), QStringLiteral("N"), 1);
    CSiteInfo* camera = AddCamera(QStringLiteral("Cam"));
    CSiteInfo* lost = AddCamera(QStringLiteral("Lost"));
    camera->SetConnectionID(3);
    lost->SetConnectionID(4);
    lost->SetConnectionLost(true);
    nvr->GetChannelAt(0)->SetConnectionID(2);
    Page().BuildDeviceTree();
    CDevicePanel* tree = Page().Tree();
    EXPECT_TRUE(tree->DragBlockFor(Page().FindDeviceItem(nvr->GetID())).isEmpty());
    EXPECT_TRUE(tree->DragBlockFor(Page().FindDeviceItem(lost->GetID())).isEmpty());
    const QString key = nvr->GetChannelAt(0)->GetFullID();
    const QByteArray block = tree->DragBlockFor(Page().FindDeviceItem(key));
    ASSERT_EQ(block.size(), 1024);
    QByteArray expected(1024, '\0');
    const QByteArray utf16(
        reinterpret_cast<const char*>(key.utf16()), key.size() * 2); // little-endian host
    expected.replace(0, utf16.size(), utf16);
    EXPECT_EQ(block, expected);
    // A key too long for the block is not dragged (cut, it could name another device).
    CSiteInfo* longKey = AddCamera(QStringLiteral("Long"));
    longKey->SetID(QString(512, QLatin1Char('k')));
    longKey->SetConnectionID(5);
    Page().BuildDeviceTree();
    EXPECT_TRUE(tree->DragBlockFor(Page().FindDeviceItem(longKey->GetID())).isEmpty());
    longKey->SetID(QString(511, QLatin1Char('k')));
    Page().BuildDeviceTree();
    EXPECT_EQ(tree->DragBlockFor(Page().FindDeviceItem(longKey->GetID())).size(), 1024);
    // A key the account may not use is not dragged.
    Admin().SetDeviceList({ camera->GetFullID() });
    EXPECT_TRUE(tree->DragBlockFor(Page().FindDeviceItem(camera->GetID())).isEmpty());
    Admin().SetDeviceList({});
    // The Playback page's cells take a playback NVR's channel, never a live device, even one
    // whose item is still in the tree.
    CNVSInfo* playback = AddNvr(QStringLiteral("MollNVRPB"), QStringLiteral("P"), 1);
    playback->GetChannelAt(0)->SetNVRChannelNumber(-1);
    playback->GetChannelAt(0)->SetConnectionID(6);
    ASSERT_EQ(tree->DragBlockFor(Page().FindDeviceItem(camera->GetID())).size(), 1024);
    Page().SetTreeMode(1);
    EXPECT_TRUE(tree->DragBlockFor(Page().FindDeviceItem(camera->GetID())).isEmpty());
    EXPECT_TRUE(tree->DragBlockFor(Page().FindDeviceItem(key)).isEmpty());
    Page().BuildDeviceTree();
    EXPECT_EQ(
        tree->DragBlockFor(Page().FindDeviceItem(playback->GetChannelAt(0)->GetFullID())).size(),
        1024);
}

TEST_F(DeviceTabTest, AddDialogNamesTheBlankFieldsInBothModes)
{
    MessageBox::SetAutoAnswer(IDOK);
    CAddNVRDlg* add = Page().AddDialog();
    for (int mode : { 0, 1 }) {
        mode == 0 ? Page().ShowAddNVRDialog() : Page().ShowAddCameraDialog();
        MessageBox::ClearShownTexts();
        add->accept();
        EXPECT_EQ(MessageBox::ShownTexts(),
            QStringList({ "[NVR Name] [IP Address] [Port] [Account] [Password]  can not be "
                          "blank" }));
        EXPECT_EQ(m_host.devices.GetDeviceCount(true), 0);
        add->hide();
    }
}

// Add Camera: a camera that trickles its answer to the information probe (every gap inside
// the request's time-out) holds the busy box until Cancel, which ends the probe at once: no
// further request is made, and nothing is added.
TEST_F(DeviceTabTest, CancelEndsTheCameraProbeOfATricklingCamera)
{
    test::ScriptedTcpServer camera;
    ASSERT_TRUE(camera.IsListening());
    const std::string port = std::to_string(camera.Port());
    ASSERT_TRUE(
        vyrasim::SimControl::LoadWorldText("<VyraSimWorld><Camera host='127.0.0.1' port='" + port
            + "' plugin='8' user='admin' password='admin'><Stream width='64' height='48' "
              "codec='JPEG'/></Camera></VyraSimWorld>"));
    camera.AddReply("GET /cgi-bin/system.cgi",
        { "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nmacAddress=" });
    Page().ShowAddCameraDialog();
    CAddNVRDlg* add = Page().AddDialog();
    const char* values[] = { "Door", "127.0.0.1", "", "admin", "admin" };
    for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
        add->Edit(i)->setText(QString::fromLatin1(values[i]));
    add->Edit(CAddNVRDlg::Port)->setText(QString::fromStdString(port));

    // A byte every 100 ms; Cancel once the probe's first request has its answer coming.
    int trickled = 0;
    bool pressed = false;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        if (!camera.Received().contains("system.cgi"))
            return;
        trickled += camera.Write("0") ? 1 : 0;
        if (pressed || trickled < 3)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* cancel
                = w->isVisible() ? w->findChild<QPushButton*>(QStringLiteral("cancel")) : nullptr;
            if (cancel && cancel->isEnabled()) {
                pressed = true;
                cancel->click();
            }
        }
    });
    trickle.start(100);
    add->accept();
    trickle.stop();
    EXPECT_TRUE(pressed);
    // Ended by Cancel, not by the request's own deadline minutes later.
    EXPECT_LT(trickled, 100);
    EXPECT_EQ(camera.ConnectionCount(), 1) << "the probe went on after Cancel";
    EXPECT_EQ(m_host.devices.GetDeviceCount(true), 0);
}

// The port field takes a number from 1 to 65535 only: what is typed beyond that is refused
// there, and a "0" left in it is named before anything is connected.
TEST_F(DeviceTabTest, AddDialogPortTakesOnlyAPortNumber)
{
    MessageBox::SetAutoAnswer(IDOK);
    struct Case {
        const char* typed;
        const char* kept;
        const char* message; // after OK, or none when the NVR is added
    } const cases[] = {
        { "8o0", "80", nullptr },
        { "99999", "9999", nullptr },
        { "-1", "1", nullptr },
        { "0", "0", "Port must be a number from 1 to 65535." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Page().ShowAddNVRDialog();
        CAddNVRDlg* add = Page().AddDialog();
        const char* values[] = { "Far NVR", "127.0.0.1", "", "admin", "admin" };
        for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
            add->Edit(i)->setText(QString::fromLatin1(values[i]));
        QTest::keyClicks(add->Edit(CAddNVRDlg::Port), QString::fromLatin1(c.typed));
        EXPECT_EQ(add->Edit(CAddNVRDlg::Port)->text(), QString::fromLatin1(c.kept));
        if (!c.message) {
            add->hide();
            continue;
        }
        MessageBox::ClearShownTexts();
        vyrasim::SimControl::ClearCallLog();
        add->accept();
        EXPECT_EQ(MessageBox::ShownTexts(), QStringList { QString::fromLatin1(c.message) });
        EXPECT_TRUE(vyrasim::SimControl::CallLog().empty()) << "nothing connected";
        EXPECT_EQ(m_host.devices.GetDeviceCount(true), 0);
        add->hide();
    }
}

TEST_F(DeviceTabTest, AddRefusedByTheEngineSaysWhyAndKeepsTheValues)
{
    MessageBox::SetAutoAnswer(IDOK);
    Page().BuildDeviceTree();
    struct Case {
        int error;
        const char* text;
    } cases[] = {
        { VYRA_AUTHENTICATIONERR, "Invalid Username and Password!" },
        { VYRA_CONNECT_MAX, "[S-NVR East] server connection limit reached!" },
    };
    for (const Case& c : cases) {
        vyrasim::SimControl::RefuseConnect("127.0.0.1:18000", c.error, 1);
        Page().ShowAddNVRDialog();
        CAddNVRDlg* add = Page().AddDialog();
        const char* values[] = { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" };
        for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
            add->Edit(i)->setText(QString::fromLatin1(values[i]));
        MessageBox::ClearShownTexts();
        add->accept();
        EXPECT_EQ(MessageBox::ShownTexts(), QStringList({ QString::fromLatin1(c.text) }));
        EXPECT_EQ(m_host.devices.GetDeviceCount(true), 0);
        EXPECT_EQ(add->Edit(CAddNVRDlg::Name)->text(), QStringLiteral("S-NVR East"));
        add->hide();
    }
    // Accepted: the NVR with its channels is in the tree, the settings are saved.
    Page().ShowAddNVRDialog();
    CAddNVRDlg* add = Page().AddDialog();
    const char* values[] = { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" };
    for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
        add->Edit(i)->setText(QString::fromLatin1(values[i]));
    add->accept();
    ASSERT_EQ(m_host.devices.GetDeviceCount(true), 1);
    EXPECT_FALSE(add->isVisible());
    EXPECT_GE(m_host.Count(QStringLiteral("SaveSettings")), 1);
    EXPECT_TRUE(Dump().contains(QStringLiteral(" S-NVR East 4")));
    EXPECT_TRUE(Dump().contains(QStringLiteral("  Gate 6")));
    m_host.devices.DisconnectAll();
}

} // namespace

namespace {

TEST_F(DeviceTabTest, ScreenshotsForReview)
{
    CNVSInfo* moll = AddNvr(QStringLiteral("MollNVRLV"), QStringLiteral("VU-RAD Main"), 0);
    for (const char* name : { "Lobby PTZ", "Corridor", "Atrium 360", "Garage" }) {
        QString site;
        moll->AddChannel(QString::fromLatin1(name), site);
    }
    CNVSInfo* kest = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), 0);
    for (const char* name : { "Gate", "Warehouse", "Dock", "Roof" }) {
        QString site;
        kest->AddChannel(QString::fromLatin1(name), site);
    }
    moll->GetChannelAt(3)->SetConnectionLost(true);
    kest->GetChannelAt(3)->SetConnectionLost(true);
    AddCamera(QStringLiteral("Front Door"));
    AddCamera(QStringLiteral("Loading Bay"))->SetConnectionLost(true);
    QWidget window;
    window.resize(100, 100);
    for (const auto& channel : { moll->GetChannelAt(0), kest->GetChannelAt(0) })
        ASSERT_TRUE(m_host.viewers.AddViewer(m_host.viewers.GetFreeCellIndex(INT_MAX), &window,
            channel->GetFullID(), 100, 100, nullptr, false, 0, QString(), false));
    // The account may not use "Dock": grey, and never shown as in a tile.
    Admin().SetDeviceList({ kest->GetChannelAt(2)->GetFullID() });
    CDeviceDlg& page = Page();
    page.resize(260, 520);
    page.BuildDeviceTree();
    page.UpdateDeviceTreeState(kest, false);
    page.show();
    const QString dir = test::ShotsDir();
    EXPECT_TRUE(page.grab().save(dir + QStringLiteral("/devicetab-liveview.png")));

    page.ShowAddNVRDialog();
    EXPECT_TRUE(page.AddDialog()->grab().save(dir + QStringLiteral("/devicetab-add-nvr.png")));
    page.AddDialog()->hide();

    page.Tree()->SelectItem(page.FindDeviceItem(kest->GetID()));
    ASSERT_TRUE(page.ShowModifyDialog());
    EXPECT_TRUE(page.ModifyDialog()->grab().save(dir + QStringLiteral("/devicetab-modify.png")));
    page.ModifyDialog()->reject();

    page.ShowFindDialog();
    page.FindBox()->Edit()->setText(QStringLiteral("gate"));
    EXPECT_TRUE(page.FindBox()->grab().save(dir + QStringLiteral("/devicetab-find.png")));
    page.FindBox()->hide();
}

} // namespace

namespace {

// On the E-map page a refused device's item, clicked, shows nothing of it; an allowed one does.
TEST_F(DeviceTabTest, EmapPageClickOnARefusedDeviceShowsNothingOfIt)
{
    CNVSInfo* nvr = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), 0);
    CSiteInfo* refused = AddCamera(QStringLiteral("Vault"));
    CSiteInfo* allowed = AddCamera(QStringLiteral("Door"));
    Admin().SetDeviceList({ refused->GetFullID(), nvr->GetID() });
    m_host.tab = 102;
    Page().SetTreeMode(2);
    Page().BuildDeviceTree();
    for (CDevice* device : std::initializer_list<CDevice*> { refused, nvr, allowed }) {
        m_host.Clear();
        Page().Tree()->SelectItem(Page().FindDeviceItem(
            device == nvr ? nvr->GetID() : static_cast<CSiteInfo*>(device)->GetFullID()));
        const bool shown = !m_host.Calls(QStringLiteral("ShowCameraInfo")).isEmpty()
            || !m_host.Calls(QStringLiteral("ShowDeviceInfo")).isEmpty();
        EXPECT_EQ(shown, device == allowed) << device->GetName().toStdString();
    }
}

// On the Liveview page likewise: a refused device's item, clicked, shows nothing of it and
// leaves the ribbon's device buttons alone; an allowed one is shown.
TEST_F(DeviceTabTest, LiveviewPageClickOnARefusedDeviceShowsNothingOfIt)
{
    CNVSInfo* nvr = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), 0);
    CSiteInfo* refused = AddCamera(QStringLiteral("Vault"));
    CSiteInfo* allowed = AddCamera(QStringLiteral("Door"));
    Admin().SetDeviceList({ refused->GetFullID(), nvr->GetID() });
    m_host.tab = 106;
    Page().SetTreeMode(0);
    Page().BuildDeviceTree();
    for (CDevice* device : std::initializer_list<CDevice*> { refused, nvr, allowed }) {
        m_host.Clear();
        Page().Tree()->SelectItem(Page().FindDeviceItem(
            device == nvr ? nvr->GetID() : static_cast<CSiteInfo*>(device)->GetFullID()));
        const bool shown = !m_host.Calls(QStringLiteral("ShowCameraInfo")).isEmpty()
            || !m_host.Calls(QStringLiteral("ShowDeviceInfo")).isEmpty()
            || !m_host.Calls(QStringLiteral("EnableModifyNVRButton")).isEmpty();
        EXPECT_EQ(shown, device == allowed) << device->GetName().toStdString();
    }
}

// Modify shows and changes only a device the account may use, with the Modify right: a refused
// device clicked after an allowed one keeps the ribbon's Modify on, and must not open.
TEST_F(DeviceTabTest, ModifyRefusesADeviceTheAccountMayNotUse)
{
    CNVSInfo* allowed = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), 0);
    CNVSInfo* refused = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR West"), 0);
    refused->SetIP(QStringLiteral("10.0.0.9"));
    refused->SetPassword(QStringLiteral("west-secret"));
    MessageBox::SetAutoAnswer(IDOK); // the allowed modify's failed reconnect is told
    const struct {
        const char* what;
        bool modifyRight;
        CNVSInfo* nvr;
        bool opens;
    } cases[] = { { "refused device", true, refused, false },
        { "no Modify right", false, allowed, false }, { "allowed", true, allowed, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Admin().SetDeviceList({ refused->GetID() });
        // A User whose Modify flag the case sets (an Administrator holds every right).
        Admin().SetGrade(2);
        Admin().SetAuthorityByIndex(3, c.modifyRight ? 1 : 0);
        CDeviceDlg& page = Page();
        page.BuildDeviceTree();
        page.Tree()->SelectItem(page.FindDeviceItem(c.nvr->GetID()));
        EXPECT_EQ(page.ShowModifyDialog(), c.opens);
        EXPECT_EQ(page.ModifyDialog()->isVisible(), c.opens);
        page.ModifyDialog()->reject();
        MODIFY_DEVICE_PARAM p;
        p.key = c.nvr->GetID();
        p.name = QStringLiteral("Renamed");
        p.address = QStringLiteral("127.0.0.1");
        p.port = QStringLiteral("1");
        page.ModifyDevice(p);
        EXPECT_EQ(c.nvr->GetName() == QStringLiteral("Renamed"), c.opens);
        EXPECT_EQ(refused->GetIP(), QStringLiteral("10.0.0.9"));
        EXPECT_TRUE(m_host.uiEnabled);
    }
}

TEST_F(DeviceTabTest, DeletingAnNvrWithTwoOfItsChannelsAsksOnceAndDisconnectsOnce)
{
    QString id;
    CDevice* nvr = m_host.devices.CreateDevice(
        2, QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), id);
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetPort(QStringLiteral("18000"), 0);
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    ASSERT_TRUE(nvr->Connect(-1));
    auto* kest = static_cast<CNVSInfo*>(nvr);
    ASSERT_GE(kest->GetChannelCount(), 2);
    QWidget window;
    window.resize(100, 100);
    const QString channelKey = kest->GetChannelAt(0)->GetFullID();
    ASSERT_TRUE(m_host.viewers.AddViewer(
        0, &window, channelKey, 100, 100, nullptr, false, 0, QString(), false));
    Page().BuildDeviceTree();
    CDevicePanel* tree = Page().Tree();
    tree->clearSelection();
    for (const QString& key : { id, channelKey, kest->GetChannelAt(1)->GetFullID() })
        Page().FindDeviceItem(key)->setSelected(true);
    vyrasim::SimControl::ClearCallLog();
    MessageBox::ClearShownTexts();
    MessageBox::SetAutoAnswer(IDOK);
    ASSERT_TRUE(Page().DeleteSelectedDevices());
    EXPECT_EQ(MessageBox::ShownTexts(),
        QStringList({ "Are you sure you want to delete these 3 items?" }));
    int disconnects = 0;
    for (const vyrasim::SimCall& call : vyrasim::SimControl::CallLog())
        disconnects += call.name == "De_Si";
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(m_host.devices.GetDeviceCount(true), 0);
    EXPECT_FALSE(m_host.viewers.HasDevice(channelKey));
    EXPECT_EQ(Dump().size(), 2); // "My Vyra" and the group root
    EXPECT_TRUE(Page().DeviceItems().size() == 1);
    EXPECT_GE(m_host.Count(QStringLiteral("SaveSettings")), 1);
}

// Two channels of an NVR and a camera go by the Delete key; while the question is open the
// NVR reconnects and its channel items are replaced. The camera goes, the NVR stays whole.
TEST_F(DeviceTabTest, NvrReconnectingWhileSeveralAreAskedForDeletesWhatIsStillThere)
{
    CNVSInfo* nvr = AddNvr(QStringLiteral("MollNVRLV"), QStringLiteral("VU"), 2);
    CSiteInfo* camera = AddCamera(QStringLiteral("Door"));
    const QString cameraId = camera->GetID();
    Page().BuildDeviceTree();
    CDevicePanel* tree = Page().Tree();
    tree->clearSelection();
    for (const QString& key :
        { nvr->GetChannelAt(0)->GetFullID(), nvr->GetChannelAt(1)->GetFullID(), cameraId })
        Page().FindDeviceItem(key)->setSelected(true);
    MessageBox::ClearShownTexts();
    MessageBox::SetAutoAnswer(IDOK);
    SetHostileWaits(true);
    int refreshes = 0;
    const int hook = AddHostileWaitHook([&] {
        if (refreshes == 0 && !MessageBox::ShownTexts().isEmpty())
            refreshes += Page().RefreshNVRItem(nvr) ? 1 : 0;
    });
    QTest::keyClick(tree, Qt::Key_Delete);
    RemoveHostileWaitHook(hook);
    SetHostileWaits(false);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(MessageBox::ShownTexts(),
        QStringList({ "Are you sure you want to delete these 3 items?" }));
    EXPECT_EQ(m_host.devices.GetDeviceCount(true), 1);
    EXPECT_FALSE(Page().FindDeviceItem(cameraId));
    QTreeWidgetItem* nvrItem = Page().FindDeviceItem(nvr->GetID());
    ASSERT_TRUE(nvrItem);
    EXPECT_EQ(nvrItem->childCount(), 2);
}

// Inside the exit's waits (its settings saved, its devices going) the pane still takes input:
// Reconnect, Modify, Delete and the Add dialog's OK start nothing then.
TEST_F(DeviceTabTest, NothingStartsOnceTheExitIsUnderWay)
{
    CSiteInfo* camera = AddCamera(QStringLiteral("Front Door"));
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(QStringLiteral("18081"), 0);
    camera->SetUsername(QStringLiteral("admin"));
    camera->SetPassword(QStringLiteral("admin"));
    Page().BuildDeviceTree();
    Page().ShowAddNVRDialog();
    m_host.closing = true;
    MessageBox::SetAutoAnswer(IDOK);
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        { "Reconnect", [&] { EXPECT_FALSE(Page().ReconnectSelectedDevice()); } },
        { "Modify",
            [&] {
                MODIFY_DEVICE_PARAM p;
                p.key = camera->GetID();
                p.name = QStringLiteral("Renamed");
                p.address = QStringLiteral("127.0.0.1");
                p.port = QStringLiteral("18081");
                Page().ModifyDevice(p);
            } },
        { "Delete", [&] { Page().DeleteSelectedDevice(); } },
        { "Delete several", [&] { Page().DeleteSelectedDevices(); } },
        { "Add",
            [&] {
                CAddNVRDlg* add = Page().AddDialog();
                const char* values[] = { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" };
                for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
                    add->Edit(i)->setText(QString::fromLatin1(values[i]));
                add->accept();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Page().Tree()->SelectItem(Page().FindDeviceItem(camera->GetID()));
        c.act();
        ASSERT_EQ(m_host.devices.GetDeviceCount(true), 1);
        EXPECT_EQ(camera->GetName(), QStringLiteral("Front Door"));
        EXPECT_FALSE(camera->IsConnected()) << "nothing connected while the exit disconnects";
        EXPECT_FALSE(Page().IsBusy());
        EXPECT_FALSE(camera->IsReconnectPaused());
    }
}

TEST_F(DeviceTabTest, CancelledDeleteLeavesTheLinkUpAndTheReconnectFree)
{
    CSiteInfo* camera = AddCamera(QStringLiteral("Door"));
    camera->SetReconnectPaused(true); // set before the question, cleared all the same
    Page().BuildDeviceTree();
    Page().Tree()->SelectItem(Page().FindDeviceItem(camera->GetID()));
    MessageBox::SetAutoAnswer(IDCANCEL);
    EXPECT_TRUE(Page().DeleteSelectedDevice());
    EXPECT_FALSE(camera->IsReconnectPaused());
    EXPECT_TRUE(camera->IsLinkUp());
    EXPECT_EQ(m_host.devices.GetDeviceCount(true), 1);
}

} // namespace

namespace {

TEST_F(DeviceTabTest, ConnectionLimitAtStartIsSaidOnceOnTheFirstShow)
{
    AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("A"), 0)->SetConnectionID(VYRA_CONNECT_MAX);
    AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("B"), 0)->SetConnectionID(VYRA_CONNECT_MAX);
    AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("C"), 0)->SetConnectionID(VYRA_INVALIDURL);
    MessageBox::SetAutoAnswer(IDOK);
    Page().show();
    Page().hide();
    Page().show();
    Page().BuildDeviceTree();
    EXPECT_EQ(
        MessageBox::ShownTexts(), QStringList({ "[A] [B] server connection limit reached!" }));
}

} // namespace

namespace {

TEST_F(DeviceTabTest, ReconnectKeepsTheUiRunningAndARefusalChangesNothing)
{
    CSiteInfo* camera = AddCamera(QStringLiteral("Front Door"));
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(QStringLiteral("18081"), 0);
    camera->SetUsername(QStringLiteral("admin"));
    camera->SetPassword(QStringLiteral("admin"));
    ASSERT_TRUE(camera->Connect(-1));
    Page().BuildDeviceTree();
    Page().Tree()->SelectItem(Page().FindDeviceItem(camera->GetID()));

    // The engine holds the connect for 500 ms: a UI timer keeps firing meanwhile.
    vyrasim::SimControl::SetConnectDelay("127.0.0.1:18081", 500);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    EXPECT_TRUE(Page().ReconnectSelectedDevice());
    timer.stop();
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(Page().IsBusy());

    // Refused: no message, the tree as it was.
    vyrasim::SimControl::SetConnectDelay("127.0.0.1:18081", 0);
    vyrasim::SimControl::RefuseConnect("127.0.0.1:18081", VYRA_AUTHENTICATIONERR, 1);
    const QStringList before = Dump();
    Page().Tree()->SelectItem(Page().FindDeviceItem(camera->GetID()));
    MessageBox::ClearShownTexts();
    EXPECT_FALSE(Page().ReconnectSelectedDevice());
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty());
    EXPECT_EQ(Dump(), before);
    camera->Disconnect(true);
}

// A held clock that counts the sleeps begun: two begun after a move of the time mean that a
// reconnect thread has looked at the new time and is waiting again.
class CountingClock : public ManualClock {
public:
    void SleepMs(uint64_t) override
    {
        ++m_sleeps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int Sleeps() const { return m_sleeps.load(); }

private:
    std::atomic<int> m_sleeps { 0 };
};

// The tree's Modify on a camera that is being reconnected: while the dialog is open the
// reconnection makes no attempt (the camera must not come live on the address being edited);
// Cancel lets it try again.
TEST_F(DeviceTabTest, ModifyOnAReconnectingCameraHoldsItsAttemptsUntilTheDialogCloses)
{
    CountingClock clock;
    CDeviceClock::Set(&clock);
    CSiteInfo* camera = AddCamera(QStringLiteral("Front Door"));
    const auto restore = qScopeGuard([&] {
        camera->Disconnect(true);
        CDeviceClock::Set(nullptr);
    });
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(QStringLiteral("18081"), 0);
    camera->SetUsername(QStringLiteral("admin"));
    camera->SetPassword(QStringLiteral("admin"));
    ASSERT_TRUE(camera->SetDirectMode());
    vyrasim::SimControl::RefuseConnect("127.0.0.1:18081", VYRA_INVALIDURL, 1);
    EXPECT_FALSE(camera->ConnectVia(camera));
    ASSERT_TRUE(camera->IsReconnecting());
    const auto attempts = [] {
        int n = 0;
        for (const vyrasim::SimCall& call : vyrasim::SimControl::CallLog())
            n += call.name == "Cr_Si";
        return n;
    };
    ASSERT_EQ(attempts(), 1);
    const auto waitForAttemptAfter = [&](uint64_t ms) {
        const int sleeps = clock.Sleeps();
        clock.Advance(ms);
        return WaitPumping(
            [&] {
                return (clock.Sleeps() >= sleeps + 2 && camera->IsReconnectIdle())
                    || !camera->IsReconnecting();
            },
            20000);
    };

    Page().BuildDeviceTree();
    Page().Tree()->SelectItem(Page().FindDeviceItem(camera->GetID()));
    Page().OnPanelCommand(61458); // "Modify Camera"
    ASSERT_TRUE(Page().ModifyDialog()->isVisible());
    for (int pause = 0; pause < 3; ++pause) {
        ASSERT_TRUE(waitForAttemptAfter(CSiteInfo::kReconnectMaxMs)) << pause;
        EXPECT_EQ(attempts(), 1) << "pause " << pause;
        EXPECT_TRUE(camera->IsReconnecting());
    }

    Page().ModifyDialog()->reject();
    ASSERT_TRUE(waitForAttemptAfter(CSiteInfo::kReconnectMaxMs));
    EXPECT_EQ(attempts(), 2);
    EXPECT_TRUE(camera->IsConnected());
}

} // namespace

namespace {

// "Liveview" (32786) of the tree's menu: after the busy pause the selected NVR's channels, or
// from the root every device, go into the live view; a device deleted during the pause shows
// nothing (it is looked up after the pause, and a null device would mean every device).
TEST_F(DeviceTabTest, LiveviewCommandShowsTheSelectionFoundAgainAfterThePause)
{
    CNVSInfo* nvr = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), 2);
    CSiteInfo* camera = AddCamera(QStringLiteral("Door"));
    const QString nvrId = nvr->GetID();
    const QString cameraId = camera->GetID();
    Page().BuildDeviceTree();
    struct Case {
        const char* what;
        QString key; // empty: the device root
        bool deleteInPause;
        QStringList shown;
    };
    const Case cases[] = {
        { "an NVR", nvrId, false, { QStringLiteral("ShowDeviceInLiveview %1 0").arg(nvrId) } },
        { "the device root", QString(), false, { QStringLiteral("ShowDeviceInLiveview null 0") } },
        { "a camera deleted during the pause", cameraId, true, {} },
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* item
            = c.key.isEmpty() ? Page().Tree()->topLevelItem(0) : Page().FindDeviceItem(c.key);
        ASSERT_TRUE(item) << c.what;
        Page().Tree()->SelectItem(item);
        m_host.Clear();
        bool deleted = false;
        if (c.deleteInPause)
            QTimer::singleShot(0, [&] { deleted = m_host.devices.RemoveDevice(c.key); });
        Page().OnPanelCommand(32786);
        EXPECT_EQ(deleted, c.deleteInPause) << c.what;
        EXPECT_EQ(m_host.Calls(QStringLiteral("ShowDeviceInLiveview")), c.shown) << c.what;
        EXPECT_EQ(m_host.Calls(QStringLiteral("EnableUserInterface")),
            QStringList({ "EnableUserInterface 0", "EnableUserInterface 1" }))
            << c.what;
    }
}

// The tree's selection and the frame's state: selecting a group while the window is destroyed
// leaves the ribbon's display-mode group alone; back at the device root, the operator's live
// view comes back unless a camera was just placed in a cell. Either selection clears that mark.
TEST_F(DeviceTabTest, SelectionFollowsTheClosingFlagAndACameraJustPlaced)
{
    Page().BuildDeviceTree();
    QTreeWidgetItem* root = Page().Tree()->topLevelItem(0);
    QTreeWidgetItem* groups = Page().FindGroupRootItem();
    ASSERT_TRUE(root && groups);
    struct Case {
        const char* what;
        QTreeWidgetItem* item;
        bool closing;
        bool placed;
        int displayModeOff; // "EnableDisplayModeGroup 0" calls
        int profileShown; // "ShowLiveviewProfile" calls
    };
    const Case cases[] = {
        { "a group while the window closes", groups, true, true, 0, 0 },
        { "the root after the group", root, false, false, 0, 1 },
        { "a group", groups, false, false, 1, 0 },
        { "the root with a camera just placed", root, false, true, 0, 0 },
    };
    for (const Case& c : cases) {
        m_host.closing = c.closing;
        m_host.cellJustAssigned = c.placed;
        m_host.Clear();
        Page().Tree()->SelectItem(c.item);
        EXPECT_EQ(m_host.Count(QStringLiteral("EnableDisplayModeGroup 0")), c.displayModeOff)
            << c.what;
        EXPECT_EQ(m_host.Count(QStringLiteral("ShowLiveviewProfile")), c.profileShown) << c.what;
        EXPECT_FALSE(m_host.cellJustAssigned) << c.what;
    }
    m_host.closing = false;
}

// Deleting what the task pane shows (one device by the Delete key, or several) leaves the
// device root selected and the task pane cleared: its items went without a selection change.
TEST_F(DeviceTabTest, DeletedDeviceLeavesTheTaskPane)
{
    MessageBox::SetAutoAnswer(IDOK);
    for (const bool several : { false, true }) {
        CNVSInfo* nvr = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), 2);
        CSiteInfo* camera = AddCamera(QStringLiteral("Door"));
        Page().BuildDeviceTree();
        Page().Tree()->SelectItem(Page().FindDeviceItem(nvr->GetID()));
        if (several)
            Page().FindDeviceItem(camera->GetID())->setSelected(true);
        ASSERT_EQ(m_host.Calls(QStringLiteral("ShowDeviceInfo")),
            QStringList { QStringLiteral("ShowDeviceInfo ") + nvr->GetID() });
        m_host.Clear();
        QTest::keyClick(Page().Tree(), Qt::Key_Delete);
        EXPECT_EQ(m_host.devices.GetDeviceCount(true), several ? 0 : 1) << several;
        QStringList feedback;
        for (const QString& call : m_host.calls)
            if (call.startsWith(QLatin1String("Show")) && call.contains(QLatin1String("Info")))
                feedback << call;
        EXPECT_EQ(feedback.value(feedback.size() - 1), QStringLiteral("ShowNoDeviceInfo"))
            << several;
        EXPECT_EQ(Page().Tree()->currentItem(), Page().Tree()->topLevelItem(0)) << several;
        m_page.reset();
        QString left;
        while (m_host.devices.GetDeviceID(0, left, true))
            m_host.devices.RemoveDevice(left);
        m_host.Clear();
    }
}

} // namespace

namespace {

// A camera dropped on two cells, and kept in the stored live view, is deleted by the Delete key
// (alone or with another camera): no tile of it is left, and none comes back with the stored
// live view.
TEST_F(DeviceTabTest, DeletedCameraLeavesNoneOfItsCellsNorStoredCopies)
{
    MessageBox::SetAutoAnswer(IDOK);
    for (const bool several : { false, true }) {
        CSiteInfo* camera = AddCamera(QStringLiteral("Door"));
        CSiteInfo* other = AddCamera(QStringLiteral("Gate"));
        const QString key = camera->GetFullID();
        const QString otherKey = other->GetFullID();
        QWidget window;
        window.resize(100, 100);
        for (const auto& [cell, shown] : { std::pair { 0, key }, { 1, otherKey }, { 2, key } })
            ASSERT_TRUE(m_host.viewers.AddViewer(
                cell, &window, shown, 100, 100, nullptr, false, 0, QString(), false));
        ASSERT_TRUE(m_host.viewers.StoreLayout(QStringLiteral("Liveview")));
        Page().BuildDeviceTree();
        Page().Tree()->SelectItem(Page().FindDeviceItem(camera->GetID()));
        if (several)
            Page().FindDeviceItem(other->GetID())->setSelected(true);
        QTest::keyClick(Page().Tree(), Qt::Key_Delete);
        ASSERT_FALSE(m_host.devices.FindDeviceShared(key)) << several;
        EXPECT_FALSE(m_host.viewers.HasDevice(key)) << several;
        EXPECT_EQ(m_host.viewers.HasDevice(otherKey), !several) << several;
        ASSERT_TRUE(m_host.viewers.RestoreLayout(QStringLiteral("Liveview"))) << several;
        EXPECT_FALSE(m_host.viewers.HasDevice(key)) << several;
        EXPECT_EQ(m_host.viewers.HasDevice(otherKey), !several) << several;
        m_page.reset();
        m_host.viewers.RemoveAll();
        QString left;
        while (m_host.devices.GetDeviceID(0, left, true))
            m_host.devices.RemoveDevice(left);
    }
}

// The operator right-clicks an NVR and chooses a command; while the menu is open another NVR
// reconnects (its channels are put in anew and the device root is selected) or the clicked
// NVR is deleted. The command acts on the NVR the menu was opened on, or on nothing once it
// has gone: never on the root (which would mean every device for "Add All Camera").
TEST_F(DeviceTabTest, MenuCommandActsOnTheRightClickedNvrWhateverTheMenuWaitDid)
{
    CNVSInfo* a = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("NVR A"), 2);
    CNVSInfo* b = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("NVR B"), 2);
    a->SetIP(QStringLiteral("127.0.0.1"));
    a->SetPort(QStringLiteral("18000"), 0);
    a->SetUsername(QStringLiteral("admin"));
    a->SetPassword(QStringLiteral("admin"));
    const QString aId = a->GetID();
    Page().resize(300, 400);
    Page().show();
    MessageBox::SetAutoAnswer(IDCANCEL);
    struct Case {
        const char* what;
        int command;
        bool deleteClicked; // else the other NVR reconnects
        std::function<QStringList()> seen; // what the command did, read after it
        QStringList expected;
    };
    const auto calls = [this](const char* prefix) {
        return [this, prefix] { return m_host.Calls(QLatin1String(prefix)).mid(0, 1); };
    };
    const Case cases[] = {
        { "Add All Camera", 32786, false, calls("ShowDeviceInLiveview"),
            { QStringLiteral("ShowDeviceInLiveview %1 0").arg(aId) } },
        { "Reconnect", 32862, false, calls("SetViewerFlagForDevice"),
            { QStringLiteral("SetViewerFlagForDevice %1 0").arg(aId) } },
        { "Modify NVR", 61458, false,
            [this] {
                QStringList shown;
                if (Page().ModifyDialog()->isVisible())
                    shown << Page().ModifyDialog()->Edit(CModifyNVRDlg::Name)->text();
                Page().ModifyDialog()->reject();
                return shown;
            },
            { QStringLiteral("NVR A") } },
        { "Delete NVR", 61459, false,
            [] { return MessageBox::ShownTexts().filter(QLatin1String("\"NVR A\"")); },
            { QStringLiteral("Are you sure to delete this NVR \"NVR A\"?") } },
        { "Go to NVR WebUI", 32885, false, calls("OpenWebPage"),
            { QStringLiteral("OpenWebPage http://127.0.0.1:18000") } },
        { "Add All Camera of a deleted NVR", 32786, true, calls("ShowDeviceInLiveview"), {} },
    };
    for (const Case& c : cases) {
        Page().BuildDeviceTree();
        CDevicePanel* tree = Page().Tree();
        tree->SelectItem(tree->topLevelItem(0));
        QTreeWidgetItem* item = Page().FindDeviceItem(aId);
        ASSERT_TRUE(item) << c.what;
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        m_host.Clear();
        MessageBox::ClearShownTexts();
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* action = menu->findChild<QAction*>(QString::number(c.command));
            if (c.deleteClicked) {
                a->Disconnect(true);
                Page().OnCommand(CDeviceDlg::kDeviceDeleted, aId);
            } else
                Page().RefreshNVRItem(b);
            if (!action || !action->isEnabled()) {
                menu->close();
                return;
            }
            chosen = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
        ASSERT_TRUE(chosen) << c.what;
        EXPECT_EQ(c.seen(), c.expected) << c.what;
    }
}

} // namespace

namespace {

// Each command of the tree's menus carries its picture, whichever item was right-clicked.
TEST_F(DeviceTabTest, MenuCommandsShowTheirPictures)
{
    const QString nvr = AddNvr(QStringLiteral("KestNVRLV"), QStringLiteral("NVR A"), 1)->GetID();
    Page().BuildDeviceTree();
    ASSERT_TRUE(Page().AddSequenceGroup());
    Page().Tree()->SelectItem(Page().FindGroupRootItem()->child(0));
    ASSERT_TRUE(Page().AddSequenceLayout());
    Page().resize(300, 400);
    Page().show();
    CDevicePanel* tree = Page().Tree();
    QTreeWidgetItem* groupRoot = Page().FindGroupRootItem();
    struct Case {
        QTreeWidgetItem* item;
        std::vector<std::pair<int, int>> pictures; // command, bitmap
    };
    const Case cases[] = {
        { tree->topLevelItem(0),
            { { 32776, 393 }, { 32786, 395 }, { 32871, 550 }, { 32832, 445 } } },
        { Page().FindDeviceItem(nvr),
            { { 32862, 448 }, { 61458, 392 }, { 61459, 394 }, { 32786, 395 }, { 32885, 652 } } },
        { groupRoot, { { 32818, 404 } } },
        { groupRoot->child(0), { { 32819, 404 }, { 32829, 392 }, { 32826, 394 } } },
        { groupRoot->child(0)->child(0), { { 32831, 392 }, { 32827, 394 } } },
    };
    const auto same = [](const QIcon& icon, int bitmap) {
        const QImage want = Resources::Image(bitmap).convertToFormat(QImage::Format_ARGB32);
        return !want.isNull()
            && icon.pixmap(want.size()).toImage().convertToFormat(QImage::Format_ARGB32) == want;
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.item);
        tree->clearSelection();
        tree->scrollToItem(c.item);
        QStringList wrong;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = true;
            for (auto [command, bitmap] : c.pictures) {
                QAction* action = menu->findChild<QAction*>(QString::number(command));
                if (!action || !same(action->icon(), bitmap))
                    wrong << QString::number(command);
            }
            menu->close();
        });
        QTest::mouseClick(
            tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(c.item).center());
        ASSERT_TRUE(shown) << c.item->text(0).toStdString();
        EXPECT_EQ(wrong, QStringList()) << c.item->text(0).toStdString();
    }
}

} // namespace
