// The stops of every shown stream (a smaller grid, another tab) in the real main window, with
// cameras that take a while to stop: what the operator starts while they run (the device pane's
// Reconnect, a cell's stream commands, the close) neither hangs nor reaches a device the stops
// are working on.
#include "mainframe/MainFrame.h"

#include "controls/ProgressBarDlg.h"
#include "controls/StateTreeCtrl.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/ManualConnectDlg.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <utility>

using namespace vyra;

using vyra::test::kFrontDoor;
using vyra::test::kMainNvr;
using vyra::test::kStopMs;
using vyra::test::MassStopLockTest;

namespace {

// The last resort of a test whose product, when broken, would wait for ever for what the test
// holds (a stop, a connect): passes of a 5 ms watch in that wait, after the point from which a
// working build has nothing left to wait for but a worker's next look at its flag. Counted in
// passes of the wait, never against the clock: far more than a working build ever makes.
constexpr int kStuckPasses = 2000;
// The same for a smaller grid chosen meanwhile, which does its own work in that wait.
constexpr int kGridPasses = 12000;
// How long a wait for an event may take before it is reported as a hang: minutes, far beyond
// what the event takes on a loaded machine.
constexpr int kHangReportMs = 240000;

// What the operator chooses in the device pane while a smaller grid or another tab waits for
// slow cameras to stop, each with a worker that needs the devices: it waits for the stops (the
// engine hears of it only after them) and both end.
class MassStopDevicePane : public MassStopLockTest {
public:
    // `start` begins the stops; `choose` runs in their wait; `heard` is where in the call log
    // the engine first heard of the operation (npos: never), checked once both have ended.
    // The stops are let go once the operation waits (the device pane is busy, or `waiting`).
    void Run(
        const std::function<bool()>& start, const std::function<void()>& choose,
        const std::function<size_t()>& heard, std::function<bool()> waiting = [] { return false; })
    {
        WatchTheStop(choose, std::move(waiting));
        ASSERT_TRUE(start());
        m_watch.reset();
        ASSERT_TRUE(m_acted) << "no stop waited";
        EXPECT_TRUE(m_released);
        EXPECT_EQ(vyrasim::SimControl::WaitingStops(), 0);
        const size_t at = heard();
        ASSERT_NE(at, std::string::npos) << "the operation reached the engine";
        EXPECT_GE(at, m_releasedAt) << "after the stops";
        EXPECT_FALSE(Tab()->IsBusy());
        EXPECT_TRUE(Ribbon()->isEnabled());
    }
    bool SmallerGrid() { return Ribbon()->Execute(cmd::kLayout2x2) && Cells().size() == 4; }
    bool MapTab()
    {
        return Ribbon()->SelectTab(kRibbonTabEmap) && m_frame->CurrentTab() == kRibbonTabEmap;
    }
    // The first disconnect of the NVR's connection `id`.
    static size_t Disconnect(int id)
    {
        const auto at = CallsAt("De_Si", -1, std::to_string(id));
        return at.empty() ? std::string::npos : at.front();
    }
    void Reconnect(const std::function<bool()>& start)
    {
        StartInEightByEight();
        if (HasFatalFailure())
            return;
        auto* nvr = static_cast<CNVSInfo*>(Device(QStringLiteral("VU-RAD Main")));
        ASSERT_TRUE(nvr);
        const int oldId = nvr->GetConnectionID();
        ASSERT_GE(oldId, 0);
        Run(
            start, [this] { ChooseFromDeviceMenu(QStringLiteral("VU-RAD Main"), 32862); },
            [oldId] { return Disconnect(oldId); });
        EXPECT_GE(nvr->GetConnectionID(), 0);
        EXPECT_NE(nvr->GetConnectionID(), oldId);
    }
    // The operator confirms the close while the operation `choose` started in the stops' wait
    // waits for its worker: the close takes the device pane along, and the program ends.
    void CloseWhileItWaits(const std::function<void()>& choose)
    {
        m_hostileReconnect = false; // the pane's own operation is the one that waits
        StartInEightByEight();
        if (HasFatalFailure())
            return;
        bool closed = false;
        WatchTheStop(choose, [&] {
            if (!closed && Tab() && Tab()->IsBusy()) {
                closed = true;
                QTimer::singleShot(0, [this] {
                    MessageBox::SetAutoAnswer(IDYES);
                    EXPECT_TRUE(m_frame->close());
                });
            }
            return m_frame->IsClosing();
        });
        Ribbon()->Execute(cmd::kLayout2x2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->IsClosing(); }, kHangReportMs));
        m_watch.reset();
        EXPECT_TRUE(m_acted) << "no stop waited";
        EXPECT_TRUE(closed);
        EXPECT_EQ(Tab(), nullptr);
        EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0) << "every connection let go";
    }
};

} // namespace

