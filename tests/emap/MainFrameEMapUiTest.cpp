// The picture maps in the real main window: the E-map tab shows a stored map in the tree pane
// and the canvas, a camera dragged in the device-key format lands on both and in the settings
// file, a motion event of a placed NVR channel blinks its icon and item and opens its pop-up
// with the channel's live pictures, and a direct camera's pop-up gets its pictures too.
#include "mainframe/eventpanes/IEvents.h"
#include "tests/common/ClientFrameFixture.h"

#include "controls/BasicListCtrl.h"
#include "events/EventConfig.h"
#include "events/EventPanelDlg.h"

#include "devicemgmt/DeviceDlg.h"
#include "devices/SiteInfo.h"
#include "emap/EMapInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapPanel.h"
#include "emap/EMapUiHost.h"
#include "emap/EMapView.h"
#include "emap/EmapCamViewDlg.h"
#include "emap/EmapTreeDlg.h"
#include "liveview/LivePump.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/maps/MapsController.h"
#include "mainframe/placement/ISelection.h"
#include "platform/core/Waits.h"
#include "platform/core/WallClock.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <QTimer>

#include <algorithm>
#include <thread>

using namespace vyra;

namespace {

const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kMollLobby = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000001"); // site 1
const QString kMollStairs = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000002");
const QString kEntrance = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003"); // direct

class MainFrameEMapUiTest : public test::ClientFrameFixture {
protected:
    MainFrameEMapUiTest()
        : ClientFrameFixture(QStringLiteral("emap-ui"))
    {
    }

    // The simulator's devices and a stored picture map "Plan" with one camera placed earlier;
    // returns the picture's path.
    // A damaged picture: these bytes instead of the picture.
    QString StartWithStoredPlan(const QString& placedKey, const QByteArray& damaged = {})
    {
        return StartWithStoredMaps(placedKey, {}, damaged);
    }
    // With a sub-map "Sub" (id sub-1) of the plan holding subKey, shown at the start.
    QString StartWithStoredMaps(
        const QString& placedKey, const QString& subKey, const QByteArray& damaged = {})
    {
        const QString picture = PlanPicture();
        const QString subPicture = DataFolder() + QStringLiteral("/EMap/Sub.png");
        QString sub;
        if (!subKey.isEmpty())
            sub = QStringLiteral("<EMap ID=\"sub-1\" Name=\"Sub\" Filename=\"%1\"><Site "
                                 "ID=\"%2\" X=\"400\" Y=\"300\" Rotate=\"0\" "
                                 "IPCamStyle=\"2\"/></EMap>")
                      .arg(subPicture, subKey);
        PlaceAppWorld(
            QStringLiteral("<EMaps LastActiveMapID=\"%4\"><EMap ID=\"plan-1\" Name=\"Plan\" "
                           "Filename=\"%1\"><Site ID=\"%2\" X=\"400\" Y=\"300\" Rotate=\"0\" "
                           "IPCamStyle=\"2\"/>%3</EMap></EMaps>")
                .arg(picture, placedKey, sub,
                    subKey.isEmpty() ? QStringLiteral("plan-1") : QStringLiteral("sub-1")));
        if (!subKey.isEmpty())
            EXPECT_TRUE(QFile::copy(picture, subPicture));
        if (!damaged.isEmpty()) {
            QFile file(picture);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
        }
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
        return picture;
    }
};

TEST_F(MainFrameEMapUiTest, DraggedChannelIsPlacedAndItsMotionEventBlinksAndPopsUp)
{
    // A stored picture map with one camera of its own (the direct channel, placed earlier).
    const QString stairs = kMoll + QLatin1Char('/') + kMollStairs;
    const QString picture = StartWithStoredPlan(stairs);
    CVyraClientDoc* doc = m_frame->Document();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->GetEMapManager().GetActiveMapID(), QStringLiteral("plan-1"));

