// A camera the account may not use, met on the picture map of the real main window: hovering its
// icon, clicking it and selecting its item in the map tree show nothing of it in the task pane
// and leave the PTZ pad off it; hovering shows no info box; the map tree lists it not; its
// placement is neither deleted nor restyled; its alarm blinks neither in the map tree, on the
// canvas nor in the device tab; and what an earlier user left in the task pane goes at the change
// of user.
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/UserSwitch.h"

#include "cameractl/CamInfoDlg.h"
#include "cameractl/PTZCtrlDlg.h"
#include "cameractl/TasklPanelDlg.h"
#include "cameractl/fkPicture.h"
#include "controls/PTZButton.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/SiteInfo.h"
#include "emap/EMapInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapPanel.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "events/AlarmEventList.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/maps/MapsController.h"
#include "platform/core/Waits.h"
#include "platform/core/WallClock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace vyra;

namespace {

// Two channels of the world's first NVR.
const QString kStairs
    = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001/4f0c6a52-1d2e-4b7a-9c11-0a0000000002");
const QString kLobby
    = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001/4f0c6a52-1d2e-4b7a-9c11-0a0000000001");

class MapRightsEndToEndTest : public test::ClientFrameFixture {
protected:
    MapRightsEndToEndTest()
        : ClientFrameFixture(QStringLiteral("map-rights"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        MessageBox::SetAutoAnswer(IDOK);
        // Two channels of one NVR on a stored picture map; "b" may not use the stairs.
        PlaceAppWorld(PlanWithSites({ kStairs, kLobby }));
        test::AddPowerUser(QStringLiteral("b"), { {}, { kStairs } });
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
        ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
        ASSERT_TRUE(WaitPumping([&] { return Canvas() && Canvas()->HasPicture(); }, 5000));
        ASSERT_TRUE(Tree() && Tree()->SiteItem(kStairs) && Tree()->SiteItem(kLobby));
        ASSERT_TRUE(Pane());
    }

    CEMapView* Canvas() const { return m_frame->Controllers().maps->EMapCanvas(); }
    CEmapTreeDlg* Tree() const { return m_frame->Controllers().maps->EmapTreeDlg(); }
    CTasklPanelDlg* Pane() const { return m_frame->Links().CameraControl().TaskPane(); }
    QString NameOf(const QString& key) const
    {
        CSiteInfo* camera = nullptr;
        m_frame->Document()->GetDeviceManager().FindChannel(key, camera);
        return camera ? camera->GetName() : QString();
    }
    // The task pane names the camera, or its PTZ pad is live and aimed at it.
    bool PaneShows(const QString& key) const
    {
        const QString name = Pane()->InfoPage()->Label(1003)->text();
        const CPTZCtrlDlg* pad = Pane()->PTZPanel();
        const bool padOn = pad->ZoomButton(1046)->isEnabled() || pad->Picture(1044)->isEnabled();
        return name == NameOf(key) || (pad->DeviceKey() == key && padOn);
    }
    // The task pane shows nothing and the pad steers nothing.
    void ClearPane() { m_frame->Links().Selection().ShowNoDeviceInfo(); }

    QPoint IconAt(const QString& key) const
    {
        for (const CEMapItem& item : Canvas()->Items())
            if (item.ID == key)
                return Canvas()->Geometry().IconRect(item.X, item.Y, 0, 0).topLeft();
        ADD_FAILURE() << "no icon";
        return {};
    }
    void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    // The canvas paints an info box (its pale yellow paper) for the icon under the mouse.
    bool InfoBoxShown() const
    {
        const QImage shot = Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb paper = qRgb(255, 255, 225);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == paper)
                    return true;
        return false;
    }
    // A camera of that name, or of that key, is an item of the map tree.
    bool TreeLists(const QString& key) const
    {
        if (Tree()->SiteItem(key))
            return true;
        for (QTreeWidgetItemIterator it(Tree()->Tree()); *it; ++it)
            if ((*it)->text(0) == NameOf(key))
                return true;
        return false;
    }
    bool Placed(const QString& key) const
    {
        CEMapManager& store = m_frame->Document()->GetEMapManager();
        return store.IsSiteInTree(store.MapAt(0), key);
    }
    int StyleOf(const QString& key) const
    {
        for (const CEMapItem& item : Canvas()->Items())
            if (item.ID == key)
                return item.IPCamStyle;
        return 0;
    }

public:
    // The operator's ways to a camera on the map.
    void Hover(const QString& key)
    {
        Mouse(Canvas(), QEvent::MouseMove, Canvas()->Geometry().Area().topLeft() + QPoint(2, 2),
            Qt::NoButton);
        Mouse(Canvas(), QEvent::MouseMove, IconAt(key), Qt::NoButton);
    }
    void Click(const QString& key)
    {
        Mouse(Canvas(), QEvent::MouseButtonPress, IconAt(key), Qt::LeftButton);
        Mouse(Canvas(), QEvent::MouseButtonRelease, IconAt(key), Qt::NoButton);
        QApplication::processEvents();
    }
    void SelectInTree(const QString& key)
    {
        CEMapPanel* tree = Tree()->Tree();
        if (!Tree()->SiteItem(key))
            return; // not listed for this user: nothing to select
        QTreeWidgetItem* plan = Tree()->SiteItem(key)->parent();
        tree->setCurrentItem(plan); // the selection changes: a click on the same item would not
        QTreeWidgetItem* item = Tree()->SiteItem(key);
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        Mouse(tree->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(tree->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        QApplication::processEvents();
        ASSERT_EQ(tree->currentItem(), Tree()->SiteItem(key));
    }
    // A right click on the icon; the menu's item of that command chosen when a menu comes.
    // True when a menu came.
    bool IconMenu(const QString& key, int command)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = true;
            for (QAction* action : menu->actions())
                if (action->data().toInt() == command) {
                    QTest::mouseClick(
                        menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        });
        const QPoint at = IconAt(key);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(Canvas()->mapToGlobal(at)),
            Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(Canvas(), &press);
        QApplication::processEvents();
        return shown;
    }
    void PressDelete() { QTest::keyClick(Canvas(), Qt::Key_Delete); }
};

TEST_F(MapRightsEndToEndTest, ADeniedCameraShowsNothingInTheTaskPaneOnAnyMapPath)
{
    using Path = void (MapRightsEndToEndTest::*)(const QString&);
    const struct {
        const char* name;
        Path path;
    } paths[] = {
        { "hover", &MapRightsEndToEndTest::Hover },
        { "click", &MapRightsEndToEndTest::Click },
        { "tree selection", &MapRightsEndToEndTest::SelectInTree },
    };
    const struct {
        QString user;
        QString password;
        bool stairsShown;
    } users[] = { { QStringLiteral("admin"), QStringLiteral("pw"), true },
        { QStringLiteral("b"), QStringLiteral("pw"), false } };
    for (const auto& user : users) {
        test::SwitchUser(*m_frame, user.user, user.password);
        for (const auto& path : paths) {
            SCOPED_TRACE(testing::Message() << user.user.toStdString() << ", " << path.name);
            ClearPane();
            (this->*path.path)(kStairs);
            EXPECT_EQ(PaneShows(kStairs), user.stairsShown);
            ClearPane();
            (this->*path.path)(kLobby);
            EXPECT_TRUE(PaneShows(kLobby)) << "an allowed camera is shown";
        }
    }
}

TEST_F(MapRightsEndToEndTest, WhatTheLastUserPickedLeavesTheTaskPaneAtTheSwitch)
{
    test::SwitchUser(*m_frame, QStringLiteral("admin"), QStringLiteral("pw"));
    Click(kStairs);
    ASSERT_TRUE(PaneShows(kStairs));
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    EXPECT_FALSE(PaneShows(kStairs));

    // An allowed camera stays for a user who may use it; the logout takes it too.
    test::SwitchUser(*m_frame, QStringLiteral("admin"), QStringLiteral("pw"));
    Click(kLobby);
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    EXPECT_TRUE(PaneShows(kLobby));
    test::LogOut(*m_frame);
    EXPECT_FALSE(PaneShows(kLobby));
}

TEST_F(MapRightsEndToEndTest, HoveringADeniedCameraShowsNoInfoBox)
{
    const struct {
        QString user;
        bool stairsShown;
    } users[] = { { QStringLiteral("admin"), true }, { QStringLiteral("b"), false } };
    for (const auto& user : users) {
        SCOPED_TRACE(user.user.toStdString());
        test::SwitchUser(*m_frame, user.user, QStringLiteral("pw"));
        Hover(kStairs);
        EXPECT_EQ(InfoBoxShown(), user.stairsShown);
        Hover(kLobby);
        EXPECT_TRUE(InfoBoxShown()) << "an allowed camera has its box";
    }
    // The mouse rests on the stairs while the user changes.
    test::SwitchUser(*m_frame, QStringLiteral("admin"), QStringLiteral("pw"));
    Hover(kStairs);
    ASSERT_TRUE(InfoBoxShown());
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    EXPECT_FALSE(InfoBoxShown());
}

// The map tree names a camera only for a user who may use it, also after Switch User and Log out;
// the placement stays stored for the others.
TEST_F(MapRightsEndToEndTest, TheMapTreeListsADeniedCameraNeitherByNameNorByState)
{
    enum class Who { Allowed, Denied, LoggedOut };
    const struct {
        Who who;
        QString user;
    } steps[] = { { Who::Denied, QStringLiteral("b") }, { Who::Allowed, QStringLiteral("admin") },
        { Who::LoggedOut, QString() }, { Who::Denied, QStringLiteral("b") } };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << "user " << int(step.who));
        if (step.who == Who::LoggedOut)
            test::LogOut(*m_frame);
        else
            test::SwitchUser(*m_frame, step.user, QStringLiteral("pw"));
        if (Tree()) {
            EXPECT_EQ(TreeLists(kStairs), step.who == Who::Allowed);
            EXPECT_EQ(TreeLists(kLobby), step.who != Who::LoggedOut);
        }
        EXPECT_TRUE(Placed(kStairs));
    }
}

