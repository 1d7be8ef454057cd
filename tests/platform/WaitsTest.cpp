#include "platform/core/Waits.h"
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

using namespace vyra;

namespace {

// After an application quit the thread's loops refuse to run until the main loop runs again;
// a brief main loop clears that for the following tests.
void ResetQuitState()
{
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace

TEST(Waits, PumpMessagesRunsTimersForItsTime)
{
    ASSERT_TRUE(IsUiThread());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    const uint64_t start = SystemClock().NowMs();
    PumpMessages(50);
    EXPECT_GE(SystemClock().NowMs() - start, 50u);
    EXPECT_GT(ticks, 0);
}

TEST(Waits, PumpMessagesReturnsEarlyOnQuit)
{
    QTimer::singleShot(5, [] { QCoreApplication::exit(0); });
    const uint64_t start = SystemClock().NowMs();
    PumpMessages(60 * 60 * 1000); // an hour unless the quit ends it
    EXPECT_LT(SystemClock().NowMs() - start, 60u * 60u * 1000u);
    ResetQuitState();
}

TEST(Waits, WaitPumpingSeesConditionSetByEvent)
{
    bool flag = false;
    QTimer::singleShot(5, [&] { flag = true; });
    EXPECT_TRUE(WaitPumping([&] { return flag; }, -1));
    EXPECT_FALSE(WaitPumping([] { return false; }, 5));
}

TEST(Waits, WaitPumpingOffUiThreadPolls)
{
    std::atomic<bool> result { false };
    std::atomic<bool> flag { false };
    std::thread t([&] { result = WaitPumping([&] { return flag.load(); }, -1); });
    flag = true;
    t.join();
    EXPECT_TRUE(result);
}

TEST(Waits, UiThreadWaitingForWorkersRunsTheirCalls)
{
    // Fifty workers each call into the UI thread while it waits for all of them: a plain join
    // would deadlock here.
    const auto uiThread = std::this_thread::get_id();
    std::atomic<int> ranOnUi { 0 };
    std::atomic<int> ranElsewhere { 0 };
    std::vector<std::thread> workers;
    for (int i = 0; i < 50; ++i) {
        workers.emplace_back([&] {
            const bool ok = CallOnUiThread([&] {
                if (std::this_thread::get_id() == uiThread)
                    ++ranOnUi;
                else
                    ++ranElsewhere;
            });
            EXPECT_TRUE(ok);
        });
    }
    WaitForThreads(workers);
    EXPECT_EQ(ranOnUi.load(), 50);
    EXPECT_EQ(ranElsewhere.load(), 0);
    for (auto& w : workers)
        EXPECT_FALSE(w.joinable());
}

TEST(Waits, WaitForThreadsIgnoresQuit)
{
    // Threads that are waited for must have ended when the wait returns, quit or not.
    std::atomic<bool> release { false };
    std::atomic<bool> finished { false };
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CallOnUiThread([] {});
        finished = true;
    });
    QTimer::singleShot(1, [] { QCoreApplication::exit(0); });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        release = true;
    });
    WaitForThreads(workers);
    EXPECT_TRUE(finished.load());
    releaser.join();
    ResetQuitState();
}

TEST(Waits, WaitForThreadsWithNothingToJoinHandlesWhatIsPending)
{
    // An empty list, and one whose thread was joined already: what was pending when the wait
    // began is handled, as in any wait (an object let go with deleteLater goes), and the wait
    // returns without waiting for anything else.
    std::thread joined([] {});
    joined.join();
    std::vector<std::thread> lists[2];
    lists[1].push_back(std::move(joined));
    for (auto& threads : lists) {
        bool timer = false;
        QPointer<QObject> gone = new QObject;
        gone->deleteLater();
        QTimer::singleShot(0, [&] { timer = true; });
        WaitForThreads(threads);
        EXPECT_TRUE(timer);
        EXPECT_TRUE(gone.isNull());
    }
}

TEST(Waits, CallOnUiThreadDirectOnUiThreadAndPostRunsLater)
{
    int value = 0;
    EXPECT_TRUE(CallOnUiThread([&] { value = 1; }));
    EXPECT_EQ(value, 1);
    PostToUiThread([&] { value = 2; });
    EXPECT_EQ(value, 1);
    WaitPumping([&] { return value == 2; }, -1);
    EXPECT_EQ(value, 2);
}

TEST(Waits, OffUiThreadWaitsSimplyWait)
{
    std::atomic<bool> done { false };
    std::thread t([&] {
        EXPECT_FALSE(IsUiThread());
        PumpMessages(1);
        std::vector<std::thread> inner;
        inner.emplace_back([] {});
        WaitForThreads(inner);
        done = true;
    });
    t.join();
    EXPECT_TRUE(done);
}

// The hostile switch: each kind of wait on the UI thread ends by running the hooks once and the
// deferred deletions; a wait inside a hook runs no hook again; off, or off the UI thread, nothing.
TEST(Waits, HostileWaitsRunTheHooksAndTheDeletionsBeforeReturning)
{
    int runs = 0;
    QPointer<QObject> doomed;
    const int id = AddHostileWaitHook([&] {
        ++runs;
        PumpMessages(0); // a wait inside the hook
        doomed = new QObject();
        doomed->deleteLater();
    });
    std::mutex lockable;
    const std::vector<std::pair<const char*, std::function<void()>>> waits = {
        { "PumpMessages", [] { PumpMessages(5); } },
        { "PumpMessages(0)", [] { PumpMessages(0); } },
        { "WaitPumping", [] { WaitPumping([] { return true; }, 100); } },
        { "WaitForThread",
            [] {
                std::thread t([] {});
                WaitForThread(t);
            } },
        { "WaitForThreads, none",
            [] {
                std::vector<std::thread> none;
                WaitForThreads(none);
            } },
        { "LockPumping", [&] { auto lock = LockPumping(lockable); } },
    };
    SetHostileWaits(true);
    for (const auto& [name, wait] : waits) {
        SCOPED_TRACE(name);
        runs = 0;
        wait();
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(doomed) << "deleted before the wait returned";
    }
    std::thread worker([&] { PumpMessages(1); });
    worker.join();
    SetHostileWaits(false);
    runs = 0;
    PumpMessages(1);
    EXPECT_EQ(runs, 0);
    RemoveHostileWaitHook(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
