#pragma once
// Command routing, the stand-in of WM_COMMAND with SendMessage/PostMessage.
//
// A window (or any object living on the UI thread) derives from CommandTarget and handles
// numbered commands in OnCommand. A command argument that names a device carries the device
// key text, never a pointer: a queued command may run after the device is gone.
//
// SendCommand on the UI thread calls OnCommand directly. From another thread it queues the
// call and blocks until the UI thread has run it; the UI thread runs such calls in its event
// loop, in modal loops and in every platform wait (WaitForThreads, WaitPumping, PumpMessages),
// so a UI thread waiting for a worker never deadlocks with a worker sending to it.
// PostCommand queues and returns at once. Both drop the command (SendCommand returns false)
// when the target no longer exists by the time the UI thread would run it.

#include <QVariant>

#include <cstdint>

namespace vyra {

class CommandTarget {
public:
    CommandTarget();
    virtual ~CommandTarget();
    CommandTarget(const CommandTarget&) = delete;
    CommandTarget& operator=(const CommandTarget&) = delete;

    // Runs on the UI thread. Returns whether the command was handled.
    virtual bool OnCommand(int id, const QVariant& arg) = 0;

    // Stops delivery to this target early (for example at the start of a destructor whose
    // class still has members a command would touch). Destruction does it anyway.
    void DetachCommands();

private:
    friend struct CommandRegistry;
    uint64_t m_serial = 0;
};

// Any thread. See above; blocks a worker until the UI thread ran the command. Never call it
// from a worker while holding a lock the UI thread may take.
bool SendCommand(CommandTarget* target, int id, QVariant arg = {});
// Any thread; never blocks.
void PostCommand(CommandTarget* target, int id, QVariant arg = {});

} // namespace vyra
