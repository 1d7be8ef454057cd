#include "platform/ui/CommandHandlers.h"

namespace vyra {

const CommandHandlers::Entry* CommandHandlers::Find(int id) const
{
    auto it = m_entries.upper_bound(id);
    if (it == m_entries.begin())
        return nullptr;
    --it;
    return id <= it->second.last ? &it->second : nullptr;
}

bool CommandHandlers::Register(int id, Handler handler, UpdateHandler update)
{
    return RegisterRange(id, id, std::move(handler), std::move(update));
}

bool CommandHandlers::RegisterRange(int first, int last, Handler handler, UpdateHandler update)
{
    if (first > last)
        return false;
    // Overlap with an existing range: one below that reaches first, or one starting inside.
    if (Find(first))
        return false;
    auto next = m_entries.lower_bound(first);
    if (next != m_entries.end() && next->first <= last)
        return false;
    m_entries.emplace(first, Entry { last, std::move(handler), std::move(update) });
    return true;
}

void CommandHandlers::Unregister(int id)
{
    auto it = m_entries.upper_bound(id);
    if (it == m_entries.begin())
        return;
    --it;
    if (id <= it->second.last)
        m_entries.erase(it);
}

bool CommandHandlers::Has(int id) const
{
    return Find(id) != nullptr;
}

bool CommandHandlers::Execute(int id, const QVariant& arg) const
{
    const Entry* e = Find(id);
    if (!e || !e->handler)
        return false;
    // The handler may register or unregister commands: run a copy.
    const Handler handler = e->handler;
    handler(id, arg);
    return true;
}

bool CommandHandlers::Update(RibbonCommandUpdate& update) const
{
    const Entry* e = Find(update.Id());
    if (!e || !e->update)
        return false;
    const UpdateHandler handler = e->update;
    handler(update);
    return true;
}

} // namespace vyra