    RibbonBar* ribbon = m_frame->findChild<RibbonBar*>();
    ASSERT_TRUE(ribbon);
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(WaitPumping([&] { return canvas->HasPicture(); }, 5000));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    const auto plans
        = tree->Tree()->findItems(QStringLiteral("Plan"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(tree->Tree()->currentItem(), plans.first());
    // Its camera in the tree and on the canvas.
    ASSERT_TRUE(tree->SiteItem(stairs));
    EXPECT_EQ(tree->SiteItem(stairs)->parent(), plans.first());
    ASSERT_EQ(canvas->GetItemCount(), 1);
    EXPECT_EQ(canvas->Items()[0].ID, stairs);

    // The device tree's drag data, decoded as the canvas decodes it, dropped on the picture.
    const QString key = kMoll + QLatin1Char('/') + kMollLobby;
    std::unique_ptr<QMimeData> mime(DragFormats::MakeDeviceKeyMime(key));
    const auto dropped = DragFormats::DecodeDeviceKey(
        mime->data(QString::fromLatin1(DragFormats::kDeviceKeyMime)));
    ASSERT_TRUE(dropped);
    const QRect area = canvas->Geometry().Area();
    ASSERT_TRUE(canvas->DropKey(*dropped, area.center()));
    QTreeWidgetItem* item = tree->SiteItem(key);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->parent(), plans.first());
    ASSERT_TRUE(doc->SaveSettings());
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
    EXPECT_TRUE(QString::fromUtf8(plain).contains(QStringLiteral("<Site ID=\"") + key))
        << plain.toStdString();

    // A motion event of the channel with motion pop-ups on. The device tab reads the same
    // alarm list on this page; here the map tree is the reader.
    ASSERT_TRUE(m_frame->Links().DeviceTab().DeviceTab());
    m_frame->Links().DeviceTab().DeviceTab()->KillTimer(1);
    m_frame->Links().Events().SetAutoPopEventWnd(true);
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 1), 1);
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    bool itemBlinked = false;
    ASSERT_TRUE(WaitPumping(
        [&] {
            itemBlinked = itemBlinked || CEMapPanel::Image(item) == kImageAlarm;
            const auto& items = canvas->Items();
            const bool iconAlarm = std::any_of(items.begin(), items.end(),
                [&](const CEMapItem& i) { return i.ID == key && i.Alarm; });
            return itemBlinked && iconAlarm && canvas->PopupCount() == 1;
        },
        30000));
    EXPECT_EQ(canvas->PopupKeys().front(), key);
    EXPECT_TRUE(canvas->Popup(key)->IsTimed());
    canvas->grab().save(test::ShotsDir() + QStringLiteral("/emap-canvas-alarm-frame.png"));
    // The pop-up shows the channel's live pictures drawn by the pump.
    // A timed pop-up closes by itself: it is held by a guarded pointer.
    QPointer<CEmapCamViewDlg> popup = canvas->Popup(key);
    IEMapUiHost* host = m_frame->Controllers().maps->EMapUiHost();
    const auto showsPicture = [&](const QString& camera, QWidget* window) {
        const QImage* p = window ? host->PopupPicture(camera, window) : nullptr;
        return p && !p->isNull() && p->pixel(p->width() / 2, p->height() / 2) != 0xff000000u;
    };
    EXPECT_TRUE(WaitPumping([&] { return showsPicture(key, popup); }, 8000));
    if (popup)
        popup->grab().save(test::ShotsDir() + QStringLiteral("/emap-camera-popup.png"));

    // A direct camera on the map: its pop-up connects it once and shows its pictures (the
    // canvas's stream choice must not connect it again on every pass).
    ASSERT_TRUE(canvas->DropKey(kEntrance, area.center() + QPoint(60, 0)));
    canvas->PopupCameraView(kEntrance);
    QPointer<CEmapCamViewDlg> direct = canvas->Popup(kEntrance);
    ASSERT_TRUE(direct);
    EXPECT_TRUE(WaitPumping([&] { return showsPicture(kEntrance, direct); }, 8000));
    // Further passes leave its stream alone: its connection is stopped and made again at most
    // once (when the stream's sizes arrive and make the other stream the larger, the camera is
    // connected again on that stream), never on every pass.
    CSiteInfo* entrance = nullptr;
    ASSERT_TRUE(doc->GetDeviceManager().FindChannel(kEntrance, entrance) && entrance);
    const int connection = entrance->GetConnectionID();
    vyrasim::SimCallWatch watch({ "Stop", "Cr_Si" });
    const long long from = m_frame->Links().LiveGrid().LivePump()->Stats().passes;
    ASSERT_TRUE(WaitPumping(
        [&] { return m_frame->Links().LiveGrid().LivePump()->Stats().passes >= from + 20; }, 8000));
    int stops = 0;
    int connects = 0;
    // Connects of this camera only: a channel on a connection of its own whose camera is not
    // in the world keeps trying meanwhile.
    const std::string port = entrance->GetPort().toStdString();
    for (const vyrasim::SimCall& call : watch.Calls()) {
        stops += call.name == "Stop" && call.id == connection;
        connects += call.name == "Cr_Si" && call.args.size() > 1 && call.args[1] == port;
    }
    EXPECT_LE(stops, 1);
    EXPECT_LE(connects, 1);

    // "Automatic clear alarm" reaches the canvas and the tree.
    EXPECT_TRUE(m_frame->OnCommand(cmd::kAutoRelieveAlarm, {}));
    EXPECT_TRUE(canvas->AutoClearAlarm());
    EXPECT_TRUE(tree->AutoClear());
    EXPECT_TRUE(ribbon->State(cmd::kAutoRelieveAlarm).checked);

    // The map deleted from the tree: the store reports its camera and picture to the frame.
    tree->Tree()->SetTarget(plans.first());
    MessageBox::SetAutoAnswer(IDOK); // "Delete Map" asks first
    tree->Tree()->OnCommand(32792);
    EXPECT_TRUE(tree->CameraItems().empty());
    EXPECT_FALSE(tree->SiteItem(key));
    EXPECT_FALSE(QFile::exists(picture));
    EXPECT_EQ(canvas->PopupCount(), 0);
    EXPECT_EQ(doc->GetEMapManager().GetActiveMapID(), QStringLiteral("EMAP_ROOT"));
}

