#include "platform/core/Waits.h"

#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace vyra {

namespace {

// How often a wait looks at its condition while the event loop runs.
constexpr int kPollSliceMs = 2;

struct CallState {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool ran = false;
};

// Signals the waiting thread when the queued call is destroyed: after it ran, or when Qt
// discards it (the application is going away), so a sender never waits forever.
struct CallGuard {
    explicit CallGuard(std::shared_ptr<CallState> s)
        : state(std::move(s))
    {
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
    std::shared_ptr<CallState> state;
    ~CallGuard()
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->cv.notify_all();
    }
};

enum class QuitMode { StopOnQuit, IgnoreQuit };

// The UI thread's wait: runs nested event loops in short slices until pred holds or the
// deadline passes.
bool PumpUntil(const std::function<bool()>& pred, std::optional<uint64_t> deadline, QuitMode mode)
{
    Clock& clock = SystemClock();
    for (;;) {
        if (pred())
            return true;
        int slice = kPollSliceMs;
        if (deadline) {
            const uint64_t now = clock.NowMs();
            if (now >= *deadline)
                return pred();
            slice = static_cast<int>(
                std::min<uint64_t>(*deadline - now, static_cast<uint64_t>(slice)));
        }
        QEventLoop loop;
        bool ownQuit = false;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            ownQuit = true;
            loop.quit();
        });
        timer.start(slice);
        loop.exec(QEventLoop::AllEvents);
        if (!ownQuit) {
            // The application is quitting (its loops are told to exit).
            if (mode == QuitMode::StopOnQuit)
                return pred();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace

bool IsUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool CallOnUiThread(std::function<void()> fn)
{
    if (!fn)
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (IsUiThread()) {
        fn();
        return true;
    }
    auto state = std::make_shared<CallState>();
    auto guard = std::make_shared<CallGuard>(state);
    const bool queued = QMetaObject::invokeMethod(
        app,
        [guard, fn = std::move(fn)]() {
            fn();
            guard->state->ran = true; // read by the sender only after done, under the mutex
        },
        Qt::QueuedConnection);
    guard.reset();
    if (!queued)
        return false;
    std::unique_lock<std::mutex> lock(state->mutex);
    state->cv.wait(lock, [&] { return state->done; });
    return state->ran;
}

void PostToUiThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void PumpMessages(int ms)
{
    if (ms < 0)
        ms = 0;
    if (!IsUiThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    if (ms == 0) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    PumpUntil([] { return false; }, SystemClock().NowMs() + static_cast<uint64_t>(ms),
        QuitMode::StopOnQuit);
}

bool WaitPumping(std::function<bool()> pred, int timeoutMs)
{
    if (!pred)
        return false;
    std::optional<uint64_t> deadline;
    if (timeoutMs >= 0)
        deadline = SystemClock().NowMs() + static_cast<uint64_t>(timeoutMs);
    if (IsUiThread())
        return PumpUntil(pred, deadline, QuitMode::StopOnQuit);
    for (;;) {
        if (pred())
            return true;
        if (deadline && SystemClock().NowMs() >= *deadline)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollSliceMs));
    }
}

void WaitForThreads(std::vector<std::thread>& threads)
{
    if (!IsUiThread()) {
        for (auto& t : threads) {
            if (t.joinable())
                t.join();
        }
        return;
    }
    std::atomic<bool> done { false };
    std::thread joiner([&] {
        for (auto& t : threads) {
            if (t.joinable())
                t.join();
        }
        done.store(true);
    });
    PumpUntil([&] { return done.load(); }, std::nullopt, QuitMode::IgnoreQuit);
    joiner.join();
}

void WaitForThread(std::thread& thread)
{
    std::vector<std::thread> one;
    one.push_back(std::move(thread));
    WaitForThreads(one);
}

} // namespace vyra
