#pragma once

// Helpers shared by the ribbon's source files; not part of its interface.

#include <QLabel>
#include <QString>
#include <QVariant>
#include <QWidget>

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

} // namespace vyra::ribbon