TEST_F(MainFrameEMapUiTest, AfterDeleteMapAnAlarmOnTheMapNowShownMarksAndPopsUp)
{
    // The sub-map with Lobby is shown; its parent holds Stairs.
    const QString stairs = kMoll + QLatin1Char('/') + kMollStairs; // site 2
    const QString lobby = kMoll + QLatin1Char('/') + kMollLobby;
    StartWithStoredMaps(stairs, lobby);
    CVyraClientDoc* doc = m_frame->Document();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(m_frame->findChild<RibbonBar*>()->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(canvas && tree);
    ASSERT_TRUE(WaitPumping([&] { return canvas->HasPicture(); }, 5000));
    ASSERT_EQ(doc->GetEMapManager().GetActiveMapID(), QStringLiteral("sub-1"));
    ASSERT_TRUE(tree->SiteItem(lobby));
    QTreeWidgetItem* subItem = tree->SiteItem(lobby)->parent();
    ASSERT_TRUE(subItem);

    // Delete Map on the shown sub-map: its parent is shown.
    tree->Tree()->SetTarget(subItem);
    MessageBox::SetAutoAnswer(IDOK);
    tree->Tree()->OnCommand(32792);
    MessageBox::SetAutoAnswer(0);
    ASSERT_EQ(doc->GetEMapManager().GetActiveMapID(), QStringLiteral("plan-1"));
    ASSERT_EQ(canvas->GetItemCount(), 1);
    ASSERT_EQ(canvas->Items()[0].ID, stairs);

    // A motion event of Stairs marks its icon and opens its pop-up.
    m_frame->Links().Events().SetAutoPopEventWnd(true);
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 2), 1);
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    EXPECT_TRUE(WaitPumping(
        [&] {
            const auto& items = canvas->Items();
            return !items.empty() && items[0].Alarm && canvas->PopupCount() == 1;
        },
        30000));
    ASSERT_EQ(canvas->PopupKeys().size(), 1u);
    EXPECT_EQ(canvas->PopupKeys().front(), stairs);
}

TEST_F(MainFrameEMapUiTest, EveryAlarmOfAPlacedChannelBlinksInBothTrees)
{
    // The channel placed on the stored map, the E-map page open: the device tab and the map
    // tree both run their alarm timers.
    const QString key = kMoll + QLatin1Char('/') + kMollLobby;
    StartWithStoredPlan(key);
    ASSERT_TRUE(m_frame->findChild<RibbonBar*>()->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tree && tab);
    ASSERT_TRUE(tree->SiteItem(key));
    ASSERT_EQ(tab->GetTreeMode(), 2);
    // Held clocks: no blink runs out while the events arrive.
    ManualWallClock wall(1765700000000);
    tree->SetWallClock(&wall);
    tab->SetWallClock(&wall);

    for (size_t n = 1; n <= 3; ++n) {
        EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 1, 1), 1);
        std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
        WaitForThread(flusher);
        EXPECT_TRUE(
            WaitPumping([&] { return tree->BlinkCount() >= n && tab->BlinkCount() >= n; }, 15000))
            << "alarm " << n << ": map tree " << tree->BlinkCount() << ", device tab "
            << tab->BlinkCount();
    }
    tree->SetWallClock(nullptr);
    tab->SetWallClock(nullptr);
}

