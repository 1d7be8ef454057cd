// The device manager's copies of the wall's devices: every monitor change makes them anew, and
// the old ones go once nothing uses them, also over hours of monitor changes.
#include "tests/videowall/WallFrameFixture.h"

#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace wall_device_copies {

using WeakDevices = std::vector<std::weak_ptr<CDevice>>;

// Remembers every device of the wall list not seen before.
void Note(CDeviceManager& devices, WeakDevices& seen)
{
    const CDeviceManager::DeviceSnapshot wall = devices.WallDevices();
    for (const auto& d : *wall) {
        const bool known
            = std::any_of(seen.begin(), seen.end(), [&](const auto& w) { return w.lock() == d; });
        if (!known)
            seen.push_back(d);
    }
}

int Alive(const WeakDevices& seen)
{
    return int(std::count_if(seen.begin(), seen.end(), [](const auto& w) { return !w.expired(); }));
}

} // namespace wall_device_copies

// The operator switches between the two monitors many times, each choice coming from the event
// loop: the copies of the devices they show are made anew each time, and the old ones are gone
// once the choice has been handled. A thread that walks the wall list meanwhile reads every copy
// it holds safely (the sanitizers watch).
TEST_F(WallFrameTest, MonitorChangesLeaveOnlyTheShownMonitorsDeviceCopies)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(server->GetName()));
    ASSERT_EQ(Ribbon().State(cmd::kMonitorCombo).items, (QStringList { "Wall A", "Wall B" }));
    CDeviceManager& devices = m_doc->GetDeviceManager();

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    std::thread reader([&] {
        while (!done.load()) {
            // Held while it is walked: a change publishes a new list meanwhile.
            const CDeviceManager::DeviceSnapshot wall = devices.WallDevices();
            for (const auto& d : *wall)
                if (!d->GetName().isNull())
                    ++reads;
            std::this_thread::yield();
        }
    });

    constexpr int kChanges = 40;
    wall_device_copies::WeakDevices seen;
    size_t most = 0;
    for (int i = 0; i < kChanges; ++i) {
        bool handled = false;
        QTimer::singleShot(0, m_frame.get(), [&] {
            m_frame->OnCommand(cmd::kMonitorCombo, i % 2);
            handled = true;
        });
        ASSERT_TRUE(vyra::WaitPumping([&] { return handled; }, 30000));
        QApplication::processEvents();
        most = std::max(most, devices.WallDevices()->size());
        wall_device_copies::Note(devices, seen);
    }
    done = true;
    reader.join();

    ASSERT_GT(most, 0u) << "the monitors showed none of the wall's devices";
    EXPECT_GE(int(seen.size()), kChanges) << "each change made the copies anew";
    EXPECT_LE(wall_device_copies::Alive(seen), int(devices.WallDevices()->size()))
        << "copies of earlier monitors are kept";
    EXPECT_GT(reads.load(), 0);
}

// A copy the user-interface thread found by its key stays whole while the handling that found
// it goes on, even when a monitor change inside that handling drops it from the wall list; it
// goes once the event loop has it back.
TEST_F(WallFrameTest, ADroppedCopyStaysWholeWhileTheHandlingThatFoundItRuns)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(server->GetName()));
    CDeviceManager& devices = m_doc->GetDeviceManager();
    m_frame->OnCommand(cmd::kMonitorCombo, 0);
    QApplication::processEvents();
    ASSERT_FALSE(devices.WallDevices()->empty());

    std::weak_ptr<CDevice> held;
    QString nameAfter;
    bool handled = false;
    QTimer::singleShot(0, m_frame.get(), [&] {
        const QString key = devices.WallDevices()->front()->GetID();
        CDevice* found = nullptr;
        ASSERT_TRUE(devices.FindDevice(key, found) && found);
        held = devices.FindDeviceShared(key);
        m_frame->OnCommand(cmd::kMonitorCombo, 1); // drops the copy; runs nested waits
        nameAfter = found->GetName(); // still the copy's own memory
        EXPECT_FALSE(held.expired());
        handled = true;
    });
    ASSERT_TRUE(vyra::WaitPumping([&] { return handled; }, 30000));
    EXPECT_FALSE(nameAfter.isEmpty());
    QApplication::processEvents();
    EXPECT_TRUE(held.expired()) << "the dropped copy went with the handling";
}
