/*
 * Drives the thread class through three workers that differ in their handler: one follows the
 * command protocol and records what it takes, one holds back until released and then drains the
 * queue, and one runs a function given by the test. The test thread posts commands, waits for a
 * status or for the thread to end, and then compares recorded commands, exit code and status.
 * Atomic flags hold the handler at a chosen point, which makes the order of queued commands
 * predictable. Each worker kills its thread in its own destructor.
 */
#include "runtime/Thread.h"

#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace vyra;

namespace {

// A worker that follows the handler protocol of the program's threads and records every
// command it receives.
class ProtocolWorker : public CThread {
public:
    explicit ProtocolWorker(QString syncName = QStringLiteral("ProtocolWorker"))
        : CThread(nullptr, 0)
    {
        m_bNotificationEnabled = true;
        m_bSynchronizationEnabled = true;
        m_strSynchronizationName = syncName;
    }
    // The thread has to end here, while the overridden handler and the members it uses still
    // exist. By the time the base destructor runs, the mutex, the vector and the flags are already
    // gone.
    ~ProtocolWorker() override { Kill(0, true); }

    std::vector<unsigned> Received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

    std::atomic<bool> finishWork { false }; // the "work" of command 3 ends when set
    std::atomic<bool> gate { true }; // the handler waits here before taking commands
    std::atomic<int> kills { 0 };
    // Set when the handler has returned; outlives the worker.
    std::shared_ptr<std::atomic<bool>> handlerEnded = std::make_shared<std::atomic<bool>>(false);
    // Returned on the stop command and so seen as the exit code. It is a plain integer, so change
    // it while no thread is running.
    uint32_t result = 42;
    uint32_t waitMs = INFINITE;

protected:
    uint32_t ThreadHandler() override
    {
        // The destructor sets the flag on any way out of the handler, including the return after a
        // time-out. It holds its own reference to the flag, so the write does not depend on the
        // worker's member.
        struct EndMark {
            std::shared_ptr<std::atomic<bool>> flag;
            ~EndMark() { *flag = true; }
        } endMark { handlerEnded };
        // A kill request also opens the gate, otherwise a worker destroyed with its gate closed
        // would spin here for good.
        while (!gate.load() && !IsKillRequested())
            std::this_thread::yield();
        for (;;) {
            unsigned cmd = CMD_NONE;
            WaitForCommand(cmd, waitMs);
            {
                // Received() reads the vector from the test thread. The lock covers just the
                // append and is released before the command is carried out, since that may take
                // long.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.push_back(cmd);
            }
            switch (cmd) {
            case CMD_START:
                // Putting the run command at the front makes it follow the start directly, ahead
                // of commands posted in the meantime.
                PostCommandFirst(CMD_RUN);
                break;
            case CMD_RUN:
                SetActivityStatus(STATUS_BUSY);
                while (!finishWork.load() && !IsKillRequested())
                    std::this_thread::yield();
                // Leaving the loop because of a kill skips this block, so the status stays busy
                // and no stop is queued by the handler.
                if (finishWork.load()) {
                    SetActivityStatus(STATUS_IDLE);
                    uint32_t code = 0;
                    // The time-out must be 0: with a longer wait the handler would be waiting for
                    // the end of its own thread.
                    Stop(code, 0); // queue the stop for ourselves
                }
                break;
            case CMD_PAUSE:
                SetActivityStatus(STATUS_PAUSED);
                break;
            case CMD_CONTINUE:
                // A continue that arrives in a state other than paused is recorded but starts no
                // new run.
                if (GetActivityStatus() == STATUS_PAUSED) {
                    SetActivityStatus(STATUS_CONTINUING);
                    PostCommandFirst(CMD_RUN);
                }
                break;
            case CMD_TIMEOUT:
                return 1;
            case CMD_STOP:
                return result;
            default:
                break;
            }
        }
    }
    void OnKill() override { ++kills; }

private:
    // Guards m_received, which the handler fills and the test thread reads.
    std::mutex m_mutex;
    std::vector<unsigned> m_received;
};

// A worker that only drains the queue once released, to look at what was queued.
class QueueWorker : public CThread {
public:
    QueueWorker()
        : CThread(nullptr, 0)
    {
        m_bNotificationEnabled = true;
    }
    ~QueueWorker() override { Kill(0, true); }
    std::atomic<bool> release { false };
    std::vector<unsigned> drained; // read after the thread ended

protected:
    uint32_t ThreadHandler() override
    {
        // Until the release nothing is taken from the queue, so the start command and everything
        // posted after it can be examined together.
        while (!release.load() && !IsKillRequested())
            std::this_thread::yield();
        unsigned cmd = CMD_NONE;
        // GetNextCommand returns false on an empty queue, which ends the loop and with it the
        // thread.
        while (GetNextCommand(cmd))
            drained.push_back(cmd);
        return 0;
    }
};

// A worker whose handler is given by the test.
class FnWorker : public CThread {
public:
    explicit FnWorker(std::function<uint32_t(FnWorker&)> fn)
        : CThread(nullptr, 0)
        , m_fn(std::move(fn))
    {
        m_bNotificationEnabled = true;
    }
    ~FnWorker() override { Kill(0, true); }
    // Gives tests access to the protected switch. Call it before Start(), as the running handler
    // depends on it.
    void SetNotification(bool on) { m_bNotificationEnabled = on; }

protected:
    uint32_t ThreadHandler() override { return m_fn(*this); }

private:
    std::function<uint32_t(FnWorker&)> m_fn;
};

} // namespace

