/*
 * Exercises command delivery to targets, both sent and posted, from the UI thread and from
 * workers. Recorder and RecorderWindow stand in for real targets and note what reaches OnCommand,
 * whose return value becomes the result of SendCommand. Posted commands wait until the test pumps
 * messages, and a worker's send needs the UI thread to keep serving it, so the tests wait through
 * WaitForThreads or WaitPumping.
 */
#include "platform/ui/Command.h"
#include "platform/core/Waits.h"
#include "platform/ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vyra;

namespace {

class Recorder : public CommandTarget {
public:
    bool OnCommand(int id, const QVariant& arg) override
    {
        // Stays false once a single call has arrived on another thread, so one check at the end
        // covers the whole run. The lists below have no lock and rely on this too.
        onUiThread = onUiThread && IsUiThread();
        ids.push_back(id);
        args.push_back(arg.toString());
        return id != 0;
    }
    bool onUiThread = true;
    std::vector<int> ids;
    QStringList args;
};

class RecorderWindow : public QWidget, public CommandTarget {
public:
    bool OnCommand(int id, const QVariant&) override
    {
        ++count;
        return id > 0;
    }
    int count = 0;
};

} // namespace

TEST(Command, SendOnUiThreadRunsDirectly)
{
    Recorder r;
    EXPECT_TRUE(SendCommand(&r, 32866, QStringLiteral("nvr-1/site-2")));
    EXPECT_FALSE(SendCommand(&r, 0)); // unhandled
    EXPECT_EQ(r.ids, (std::vector<int> { 32866, 0 }));
    EXPECT_EQ(r.args.front(), QStringLiteral("nvr-1/site-2"));
    EXPECT_FALSE(SendCommand(nullptr, 1));
}

TEST(Command, FiftyWorkersSendWhileUiThreadWaitsForThem)
{
    Recorder r;
    std::atomic<int> handled { 0 };
    std::vector<std::thread> workers;
    for (int i = 0; i < 50; ++i) {
        // The index is captured by value because the loop changes it while workers run. The ids
        // are 32866 to 32868, never 0, so Recorder reports each one as handled.
        workers.emplace_back([&, i] {
            if (SendCommand(&r, 32866 + (i % 3), QString::number(i)))
                ++handled;
        });
    }
    // A plain join here would deadlock: the UI thread would wait for workers that wait for it to
    // run their commands.
    WaitForThreads(workers);
    EXPECT_EQ(handled.load(), 50);
    EXPECT_EQ(r.ids.size(), 50u);
    EXPECT_TRUE(r.onUiThread);
}

TEST(Command, PostIsQueuedAndKeepsOrder)
{
    Recorder r;
    PostCommand(&r, 1, QStringLiteral("a"));
    PostCommand(&r, 2, QStringLiteral("b"));
    EXPECT_TRUE(r.ids.empty());
    WaitPumping([&] { return r.ids.size() == 2; }, -1);
    EXPECT_EQ(r.ids, (std::vector<int> { 1, 2 }));
}

TEST(Command, CommandsForAGoneTargetAreDropped)
{
    auto doomed = std::make_unique<Recorder>();
    CommandTarget* raw = doomed.get();
    PostCommand(raw, 7);
    doomed.reset();
    // A new target may reuse the address; the old command must not reach it.
    Recorder successor;
    PumpMessages(0);
    PumpMessages(5);
    EXPECT_TRUE(successor.ids.empty());
    EXPECT_FALSE(SendCommand(raw == &successor ? nullptr : raw, 1));

    // A worker's send that is queued after the target died is dropped and reports false.
    auto target = std::make_unique<Recorder>();
    // Starts as true so that the false expected below can only come from SendCommand.
    std::atomic<bool> result { true };
    std::atomic<bool> started { false };
    CommandTarget* t = target.get();
    std::vector<std::thread> worker;
    worker.emplace_back([&] {
        started = true;
        result = SendCommand(t, 5);
    });
    while (!started)
        std::this_thread::yield();
    target.reset(); // the UI thread has not pumped yet, so the send is still queued (or refused)
    WaitForThreads(worker);
    EXPECT_FALSE(result.load());
}

TEST(Command, MainWindowRegistration)
{
    EXPECT_FALSE(MainWindowExists());
    auto window = std::make_unique<RecorderWindow>();
    // The same object is passed twice, once as the widget and once as the command target.
    SetMainWindow(window.get(), window.get());
    EXPECT_TRUE(MainWindowExists());
    EXPECT_EQ(MainWindow(), window.get());
    EXPECT_EQ(MainCommandTarget(), static_cast<CommandTarget*>(window.get()));

    // The starting values are the opposite of what is expected, so the worker must really have
    // overwritten them.
    QWidget* seenFromWorker = window.get();
    bool existsFromWorker = false;
    bool sent = false;
    std::vector<std::thread> worker;
    worker.emplace_back([&] {
        seenFromWorker = MainWindow();
        existsFromWorker = MainWindowExists();
        sent = SendCommand(MainCommandTarget(), 32867);
    });
    WaitForThreads(worker);
    EXPECT_EQ(seenFromWorker, nullptr); // never handed to other threads
    EXPECT_TRUE(existsFromWorker);
    EXPECT_TRUE(sent);
    EXPECT_EQ(window->count, 1);

    // Destroying the window is enough to clear the registration; no call to SetMainWindow is
    // needed.
    window.reset();
    EXPECT_FALSE(MainWindowExists());
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_EQ(MainCommandTarget(), nullptr);
}
