#pragma once

// The stops of every shown stream (a smaller grid, another tab) in the real main window, with
// cameras that take a while to stop, and what the operator starts while they run.

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "platform/core/Waits.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vyra::test {

inline constexpr int64_t kStopMs = 5000; // simulator clock time a slow camera takes to stop
inline const std::string kMainNvr = "127.0.0.1:1095"; // "VU-RAD Main"
inline const std::string kFrontDoor = "127.0.0.1:18081";

class MassStopLockTest : public ClientFrameFixture {
protected:
    MassStopLockTest()
        : ClientFrameFixture(QStringLiteral("massstop"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        // Only the simulator's clock stands still (the stops wait on it); the devices' own
        // waits run on the real clock.
        vyrasim::SimControl::UseManualClock(1765700000000);
        MessageBox::SetAutoAnswer(IDOK);
        SignInBuiltInAdministrator();
    }
    void TearDown() override
    {
        m_watch.reset();
        SlowStops(false); // the close's disconnects stop the channels too
        ClientFrameFixture::TearDown();
        CNVSInfo::SetTimings({});
    }

    RibbonBar* Ribbon() const { return m_frame->GetRibbonBar(); }
    CDeviceDlg* Tab() const { return m_frame->Links().DeviceTab().DeviceTab(); }
    CDevice* Device(const QString& name) const
    {
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            if (d->GetName() == name)
                return d.get();
        return nullptr;
    }
    CSiteInfo* Channel(const QString& name) const
    {
        CSiteInfo* camera = nullptr;
        m_doc->GetDeviceManager().FindChannel(KeyOf(name), camera);
        return camera;
    }
    // Names of the cameras and NVR channels that stream while no tile shows them.
    std::vector<std::string> StreamsWithoutTile() const
    {
        std::vector<std::string> names;
        for (CSiteInfo* camera : StraysWithoutTile())
            names.push_back(camera->GetName().toStdString());
        return names;
    }
    std::vector<CSiteInfo*> StraysWithoutTile() const
    {
        std::vector<CSiteInfo*> found;
        CViewerManager& viewers = m_doc->GetViewerManager();
        const auto check = [&](CSiteInfo* camera) {
            if (camera && camera->IsPlaying() && !viewers.HasDevice(camera->GetFullID()))
                found.push_back(camera);
        };
        for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
            if (d->GetType() == CDevice::TypeCamera)
                check(static_cast<CSiteInfo*>(d.get()));
            else if (d->GetType() == CDevice::TypeNVR)
                for (const auto& c : *static_cast<CNVSInfo*>(d.get())->Channels())
                    check(c.get());
        }
        return found;
    }

    void Drop(int cell, const QString& key)
    {
        ASSERT_LT(cell, int(Cells().size()));
        ASSERT_TRUE(Cells()[size_t(cell)]->DropDeviceKey(DragFormats::EncodeDeviceKey(key)));
    }
    // The demo in 8 x 8: "Lobby PTZ" of the NVR "VU-RAD Main" only in cell 10 and the direct
    // camera "Front Door" only in cell 20, both slow to stop; a smaller grid hides both.
    void StartInEightByEight()
    {
        StartDemo(QSize(1400, 900));
        ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout8x8));
        ASSERT_EQ(Cells().size(), 64u);
        CDevice* door = Device(QStringLiteral("Front Door"));
        ASSERT_TRUE(door);
        Drop(0, KeyOf(QStringLiteral("Warehouse")));
        Drop(10, KeyOf(QStringLiteral("Lobby PTZ")));
        Drop(20, door->GetID());
        Passes(3);
        SlowStops(true);
    }
    // The two slow cameras' stops wait on the simulator's clock, or not.
    static void SlowStops(bool on)
    {
        vyrasim::SimControl::SetStopDelay(kMainNvr, on ? kStopMs : 0);
        vyrasim::SimControl::SetStopDelay(kFrontDoor, on ? kStopMs : 0);
    }

    // Every few milliseconds of every event loop, as long as the test runs: once a stop waits in
    // the simulator, `act` runs (once), as the operator's click would in the stop's wait; the
    // stops are let go once `waiting` sees something wait for them (or a device pane operation,
    // a command or another stop wait for the devices, which a hostile wait may start too).
    void WatchTheStop(std::function<void()> act, std::function<bool()> waiting)
    {
        m_watch = std::make_unique<QTimer>();
        m_watch->setInterval(5);
        // A timer's tick does not come again while it runs: what waits is started apart, and the
        // ticks go on inside its waits.
        QObject::connect(m_watch.get(), &QTimer::timeout, [this, act, waiting] {
            if (!m_acted && vyrasim::SimControl::WaitingStops() > 0) {
                m_acted = true;
                QTimer::singleShot(0, act);
                return;
            }
            if (!m_acted)
                return;
            CDeviceDlg* tab = Tab();
            const bool waits = waiting() || LockPumpingWaits() > 0 || (tab && tab->IsBusy())
                || m_frame->Links().DeviceWorkers().StopsRunning() > 1;
            if (!waits || m_released)
                return;
            m_released = true;
            m_releasedAt = vyrasim::SimControl::CallLog().size();
            // Only the stops of this stop wait: what the action stops afterwards does not.
            SlowStops(false);
            vyrasim::SimControl::AdvanceClock(kStopMs);
        });
        m_watch->start();
    }

    // The operator right-clicks the item named `name` in the device pane (its root when empty)
    // and chooses `id`.
    void ChooseFromDeviceMenu(const QString& name, int id)
    {
        CDevicePanel* tree = Tab()->Tree();
        QTreeWidgetItem* item = tree->topLevelItem(0);
        if (!name.isEmpty()) {
            const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_FALSE(found.isEmpty()) << name.toStdString();
            item = found.first();
        }
        ASSERT_TRUE(item);
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTimer::singleShot(0, [id] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* action = menu->findChild<QAction*>(QString::number(id));
            if (!action || !action->isEnabled()) {
                menu->close();
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
        // The press opens the menu; what was chosen may close the window and take the tree
        // along before the release.
        const QPointer<QWidget> viewport = tree->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        if (viewport)
            QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    }

    // The places in the call log of the engine calls named `name` on connection `id` (any
    // with -1) whose first argument is `arg`.
    static std::vector<size_t> CallsAt(const char* name, int id, const std::string& arg)
    {
        std::vector<size_t> at;
        const auto log = vyrasim::SimControl::CallLog();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].name == name && (id < 0 || log[i].id == id) && !log[i].args.empty()
                && log[i].args[0] == arg)
                at.push_back(i);
        return at;
    }

    std::unique_ptr<QTimer> m_watch;
    bool m_acted = false;
    bool m_released = false;
    size_t m_releasedAt = 0;
};

} // namespace vyra::test
