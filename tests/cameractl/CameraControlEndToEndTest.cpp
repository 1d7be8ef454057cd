// Camera control in the real main window on the simulator's demo world: a click on the PTZ
// channel's cell fills the task pane, and the pane's pad steers that channel on its NVR.
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "cameractl/CamInfoDlg.h"
#include "cameractl/PTZCtrlDlg.h"
#include "cameractl/PanoSettingDlg.h"
#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "cameractl/TasklPanelDlg.h"
#include "cameractl/fkPicture.h"
#include "controls/PTZButton.h"
#include "devices/DeviceClock.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "platform/core/Clock.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/cameractl/PtzTestWorld.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace vyra;

namespace {

// Runs the real main window against the simulator. Device timing moves when a test advances
// m_clock, and the simulator's PTZ log shows which words arrived, on which connection and for
// which channel.
class CameraControlEndToEndTest : public test::ClientFrameFixture {
protected:
    CameraControlEndToEndTest()
        : ClientFrameFixture(QStringLiteral("camctl-e2e"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
    }

    void Start()
    {
        StartDemo(QSize(1400, 900));
        Passes(3);
    }

    // The cell that shows the channel with this name.
    static void Mouse(QWidget* w, QEvent::Type type)
    {
        // The point is local to the widget and mapped to global for the event. On a release the
        // held-buttons argument is empty, as Qt reports the state after the event. sendEvent is
        // synchronous, so the widget's handler has run when this returns.
        const QPointF at(10, 10);
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    // The pad's RIGHT, its zoom and a preset reach the engine on this connection.
    static void ExpectPadSteersOn(CPTZCtrlDlg* ptz, int connection)
    {
        // Matches the connection as well as the word, so a command sent on a connection that has
        // since been replaced does not count. The log is held in a local so that both iterators
        // belong to the same list.
        const auto sent = [connection](const std::string& word) {
            const auto log = vyrasim::SimControl::PtzLog();
            return std::any_of(log.begin(), log.end(), [&](const vyrasim::PtzCommand& c) {
                return c.command == word && c.connectionId == connection;
            });
        };
        // Clearing first keeps words from earlier steps from satisfying the waits below.
        vyrasim::SimControl::ClearPtzLog();
        // The button stays down until RIGHT has been logged, and only then is it released and STOP
        // awaited. The zoom differs: press and release follow each other at once, and ZOOM_IN must
        // still go out.
        Mouse(ptz->Picture(1044), QEvent::MouseButtonPress);
        EXPECT_TRUE(WaitPumping([&] { return sent("RIGHT"); }, 5000)) << "the pad";
        Mouse(ptz->Picture(1044), QEvent::MouseButtonRelease);
        EXPECT_TRUE(WaitPumping([&] { return sent("STOP"); }, 5000));
        Mouse(ptz->ZoomButton(1046), QEvent::MouseButtonPress);
        Mouse(ptz->ZoomButton(1046), QEvent::MouseButtonRelease);
        EXPECT_TRUE(WaitPumping([&] { return sent("ZOOM_IN"); }, 5000)) << "the zoom";
        auto* presets = ptz->findChild<QComboBox*>(QStringLiteral("1050"));
        ASSERT_TRUE(presets);
        // The preset word is built from the text of entry 0, so the list needs at least one entry.
        // With an empty list, "Door" is added and the expected word is "GO_PRESET:Door".
        if (presets->count() == 0)
            presets->addItem(QStringLiteral("Door"));
        // activated is emitted by hand because Qt sends it for a user's choice, not for a change
        // made in code.
        emit presets->activated(0);
        EXPECT_TRUE(WaitPumping(
            [&] { return sent("GO_PRESET:" + presets->itemText(0).toStdString()); }, 5000))
            << "the preset";
    }

    static int Count(const std::string& word)
    {
        // Counts exact matches whatever the connection, unlike the check in ExpectPadSteersOn, so
        // it suits tests where a single connection is in play.
        const auto words = ptztest::Words();
        return int(std::count(words.begin(), words.end(), word));
    }
};

} // namespace

TEST_F(CameraControlEndToEndTest, PickingThePtzChannelFillsThePaneAndItsPadSteersTheChannel)
{
    Start();
    CTasklPanelDlg* pane = m_frame->Controllers().cameraControl->TaskPane();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->isVisible()) << "pane 159 shows the task pane";
    CLiveviewView* cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    Mouse(cell, QEvent::MouseButtonPress);
    Mouse(cell, QEvent::MouseButtonRelease);
    QApplication::processEvents();
    EXPECT_EQ(pane->InfoPage()->Label(1003)->text(), QStringLiteral("Lobby PTZ"));
    CPTZCtrlDlg* ptz = pane->PTZPanel();
    // The pad needs a connection before it can steer. These tests take an id of zero or more as a
    // usable one, and go no further without it.
    ASSERT_GE(ptz->ConnectionID(), 0);
    CfkPicture* right = ptz->Picture(1044);
    ASSERT_TRUE(right->isEnabled());