// The close confirmed meanwhile: Reconnect, Modify and Delete end without their pane.
TEST_F(MassStopDevicePane, CloseConfirmedWhileAReconnectWaitsEnds)
{
    CloseWhileItWaits([this] { ChooseFromDeviceMenu(QStringLiteral("VU-RAD Main"), 32862); });
}

TEST_F(MassStopDevicePane, CloseConfirmedWhileAModifyWaitsEnds)
{
    CloseWhileItWaits([this] {
        ChooseFromDeviceMenu(QStringLiteral("VU-RAD Main"), 61458);
        if (CDeviceDlg* tab = Tab(); tab && tab->ModifyDialog()->isVisible())
            tab->ModifyDialog()->accept();
    });
}

TEST_F(MassStopDevicePane, CloseConfirmedWhileADeleteWaitsEnds)
{
    CloseWhileItWaits([this] { ChooseFromDeviceMenu(QStringLiteral("VU-RAD Main"), 61459); });
}

TEST_F(MassStopDevicePane, ReconnectChosenWhileASmallerGridStopsItsCameras)
{
    Reconnect([this] { return SmallerGrid(); });
}

TEST_F(MassStopDevicePane, ReconnectChosenWhileTheMapTabStopsTheLiveView)
{
    Reconnect([this] { return MapTab(); });
}

// Modify: the dialog opened from the menu and confirmed with a new name.
TEST_F(MassStopDevicePane, ModifyConfirmedWhileASmallerGridStopsItsCameras)
{
    m_hostileReconnect = false; // its own Reconnect would make the pane refuse this one
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    auto* nvr = static_cast<CNVSInfo*>(Device(QStringLiteral("VU-RAD Main")));
    ASSERT_TRUE(nvr);
    const int oldId = nvr->GetConnectionID();
    ASSERT_GE(oldId, 0);
    Run([this] { return SmallerGrid(); },
        [this] {
            ChooseFromDeviceMenu(QStringLiteral("VU-RAD Main"), 61458);
            CModifyNVRDlg* modify = Tab()->ModifyDialog();
            ASSERT_TRUE(modify && modify->isVisible());
            modify->Edit(CModifyNVRDlg::Name)->setText(QStringLiteral("VU-RAD Lobby"));
            modify->accept();
        },
        [oldId] { return Disconnect(oldId); });
    EXPECT_EQ(nvr->GetName(), QStringLiteral("VU-RAD Lobby"));
    EXPECT_GE(nvr->GetConnectionID(), 0);
}

// Delete: chosen from the menu and confirmed in its question.
TEST_F(MassStopDevicePane, DeleteConfirmedWhileTheMapTabStopsTheLiveView)
{
    m_hostileReconnect = false; // its own Reconnect would make the pane refuse this one
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    auto* nvr = static_cast<CNVSInfo*>(Device(QStringLiteral("VU-RAD Main")));
    ASSERT_TRUE(nvr);
    const int oldId = nvr->GetConnectionID();
    ASSERT_GE(oldId, 0);
    Run([this] { return MapTab(); },
        [this] { ChooseFromDeviceMenu(QStringLiteral("VU-RAD Main"), 61459); },
        [oldId] { return Disconnect(oldId); });
    EXPECT_EQ(Device(QStringLiteral("VU-RAD Main")), nullptr);
    EXPECT_TRUE(
        Tab()->Tree()->findItems(QStringLiteral("VU-RAD Main"), Qt::MatchExactly).isEmpty());
}

