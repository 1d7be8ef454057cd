#pragma once

// Helpers shared by the ribbon's source files; not part of its interface.

#include <QLabel>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace vyra::ribbon {

// Property holding the widget that shows/hides a control together with its caption label.
inline constexpr const char* kBoxProperty = "vyraRibbonBox";
// Small controls stack in columns of this many rows.
inline constexpr int kSmallRows = 3;

inline QWidget* BoxOf(QWidget* control)
{
    auto* box = qobject_cast<QWidget*>(control->property(kBoxProperty).value<QObject*>());
    return box ? box : control;
}

// Group captions may carry a mnemonic marker ("&Panel"); a group caption is no shortcut.
inline QString PlainCaption(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Top-left corner of a drop-down of `size` that wants to open at `below` (under its button):
// moved left and up as far as needed to stay inside the screen's free area, and opened above
// the button (whose top is `buttonTop`) when there is no room under it.
inline QPoint DropDownPosition(QPoint below, int buttonTop, QSize size, const QRect& available)
{
    if (available.isEmpty())
        return below;
    QPoint at = below;
    if (at.x() + size.width() > available.right() + 1)
        at.setX(available.right() + 1 - size.width());
    if (at.y() + size.height() > available.bottom() + 1
        && buttonTop - size.height() >= available.top())
        at.setY(buttonTop - size.height());
    at.setX(std::max(at.x(), available.left()));
    at.setY(std::max(at.y(), available.top()));
    return at;
}

} // namespace vyra::ribbon
