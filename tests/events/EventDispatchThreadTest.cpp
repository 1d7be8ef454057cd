// The dispatch thread: starting, reloading while an event is in hand, stopping, the copies it
// works on, and reloads racing the producer and device changes (run it under the thread
// sanitizer too).
#include "tests/events/EventTestSupport.h"

#include "events/CameraEvent.h"
#include "events/CameraEventSetup.h"
#include "events/DeviceDispatch.h"
#include "events/EventDispatchThread.h"
#include "events/EventListDispatch.h"

#include "platform/core/Waits.h"

#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vyra;
using eventtest::EngineFixture;
using eventtest::MakeNVR;

namespace {

// Records the sources it ran for; the first run can be held until released.
struct Recorder {
    // Guards all the fields below, which the dispatch thread and the test thread both use.
    std::mutex lock;
    std::condition_variable cv;
    QStringList runs;
    bool holdFirst = false;
    // Set once the first run is blocked and never cleared, so a test that polls late still sees
    // it.
    bool holding = false;
    bool released = false;

    void Run(const QString& source)
    {
        std::unique_lock guard(lock);
        // The source is added only after the hold, so the list stays empty while the first run is
        // blocked, and later runs pass straight through.
        if (holdFirst && runs.isEmpty()) {
            holding = true;
            cv.notify_all();
            // Waiting gives up the lock, which lets Holding, Runs and Release go on meanwhile. The
            // predicate covers false wake-ups and a release that came first.
            cv.wait(guard, [this] { return released; });
        }
        runs << source;
    }
    // A list of its own: sharing the recorder's list would hand its buffer across threads.
    QStringList Runs()
    {
        std::lock_guard guard(lock);
        QStringList copy;
        copy.reserve(runs.size());
        for (const QString& r : runs)
            copy << r;
        return copy;
    }
    bool Holding()
    {
        std::lock_guard guard(lock);
        return holding;
    }
    void Release()
    {
        std::lock_guard guard(lock);
        // Changed under the lock, so the waiting thread cannot miss it between its check and its
        // sleep.
        released = true;
        cv.notify_all();
    }
};

// The dispatch thread works on clones of the stored alarms. All clones share one recorder, so what
// a clone runs is visible to the test.
class RecordingAlarm : public CAlarm {
public:
    explicit RecordingAlarm(std::shared_ptr<Recorder> r)
        : recorder(std::move(r))
    {
    }
    // Runs on the dispatch thread; a held recorder therefore blocks that thread with the event in
    // hand.
    void Execute(CEventObject* event) override { recorder->Run(event->GetSource()); }
    std::shared_ptr<CAlarm> Clone() const override
    {
        auto clone = std::make_shared<RecordingAlarm>(recorder);
        // Brings over the base class's data, including the GUID by which the tests look up the
        // copy.
        clone->CopyFrom(*this);
        return clone;
    }
    std::shared_ptr<Recorder> recorder;
};

class ThreadFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Only created here; the first ReloadConfig starts it, so a test can fill the store
        // beforehand.
        thread = std::make_unique<CEventDispatchThread>(nullptr, 0);
    }
    void TearDown() override
    {
        // The worker has to be gone before the base fixture takes down what it uses. Stopping
        // again is fine for tests that already stopped it.
        thread->StopAndWait();
        thread.reset();
        EngineFixture::TearDown();
    }
    // A set-up whose alarm records, subscribed to the given keys.
    void StoreRecordingSetup(const QStringList& keys)
    {
        auto alarm = std::make_shared<RecordingAlarm>(recorder);
        store->SetEventAlarm(alarm);
        auto type = std::make_shared<CMotionEventType>();
        store->SetEventType(type);
        auto profile = std::make_shared<CProfile>();
        profile->AddEventType(type.get());
        // The alarm is bound under the type's GUID, so the type is added to the profile first.
        profile->AddAlarm(type->m_strGuid, alarm);
        store->SetEventProfile(profile);
        auto dispatch = std::make_shared<CEventListDispatch>();
        dispatch->m_pProfile = profile;
        for (const QString& k : keys)
            dispatch->m_subscriptions[k] = 0;
        store->SetEventDispatch(dispatch);
    }
    bool WaitFor(const std::function<bool()>& pred) { return WaitPumping(pred, 20000); }

    // Shared ownership keeps the recorder alive for as long as any alarm copy in the thread refers
    // to it.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::unique_ptr<CEventDispatchThread> thread;
};

} // namespace

TEST_F(ThreadFixture, FirstReloadStartsAndAnEmptyStoreDropsEveryEvent)
{
    EXPECT_FALSE(thread->IsAlive());
    EXPECT_TRUE(thread->ReloadConfig());
    EXPECT_TRUE(thread->IsAlive());
    // Registered under its class name while it runs.
    EXPECT_EQ(CThread::SynchronizationCount(QStringLiteral("CEventDispatchThread")), 1);
    EXPECT_NE(thread->GetSynchronizationLock(), nullptr);
    for (int i = 0; i < 3; ++i)
        QueueEvent(std::make_unique<CCameraEvent>(QStringLiteral("k%1").arg(i), 1));
    // Events that match no dispatch still count as dispatched, which is how the test knows that
    // all three were taken and dropped.
    ASSERT_TRUE(WaitFor([&] { return thread->DispatchedCount() == 3; }));
    EXPECT_EQ(QueuedEventCount(), 0u);

    // Stopped and waited for: no thread is left, and deleting the object is safe.
    thread->StopAndWait();
    EXPECT_FALSE(thread->IsAlive());
    EXPECT_EQ(thread->GetActivityStatus(), CThread::STATUS_IDLE);
    EXPECT_EQ(CThread::SynchronizationCount(QStringLiteral("CEventDispatchThread")), 0);
}

