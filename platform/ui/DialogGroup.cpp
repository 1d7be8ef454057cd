/*
 * Stores a group number on each widget as a dynamic property, then finds group members by
 * comparing that number among siblings.
 */
#include "platform/ui/DialogGroup.h"

#include <QVariant>
#include <QWidget>

namespace vyra {

namespace {
constexpr char kGroupProperty[] = "vyraDialogGroup";
}

void SetDialogGroup(QWidget* control, int groupId)
{
    if (control)
        control->setProperty(kGroupProperty, groupId);
}

int DialogGroup(const QWidget* control)
{
    // An unset property gives an invalid QVariant, which converts to 0.
    return control ? control->property(kGroupProperty).toInt() : 0;
}

QList<QWidget*> OtherDialogGroupItems(QWidget* control)
{
    QList<QWidget*> items;
    const int group = DialogGroup(control);
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (group <= 0 || !parent)
        return items;
    const QList<QWidget*> siblings
        = parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const qsizetype self = siblings.indexOf(control);
    // Starting at 1 skips control itself: with four siblings and control at index 2, the order is
    // 3, 0, 1.
    for (qsizetype i = 1; i < siblings.size(); ++i) {
        QWidget* w = siblings[(self + i) % siblings.size()];
        if (DialogGroup(w) == group)
            items.push_back(w);
    }
    return items;
}

} // namespace vyra
