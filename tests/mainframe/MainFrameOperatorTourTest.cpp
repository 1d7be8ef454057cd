// What an operator meets on the demo devices in the real main window: the cells' stream choice,
// a camera dropped into a visible cell, Delete with the tree's root selected, the PTZ pad of the
// task pane, the time search's span and the demo world's recurring events.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "cameractl/PTZCtrlDlg.h"
#include "cameractl/fkPicture.h"
#include "controls/BasicListCtrl.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/EventPanelDlg.h"
#include "liveview/CellMenu.h"
#include "mainframe/instantplayback/InstantPlaybackController.h"
#include "platform/core/Waits.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/TaskPanel.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/InstantPlaybackPopups.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "tests/common/DemoOperatorFixture.h"
#include "tests/common/RecordingCameraControl.h"
#include "tests/common/ScopedLink.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTimeZone>

using namespace vyra;

namespace {

class MainFrameOperatorTourTest : public test::DemoOperatorFixture {
protected:
    MainFrameOperatorTourTest()
        : DemoOperatorFixture(QStringLiteral("optour"))
    {
    }
    void TearDown() override
    {
        vyrasim::SimControl::StopCameraCgis();
        DemoOperatorFixture::TearDown();
    }

    void Start(QSize size = QSize(1400, 900)) { StartOperating(size); }

    // Up to ten seconds of pictures (250 passes of 40 ms) until the cell plays: no waiting
    // text, and a picture that changes from pass to pass (a still picture is no live video).
    bool CellPlays(CLiveviewView* cell)
    {
        QImage last;
        int changes = 0;
        for (int pass = 0; pass < 250 && changes < 3; ++pass) {
            Passes(1);
            CViewerInfo* tile = TileAt(cell);
            if (!tile || tile->IsConnecting() || tile->WasConnected() || !tile->HasSurface())
                continue;
            if (!last.isNull() && tile->Surface() != last)
                ++changes;
            last = tile->Surface().copy();
        }
        return changes >= 3;
    }

    // The operator drags a camera of the device tree into a cell of the grid.
    void DropCamera(CLiveviewView* cell, CSiteInfo* camera)
    {
        ASSERT_TRUE(cell->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())));
    }

    // The right click's menu of a cell.
    QMenu* RightClickMenu(CLiveviewView* cell)
    {
        QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(20, 20));
        return cell->LastMenu();
    }
    static QAction* Command(QMenu* menu, int id)
    {
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }
};

} // namespace

// 16 cells ask for the smaller stream: a camera that offers none stays on the first and plays;
// the operator can still pick a stream while the optimisation is on, and the pick holds.
TEST_F(MainFrameOperatorTourTest, OptimisationNeverPicksAStreamTheCameraDoesNotOffer)
{
    Start();
    CSiteInfo* room = Camera(QStringLiteral("Server Room"));
    ASSERT_TRUE(room && room->GetAutoSwitch());
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout4x4));
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 16u);

    // A fresh start knows no second stream of it: the optimisation keeps the first.
    DropCamera(cells[5], room);
    EXPECT_TRUE(ShowsPicture(cells[5]));
    EXPECT_EQ(room->GetLiveStreamIndex(), 0);
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/tour-3-optimisation-4x4.png"));

    // Optimisation on: Stream 1 can be chosen, Stream 2 (not offered) cannot.
    CLiveviewView* cell = cells[5];
    QMenu* menu = RightClickMenu(cell);
    ASSERT_TRUE(menu);
    QAction* stream1 = Command(menu, cellcmd::kStream1);
    QAction* stream2 = Command(menu, cellcmd::kStream2);
    QAction* optimise = Command(menu, cellcmd::kOptimization);
    ASSERT_TRUE(stream1 && stream2 && optimise);
    EXPECT_TRUE(optimise->isChecked());
    EXPECT_TRUE(stream1->isEnabled());
    EXPECT_FALSE(stream2->isEnabled());
    stream1->trigger(); // the cell posts the command to the frame
    EXPECT_TRUE(QTest::qWaitFor([&] { return !room->GetAutoSwitch(); }, 5000))
        << "the operator's pick ends the optimisation";
    EXPECT_EQ(room->GetLiveStreamIndex(), 0);
    EXPECT_TRUE(ShowsPicture(cell));
}

