#pragma once

// What numbered commands do, kept apart from where they appear: one handler and one optional
// update handler per command id (or per range of ids, for the buttons made at run time), each
// registered by the code that owns the command. The window that receives commands asks
// Execute; its ribbon's idle update asks Update. A command without a handler is not handled;
// an id has at most one owner: a second registration of an id is refused and reported (an
// assertion in a debug build, a trace in a release build), so two concerns never both believe
// they handle a command.
//
// UI thread only.

#include "platform/ui/RibbonBar.h"

#include <QVariant>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace vyra {

class CommandHandlers {
public:
    // The argument is what came with the command: nothing for buttons, the index for combo
    // boxes, the text for edits, the position for sliders, a device key for posted commands.
    using Handler = std::function<void(int id, const QVariant& arg)>;
    // Sets the enabled/checked state or caption of a command that is not updated by hand.
    using UpdateHandler = std::function<void(RibbonCommandUpdate& update)>;

    // False (and nothing changes) when an id of the range already has an owner or first > last;
    // a second owner is also reported.
    bool Register(int id, Handler handler, UpdateHandler update = {});
    bool RegisterRange(int first, int last, Handler handler, UpdateHandler update = {});
    // Removes the owner of the entry that holds id.
    void Unregister(int id);

    bool Has(int id) const;
    // The ranges refused because an id of them had an owner, in refusal order.
    const std::vector<std::pair<int, int>>& SecondOwners() const { return m_secondOwners; }

    // What a refused second owner does besides the refusal: by default a trace, and in a debug
    // build an assertion. Tests that refuse on purpose set their own; empty: the default.
    using SecondOwnerReaction = std::function<void(int first, int last)>;
    static void SetSecondOwnerReaction(SecondOwnerReaction reaction);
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
    std::vector<std::pair<int, int>> m_secondOwners;
};

} // namespace vyra