TEST(CThread, FullCommandSequence)
{
    ProtocolWorker w;
    w.Start();
    EXPECT_TRUE(w.IsAlive());
    // Waiting for busy makes sure that commands 2 and 3 have been taken before the pause is
    // posted; otherwise the recorded order could differ.
    ASSERT_TRUE(WaitPumping([&] { return w.GetActivityStatus() == CThread::STATUS_BUSY; }, -1));
    w.Pause();
    w.finishWork = false;
    w.Continue();
    // The handler was still inside the first run, so 4 and 5 are waiting in the queue. Now the run
    // ends, 4 pauses, 5 puts a new 3 at the front, and that run finishes at once because the flag
    // stays set.
    w.finishWork = true;
    uint32_t code = 0;
    EXPECT_TRUE(w.Stop(code, -1));
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(w.IsAlive());
    // The handler's own stop and the one from the test do not give two entries: a repeat of the
    // last queued command is dropped, and the handler returns on the first 7.
    EXPECT_EQ(w.Received(), (std::vector<unsigned> { 2, 3, 4, 5, 3, 7 }));
    EXPECT_EQ(w.GetActivityStatus(), CThread::STATUS_IDLE);
}

TEST(CThread, StartingARunningThreadThrowsCodeTwo)
{
    ProtocolWorker w;
    w.Start();
    // A try block is used instead of EXPECT_THROW because the fields of the exception are examined
    // as well.
    try {
        w.Start();
        FAIL() << "no exception";
    } catch (const CThreadException& e) {
        EXPECT_EQ(e.m_nErrorCode, CThreadException::AlreadyStarted);
        EXPECT_EQ(e.m_strMessage, QStringLiteral("Thread is already started!"));
        EXPECT_EQ(e.m_pThread, &w);
    }
    EXPECT_TRUE(w.IsAlive()); // untouched
    w.finishWork = true;
    uint32_t code = 0;
    EXPECT_TRUE(w.Stop(code, -1));
}

TEST(CThread, CommandsOnANeverStartedObjectDoNothing)
{
    ProtocolWorker w;
    EXPECT_NO_THROW(w.Run());
    EXPECT_NO_THROW(w.Pause());
    EXPECT_NO_THROW(w.Continue());
    EXPECT_NO_THROW(w.Reset());
    EXPECT_FALSE(w.IsAlive());
    EXPECT_FALSE(w.PostCommandFirst(CThread::CMD_RUN));
    EXPECT_FALSE(w.SetPriority(0));
    EXPECT_EQ(w.GetActivityStatus(), CThread::STATUS_IDLE);
    // The code -2 stands for a thread that was never started; as an unsigned value it is
    // 4294967294.
    EXPECT_EQ(w.GetExitCode(), static_cast<uint32_t>(-2));
    uint32_t code = 0;
    // With no thread to wait for, even an unlimited wait returns at once and reports success.
    EXPECT_TRUE(w.Stop(code, -1));
    EXPECT_EQ(code, static_cast<uint32_t>(-2));
}