// A camera held by a cell the smaller grid hides plays in the visible cell it is dragged into,
// and keeps playing there (pictures go on changing).
TEST_F(MainFrameOperatorTourTest, ACameraDroppedIntoAVisibleCellPlaysWhateverHiddenCellsHoldIt)
{
    Start();
    for (const char* name : { "Lounge Fisheye", "Front Door" }) {
        SCOPED_TRACE(name);
        CSiteInfo* camera = Camera(QString::fromLatin1(name));
        ASSERT_TRUE(camera);
        ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout8x8));
        DropCamera(Cells()[10], camera);
        ASSERT_TRUE(CellPlays(Cells()[10]));
        ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
        CLiveviewView* cell = Cells()[2];
        DropCamera(cell, camera);
        EXPECT_TRUE(CellPlays(cell)) << "the visible cell plays";
        if (HasFailure())
            return;
    }
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/tour-2-hidden-tile.png"));
}

// A smaller grid stops the cameras only its hidden cells hold; a camera that a shown cell holds
// too is never told to stop, and goes on playing there.
TEST_F(MainFrameOperatorTourTest, ASmallerGridStopsOnlyCamerasNoShownCellHolds)
{
    Start();
    CSiteInfo* fisheye = Camera(QStringLiteral("Lounge Fisheye"));
    CSiteInfo* door = Camera(QStringLiteral("Front Door"));
    ASSERT_TRUE(fisheye && door);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout8x8));
    DropCamera(Cells()[1], fisheye);
    DropCamera(Cells()[10], fisheye);
    DropCamera(Cells()[20], door);
    ASSERT_TRUE(CellPlays(Cells()[1]));
    ASSERT_TRUE(CellPlays(Cells()[20]));

    vyrasim::SimCallWatch watch({ "Stop" });
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    const auto stops = [&](int id) {
        return watch.Count([id](const vyrasim::SimCall& call) { return call.id == id; });
    };
    EXPECT_EQ(stops(fisheye->GetConnectionID()), 0) << "shown in cell 2";
    EXPECT_TRUE(fisheye->IsPlaying());
    EXPECT_EQ(stops(door->GetConnectionID()), 1) << "held by hidden cells only";
    EXPECT_FALSE(door->IsPlaying());
    EXPECT_TRUE(CellPlays(Cells()[1]));
}

// Delete and the task pane follow the device tree: with My Vyra selected Delete stays off and
// the pane shows no camera, also when the stream optimisation switches a shown camera.
TEST_F(MainFrameOperatorTourTest, DeleteStaysOffWithTheTreeRootSelected)
{
    Start();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    CSiteInfo* door = Camera(QStringLiteral("Front Door"));
    ASSERT_TRUE(door && door->GetAutoSwitch() && door->HasSecondStream());
    // The settings keep the size of the stream in use only: the first one's is given here.
    door->SetResolution(0, 1280, 720);
    door->SetResolution(1, 640, 360);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    DropCamera(Cells()[1], door);
    ASSERT_TRUE(ShowsPicture(Cells()[1]));
    EXPECT_EQ(door->GetLiveStreamIndex(), 0);

    const auto found = tab->Tree()->findItems(
        QStringLiteral("S-NVR East"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    tab->Tree()->SelectItem(found.first());
    m_ribbon->RunIdleUpdate();
    EXPECT_TRUE(m_ribbon->State(cmd::kDeleteDevice).enabled) << "an NVR selected";
    tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
    m_ribbon->RunIdleUpdate();
    EXPECT_FALSE(m_ribbon->State(cmd::kDeleteDevice).enabled) << "My Vyra selected";
    // 16 cells: the optimisation takes the smaller stream; the task pane keeps following the
    // tree and does not take the camera up.
    test::RecordingCameraControl control(&m_frame->Links().CameraControl());
    test::ScopedLink<ICameraControl> useControl(
        m_frame->Links(), &ControllerLinks::CameraControl, control);
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout4x4));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        Passes(1);
        return door->GetLiveStreamIndex() == 1;
    }));
    m_ribbon->RunIdleUpdate();
    EXPECT_FALSE(m_ribbon->State(cmd::kDeleteDevice).enabled) << "My Vyra still selected";
    EXPECT_EQ(control.Count(QStringLiteral("ShowTaskPaneCameraInfo")), 0);
}