// Delete of several devices at once (the NVR and the direct camera both being stopped,
// selected together, the Delete key, confirmed): their disconnects wait for the stops too.
TEST_F(MassStopDevicePane, DeleteOfSeveralConfirmedWhileTheMapTabStopsTheLiveView)
{
    m_hostileReconnect = false; // its own Reconnect would make the pane refuse this one
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    auto* nvr = static_cast<CNVSInfo*>(Device(QStringLiteral("VU-RAD Main")));
    ASSERT_TRUE(nvr);
    const int oldId = nvr->GetConnectionID();
    ASSERT_GE(oldId, 0);
    MessageBox::SetAutoAnswer(IDOK);
    Run([this] { return MapTab(); },
        [this] {
            CDevicePanel* tree = Tab()->Tree();
            tree->clearSelection();
            for (const QString name :
                { QStringLiteral("VU-RAD Main"), QStringLiteral("Front Door") }) {
                const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
                ASSERT_FALSE(found.isEmpty()) << name.toStdString();
                found.first()->setSelected(true);
            }
            ASSERT_EQ(tree->SelectedCount(), 2);
            QTest::keyClick(tree, Qt::Key_Delete);
        },
        [oldId] { return Disconnect(oldId); });
    EXPECT_EQ(Device(QStringLiteral("VU-RAD Main")), nullptr);
    EXPECT_EQ(Device(QStringLiteral("Front Door")), nullptr);
}

// Add NVR: the root's menu opens the dialog, the operator fills it in and presses OK. Its
// connect (to an address nobody answers at) comes after the stops, and the NVR is not added.
TEST_F(MassStopDevicePane, AddNvrConfirmedWhileASmallerGridStopsItsCameras)
{
    m_hostileReconnect = false; // its own Reconnect would make the pane refuse this one
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    const size_t count = m_doc->GetDeviceManager().Devices()->size();
    bool confirmed = false;
    Run([this] { return SmallerGrid(); },
        [&] {
            ChooseFromDeviceMenu(QString(), 32776);
            CAddNVRDlg* add = Tab()->AddDialog();
            ASSERT_TRUE(add && add->isVisible());
            const char* fields[] = { "S-NVR West", "127.0.0.1", "18099", "admin", "admin" };
            for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
                add->Edit(i)->setText(QString::fromLatin1(fields[i]));
            confirmed = true; // its connect waits under the busy box from here on
            add->accept();
        },
        [] {
            const auto log = vyrasim::SimControl::CallLog();
            for (size_t i = 0; i < log.size(); ++i)
                if (log[i].name == "Cr_Si" && log[i].args.size() > 1 && log[i].args[1] == "18099")
                    return i;
            return size_t(std::string::npos);
        },
        [&] { return confirmed; });
    EXPECT_EQ(m_doc->GetDeviceManager().Devices()->size(), count);
    EXPECT_EQ(Device(QStringLiteral("S-NVR West")), nullptr);
}