// User "b" may not use the stairs: the icon menu, the Delete key after a click, and the Delete
// key when the icon was picked by the earlier user leave its placement and its style; the same
// ways act on the lobby.
TEST_F(MapRightsEndToEndTest, ADeniedCameraIsNeitherDeletedNorRestyledFromTheCanvas)
{
    const auto placeLobby = [&] {
        if (!Placed(kLobby))
            ASSERT_TRUE(Canvas()->DropKey(kLobby, Canvas()->Geometry().Area().center()));
    };
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    // The icon menu: none for the stairs; for the lobby its style and Delete.
    EXPECT_FALSE(IconMenu(kStairs, 32874));
    EXPECT_EQ(StyleOf(kStairs), 2);
    EXPECT_TRUE(IconMenu(kLobby, 32791));
    EXPECT_FALSE(Placed(kLobby));
    EXPECT_FALSE(IconMenu(kStairs, 32791));
    EXPECT_TRUE(Placed(kStairs));
    // A click, then Delete.
    placeLobby();
    for (const QString& key : { kStairs, kLobby }) {
        Click(key);
        PressDelete();
    }
    EXPECT_TRUE(Placed(kStairs));
    EXPECT_FALSE(Placed(kLobby));
    // Picked by the administrator, Delete pressed once "b" took over.
    test::SwitchUser(*m_frame, QStringLiteral("admin"), QStringLiteral("pw"));
    Click(kStairs);
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    PressDelete();
    EXPECT_TRUE(Placed(kStairs));
    EXPECT_TRUE(Tree() && !TreeLists(kStairs));
    // The administrator may.
    test::SwitchUser(*m_frame, QStringLiteral("admin"), QStringLiteral("pw"));
    Click(kStairs);
    PressDelete();
    EXPECT_FALSE(Placed(kStairs));
}