// The PTZ pad of the task pane for the PTZ camera of a clicked cell: its presets are listed
// under the pad and one choice recalls it; the centre button sends the camera home.
TEST_F(MainFrameOperatorTourTest, PtzPadOffersHomeAndThePresetsOfTheClickedCellsCamera)
{
    Start(QSize(1600, 1000));
    Passes(3);
    CLiveviewView* cell = nullptr;
    for (CLiveviewView* c : Cells()) {
        CViewerInfo* tile = TileAt(c);
        if (tile && tile->GetDeviceID() == m_shown[0]) // Lobby PTZ
            cell = c;
    }
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(30, 30));
    auto* pad = m_frame->findChild<CPTZCtrlDlg*>();
    ASSERT_TRUE(pad);
    auto* presets = pad->findChild<QComboBox*>(QStringLiteral("1050"));
    ASSERT_TRUE(presets);
    // The operator opens the task pane's "PTZ Control" group: pad and presets are there.
    auto* tasks = m_frame->findChild<TaskPanel*>();
    ASSERT_TRUE(tasks);
    TaskPanelGroup* group = tasks->GroupAt(0); // the first group: "PTZ Control"
    ASSERT_TRUE(group && group->IsEnabled());
    group->SetExpanded(true);
    QApplication::processEvents();
    EXPECT_TRUE(pad->isVisibleTo(m_frame.get()));
    EXPECT_TRUE(presets->isVisibleTo(m_frame.get()));
    // The presets are read off the UI thread: they arrive when that read ends.
    EXPECT_TRUE(vyra::WaitPumping([&] { return presets->count() == 2; }, 20000));
    ASSERT_EQ(presets->count(), 2);
    EXPECT_EQ(presets->itemText(0), QStringLiteral("Entrance"));
    EXPECT_EQ(presets->itemText(1), QStringLiteral("Desk"));

    vyrasim::SimControl::ClearPtzLog();
    presets->setCurrentIndex(1);
    emit presets->activated(1);
    CfkPicture* home = pad->Picture(1041);
    ASSERT_TRUE(home && home->isEnabled());
    QTest::mousePress(home, Qt::LeftButton, {}, QPoint(10, 10));
    home->OnTimer(1); // the press's 10 ms timer
    QTest::mouseRelease(home, Qt::LeftButton, {}, QPoint(10, 10));
    home->OnTimer(2); // the release's STOP
    std::vector<std::string> words;
    for (const auto& w : vyrasim::SimControl::PtzLog())
        words.push_back(w.command);
    EXPECT_EQ(words, (std::vector<std::string> { "GO_PRESET:Desk", "HOME", "STOP" }));
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/tour-9-ptz-pad.png"));
}

// At 1024 x 768 the opened "PTZ Control" group shows the whole pad, the zoom buttons and the
// preset row without scrolling the task pane.
TEST_F(MainFrameOperatorTourTest, PtzPadFitsTheTaskPaneAt1024x768)
{
    Start(QSize(1024, 768));
    Passes(3);
    CLiveviewView* cell = nullptr;
    for (CLiveviewView* c : Cells()) {
        CViewerInfo* tile = TileAt(c);
        if (tile && tile->GetDeviceID() == m_shown[0]) // Lobby PTZ
            cell = c;
    }
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(30, 30));
    auto* tasks = m_frame->findChild<TaskPanel*>();
    auto* pad = m_frame->findChild<CPTZCtrlDlg*>();
    ASSERT_TRUE(tasks && pad);
    TaskPanelGroup* group = tasks->GroupAt(0);
    ASSERT_TRUE(group && group->IsEnabled());
    QTest::mouseClick(group->Widget()->findChild<QToolButton*>(QStringLiteral("header")),
        Qt::LeftButton);
    ASSERT_TRUE(group->IsExpanded());
    QApplication::processEvents();
    QWidget* viewport = tasks->viewport();
    const QRect shown(pad->mapTo(viewport, QPoint(0, 0)), pad->size());
    EXPECT_TRUE(viewport->rect().contains(shown))
        << shown.y() << "+" << shown.height() << " in " << viewport->height();
    for (const char* id : { "1050", "1049", "1238", "1054" }) {
        QWidget* w = pad->findChild<QWidget*>(QString::fromLatin1(id));
        ASSERT_TRUE(w) << id;
        EXPECT_TRUE(viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size())))
            << id;
    }
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/ptz-pad-1024x768.png"));
}