// Add NVR confirmed while a smaller grid stops its cameras, and cancelled before the stops have
// ended: the add ends at once, while they still run, and the engine never hears of it.
TEST_F(MassStopDevicePane, AddNvrCancelledWhileASmallerGridStopsItsCamerasEndsAtOnce)
{
    m_hostileReconnect = false;
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    const size_t count = m_doc->GetDeviceManager().Devices()->size();
    vyrasim::SimCallWatch connects({ "Cr_Si" });
    bool acted = false;
    bool inAdd = false; // the add's accept() has not returned
    bool cancelTaken = false;
    int passes = 0; // of the watch in the add's wait since it began, or since Cancel was taken
    bool letGo = false;
    bool endedWhileTheStopsRan = false;
    const auto release = [] {
        SlowStops(false);
        vyrasim::SimControl::AdvanceClock(kStopMs);
    };
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!acted && vyrasim::SimControl::WaitingStops() > 0) {
            acted = true;
            QTimer::singleShot(0, [&] {
                ChooseFromDeviceMenu(QString(), 32776);
                CAddNVRDlg* add = Tab()->AddDialog();
                const char* fields[] = { "S-NVR West", "127.0.0.1", "18099", "admin", "admin" };
                for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
                    add->Edit(i)->setText(QString::fromLatin1(fields[i]));
                inAdd = true;
                add->accept();
                inAdd = false;
                endedWhileTheStopsRan = !letGo && vyrasim::SimControl::WaitingStops() > 0;
                if (!letGo)
                    release();
            });
            return;
        }
        if (!inAdd || letGo)
            return;
        // The operator presses Cancel as soon as the busy box shows; the button goes grey once
        // the box has taken the press.
        CAddNVRDlg* add = Tab() ? Tab()->AddDialog() : nullptr;
        for (auto* box : add ? add->findChildren<CProgressBarDlg*>() : QList<CProgressBarDlg*>()) {
            auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cancel"));
            if (cancelTaken || !box->isVisible() || !cancel || !cancel->isEnabled())
                continue;
            cancel->click();
            if (!cancel->isEnabled()) {
                cancelTaken = true;
                passes = 0;
            }
        }
        // A Cancel that waits for the stops would hold this test for ever: they are let go after
        // many more passes of the add's wait, which a working Cancel never reaches (it ends at
        // its worker's next look at the flag). The verdict is the order: did the add end while
        // the stops were still held?
        if (++passes >= kStuckPasses) {
            letGo = true;
            release();
        }
    });
    watch.start();
    MessageBox::ClearShownTexts();
    EXPECT_TRUE(SmallerGrid());
    watch.stop();

    ASSERT_TRUE(acted) << "no stop waited";
    EXPECT_TRUE(cancelTaken);
    EXPECT_FALSE(letGo) << "the add still waited many passes after its Cancel";
    EXPECT_TRUE(endedWhileTheStopsRan) << "Cancel waited for the stops";
    EXPECT_EQ(connects.Count([](const vyrasim::SimCall& c) {
        return c.args.size() > 1 && c.args[1] == "18099";
    }),
        0);
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList {});
    EXPECT_EQ(m_doc->GetDeviceManager().Devices()->size(), count);
    EXPECT_EQ(Device(QStringLiteral("S-NVR West")), nullptr);
}