TEST_F(MapRightsEndToEndTest, TheAlarmOfADeniedCameraBlinksNeitherInTheTreesNorOnTheCanvas)
{
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->GetTreeMode(), 2);
    // Held clocks: no blink runs out while the events arrive.
    ManualWallClock wall(1765700000000);
    Tree()->SetWallClock(&wall);
    Canvas()->SetWallClock(&wall);
    tab->SetWallClock(&wall);
    // The stairs (site 2) alarm first, then the lobby (site 1): once the lobby blinks, the
    // stairs' alarm has been through the same steps.
    for (int site : { 2, 1 }) {
        EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, site), 1);
        std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
        WaitForThread(flusher);
    }
    const auto iconAlarm = [&](const QString& key) {
        for (const CEMapItem& item : Canvas()->Items())
            if (item.ID == key)
                return item.Alarm;
        return false;
    };
    const auto itemAlarm = [&](const QString& key) {
        QTreeWidgetItem* item = Tree()->SiteItem(key);
        return item && CEMapPanel::Image(item) == kImageAlarm;
    };
    const auto tabBlinks = [&](const QString& key) {
        const CDeviceItemInfo* data = CDevicePanel::DeviceData(tab->FindDeviceItem(key));
        return data && data->m_bBlinking;
    };
    bool lobbyBlinked = false;
    ASSERT_TRUE(WaitPumping(
        [&] {
            lobbyBlinked = lobbyBlinked || itemAlarm(kLobby);
            return lobbyBlinked && iconAlarm(kLobby) && tabBlinks(kLobby);
        },
        30000));
    EXPECT_FALSE(itemAlarm(kStairs));
    EXPECT_FALSE(iconAlarm(kStairs));
    EXPECT_FALSE(tabBlinks(kStairs)) << "the device tab";
    Tree()->SetWallClock(nullptr);
    Canvas()->SetWallClock(nullptr);
    tab->SetWallClock(nullptr);
}

