#pragma once
// Groups of controls in one dialog, the stand-in of the WS_GROUP runs that radio buttons are
// walked by. A control belongs to group id > 0 when it was given one; the items of its group
// are the siblings (same parent) with the same id, in child order. UI thread only.

#include <QList>

class QWidget;

namespace vyra {

void SetDialogGroup(QWidget* control, int groupId);
// 0 when the control has no group.
int DialogGroup(const QWidget* control);
// The other items of control's group, starting after control in child order and wrapping
// round, as the group walk visits them; empty when the control has no group.
QList<QWidget*> OtherDialogGroupItems(QWidget* control);

} // namespace vyra