// Add NVR to a device whose connect hangs. Meanwhile the live view goes on (a smaller grid
// stops its cameras and shows while the connect still hangs: a tour step does the same), and
// Cancel ends the add at once: nothing is added, nothing is said, nothing stays connected.
TEST_F(MassStopDevicePane, AddNvrWhoseConnectHangsLeavesTheLiveViewFreeAndCancelsAtOnce)
{
    m_hostileReconnect = false; // a Reconnect of the NVR would hang in the same connect
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    // "localhost" reaches the demo's S-NVR East, which the list knows as 127.0.0.1 only. Its
    // connects wait on the simulator's clock, which stands still: they hang until cancelled.
    const std::string east = "127.0.0.1:18000";
    constexpr int64_t kHangMs = 600000;
    // The look-up of "localhost" has all the time it needs: a loaded machine must not turn it
    // into a refusal before the connect could hang.
    vyrasim::SimControl::SetReach(true, kHangReportMs);
    vyrasim::SimControl::SetConnectDelay(east, kHangMs);
    const int eastConnections = vyrasim::SimControl::ConnectionCount(east);
    const size_t count = m_doc->GetDeviceManager().Devices()->size();

    bool acted = false;
    bool inGrid = false; // the smaller grid chosen in the add's wait has not returned
    bool inAdd = false; // the add's accept() has not returned
    bool gridShown = false;
    bool hungAfterTheGrid = false;
    bool cancelPressed = false;
    bool cancelTaken = false;
    int passes = 0; // of the watch in the add's wait since the last step the test took
    bool letGo = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!acted && vyrasim::SimControl::WaitingConnects() > 0) {
            acted = true;
            QTimer::singleShot(0, [&] {
                inGrid = true;
                gridShown = SmallerGrid();
                inGrid = false;
                hungAfterTheGrid = !letGo && vyrasim::SimControl::WaitingConnects() > 0;
                CAddNVRDlg* add = Tab()->AddDialog();
                for (auto* box : add->findChildren<CProgressBarDlg*>()) {
                    auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cancel"));
                    if (box->isVisible() && cancel) {
                        QTest::mouseClick(cancel, Qt::LeftButton);
                        cancelPressed = true;
                        // The button goes grey once the box has taken the press.
                        cancelTaken = !cancel->isEnabled();
                    }
                }
                passes = 0;
            });
            return;
        }
        if (!acted || !inAdd || letGo)
            return;
        // A grid or a Cancel that waits for the connect would hold this test for ever: it is let
        // go after many more passes of the wait than a working build makes (the grid stops
        // streams of other devices only; a working Cancel ends at its worker's next look at the
        // flag). The verdict is the order: did the grid show, and the add end, while the
        // connect still hung?
        if (++passes >= (inGrid ? kGridPasses : kStuckPasses)) {
            letGo = true;
            vyrasim::SimControl::SetConnectDelay(east, 0);
            vyrasim::SimControl::AdvanceClock(kHangMs);
        }
    });
    watch.start();

    ChooseFromDeviceMenu(QString(), 32776);
    CAddNVRDlg* add = Tab()->AddDialog();
    ASSERT_TRUE(add && add->isVisible());
    const char* fields[] = { "S-NVR West", "localhost", "18000", "admin", "admin" };
    for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
        add->Edit(i)->setText(QString::fromLatin1(fields[i]));
    MessageBox::ClearShownTexts();
    inAdd = true;
    add->accept();
    inAdd = false;
    watch.stop();
    const bool endedByCancel = !letGo;
    vyrasim::SimControl::SetConnectDelay(east, 0);

    ASSERT_TRUE(acted) << "the connect never hung";
    EXPECT_TRUE(gridShown);
    EXPECT_TRUE(hungAfterTheGrid) << "the grid waited for the connect";
    EXPECT_TRUE(cancelPressed);
    EXPECT_TRUE(cancelTaken);
    EXPECT_TRUE(endedByCancel) << "Cancel waited for the connect";
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList {});
    EXPECT_EQ(m_doc->GetDeviceManager().Devices()->size(), count);
    EXPECT_EQ(Device(QStringLiteral("S-NVR West")), nullptr);
    EXPECT_EQ(vyrasim::SimControl::WaitingConnects(), 0);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(east), eastConnections);
    EXPECT_TRUE(add->isVisible()) << "the dialog stays with what was typed";
    EXPECT_EQ(add->Edit(CAddNVRDlg::Address)->text(), QStringLiteral("localhost"));
}

namespace {
// What runs on the UI thread once the camera named `g_letGo` is being disconnected.
QString g_letGo;
std::function<void()> g_whileLetGo;
void PostWhileLetGo(CSiteInfo& camera)
{
    if (camera.GetName() == g_letGo && g_whileLetGo)
        QMetaObject::invokeMethod(qApp, std::exchange(g_whileLetGo, nullptr), Qt::QueuedConnection);
}
} // namespace

