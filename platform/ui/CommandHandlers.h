#pragma once

// What numbered commands do, kept apart from where they appear: one handler and one optional
// update handler per command id (or per range of ids, for the buttons made at run time), each
// registered by the code that owns the command. The window that receives commands asks
// Execute; its ribbon's idle update asks Update. A command without a handler is not handled;
// an id has at most one owner, so a second registration of an id is refused.
//
// UI thread only.

#include "platform/ui/RibbonBar.h"

#include <QVariant>

#include <functional>
#include <map>

namespace vyra {

class CommandHandlers {
public:
    // The argument is what came with the command: nothing for buttons, the index for combo
    // boxes, the text for edits, the position for sliders, a device key for posted commands.
    using Handler = std::function<void(int id, const QVariant& arg)>;
    // Sets the enabled/checked state or caption of a command that is not updated by hand.
    using UpdateHandler = std::function<void(RibbonCommandUpdate& update)>;

    // False (and nothing changes) when an id of the range already has an owner or first > last.
    bool Register(int id, Handler handler, UpdateHandler update = {});
    bool RegisterRange(int first, int last, Handler handler, UpdateHandler update = {});
    // Removes the owner of the entry that holds id.
    void Unregister(int id);

    bool Has(int id) const;
    // Runs the handler; false when id has none.
    bool Execute(int id, const QVariant& arg = {}) const;
    // Runs the update handler; false when id has none (the command's state then stays).
    bool Update(RibbonCommandUpdate& update) const;

private:
    struct Entry {
        int last;
        Handler handler;
        UpdateHandler update;
    };
    // Keyed by the first id of each range; ranges never overlap.
    const Entry* Find(int id) const;
    std::map<int, Entry> m_entries;
};

} // namespace vyra