TEST(CThread, RepeatOfTheLastQueuedCommandIsDropped)
{
    const struct {
        std::vector<unsigned> posted;
        std::vector<unsigned> queued;
    } cases[] = {
        { { 4, 4 }, { 2, 4 } }, { { 4, 5, 4 }, { 2, 4, 5, 4 } },
        { { 2 }, { 2 } }, // the start command is already last
        { { 0, 6 }, { 2, 6 } }, // 0 is never queued
    };
    // Each worker's queue begins with the 2 from Start(). Posting 4, 5, 4 keeps both 4s because
    // the comparison is with the last entry alone, while 4, 4 leaves one. A dropped command still
    // counts as posted successfully.
    for (const auto& c : cases) {
        QueueWorker w;
        w.Start();
        for (unsigned cmd : c.posted) {
            QString error;
            EXPECT_TRUE(w.PostCommand(cmd, error));
        }
        w.release = true;
        // The vector has no lock, so it may be read only after the handler's thread has ended.
        ASSERT_TRUE(WaitPumping([&] { return !w.IsAlive(); }, -1));
        EXPECT_EQ(w.drained, c.queued);
    }
}

TEST(CThread, WaitForCommandTimesOut)
{
    std::vector<unsigned> got; // read after the thread ended
    // The function runs on the worker's thread and refers to the local vector. The vector is
    // declared before the worker, so it outlives the worker's destructor, which ends the thread.
    FnWorker w([&](FnWorker& self) -> uint32_t {
        unsigned cmd = 0;
        self.WaitForCommand(cmd, CThread::INFINITE);
        got.push_back(cmd);
        // Start() queued one command and the first wait took it, so this wait runs out after 5 ms
        // and lets the handler go on to its return value 3.
        self.WaitForCommand(cmd, 5); // nothing more arrives
        got.push_back(cmd);
        return 3;
    });
    w.Start();
    ASSERT_TRUE(WaitPumping([&] { return !w.IsAlive(); }, -1));
    EXPECT_EQ(w.GetExitCode(), 3u);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], static_cast<unsigned>(CThread::CMD_START));
}

TEST(CThread, WaitForCommandWithoutNotificationGivesNone)
{
    // The odd start value shows that WaitForCommand overwrites the variable even when it has no
    // command to give.
    unsigned got = 99;
    FnWorker w([&](FnWorker& self) -> uint32_t {
        self.WaitForCommand(got, 5);
        return 0;
    });
    w.SetNotification(false);
    w.Start();
    ASSERT_TRUE(WaitPumping([&] { return !w.IsAlive(); }, -1));
    EXPECT_EQ(got, static_cast<unsigned>(CThread::CMD_NONE));
}

TEST(CThread, CommandPutFirstComesBeforeQueuedOnes)
{
    QueueWorker w;
    w.Start();
    QString error;
    w.PostCommand(CThread::CMD_CONTINUE, error);
    EXPECT_TRUE(w.PostCommandFirst(CThread::CMD_RUN));
    w.release = true;
    ASSERT_TRUE(WaitPumping([&] { return !w.IsAlive(); }, -1));
    // The queue held 2 from the start and then 5; the run command went in front of both, which
    // gives 3, 2, 5.
    EXPECT_EQ(w.drained, (std::vector<unsigned> { 3, 2, 5 }));
}

TEST(CThread, StopWithoutWaitingReportsStillActive)
{
    ProtocolWorker w;
    w.finishWork = true;
    // With the gate closed the stop command cannot be handled, so the result of the zero wait does
    // not depend on timing.
    w.gate = false; // the handler does not take the stop command yet
    w.Start();
    uint32_t code = 0;
    EXPECT_FALSE(w.Stop(code, 0));
    EXPECT_EQ(code, CThread::STILL_ACTIVE);
    w.gate = true;
    // Once the gate opens the handler goes through start, run and stop. The run ends immediately
    // because finishWork was set before the start.
    EXPECT_TRUE(w.Stop(code, -1));
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(w.IsAlive());

    // The object can be started again after its thread ended.
    w.result = 7;
    w.finishWork = true;
    EXPECT_NO_THROW(w.Start());
    // No stop is posted from here: the restarted handler finds finishWork set, queues its own stop
    // and returns the new result.
    EXPECT_TRUE(WaitPumping([&] { return !w.IsAlive(); }, -1));
    EXPECT_EQ(w.GetExitCode(), 7u);
}