// Add Camera cancelled once the camera has taken the connect but is slow to answer the probe:
// the connection is let go while a smaller grid stops the shown streams (a tour step does the
// same). Both end, and the camera is not added.
TEST_F(MassStopDevicePane, AddCameraCancelledAfterItsConnectLetsAStopRunWhileItDisconnects)
{
    m_hostileReconnect = false;
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    // The demo camera at its world address (the list knows it at a port of the test's own):
    // its CGIs there take the request and never answer.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    std::vector<int> held { silent }; // the requests taken are never answered
    const auto closeAll = qScopeGuard([&] {
        for (const int fd : held)
            ::close(fd);
    });
    const int on = 1;
    ::setsockopt(silent, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(18081);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0
        || ::listen(silent, 8) != 0)
        GTEST_SKIP() << "127.0.0.1:18081 is taken";
    bool cancelPressed = false;
    QSocketNotifier incoming(silent, QSocketNotifier::Read);
    QObject::connect(&incoming, &QSocketNotifier::activated, [&] {
        if (const int fd = ::accept(silent, nullptr, nullptr); fd >= 0)
            held.push_back(fd);
        CAddNVRDlg* add = Tab() ? Tab()->AddDialog() : nullptr;
        for (auto* box : add ? add->findChildren<CProgressBarDlg*>() : QList<CProgressBarDlg*>()) {
            auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cancel"));
            if (!cancelPressed && box->isVisible() && cancel) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                cancelPressed = true;
            }
        }
    });
    const int doorConnections = vyrasim::SimControl::ConnectionCount(kFrontDoor);
    const size_t count = m_doc->GetDeviceManager().Devices()->size();
    bool gridShown = false;
    g_letGo = QStringLiteral("Side Door");
    g_whileLetGo = [&] { gridShown = SmallerGrid(); };
    CSiteInfo::SetDisconnectStopHook(&PostWhileLetGo);
    const auto unhook = qScopeGuard([] {
        CSiteInfo::SetDisconnectStopHook(nullptr);
        g_whileLetGo = nullptr;
    });

    Tab()->OnPanelCommand(32782); // the tree's "Add Camera"
    CAddNVRDlg* add = Tab()->AddDialog();
    ASSERT_TRUE(add && add->isVisible());
    ASSERT_EQ(add->Mode(), 1);
    const char* fields[] = { "Side Door", "127.0.0.1", "18081", "admin", "admin" };
    for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
        add->Edit(i)->setText(QString::fromLatin1(fields[i]));
    MessageBox::ClearShownTexts();
    add->accept();
    ASSERT_TRUE(cancelPressed) << "the probe never reached the camera";
    ASSERT_TRUE(QTest::qWaitFor([&] { return gridShown; }, kHangReportMs))
        << "the stop never ended";
    EXPECT_EQ(Cells().size(), 4u);
    EXPECT_EQ(vyrasim::SimControl::WaitingStops(), 0);
    EXPECT_EQ(MessageBox::ShownTexts(), QStringList {});
    EXPECT_EQ(m_doc->GetDeviceManager().Devices()->size(), count);
    EXPECT_EQ(Device(QStringLiteral("Side Door")), nullptr);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(kFrontDoor), doorConnections);
    EXPECT_FALSE(Tab()->IsBusy());
}

// The stream commands of a cell whose camera a smaller grid is stopping, chosen from the
// cell's menu in the stop's wait: the engine hears of the new stream only once the stop has
// ended, never while it runs on the same channel.
TEST_F(MassStopLockTest, StreamCommandsOfACellBeingStoppedWaitForTheStop)
{
    const struct {
        const char* what;
        int command;
        const char* call;
    } cases[] = {
        { "Stream 2", cellcmd::kStream2, "SetStreamChg" },
        { "Change All Liveviews to Stream 2", cellcmd::kAllStream2, "SetStreamChg" },
        { "Enable Stream From Record", cellcmd::kFromRecord, "EnableStreamFromRecord" },
    };
    // The calls are counted on the NVR's connection: no hostile Reconnect makes it anew.
    m_hostileReconnect = false;
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    auto* nvr = static_cast<CNVSInfo*>(Device(QStringLiteral("VU-RAD Main")));
    ASSERT_TRUE(nvr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Ribbon()->Execute(cmd::kLayout8x8) || Cells().size() != 64u)
            FAIL() << "8 x 8 again";
        // Looked up after the waits: a reconnect of the NVR makes its channels anew.
        CSiteInfo* lobby = Channel(QStringLiteral("Lobby PTZ"));
        ASSERT_TRUE(lobby && lobby->HasSecondStream());
        lobby->SetAutoSwitch(false); // the stream items are offered without the optimisation
        lobby->SetStreamIndex(0, true);
        lobby->SetEnableFromRecord(false);
        Passes(3);
        SlowStops(true);
        const int id = nvr->GetConnectionID();
        const std::string channel = std::to_string(lobby->GetChannelIndex());
        const size_t before = CallsAt(c.call, id, channel).size();
        m_acted = m_released = false;
        size_t heardDuringTheStop = 0;
        WatchTheStop(
            [&] {
                CLiveviewView* cell = Cells()[10];
                QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, 20));
                QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(20, 20));
                QMenu* menu = cell->LastMenu();
                ASSERT_TRUE(menu);
                QAction* chosen = nullptr;
                for (QAction* a : menu->findChildren<QAction*>())
                    if (a->data().toInt() == c.command)
                        chosen = a;
                ASSERT_TRUE(chosen && chosen->isEnabled());
                menu->close();
                chosen->trigger(); // the cell hands the command to the frame
            },
            [&] {
                // Without the stops' end awaited, the engine hears it at once.
                if (!m_released)
                    heardDuringTheStop = CallsAt(c.call, id, channel).size() - before;
                return heardDuringTheStop > 0;
            });
        ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout2x2));
        // The command was handed over inside the stop; it has run once the window is enabled.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Ribbon()->isEnabled() && CallsAt(c.call, id, channel).size() > before; },
            kHangReportMs));
        m_watch.reset();
        ASSERT_TRUE(m_acted) << "no stop waited";
        EXPECT_EQ(heardDuringTheStop, 0u) << "the engine heard of it while the stop ran";
        const auto heard = CallsAt(c.call, id, channel);
        EXPECT_GE(heard[before], m_releasedAt);
    }
}