// Playback Search: the span it opens with can be played as it stands (no "Invalid start and
// end time."), and a time typed into Start Time or End Time is taken.
TEST_F(MainFrameOperatorTourTest, TimeSearchStartsWithAPlayableSpanAndTakesTypedTimes)
{
    Start(QSize(1600, 1000));
    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(dlg && dlg->isVisible());
    EXPECT_LT(dlg->PickerWallClock(false), dlg->PickerWallClock(true));

    auto* start = dlg->findChild<QDateTimeEdit*>(QStringLiteral("1043"));
    auto* end = dlg->findChild<QDateTimeEdit*>(QStringLiteral("1044"));
    ASSERT_TRUE(start && end);
    const int64_t day = dlg->PickerWallClock(false) - dlg->PickerWallClock(false) % 86400;
    struct Case {
        QDateTimeEdit* edit;
        const char* typed;
        bool end;
        int seconds; // of the day
    } const cases[] = { { start, "083015", false, 8 * 3600 + 30 * 60 + 15 },
        { end, "174500", true, 17 * 3600 + 45 * 60 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dlg->activateWindow();
        c.edit->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(c.edit, Qt::LeftButton, {}, QPoint(8, c.edit->height() / 2));
        QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit->time().toString(QStringLiteral("HHmmss")), QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg->PickerWallClock(c.end), day + c.seconds);
    }
    dlg->grab().save(test::ShotsDir() + QStringLiteral("/tour-7-time-search.png"));
}

// The operator clicks into a time field with the mouse (the click lands in the field's text, not
// on its arrows) and types: the clicked part of the time takes the digits.
TEST_F(MainFrameOperatorTourTest, TimeSearchTakesDigitsTypedAfterAClickIntoTheTime)
{
    Start(QSize(1600, 1000));
    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(dlg && dlg->isVisible());
    auto* start = dlg->findChild<QDateTimeEdit*>(QStringLiteral("1043"));
    auto* end = dlg->findChild<QDateTimeEdit*>(QStringLiteral("1044"));
    ASSERT_TRUE(start && end);
    const int64_t day = dlg->PickerWallClock(false) - dlg->PickerWallClock(false) % 86400;
    const struct {
        QDateTimeEdit* edit;
        int at; // where the click lands in the text: 0 the hours, 1 the minutes
        const char* typed;
        bool end;
        int seconds; // of the day
    } cases[] = {
        { start, 0, "08", false, 8 * 3600 },
        { start, 1, "30", false, 8 * 3600 + 30 * 60 },
        { end, 0, "17", true, 17 * 3600 + 59 * 60 + 59 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* text = c.edit->findChild<QLineEdit*>();
        ASSERT_TRUE(text);
        // The middle of the section's first digit, as the field draws it.
        const QFontMetrics metrics(text->font());
        const int x
            = metrics.horizontalAdvance(c.at == 0 ? QStringLiteral("0") : QStringLiteral("00:0"))
            + 2;
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x, text->height() / 2));
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg->PickerWallClock(c.end), day + c.seconds)
            << c.edit->time().toString(QStringLiteral("HH:mm:ss")).toStdString();
    }
}

namespace {

// A first start on the demo world with its recurring events on (the tests run without them).
class DemoWorldEventsTest : public MainFrameOperatorTourTest {
protected:
    void SetUp() override
    {
        qputenv("VYRA_SIM_REPEAT_EVENTS", "1");
        MainFrameOperatorTourTest::SetUp();
    }
    void TearDown() override
    {
        MainFrameOperatorTourTest::TearDown();
        qputenv("VYRA_SIM_REPEAT_EVENTS", "0");
    }
};

} // namespace