    vyrasim::SimControl::ClearPtzLog();
    Mouse(right, QEvent::MouseButtonPress);
    // Waiting for three words shows that RIGHT is repeated while the button is held, not sent once
    // per press.
    ASSERT_TRUE(WaitPumping([] { return Count("RIGHT") >= 3; }, 5000));
    Mouse(right, QEvent::MouseButtonRelease);
    // The count is taken after the release and compared again once STOP has been logged. A RIGHT
    // logged in between would raise it, say from 3 to 4, and fail the check.
    const int rights = Count("RIGHT");
    ASSERT_TRUE(WaitPumping([] { return Count("STOP") >= 1; }, 5000));
    const auto log = vyrasim::SimControl::PtzLog();
    EXPECT_EQ(Count("RIGHT"), rights) << "no word after the release";
    EXPECT_EQ(Count("STOP"), 1);
    EXPECT_EQ(log.back().command, "STOP");
    EXPECT_EQ(log.back().device, "127.0.0.1:1095") << "through the NVR's connection";
    // The channel is looked up by the pad's own key, and its index must equal the one in the last
    // command. This shows that the pad steers the picked channel, not merely the right NVR.
    CDevice* channel = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(ptz->DeviceKey(), channel));
    EXPECT_EQ(int(log.back().channel), static_cast<CSiteInfo*>(channel)->GetChannelIndex());
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/main-window-task-pane.png"));
}

// The PTZ channel's NVR is lost and reconnected after the operator picked the channel's cell:
// the pad, its zoom and its presets steer the channel on the NVR's new connection, without a new
// pick.
TEST_F(CameraControlEndToEndTest, ThePadFollowsItsCameraOntoTheNvrsNewConnection)
{
    Start();
    CTasklPanelDlg* pane = m_frame->Controllers().cameraControl->TaskPane();
    ASSERT_TRUE(pane);
    CLiveviewView* cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    Mouse(cell, QEvent::MouseButtonPress);
    Mouse(cell, QEvent::MouseButtonRelease);
    QApplication::processEvents();
    CPTZCtrlDlg* ptz = pane->PTZPanel();
    // The key and connection are noted before the loss. The key finds the same channel again
    // afterwards, and its part before the first slash is the key of the NVR. The old connection id
    // tells a new connection from a stale one.
    const QString key = ptz->DeviceKey();
    const int before = ptz->ConnectionID();
    ASSERT_GE(before, 0);

    // The NVR is lost, and its reconnection finds it again.
    const auto nvr = std::dynamic_pointer_cast<CNVSInfo>(
        m_doc->GetDeviceManager().FindDeviceShared(key.section(QLatin1Char('/'), 0, 0)));
    ASSERT_TRUE(nvr);
    const std::string nvrKey = "127.0.0.1:1095";
    vyrasim::SimControl::DropLink(nvrKey);
    ASSERT_TRUE(WaitPumping(
        [&] {
            // Both conditions are needed: the link is seen as down and the reconnection is already
            // running. Until then each poll moves the manual clock on by 1000, as the keep-alive
            // would not come due by itself.
            if (nvr->IsReconnectActive() && !nvr->IsLinkUp())
                return true;
            m_clock.Advance(1000); // the keep-alive's next exchange
            return false;
        },
        20000))
        << "the NVR was lost";
    // The link is restored only after the loss has been noticed. Restored earlier, the NVR could
    // carry on with its old connection and the test would prove nothing.
    vyrasim::SimControl::RestoreLink(nvrKey);
    int now = -1;
    ASSERT_TRUE(WaitPumping(
        [&] {
            // The channel is looked up anew on each poll instead of keeping a pointer across the
            // reconnection. An id equal to the old one does not end the wait: if it was 3 before,
            // a channel that still reports 3 is polled again.
            CDevice* channel = nullptr;
            if (m_doc->GetDeviceManager().FindDevice(key, channel) && nvr->IsConnected()) {
                now = static_cast<CSiteInfo*>(channel)->GetConnectionID();
                if (now >= 0 && now != before)
                    return true;
            }
            m_clock.Advance(1000); // the reconnection's next try
            return false;
        },
        20000))
        << "the NVR came back on a new connection";
    Passes(2);
    ASSERT_TRUE(ptz->Picture(1044)->isEnabled());

    // No cell is clicked after the reconnection, so the pad must have picked up the new connection
    // id by itself.
    ExpectPadSteersOn(ptz, now);
}