// Back on Liveview the frame applies every shown camera's stream again, once its events run: a
// smaller grid chosen at once runs it inside its stops' wait, and it waits for them there.
TEST_F(MassStopLockTest, StreamsAppliedAgainOnLiveviewWaitForAStopChosenAtOnce)
{
    m_hostileReconnect = false; // the calls are counted on the NVR's connection
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabEmap));
    ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabLiveview));
    ASSERT_EQ(Cells().size(), 64u);
    auto* nvr = static_cast<CNVSInfo*>(Device(QStringLiteral("VU-RAD Main")));
    CSiteInfo* lobby = Channel(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(nvr && lobby);
    const int id = nvr->GetConnectionID();
    const std::string channel = std::to_string(lobby->GetChannelIndex());
    const size_t before = CallsAt("SetStreamChg", id, channel).size();
    size_t heardDuringTheStop = 0;
    SlowStops(true);
    WatchTheStop([] {},
        [&] {
            if (!m_released)
                heardDuringTheStop = CallsAt("SetStreamChg", id, channel).size() - before;
            return heardDuringTheStop > 0;
        });
    ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout2x2));
    m_watch.reset();
    ASSERT_TRUE(m_acted) << "no stop waited";
    EXPECT_EQ(heardDuringTheStop, 0u) << "the engine heard of it while the stop ran";
    const auto heard = CallsAt("SetStreamChg", id, channel);
    ASSERT_GT(heard.size(), before) << "applied after the stops";
    EXPECT_GE(heard[before], m_releasedAt);
}