// The demo world raises a motion event and a digital input on two cameras of its NVR every 30
// to 60 s: rows arrive in the event panel by themselves (one row per camera, renewed).
TEST_F(DemoWorldEventsTest, MotionAndDigitalInputRowsArriveEveryHalfMinuteToMinute)
{
    Start(QSize(1600, 1000));
    auto* panel = qobject_cast<CEventPanelDlg*>(m_frame->GetPaneDialog(kPaneEvent));
    ASSERT_TRUE(panel);
    auto rowOfType = [&](const QString& type) {
        for (int row = 0; row < panel->List()->RowCount(); ++row)
            if (panel->List()->GetCellText(row, CEventPanelDlg::kCellType) == type)
                return row;
        return -1;
    };
    auto seconds = [&](int n) {
        for (int s = 0; s < n; ++s) {
            vyrasim::SimControl::AdvanceClock(1000);
            vyrasim::SimControl::FlushCallbacks();
            QApplication::processEvents();
        }
    };
    CSiteInfo* lobby = nullptr;
    CSiteInfo* corridor = nullptr;
    for (const auto& d : *m_doc->GetDeviceManager().Devices())
        if (d->GetName() == QLatin1String("VU-RAD Main"))
            for (const auto& c : *static_cast<CNVSInfo*>(d.get())->Channels()) {
                if (c->GetName() == QLatin1String("Lobby PTZ"))
                    lobby = c.get();
                if (c->GetName() == QLatin1String("Corridor"))
                    corridor = c.get();
            }
    ASSERT_TRUE(lobby && corridor);
    const QString motion = QStringLiteral("Motion Event");
    const QString input = QStringLiteral("Digital Input Event");
    EXPECT_EQ(rowOfType(motion), -1) << "nothing before the first half minute";
    seconds(62);
    ASSERT_TRUE(
        WaitPumping([&] { return rowOfType(motion) >= 0 && rowOfType(input) >= 0; }, 20000));
    EXPECT_EQ(lobby->GetLastEvent().EVT_TYPE, 13);
    EXPECT_EQ(corridor->GetLastEvent().EVT_TYPE, 16);
    // Both cameras raise their event again within the next minute.
    lobby->SetLastEvent(NVR_EVENT_INFO {});
    corridor->SetLastEvent(NVR_EVENT_INFO {});
    seconds(61);
    EXPECT_TRUE(WaitPumping(
        [&] {
            return lobby->GetLastEvent().EVT_TYPE == 13 && corridor->GetLastEvent().EVT_TYPE == 16;
        },
        10000));
    panel->grab().save(test::ShotsDir() + QStringLiteral("/tour-13-demo-events.png"));
}

namespace {

// The demo world's events in the event panel, raised on the simulator's clock.
class DemoWorldEventRowsTest : public DemoWorldEventsTest {
protected:
    CEventPanelDlg* Panel() const
    {
        return qobject_cast<CEventPanelDlg*>(m_frame->GetPaneDialog(kPaneEvent));
    }
    int RowOfType(const QString& type) const
    {
        for (int row = 0; row < Panel()->List()->RowCount(); ++row)
            if (Panel()->List()->GetCellText(row, CEventPanelDlg::kCellType) == type)
                return row;
        return -1;
    }
    void Seconds(int n)
    {
        for (int s = 0; s < n; ++s) {
            vyrasim::SimControl::AdvanceClock(1000);
            vyrasim::SimControl::FlushCallbacks();
            QApplication::processEvents();
        }
    }
    // The event's time as the NVR wrote it, in seconds since 1970 (its clock is UTC here).
    static int64_t EventSeconds(const QString& text)
    {
        QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        t.setTimeZone(QTimeZone::utc());
        return t.isValid() ? t.toSecsSinceEpoch() : 0;
    }
    // Waits for a motion row raised at or after `after` and gives its row.
    int MotionRowAfter(int64_t after)
    {
        int row = -1;
        WaitPumping(
            [&] {
                row = RowOfType(QStringLiteral("Motion Event"));
                return row >= 0
                    && EventSeconds(
                           Panel()->List()->GetCellText(row, CEventPanelDlg::kCellTimeText))
                    >= after;
            },
            10000);
        return row;
    }
};

} // namespace

