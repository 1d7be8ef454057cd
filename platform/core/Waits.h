#pragma once
// Waiting on the UI thread without blocking it, and calling into the UI thread from workers.
//
// The UI thread is the thread of the QCoreApplication. Work that a worker hands to the UI
// thread (CallOnUiThread, and SendCommand built on it) runs whenever the UI thread is in its
// event loop, in a modal loop, or in any of the waits below. So a UI thread that waits for
// workers with these functions never deadlocks with a worker that calls into it. Never use a
// plain std::thread::join() on the UI thread for a thread that may call into it, and never hold
// a lock while a worker waits for the UI thread.

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vyra {

// True on the thread of the QCoreApplication; false on every other thread and when there is
// no application object.
bool IsUiThread();

// Runs fn on the UI thread and returns once it has run: directly when called on the UI thread,
// else queued and the calling thread blocks until the UI thread has run it. Returns false (fn
// not run) when there is no application or the queued call is discarded at shutdown.
// Any thread.
bool CallOnUiThread(std::function<void()> fn);

// Queues fn for the UI thread and returns at once (also on the UI thread: it runs later).
// Dropped when there is no application. Any thread.
void PostToUiThread(std::function<void()> fn);

// On the UI thread: handles events (timers, painting, posted and sent calls) for ms
// milliseconds on the monotonic clock, returning early when the application quits; 0 handles
// what is pending. On other threads: sleeps for ms.
void PumpMessages(int ms);

// Waits until pred() is true or timeoutMs passed (negative: no limit); returns pred()'s last
// answer. On the UI thread events keep running meanwhile and the wait ends early when the
// application quits; elsewhere pred is polled every few milliseconds. pred runs on the
// calling thread.
bool WaitPumping(std::function<bool()> pred, int timeoutMs);

// Joins every joinable thread of the list. On the UI thread events and calls from the workers
// keep running meanwhile (the joins happen on a helper thread); this wait never ends early.
// A list without a joinable thread has nothing to wait for: it handles what is pending once
// and returns, without a helper thread.
void WaitForThreads(std::vector<std::thread>& threads);
void WaitForThread(std::thread& thread);

// ---- hostile waits (tests only)
// While on, every wait on the UI thread, before it returns, runs the registered hooks (which
// delete what they can: the shown grid, a tour's layout, the wall pane) and then every deferred
// deletion, so that code after a wait meets objects freshly deleted. A message box also runs
// them inside its loop (answered automatically: while the box exists), as a close of the window
// behind an open box would. Hooks registered inside a hook's run, and waits inside a hook, do
// not run the hooks again. Off by default; nothing in the product turns it on. UI thread only.
void SetHostileWaits(bool on);
bool HostileWaits();
// Returns an id for RemoveHostileWaitHook.
int AddHostileWaitHook(std::function<void()> hook);
void RemoveHostileWaitHook(int id);
// What each wait calls before it returns (also the wrappers of modal loops and drags): the
// hooks and the deferred deletions when the switch is on and this is the UI thread; else
// nothing.
void HostileWaitPoint();

// How many LockPumping calls wait for their lock right now (tests watch a command reach it).
// Any thread.
int LockPumpingWaits();
namespace detail {
void CountLockPumpingWait(int delta);
}

// Takes the lock without stopping the events: while another thread holds it, they keep running
// in 2 ms slices (the holder may be waiting for a call it sent to this thread).
template <class Mutex> std::unique_lock<Mutex> LockPumping(Mutex& mutex)
{
    // As if another thread had held the lock for a while.
    HostileWaitPoint();
    std::unique_lock<Mutex> lock(mutex, std::try_to_lock);
    if (lock.owns_lock())
        return lock;
    struct Counted {
        Counted() { detail::CountLockPumpingWait(1); }
        ~Counted() { detail::CountLockPumpingWait(-1); }
    } counted;
    while (!lock.owns_lock()) {
        PumpMessages(2);
        lock.try_lock();
    }
    return lock;
}

} // namespace vyra