// The NVR's connection is lost while a smaller grid waits for its slow channel to stop; its
// reconnect thread starts an attempt, and the operator confirms the close meanwhile. The close
// disconnects everything after the stops and the attempt, and the program ends.
TEST_F(MassStopLockTest, CloseConfirmedWhileAStopRunsAndAnNvrReconnectsEnds)
{
    CNVSInfo::Timings timings;
    timings.keepAliveMs = 20; // the loss is seen at once
    timings.reconnectMs = 600000; // one attempt
    CNVSInfo::SetTimings(timings);
    std::mutex linesLock;
    bool attempting = false;
    SetTraceSink([&](const QString& line) {
        std::lock_guard lock(linesLock);
        attempting = attempting || line.contains(QLatin1String("Prepear Reconnect"));
    });
    const auto attemptStarted = [&] {
        std::lock_guard lock(linesLock);
        return attempting;
    };
    MessageBox::SetAutoAnswer(IDYES);
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    bool closed = false;
    bool dropped = false;
    const auto closeOnceAttempting = [&] {
        if (!closed && attemptStarted()) {
            closed = true;
            QTimer::singleShot(0, [&] { EXPECT_TRUE(m_frame->close()); });
        }
    };
    WatchTheStop(
        [&] {
            vyrasim::SimControl::DropLink(kMainNvr);
            dropped = true;
        },
        [&] {
            closeOnceAttempting();
            return m_frame->IsClosing();
        });
    Ribbon()->Execute(cmd::kLayout2x2);
    if (!closed) {
        // A hostile wait's Reconnect brings the link up, and the NVR's own attempt may not
        // come: the close comes after the stops then.
        ASSERT_TRUE(HostileWaits()) << "the NVR's reconnect attempt started in the stop";
        closed = true;
        EXPECT_TRUE(m_frame->close());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->IsClosing(); }, kHangReportMs));
    m_watch.reset();
    SetTraceSink({});
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(m_frame->IsClosing());
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0) << "every connection let go";
    vyrasim::SimControl::RestoreLink(kMainNvr);
}

// Settings, Manual Connection: the operator opens the sheet while a smaller grid stops its
// cameras and presses OK. The NVRs play again what stays on their connections only once the
// stops have ended: "Lobby PTZ", hidden now and being stopped, is not played again.
TEST_F(MassStopDevicePane, ManualConnectionConfirmedWhileASmallerGridStopsItsCameras)
{
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    CSiteInfo* lobby = Channel(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(lobby && lobby->IsPlaying());
    const int connection = lobby->GetConnectionID();
    const std::string channel = lobby->GetEngineChannel().toStdString();
    // The placing above stopped and played cameras of its own (a camera pushed out of a cell).
    const size_t placed = vyrasim::SimControl::CallLog().size();
    const auto sheetShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("SettingsSheet") && w->isVisible())
                return qobject_cast<PropertySheet*>(w);
        return static_cast<PropertySheet*>(nullptr);
    };
    bool confirmed = false;
    bool okReturned = false;
    int ticksInOk = 0;
    // The operator's hand on the sheet, whenever it shows: the Manual Connection page, OK.
    QTimer hand;
    hand.setInterval(5);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        PropertySheet* sheet = sheetShown();
        if (!sheet || confirmed)
            return;
        for (int i = 0; i < sheet->PageCount(); ++i)
            if (dynamic_cast<CManualConnectDlg*>(sheet->Page(i)))
                sheet->SetActivePage(i);
        confirmed = true;
        sheet->OkButton()->click();
        okReturned = true;
    });
    hand.start();
    // The stops are let go once the OK has done its work, or while it waits for them (some
    // passes of the watch in its wait: only a switch that does not wait could be missed).
    WatchTheStop([this] { Ribbon()->Execute(cmd::kSettings); },
        [&] { return okReturned || (confirmed && ++ticksInOk > 20); });
    ASSERT_TRUE(SmallerGrid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return okReturned && !sheetShown(); }, kHangReportMs));
    m_watch.reset();
    hand.stop();
    ASSERT_TRUE(m_acted) << "no stop waited";
    EXPECT_EQ(vyrasim::SimControl::WaitingStops(), 0);
    // After the stop of the channel, no play names it again.
    const auto log = vyrasim::SimControl::CallLog();
    size_t stopped = std::string::npos;
    for (size_t i = placed; i < log.size(); ++i) {
        const auto& c = log[i];
        if (c.id != connection || c.args.empty())
            continue;
        if (c.name == "Stop" && c.args[0] == channel && stopped == std::string::npos)
            stopped = i;
        const QStringList played = QString::fromStdString(c.args[0]).split(QLatin1Char('&'));
        if (stopped != std::string::npos && c.name == "Play"
            && played.contains(QString::fromStdString(channel)))
            ADD_FAILURE() << "played again after its stop: " << c.Text();
    }
    EXPECT_NE(stopped, std::string::npos);
    EXPECT_FALSE(Channel(QStringLiteral("Lobby PTZ"))->IsPlaying());
}
