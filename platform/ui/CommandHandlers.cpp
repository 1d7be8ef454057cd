/*
 * Keeps command owners in a map keyed by each range's first id, with the last id in the entry.
 * RegisterRange refuses overlaps, so Find needs to look at just one entry, and Has, Execute and
 * Update rest on that. The second-owner reaction is one static shared by all instances.
 */
#include "platform/ui/CommandHandlers.h"

#include "platform/core/Trace.h"

namespace vyra {

namespace {

CommandHandlers::SecondOwnerReaction& Reaction()
{
    static CommandHandlers::SecondOwnerReaction reaction;
    return reaction;
}

void ReportSecondOwner(int first, int last)
{
    if (Reaction()) {
        Reaction()(first, last);
        return;
    }
    Trace(QStringLiteral("CommandHandlers: command %1 to %2 already has an owner\n")
              .arg(first)
              .arg(last));
    Q_ASSERT_X(false, "CommandHandlers::RegisterRange", "a command id got a second owner");
}

} // namespace

void CommandHandlers::SetSecondOwnerReaction(SecondOwnerReaction reaction)
{
    Reaction() = std::move(reaction);
}

const CommandHandlers::Entry* CommandHandlers::Find(int id) const
{
    // Only the range with the greatest start not above id can hold it. With 10-19 and 30-39
    // stored, id 15 steps back to 10 and matches; 25 also lands on 10 but is past 19.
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
    auto next = m_entries.lower_bound(first);
    // With 10-19 stored, 15-25 is caught by Find(15) and 5-12 by next, which starts at 10.
    if (Find(first) || (next != m_entries.end() && next->first <= last)) {
        m_secondOwners.emplace_back(first, last);
        ReportSecondOwner(first, last);
        return false;
    }
    m_entries.emplace(first, Entry { last, std::move(handler), std::move(update) });
    return true;
}

void CommandHandlers::Unregister(int id)
{
    // An id anywhere inside a range removes the whole range.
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
    // Copied as in Execute, since erasing the entry would destroy the running function.
    const UpdateHandler handler = e->update;
    handler(update);
    return true;
}

} // namespace vyra