// A blink the administrator's alarm started stops at the switch to a user denied the camera.
TEST_F(MapRightsEndToEndTest, ABlinkStartedForThePreviousUserStopsAtTheSwitch)
{
    test::SwitchUser(*m_frame, QStringLiteral("admin"), QStringLiteral("pw"));
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    ManualWallClock wall(1765700000000); // no blink runs out by itself
    tab->SetWallClock(&wall);
    const auto tabBlinks = [&](const QString& key) {
        const CDeviceItemInfo* data = CDevicePanel::DeviceData(tab->FindDeviceItem(key));
        return data && data->m_bBlinking;
    };
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 2), 1); // the stairs
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    ASSERT_TRUE(WaitPumping([&] { return tabBlinks(kStairs); }, 30000));
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    EXPECT_FALSE(tabBlinks(kStairs));
    tab->SetWallClock(nullptr);
}

// An alarm of the stairs that the administrator left unacknowledged shows nothing to "b": its
// icon is drawn as plainly as the lobby's, and with automatic clear switched on, b's canvas does
// not acknowledge it for the administrator.
TEST_F(MapRightsEndToEndTest, AnAlarmLeftByTheLastUserShowsNotOnADeniedCamerasIcon)
{
    test::SwitchUser(*m_frame, QStringLiteral("admin"), QStringLiteral("pw"));
    ManualWallClock wall(1765700000000); // no blink runs out by itself
    Canvas()->SetWallClock(&wall);
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 2), 1); // the stairs
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    const auto iconAlarm = [&] {
        for (const CEMapItem& item : Canvas()->Items())
            if (item.ID == kStairs)
                return item.Alarm;
        return false;
    };
    ASSERT_TRUE(WaitPumping(iconAlarm, 30000));
    Canvas()->grab(); // the blink is on screen: unacknowledged
    const auto acknowledged = [&] {
        CSiteInfo* stairs = nullptr;
        m_frame->Document()->GetDeviceManager().FindChannel(kStairs, stairs);
        return !stairs || stairs->GetIconBlink();
    };
    ASSERT_FALSE(acknowledged());
    Canvas()->SetWallClock(nullptr);

    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    ASSERT_TRUE(WaitPumping([&] { return Canvas() && Canvas()->HasPicture(); }, 5000));
    // Both icons have one style and turn, on a plain picture, neither hovered nor picked.
    const auto icon = [&](const QString& key) {
        const QImage shot = Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return shot.copy(QRect(IconAt(key) - QPoint(40, 40), QSize(80, 80)));
    };
    EXPECT_EQ(icon(kStairs), icon(kLobby));
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAutoRelieveAlarm));
    ASSERT_TRUE(Canvas()->AutoClearAlarm());
    Canvas()->grab();
    EXPECT_FALSE(acknowledged()) << "by a user denied the camera";
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAutoRelieveAlarm));
}

// A camera dropped on the canvas: placed for a user who may use it, not for one who may not.
TEST_F(MapRightsEndToEndTest, ADeniedCameraDroppedOnTheCanvasIsNotPlaced)
{
    const QString entrance = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003");
    test::AddPowerUser(QStringLiteral("c"), { {}, { entrance } });
    CEMapManager& store = m_frame->Document()->GetEMapManager();
    const struct {
        QString user;
        bool placed;
    } users[] = { { QStringLiteral("c"), false }, { QStringLiteral("admin"), true } };
    for (const auto& user : users) {
        test::SwitchUser(*m_frame, user.user, QStringLiteral("pw"));
        ASSERT_TRUE(WaitPumping([&] { return Canvas() && Canvas()->HasPicture(); }, 5000));
        EXPECT_EQ(Canvas()->DropKey(entrance, Canvas()->Geometry().Area().center()), user.placed)
            << user.user.toStdString();
        EXPECT_EQ(store.IsSiteInTree(store.MapAt(0), entrance), user.placed)
            << user.user.toStdString();
    }
}

} // namespace
