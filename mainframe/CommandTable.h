#pragma once

// A controller's commands as one table: each row names an id range, the member that runs it
// and the member that keeps its ribbon state (or none). RegisterCommandRows hands the rows to
// the frame in table order, so the table is also the registration order.

#include "mainframe/FrameServices.h"
#include "platform/ui/RibbonBar.h"

#include <QVariant>

#include <span>

namespace vyra {

template <class C> struct CommandRow {
    int first;
    int last;
    void (C::*run)(int id, const QVariant& arg);
    void (C::*update)(RibbonCommandUpdate& update); // nullptr: no idle update
};

// False when any row was refused (an id with another owner); the other rows still register.
template <class C>
bool RegisterCommandRows(IFrameServices& frame, C& owner, std::span<const CommandRow<C>> rows)
{
    bool all = true;
    for (const CommandRow<C>& row : rows) {
        CommandHandlers::Handler run;
        if (row.run)
            run = [&owner, f = row.run](int id, const QVariant& arg) { (owner.*f)(id, arg); };
        CommandHandlers::UpdateHandler update;
        if (row.update)
            update = [&owner, f = row.update](RibbonCommandUpdate& u) { (owner.*f)(u); };
        all = frame.RegisterCommandRange(row.first, row.last, std::move(run), std::move(update))
            && all;
    }
    return all;
}

} // namespace vyra