TEST(CThread, KillEndsARunningThreadCooperatively)
{
    ProtocolWorker w;
    w.Start();
    ASSERT_TRUE(WaitPumping([&] { return w.GetActivityStatus() == CThread::STATUS_BUSY; }, -1));
    w.Kill(0);
    EXPECT_FALSE(w.IsAlive());
    EXPECT_EQ(w.GetExitCode(), 0u);
    EXPECT_EQ(w.kills.load(), 1);
    // The handler left its status at busy, since finishWork was never set; the return to idle
    // therefore comes from the thread class.
    EXPECT_EQ(w.GetActivityStatus(), CThread::STATUS_IDLE);
    // Killing an ended thread only sets the exit code.
    w.Kill(9);
    EXPECT_EQ(w.GetExitCode(), 9u);
    EXPECT_EQ(w.kills.load(), 1);
}

TEST(CThread, DestroyingARunningWorkerEndsIt)
{
    auto w = std::make_unique<ProtocolWorker>();
    w->Start();
    ASSERT_TRUE(WaitPumping([&] { return w->GetActivityStatus() == CThread::STATUS_BUSY; }, -1));
    // This copy of the shared pointer keeps the flag readable after the worker has been destroyed.
    const auto ended = w->handlerEnded;
    EXPECT_FALSE(ended->load());
    w.reset(); // must neither hang nor leave the thread running
    EXPECT_TRUE(ended->load());
}

TEST(CThread, SynchronisationNameIsSharedWhileThreadsRun)
{
    const QString name = QStringLiteral("CEventDispatchThread");
    {
        ProtocolWorker a(name);
        ProtocolWorker b(name);
        a.Start();
        b.Start();
        // The count is kept per name and follows running threads, not objects: it is 2 with both
        // running, 1 after a stops and 0 after b is killed. An object hands out the shared lock
        // while its thread runs and null afterwards.
        EXPECT_EQ(CThread::SynchronizationCount(name), 2);
        ASSERT_NE(a.GetSynchronizationLock(), nullptr);
        EXPECT_EQ(a.GetSynchronizationLock(), b.GetSynchronizationLock());
        a.finishWork = true;
        uint32_t code = 0;
        a.Stop(code, -1);
        EXPECT_EQ(CThread::SynchronizationCount(name), 1);
        EXPECT_EQ(a.GetSynchronizationLock(), nullptr);
        b.Kill(0);
    }
    EXPECT_EQ(CThread::SynchronizationCount(name), 0);
}

TEST(CThreadException, ReportErrorShowsMessageOrStringTableText)
{
    // The automatic answer keeps the message box from waiting for a user. It is returned whatever
    // buttons were asked for, which is why the MB_OK call below also gives IDCANCEL.
    MessageBox::SetAutoAnswer(IDCANCEL);
    MessageBox::ClearShownTexts();
    CThreadException e(
        nullptr, QStringLiteral("Thread is already started!"), CThreadException::AlreadyStarted);
    EXPECT_STREQ(e.what(), "Thread is already started!");
    EXPECT_EQ(e.ReportError(MB_OKCANCEL), IDCANCEL);
    // A string table id replaces the exception's own message: 291 shows "Loading Now".
    EXPECT_EQ(e.ReportError(MB_OK, 291), IDCANCEL);
    EXPECT_EQ(MessageBox::ShownTexts(),
        (QStringList {
            QStringLiteral("Thread is already started!"), QStringLiteral("Loading Now") }));
    // The answer and the list of shown texts are shared by the whole process, so they are reset
    // for later tests.
    MessageBox::SetAutoAnswer(0);
    MessageBox::ClearShownTexts();
}