TEST_F(MainFrameEMapUiTest, CameraDroppedWhileTheOperatorSwitchesToLiveviewStaysOnTheMap)
{
    const QString stairs = kMoll + QLatin1Char('/') + kMollStairs;
    StartWithStoredPlan(stairs);
    RibbonBar* ribbon = m_frame->findChild<RibbonBar*>();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    QPointer<CEMapView> canvas = m_frame->Controllers().maps->EMapCanvas();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(WaitPumping([&] { return canvas->HasPicture(); }, 5000));

    // The drop's wait for the event dispatch thread lets the Liveview tab come in front: the
    // canvas goes.
    const QString key = kMoll + QLatin1Char('/') + kMollLobby;
    bool switched = false;
    const bool wasHostile = HostileWaits();
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        if (!switched) {
            switched = true;
            ribbon->SelectTab(kRibbonTabLiveview);
        }
    });
    const QPoint at = canvas->Geometry().Area().center();
    const bool dropped = canvas->DropKey(key, at);
    RemoveHostileWaitHook(hook);
    SetHostileWaits(wasHostile);
    ASSERT_TRUE(switched);
    EXPECT_FALSE(canvas) << "the canvas outlived the switch: the case is not shown";
    EXPECT_TRUE(dropped);

    // The camera is on the map it was dropped on, in the document and in the map tree.
    CEMapManager& store = m_frame->Document()->GetEMapManager();
    CEMapInfo* plan = store.MapAt(0);
    ASSERT_TRUE(plan);
    EXPECT_TRUE(store.IsSiteInTree(plan, key));
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->SiteItem(key));
}

// A pop-up still open when the operator goes back to Liveview closes with its canvas after the
// Liveview tiles are back: it lets go of its own viewer and stream, never the tile's.
TEST_F(MainFrameEMapUiTest, PopupClosingAfterTheSwitchToLiveviewLeavesTheCamerasTile)
{
    const QString lobby = kMoll + QLatin1Char('/') + kMollLobby;
    StartWithStoredPlan(lobby);
    CVyraClientDoc* doc = m_frame->Document();
    ASSERT_TRUE(doc);
    RibbonBar* ribbon = m_frame->findChild<RibbonBar*>();
    ASSERT_TRUE(ribbon);
    ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
    CViewerManager& viewers = doc->GetViewerManager();
    CSiteInfo* camera = nullptr;
    ASSERT_TRUE(doc->GetDeviceManager().FindChannel(lobby, camera) && camera);
    ASSERT_TRUE(WaitPumping([&] { return !camera->IsConnectionLost(); }, 10000));

    // The camera in a free Liveview cell, as the device pane's double-click puts it there.
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout4x4));
    // Looked up again: the layout's stops wait, and the NVR may list its channels anew then.
    ASSERT_TRUE(doc->GetDeviceManager().FindChannel(lobby, camera) && camera);
    m_frame->Links().Selection().ShowDeviceInLiveview(camera, false);
    ASSERT_TRUE(viewers.HasDevice(lobby)) << Keys();

    // E-map: a double-click on its icon opens the untimed pop-up.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    QPointer<CEMapView> canvas = m_frame->Controllers().maps->EMapCanvas();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(WaitPumping([&] { return canvas && canvas->HasPicture(); }, 5000));
    ASSERT_EQ(canvas->GetItemCount(), 1);
    const CEMapItem icon = canvas->Items()[0];
    const CEMapGeometry& g = canvas->Geometry();
    QTest::mouseDClick(
        canvas, Qt::LeftButton, {}, QPoint(icon.X, icon.Y) - g.Origin() + g.Area().topLeft());
    ASSERT_EQ(canvas->PopupCount(), 1);

    // Back on Liveview the canvas goes, with its pop-up, once the tiles are restored.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    ASSERT_TRUE(WaitPumping([&] { return !canvas; }, 5000));
    QList<CViewerInfo*> tiles;
    ASSERT_TRUE(viewers.GetViewersOfDevice(lobby, tiles)) << "the camera's tile went: " << Keys();
    EXPECT_NE(tiles.front()->GetCellIndex(), -1);
    ASSERT_TRUE(doc->GetDeviceManager().FindChannel(lobby, camera) && camera);
    EXPECT_TRUE(camera->IsPlaying()) << "the tile's stream was stopped";

    // Leaving Liveview again keeps the camera in the stored layout.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    const auto stored = viewers.StoredViewers(QStringLiteral("Liveview"));
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const CViewerInfo* v) {
        return v->GetDeviceID() == lobby;
    })) << "lost from the stored layout";
}