TEST_F(ThreadFixture, ReloadWhileAnEventIsInHandLosesNoneAndRepeatsNone)
{
    QStringList keys;
    for (int i = 0; i < 10; ++i)
        keys << QStringLiteral("N/c%1").arg(i);
    // Set before the thread starts, or the first event could run through without being held.
    recorder->holdFirst = true;
    StoreRecordingSetup(keys);
    thread->ReloadConfig();
    for (const QString& k : keys)
        QueueEvent(std::make_unique<CCameraEvent>(k, 1));
    // From here the first event is certainly in hand, with its source not yet recorded.
    ASSERT_TRUE(WaitFor([&] { return recorder->Holding(); }));

    // The reload waits for the event in hand; the release comes from an event it handles
    // meanwhile.
    QTimer::singleShot(50, [&] { recorder->Release(); });
    thread->ReloadConfig();
    EXPECT_TRUE(thread->IsAlive());
    // At least 10, not exactly 10, so that a repeated event ends the wait and then fails the
    // comparison with the keys, which also checks the order.
    ASSERT_TRUE(WaitFor([&] { return recorder->Runs().size() >= 10 && QueuedEventCount() == 0; }));
    EXPECT_EQ(recorder->Runs(), keys);
    // The count carries on across the reload instead of starting again from zero.
    EXPECT_EQ(thread->DispatchedCount(), 10u);
}

TEST_F(ThreadFixture, CopiesReferToTheirOwnProfilesAndAlarms)
{
    auto alarm = std::make_shared<RecordingAlarm>(recorder);
    store->SetEventAlarm(alarm);
    auto type = std::make_shared<CMotionEventType>();
    auto profile = std::make_shared<CProfile>();
    profile->AddEventType(type.get());
    profile->AddAlarm(type->m_strGuid, alarm);
    store->SetEventProfile(profile);
    auto dispatch = std::make_shared<CDeviceDispatch>();
    dispatch->m_pProfile = profile;
    store->SetEventDispatch(dispatch);

    thread->ReloadConfig();
    thread->StopAndWait(); // the copies are read while no worker runs
    // Copies keep the GUIDs of their originals, so the same key finds them, but they must be
    // different objects.
    const auto& alarmCopy = thread->AlarmCopies().at(alarm->m_strGuid);
    const auto& profileCopy = thread->ProfileCopies().at(profile->m_strGuid);
    EXPECT_NE(alarmCopy, alarm);
    EXPECT_NE(profileCopy, profile);
    const auto* dispatchCopy
        = dynamic_cast<CDeviceDispatch*>(thread->DispatchCopies().at(dispatch->m_strGuid).get());
    ASSERT_NE(dispatchCopy, nullptr);
    // The links between copies must be made anew: a dispatch copy that still pointed at the stored
    // profile would share data with other threads.
    EXPECT_EQ(dispatchCopy->m_pProfile, profileCopy);
    for (const auto& [guid, t] : profileCopy->m_eventTypes)
        EXPECT_EQ(t->m_alarms.at(alarm->m_strGuid), alarmCopy);
}

// Three threads compete: one produces events, one replaces device copies, and this one reloads
// 1000 times and rebuilds the set-up on every 50th round, 20 times in all.
TEST_F(ThreadFixture, ReloadsRaceTheProducerAndDeviceChanges)
{
    for (int i = 0; i < 4; ++i)
        AddDevice(MakeNVR(QStringLiteral("N%1").arg(i), 4));
    CCameraEventSetup setup;
    std::atomic<bool> done { false };
    std::thread producer([&] {
        while (!done.load()) {
            ProduceCameraEvents();
            std::this_thread::yield();
        }
    });
    std::thread rebuilder([&] {
        int round = 0;
        while (!done.load()) {
            // Goes through the four NVRs while the channel count moves between 1 and 5: round 7
            // gives N3 with 3 channels. Subscribed channels thus come and go.
            auto nvr = MakeNVR(QStringLiteral("N%1").arg(round % 4), 1 + round % 5);
            manager.UpdateDeviceCopy(nvr->GetID(), nvr.get(), 1);
            ++round;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        // True for round 0 as well, so the first reload already finds a set-up.
        if (i % 50 == 0)
            setup.Build(store.get(), manager.GetDeviceCopies());
        thread->ReloadConfig();
    }
    // The producer is still running here, so events keep coming if none was dispatched during the
    // reloads.
    ASSERT_TRUE(WaitFor([&] { return thread->DispatchedCount() > 0; }));
    // Both helper threads end before the dispatch thread is stopped, so nothing is produced or
    // replaced during the final checks.
    done.store(true);
    producer.join();
    rebuilder.join();
    thread->StopAndWait();
    EXPECT_FALSE(thread->IsAlive());
    // Each of the 20 builds replaced the one before, so a single dispatch is left.
    EXPECT_EQ(g_eventDispatches.size(), 1u);
}
