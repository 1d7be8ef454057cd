// The device pane's Delete of several devices at once (Ctrl-click in the tree, the Delete key,
// OK) against the stops of the shown streams, in the real main window: its disconnects run
// under the device lock as the single Delete's do, so neither calls the engine on a connection
// the other is working on, and the window is off while it waits.
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

using namespace vyra;

using vyra::test::kStopMs;
using vyra::test::MassStopLockTest;

namespace {

// The operator selects the named devices in the device tree and presses Delete.
void SelectAndDelete(CDeviceDlg* tab, std::initializer_list<QString> names)
{
    CDevicePanel* tree = tab->Tree();
    tree->clearSelection();
    for (const QString& name : names) {
        const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        found.first()->setSelected(true);
    }
    ASSERT_EQ(tree->SelectedCount(), int(names.size()));
    QTest::keyClick(tree, Qt::Key_Delete);
}

// The first disconnect of the connection `id` in the engine's call log (npos: none).
size_t FirstDisconnectOf(int id)
{
    const auto log = vyrasim::SimControl::CallLog();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].name == "De_Si" && !log[i].args.empty() && log[i].args[0] == std::to_string(id))
            return i;
    return std::string::npos;
}

// What runs on the UI thread once the camera named `g_disconnecting` is being disconnected; the
// disconnect goes on once the UI thread has begun it (in the wait of whatever disconnects).
QString g_disconnecting;
std::function<void()> g_whileDisconnecting;
std::atomic<bool> g_begun { false };
void PostWhileDisconnecting(CSiteInfo& camera)
{
    if (camera.GetName() != g_disconnecting || !g_whileDisconnecting)
        return;
    g_begun = false;
    QMetaObject::invokeMethod(
        qApp,
        [run = std::exchange(g_whileDisconnecting, nullptr)] {
            g_begun = true;
            run();
        },
        Qt::QueuedConnection);
    while (!g_begun.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

// The map tab stops the live view; VU-RAD Main's Lobby PTZ is slow to stop, S-NVR East's
// Warehouse is not. Both NVRs deleted together in that wait: S-NVR East is let go only once
// every stop has ended, not beside them.
TEST_F(MassStopLockTest, DeleteOfSeveralChosenWhileTheStopsRunWaitsForThemAll)
{
    m_hostileReconnect = false; // its own Reconnect would make the pane refuse this one
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    auto* east = static_cast<CNVSInfo*>(Device(QStringLiteral("S-NVR East")));
    ASSERT_TRUE(east);
    const int eastId = east->GetConnectionID();
    ASSERT_GE(eastId, 0);
    MessageBox::SetAutoAnswer(IDOK);
    bool acted = false;
    bool released = false;
    size_t releasedAt = 0;
    const auto release = [&] {
        if (released)
            return;
        released = true;
        releasedAt = vyrasim::SimControl::CallLog().size();
        SlowStops(false);
        vyrasim::SimControl::AdvanceClock(kStopMs);
    };
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!acted && vyrasim::SimControl::WaitingStops() > 0) {
            acted = true;
            QTimer::singleShot(0, [&] {
                SelectAndDelete(
                    Tab(), { QStringLiteral("VU-RAD Main"), QStringLiteral("S-NVR East") });
            });
        } else if (acted && FirstDisconnectOf(eastId) != std::string::npos) {
            release(); // S-NVR East went while the stops ran: the checks tell
        }
    });
    watch.start();
    // A Delete that waits for the stops, as it must, gives no sign of it: the stops are let go
    // a while after it began, and its disconnects come after them.
    QTimer letGoLate;
    letGoLate.setSingleShot(true);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (acted && Tab() && Tab()->IsBusy() && !letGoLate.isActive() && !released)
            letGoLate.start(3000);
    });
    QObject::connect(&letGoLate, &QTimer::timeout, release);
    ASSERT_TRUE(Ribbon()->SelectTab(kRibbonTabEmap));
    ASSERT_TRUE(QTest::qWaitFor([&] { return released && !Tab()->IsBusy(); }, 60000));
    watch.stop();

    ASSERT_TRUE(acted) << "no stop waited";
    EXPECT_EQ(vyrasim::SimControl::WaitingStops(), 0);
    const size_t at = FirstDisconnectOf(eastId);
    ASSERT_NE(at, std::string::npos) << "S-NVR East was let go";
    EXPECT_GE(at, releasedAt) << "S-NVR East was let go while the stops ran";
    EXPECT_EQ(Device(QStringLiteral("VU-RAD Main")), nullptr);
    EXPECT_EQ(Device(QStringLiteral("S-NVR East")), nullptr);
    EXPECT_TRUE(Ribbon()->isEnabled());
}

// The stops of the shown streams start while the Delete of several disconnects (a smaller grid
// chosen as a tour step would do, from the Delete's wait): the window is off meanwhile, the
// stops wait for the disconnects, both end, and the window is on again.
TEST_F(MassStopLockTest, StopsStartedWhileADeleteOfSeveralDisconnectsWaitForIt)
{
    m_hostileReconnect = false;
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    MessageBox::SetAutoAnswer(IDOK);
    bool gridShown = false;
    bool offInTheWait = false;
    g_disconnecting = QStringLiteral("Lobby PTZ");
    g_whileDisconnecting = [&] {
        offInTheWait = !Ribbon()->isEnabled();
        gridShown = Ribbon()->Execute(cmd::kLayout2x2) && Cells().size() == 4u;
    };
    CSiteInfo::SetDisconnectStopHook(&PostWhileDisconnecting);
    const auto unhook = qScopeGuard([] {
        CSiteInfo::SetDisconnectStopHook(nullptr);
        g_whileDisconnecting = nullptr;
    });
    SelectAndDelete(Tab(), { QStringLiteral("VU-RAD Main"), QStringLiteral("S-NVR East") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gridShown; }, 60000)) << "the stops never ended";
    EXPECT_TRUE(offInTheWait) << "the window stayed on while the Delete waited";
    EXPECT_EQ(vyrasim::SimControl::WaitingStops(), 0);
    EXPECT_EQ(Device(QStringLiteral("VU-RAD Main")), nullptr);
    EXPECT_EQ(Device(QStringLiteral("S-NVR East")), nullptr);
    EXPECT_FALSE(Tab()->IsBusy());
    EXPECT_TRUE(Ribbon()->isEnabled());
}