TEST_F(MainFrameEMapUiTest, TreeShowsDevicesAsTheyAreWhenTheTabComesBack)
{
    m_hostileReconnect = false; // a reconnect would give the channel its NVR's name again
    const QString stairs = kMoll + QLatin1Char('/') + kMollStairs;
    StartWithStoredPlan(stairs);
    CVyraClientDoc* doc = m_frame->Document();
    ASSERT_TRUE(doc);
    RibbonBar* ribbon = m_frame->findChild<RibbonBar*>();
    ASSERT_TRUE(ribbon);
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->SiteItem(stairs));
    EXPECT_EQ(tree->SiteItem(stairs)->text(0), QStringLiteral("Stairs"));

    // Away on Liveview the channel is renamed and its link lost; the map tree is not told.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    CSiteInfo* camera = nullptr;
    ASSERT_TRUE(doc->GetDeviceManager().FindChannel(stairs, camera) && camera);
    camera->SetName(QStringLiteral("Stairs B"));
    camera->SetConnectionLost(true);

    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    QTreeWidgetItem* item = tree->SiteItem(stairs);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(0), QStringLiteral("Stairs B"));
    EXPECT_EQ(CEMapPanel::Image(item), kImageUnavailable);
    // The active map is still the one selected.
    ASSERT_TRUE(tree->Tree()->currentItem());
    EXPECT_EQ(tree->Tree()->currentItem(), item->parent());
}

// Runs what was posted before it.
void RunPosted()
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    ASSERT_TRUE(WaitPumping([&] { return ran; }, 10000));
}

size_t StoredEventTypes()
{
    CsLock lock(g_eventConfigLock);
    return g_eventTypes.size();
}

TEST_F(MainFrameEMapUiTest, DamagedPictureIsToldOnceAndEventsStillReachTheEventPanel)
{
    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();
    const QString stairs = kMoll + QLatin1Char('/') + kMollStairs;
    StartWithStoredPlan(stairs, QByteArray("\x89PNG\r\n\x1a\n damaged"));
    RibbonBar* ribbon = m_frame->findChild<RibbonBar*>();
    ASSERT_TRUE(ribbon);
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    ASSERT_TRUE(canvas);
    const QString told = QStringLiteral(
        "The picture of the map \"Plan\" cannot be shown: its file is missing or damaged.");
    ASSERT_TRUE(WaitPumping([&] { return MessageBox::ShownTexts().contains(told); }, 10000));
    EXPECT_FALSE(canvas->HasPicture());

    // The map is loaded again with each return to the tab: the operator was told already.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    RunPosted();
    EXPECT_EQ(MessageBox::ShownTexts().count(told), 1);

    // A motion event of the map's channel reaches the event panel.
    auto* panel = qobject_cast<CEventPanelDlg*>(m_frame->GetPaneDialog(kPaneEvent));
    ASSERT_TRUE(panel);
    auto stairsRows = [&] {
        int n = 0;
        for (int row = 0; row < panel->List()->RowCount(); ++row)
            n += panel->List()->GetCellText(row, CEventPanelDlg::kCellCameraId) == kMollStairs;
        return n;
    };
    EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", 13, 2), 1);
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    WaitForThread(flusher);
    EXPECT_TRUE(WaitPumping([&] { return stairsRows() == 1; }, 30000));
    MessageBox::SetAutoAnswer(0);
}

TEST_F(MainFrameEMapUiTest, MapReloadsReplaceTheMapsEventTypes)
{
    StartWithStoredPlan(kMoll + QLatin1Char('/') + kMollStairs);
    RibbonBar* ribbon = m_frame->findChild<RibbonBar*>();
    ASSERT_TRUE(ribbon);
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(WaitPumping([&] { return canvas->HasPicture(); }, 5000));
    const size_t types = StoredEventTypes();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    }
    EXPECT_EQ(StoredEventTypes(), types);
}

} // namespace
