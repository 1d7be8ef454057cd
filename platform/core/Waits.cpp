#include "platform/core/Waits.h"

#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/eventfd.h>
#include <unistd.h>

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

// Calls handed to the UI thread, in order. The hand-over goes through this mutex-guarded
// queue and an eventfd that wakes the UI thread's event loop, so no data crosses threads
// through Qt's event queue (whose locks the thread sanitizer cannot see).
struct PendingCall {
    std::function<void()> fn;
    std::shared_ptr<CallState> state; // set for calls whose sender waits
};

struct UiCallQueue {
    std::mutex mutex;
    std::deque<PendingCall> calls;
    int wakeFd = -1; // valid while the UI thread listens
    bool accepting = false;
};

UiCallQueue& Queue()
{
    static auto* queue = new UiCallQueue(); // used by threads that may outlive static destruction
    return *queue;
}

void Finish(const std::shared_ptr<CallState>& state, bool ran)
{
    if (!state)
        return;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->ran = ran;
    state->done = true;
    state->cv.notify_all();
}

// UI thread: runs every queued call.
void DrainQueue()
{
    UiCallQueue& q = Queue();
    for (;;) {
        PendingCall call;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.calls.empty())
                return;
            call = std::move(q.calls.front());
            q.calls.pop_front();
        }
        call.fn();
        // The call's captures go before the sender is released: they may refer to its stack.
        call.fn = nullptr;
        Finish(call.state, true);
    }
}

// Runs on the UI thread when the application object is made: listens for queued calls until
// the application goes, then fails what is left so no sender waits forever.
void StartUiCallQueue()
{
    UiCallQueue& q = Queue();
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] {
        uint64_t count = 0;
        while (::read(fd, &count, sizeof count) > 0) { }
        DrainQueue();
    });
    QObject::connect(notifier, &QObject::destroyed, [fd] {
        UiCallQueue& q = Queue();
        std::deque<PendingCall> left;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            q.accepting = false;
            q.wakeFd = -1;
            left.swap(q.calls);
        }
        for (auto& call : left)
            Finish(call.state, false);
        ::close(fd);
    });
    std::lock_guard<std::mutex> lock(q.mutex);
    q.wakeFd = fd;
    q.accepting = true;
}

Q_COREAPP_STARTUP_FUNCTION(StartUiCallQueue)

// Any thread: queues a call and wakes the UI thread. False when nothing listens.
bool Enqueue(std::function<void()> fn, std::shared_ptr<CallState> state)
{
    UiCallQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.accepting || q.wakeFd < 0)
        return false;
    q.calls.push_back({ std::move(fn), std::move(state) });
    const uint64_t one = 1;
    const ssize_t n = ::write(q.wakeFd, &one, sizeof one);
    (void)n; // a full counter still wakes the reader
    return true;
}

struct HostileState {
    std::atomic<bool> on { false }; // read by LockPumping on any thread
    bool running = false;
    int nextId = 1;
    std::vector<std::pair<int, std::function<void()>>> hooks;
};

HostileState& Hostile()
{
    static HostileState state;
    return state;
}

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

namespace {
std::atomic<int> g_lockPumpingWaits { 0 };
}

int LockPumpingWaits()
{
    return g_lockPumpingWaits.load();
}

void detail::CountLockPumpingWait(int delta)
{
    g_lockPumpingWaits.fetch_add(delta);
}

void SetHostileWaits(bool on)
{
    Hostile().on = on;
}

bool HostileWaits()
{
    return Hostile().on;
}

int AddHostileWaitHook(std::function<void()> hook)
{
    HostileState& h = Hostile();
    const int id = h.nextId++;
    h.hooks.emplace_back(id, std::move(hook));
    return id;
}

void RemoveHostileWaitHook(int id)
{
    auto& hooks = Hostile().hooks;
    hooks.erase(
        std::remove_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.first == id; }),
        hooks.end());
}

void HostileWaitPoint()
{
    HostileState& h = Hostile();
    if (!h.on.load() || !IsUiThread() || h.running)
        return;
    h.running = true;
    // A copy: a hook may remove hooks.
    const auto hooks = h.hooks;
    for (const auto& hook : hooks)
        if (hook.second)
            hook.second();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    h.running = false;
}

bool IsUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool CallOnUiThread(std::function<void()> fn)
{
    if (!fn || !QCoreApplication::instance())
        return false;
    if (IsUiThread()) {
        fn();
        return true;
    }
    auto state = std::make_shared<CallState>();
    if (!Enqueue(std::move(fn), state))
        return false;
    std::unique_lock<std::mutex> lock(state->mutex);
    state->cv.wait(lock, [&] { return state->done; });
    return state->ran;
}

void PostToUiThread(std::function<void()> fn)
{
    if (!fn || !QCoreApplication::instance())
        return;
    Enqueue(std::move(fn), nullptr);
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
        HostileWaitPoint();
        return;
    }
    PumpUntil([] { return false; }, SystemClock().NowMs() + static_cast<uint64_t>(ms),
        QuitMode::StopOnQuit);
    HostileWaitPoint();
}

bool WaitPumping(std::function<bool()> pred, int timeoutMs)
{
    if (!pred)
        return false;
    std::optional<uint64_t> deadline;
    if (timeoutMs >= 0)
        deadline = SystemClock().NowMs() + static_cast<uint64_t>(timeoutMs);
    if (IsUiThread()) {
        const bool met = PumpUntil(pred, deadline, QuitMode::StopOnQuit);
        HostileWaitPoint();
        return met;
    }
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
    if (std::none_of(
            threads.begin(), threads.end(), [](const std::thread& t) { return t.joinable(); })) {
        // Nothing to join: no helper thread and no idle slice. What is pending is handled
        // once, in a nested loop as the wait's first slice would (objects let go with
        // deleteLater included).
        if (IsUiThread()) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::AllEvents);
            HostileWaitPoint();
        }
        return;
    }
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
    HostileWaitPoint();
}

void WaitForThread(std::thread& thread)
{
    std::vector<std::thread> one;
    one.push_back(std::move(thread));
    WaitForThreads(one);
}

} // namespace vyra