TEST_F(CameraControlEndToEndTest, PanoramaSettingsOfACellDewarpItsTileAfterOk)
{
    Start();
    CLiveviewView* cell = CellOf(QStringLiteral("Corridor"));
    ASSERT_TRUE(cell);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(cell->GetCellIndex(), &tile));
    m_frame->Controllers().cameraControl->OpenPanoramaSettings(cell->GetCellIndex());
    auto* dialog = qobject_cast<CPanoSettingDlg*>(
        m_frame->Controllers().cameraControl->PanoramaSettingsDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    CViewerInfo* preview = nullptr;
    // While the dialog is open its preview is registered with the viewer manager under a cell
    // index of its own, so it can be found like any tile.
    ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(CPanoSettingDlg::kPreviewCell, &preview));

    // Dewarping on in the preview: the pump draws it through an engine of its own.
    dialog->findChild<QCheckBox*>(QStringLiteral("1202"))->click();
    auto* mode = dialog->findChild<QComboBox*>(QStringLiteral("1210"));
    // setCurrentIndex alone does not emit activated, so each choice is made in two calls. The list
    // counts from 0 and the stored mode from 1: ending on index 1 gives the display mode 2
    // expected of the tile below.
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    Passes(3);
    ASSERT_TRUE(preview->Display().Panorama);
    EXPECT_TRUE(m_frame->Controllers().cameraControl->PanoramaManager()->Holds(
        preview->Display().Panorama));
    EXPECT_TRUE(preview->Display().Panorama->IsReady());
    dialog->grab().save(test::ShotsDir() + QStringLiteral("/panorama-dialog.png"));

    dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
    QApplication::processEvents();
    // OK removes the preview's viewer, so the lookup must fail and the earlier preview pointer
    // must not be used from here on. The settings now live in the cell's own tile.
    EXPECT_FALSE(
        m_doc->GetViewerManager().FindByCellIndex(CPanoSettingDlg::kPreviewCell, &preview));
    EXPECT_TRUE(tile->Display().PanoEnabled);
    EXPECT_EQ(tile->Display().PanoDisplayMode, 2);
    EXPECT_EQ(tile->Display().PanoCamPos, 1);
    // The tile builds its own engine during these passes; it does not take over the one from the
    // preview. That is why a count of 1 means the preview's engine has been released.
    Passes(2);
    CPanorama* engine = tile->Display().Panorama;
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->IsReady());
    EXPECT_EQ(m_frame->Controllers().cameraControl->PanoramaManager()->Count(), 1)
        << "the preview's engine went with it";
    int view = 0;
    engine->GetViewType(&view);
    EXPECT_EQ(view, 2);
    void* data = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(engine->GetOutput(&data, &w, &h));
    // The output size is the surface size rounded down to a multiple of 4 by clearing the two
    // lowest bits: a width of 462 gives 460.
    EXPECT_EQ(w, tile->Surface().width() & ~3);
    EXPECT_EQ(h, tile->Surface().height() & ~3);
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/main-window-dewarped-cell.png"));
}

