#include "platform/ui/Command.h"

#include "platform/core/Waits.h"

#include <mutex>
#include <unordered_map>

namespace vyra {

// Live targets with a serial number each, so that a command queued for a target that died
// is not delivered to a new object that happens to get the same address.
struct CommandRegistry {
    static CommandRegistry& Get()
    {
        static auto* registry = new CommandRegistry(); // outlives static destruction
        return *registry;
    }

    uint64_t Add(CommandTarget* t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const uint64_t serial = ++next;
        live[t] = serial;
        return serial;
    }

    void Remove(CommandTarget* t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        live.erase(t);
    }

    // The serial of a live target, 0 when it is gone.
    uint64_t SerialOf(CommandTarget* t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = live.find(t);
        return it == live.end() ? 0 : it->second;
    }

    bool IsSame(CommandTarget* t, uint64_t serial) { return serial != 0 && SerialOf(t) == serial; }

    std::mutex mutex;
    std::unordered_map<CommandTarget*, uint64_t> live;
    uint64_t next = 0;
};

CommandTarget::CommandTarget()
    : m_serial(CommandRegistry::Get().Add(this))
{
}

CommandTarget::~CommandTarget()
{
    DetachCommands();
}

void CommandTarget::DetachCommands()
{
    CommandRegistry::Get().Remove(this);
}

bool SendCommand(CommandTarget* target, int id, QVariant arg)
{
    if (!target)
        return false;
    CommandRegistry& registry = CommandRegistry::Get();
    const uint64_t serial = registry.SerialOf(target);
    if (serial == 0)
        return false;
    if (IsUiThread())
        return target->OnCommand(id, arg);
    bool handled = false;
    const bool ran = CallOnUiThread([&] {
        // Targets are destroyed on the UI thread only, so the check holds for the call.
        if (registry.IsSame(target, serial))
            handled = target->OnCommand(id, arg);
    });
    return ran && handled;
}

void PostCommand(CommandTarget* target, int id, QVariant arg)
{
    if (!target)
        return;
    CommandRegistry& registry = CommandRegistry::Get();
    const uint64_t serial = registry.SerialOf(target);
    if (serial == 0)
        return;
    PostToUiThread([target, serial, id, arg = std::move(arg)] {
        if (CommandRegistry::Get().IsSame(target, serial))
            target->OnCommand(id, arg);
    });
}

} // namespace vyra