// Each event of the demo world carries the moment it is raised on the NVR's clock, not the
// moment the client connected: the first motion comes 30 to 60 s after the connect, the next
// one later again.
TEST_F(DemoWorldEventRowsTest, EachEventCarriesTheMomentItIsRaised)
{
    const int64_t connected = vyrasim::SimControl::NowMs() / 1000;
    Start(QSize(1600, 1000));
    ASSERT_TRUE(Panel());
    Seconds(62);
    const int first = MotionRowAfter(connected);
    ASSERT_GE(first, 0);
    const int64_t raised
        = EventSeconds(Panel()->List()->GetCellText(first, CEventPanelDlg::kCellTimeText));
    EXPECT_GE(raised, connected + 30) << "the connect's time";
    EXPECT_LE(raised, vyrasim::SimControl::NowMs() / 1000);

    Seconds(61);
    const int next = MotionRowAfter(raised + 30);
    ASSERT_GE(next, 0) << "the renewed row keeps the first event's time";
    const int64_t again
        = EventSeconds(Panel()->List()->GetCellText(next, CEventPanelDlg::kCellTimeText));
    EXPECT_GE(again, raised + 30);
    EXPECT_LE(again, vyrasim::SimControl::NowMs() / 1000);
    EXPECT_NE(Panel()->List()->GetCellText(next, CEventPanelDlg::kCellNvrTime).left(19), QString())
        << "no NVR time shown";
}

// The play icon of an event row opens the pop-up wholly on the screen that holds the main
// window, with the main window over the whole screen and on its right half, and plays the
// stretch around the moment the event was raised.
TEST_F(DemoWorldEventRowsTest, PlayIconOpensThePopupWhollyOnTheScreen)
{
    Start(QSize(1600, 1000));
    ASSERT_TRUE(Panel());
    Seconds(62);
    const int row = MotionRowAfter(0);
    ASSERT_GE(row, 0);
    const QString eventTime = Panel()->List()->GetCellText(row, CEventPanelDlg::kCellTimeText);
    const QRect area = m_frame->screen()->availableGeometry();
    const struct {
        const char* name;
        QRect window;
    } cases[] = {
        { "whole", area },
        { "right-half",
            QRect(area.left() + area.width() / 2, area.top(), area.width() / 2, area.height()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->setGeometry(c.window);
        QApplication::processEvents();
        CBasicListCtrl* list = Panel()->List();
        const QRect icon = list->visualRect(list->model()->index(row, 0));
        ASSERT_FALSE(icon.isEmpty());
        // The operator's pointer is on the icon when the pop-up opens.
        QCursor::setPos(list->viewport()->mapToGlobal(icon.center()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, icon.center());
        CInstantPBCamViewDlg* popup = nullptr;
        ASSERT_TRUE(WaitPumping(
            [&] {
                CInstantPlaybackPopups* popups
                    = m_frame->Controllers().instantPlayback->InstantPlaybackPopups();
                for (const QString& key : popups ? popups->Keys() : QStringList())
                    if (CInstantPBCamViewDlg* p = popups->Find(key); p && p->isVisible())
                        popup = p;
                return popup != nullptr;
            },
            20000));
        EXPECT_EQ(popup->Request().time, eventTime);
        EXPECT_TRUE(area.contains(popup->frameGeometry()))
            << "pop-up at " << popup->frameGeometry().x() << "," << popup->frameGeometry().y()
            << " (" << popup->frameGeometry().width() << "x" << popup->frameGeometry().height()
            << ") on a screen of " << area.width() << "x" << area.height();
        // The screen as the operator sees it: the main window and the pop-up on it.
        QApplication::processEvents();
        QImage screen(area.size(), QImage::Format_RGB32);
        screen.fill(QColor(40, 40, 48));
        {
            QPainter painter(&screen);
            painter.drawPixmap(m_frame->geometry().topLeft() - area.topLeft(), m_frame->grab());
            const QRect at = popup->geometry().translated(-area.topLeft());
            painter.drawPixmap(at.topLeft(), popup->grab());
            painter.setPen(QPen(Qt::yellow, 2));
            painter.drawRect(at.adjusted(-1, -1, 0, 0));
        }
        screen.save(test::ShotsDir()
            + QStringLiteral("/instant-playback-popup-%1.png").arg(QLatin1String(c.name)));
        ASSERT_TRUE(m_frame->Controllers().instantPlayback->CloseAllInstantPlaybackPopups());
        ASSERT_TRUE(WaitPumping(
            [&] {
                return m_frame->Controllers().instantPlayback->InstantPlaybackPopups()->Count()
                    == 0;
            },
            20000));
    }
}