namespace {

// Expects three bytes per pixel with no padding between rows. For 320 x 200 that is 192,000 bytes,
// so the sum must exceed 3,840,000. A picture without pixels fails, since 0 is not greater than 0.
bool HasLight(const void* data, int w, int h)
{
    const auto* p = static_cast<const uint8_t*>(data);
    long long sum = 0;
    for (size_t i = 0; i < size_t(w) * size_t(h) * 3; ++i)
        sum += p[i];
    return sum > (long long)w * h * 3 * 20; // an average above 20 of 255
}

} // namespace

TEST_F(CameraControlEndToEndTest, EachKitsLensDewarpsItsFisheyeCell)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(132)); // 3 x 3
    CDeviceManager& devices = m_doc->GetDeviceManager();
    auto byName = [&](const char* name) -> CDevice* {
        QString id;
        for (int i = 0; i < devices.GetDeviceCount(true); ++i) {
            CDevice* d = nullptr;
            // The id is used only if GetDeviceID filled it in. The first device with the name
            // wins, and null is returned when there is none, so callers must check the result.
            if (devices.GetDeviceID(i, id, true) && devices.FindDevice(id, d)
                && d->GetName() == QLatin1String(name))
                return d;
        }
        return nullptr;
    };
    // dynamic_cast passes null through, so the one assertion covers both a missing device and one
    // of another type.
    auto* moll = dynamic_cast<CNVSInfo*>(byName("VU-RAD Main"));
    ASSERT_TRUE(moll);
    const auto channels = moll->Channels();
    CSiteInfo* atrium = nullptr;
    for (const auto& c : *channels)
        if (c->GetName() == QLatin1String("Atrium 360"))
            atrium = c.get();
    ASSERT_TRUE(atrium);
    // lensEntry is an index into the lens list, while position and mode count from 1 and are
    // lowered by one when chosen. The second case therefore picks entry 2 in all three lists. kit
    // is the engine type expected in the end.
    struct Case {
        CDevice* device;
        int lensEntry, position, mode, kit;
        const char* shot;
    };
    const Case cases[] = {
        { atrium, 0, 1, 2, 1, "dewarp-kit1-cell.png" },
        { byName("Lounge Fisheye"), 2, 3, 3, 2, "dewarp-kit2-cell.png" },
    };
    // A camera whose stored tile names kit 3: no lens of the dialog leads there.
    CDevice* hall = byName("Hall Fisheye");
    ASSERT_TRUE(hall);
    CViewerManager& viewers = m_doc->GetViewerManager();
    std::vector<int> cells;
    for (CDevice* device : { cases[0].device, cases[1].device, hall }) {
        ASSERT_TRUE(device);
        // Cells are filled in order, so the viewer count before the call is also the index of the
        // new cell: with 4 viewers the device lands in cell 4. The count must rise by exactly one
        // for this to hold.
        const int before = viewers.GetCount();
        m_frame->Links().Selection().ShowDeviceInLiveview(device, false);
        ASSERT_EQ(viewers.GetCount(), before + 1);
        cells.push_back(before); // the first free cell
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.shot);
        m_frame->Controllers().cameraControl->OpenPanoramaSettings(cells[i]);
        auto* dialog = qobject_cast<CPanoSettingDlg*>(
            m_frame->Controllers().cameraControl->PanoramaSettingsDialog());
        ASSERT_TRUE(dialog);
        auto* lens = dialog->findChild<QComboBox*>(QStringLiteral("1050"));
        ASSERT_EQ(lens->count(), 3) << "both kit-1 lenses and kit 2's";
        auto* enable = dialog->findChild<QCheckBox*>(QStringLiteral("1202"));
        // click toggles the box, so a tile that already has dewarping on would be switched off by
        // an unconditional click.
        if (!enable->isChecked())
            enable->click();
        auto choose = [&](const char* id, int index) {
            auto* box = dialog->findChild<QComboBox*>(QLatin1String(id));
            box->setCurrentIndex(index);
            emit box->activated(index);
        };
        choose("1050", c.lensEntry);
        choose("1206", c.position - 1);
        choose("1210", c.mode - 1);
        Passes(2);
        if (i == 1)
            dialog->grab().save(test::ShotsDir() + QStringLiteral("/panorama-dialog-kit2.png"));
        dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
        // processEvents does not by itself deliver deletions requested with deleteLater, so they
        // are sent explicitly. The dialog must be gone before the next round opens one for another
        // cell.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_FALSE(m_frame->Controllers().cameraControl->PanoramaSettingsDialog())
            << "the dialog is gone after OK";
    }
    const QString texts[3];
    // Kit 3 cannot be reached through the dialog, so its settings are written straight to the
    // viewer manager.
    ASSERT_TRUE(viewers.SetPanoramaSettings(cells[2], true, 3, 1, 2, 3, {}, texts));
    // Each tile dewarps through its kit's engine once its camera delivers pictures; the kit-3
    // tile gets an engine that is never set up and shows its camera's picture as it is.
    CViewerInfo* tiles[3] = {};
    for (size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(viewers.FindByCellIndex(cells[i], &tiles[i]));
    auto allShow = [&] {
        if (!tiles[2]->HasSurface() || !tiles[2]->Display().Panorama)
            return false;
        const QImage raw = tiles[2]->Surface().convertToFormat(QImage::Format_RGB888);
        std::vector<uint8_t> rows;
        // QImage pads each row to a multiple of 4 bytes, which HasLight does not expect. Just
        // width * 3 bytes per row are copied: at width 322 that is 966 of 968.
        for (int y = 0; y < raw.height(); ++y)
            rows.insert(rows.end(), raw.constScanLine(y), raw.constScanLine(y) + raw.width() * 3);
        if (!HasLight(rows.data(), raw.width(), raw.height()))
            return false;
        for (size_t i = 0; i < std::size(cases); ++i) {
            CPanorama* e = tiles[i]->Display().Panorama;
            void* data = nullptr;
            int w = 0, h = 0;
            // The tests run from cheap to costly and guard each other: the output is asked for
            // only from an engine that exists and is ready, and its data is read only if GetOutput
            // succeeded.
            if (!e || !e->IsReady() || !e->GetOutput(&data, &w, &h) || !HasLight(data, w, h))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            // Each poll runs one more pass before looking, so pictures and engines can progress
            // while the test waits. All three tiles must show light in the same poll.
            Passes(1);
            return allShow();
        },
        30000));
    EXPECT_EQ(tiles[2]->Display().Panorama->GetSDKType(), 3);
    EXPECT_FALSE(tiles[2]->Display().Panorama->IsReady());
    const char* shots[3] = { cases[0].shot, cases[1].shot, "dewarp-kit3-raw-cell.png" };
    for (size_t i = 0; i < 3; ++i) {
        // The third tile has no entry in cases, so the kit checks stop after two. For those the
        // type is compared both in the running engine and in the tile's stored settings.
        if (i < std::size(cases)) {
            EXPECT_EQ(tiles[i]->Display().Panorama->GetSDKType(), cases[i].kit);
            EXPECT_EQ(tiles[i]->Display().PanoSdkType, cases[i].kit);
        }
        CLiveviewView* cell = nullptr;
        auto* grid = qobject_cast<CSplitterView*>(m_frame->CurrentView());
        // The grid may hold panes that are not live views; the cast yields null for them and they
        // are skipped. The view is matched by cell index, not by its place in reading order.
        for (CCellPane* p : grid->CellsInReadingOrder())
            if (auto* v = qobject_cast<CLiveviewView*>(p); v && v->GetCellIndex() == cells[i])
                cell = v;
        ASSERT_TRUE(cell);
        cell->grab().save(test::ShotsDir() + QLatin1Char('/') + QLatin1String(shots[i]));
    }
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/main-window-dewarp-kits.png"));
}
