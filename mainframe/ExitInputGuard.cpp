#include "mainframe/ExitInputGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vyra {

namespace {

// The widget shown in `window` (a top-level's window, or a popup's).
QWidget* WidgetOfWindow(const QWindow* window)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

// True when the widget belongs to the active modal window or to a popup of it.
bool InActiveModal(const QWidget* widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !widget)
        return false;
    // A popup's window hangs from a widget of the window it came from.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        w = w->window();
        if (w == modal)
            return true;
    }
    return false;
}

} // namespace

ExitInputGuard::ExitInputGuard(QObject* parent)
    : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
}

ExitInputGuard::~ExitInputGuard()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ExitInputGuard::IsOperatorInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool ExitInputGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched || !event || !IsOperatorInput(*event))
        return false;
    // Input reaches a window before its widgets (the application's hot keys watch there too).
    const QWidget* target = nullptr;
    if (watched->isWidgetType())
        target = static_cast<const QWidget*>(watched);
    else if (watched->isWindowType())
        target = WidgetOfWindow(static_cast<const QWindow*>(watched));
    else
        return false;
    if (InActiveModal(target))
        return false;
    // An accepted override keeps every shortcut from firing; the key press that follows is
    // swallowed as well.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    return true;
}

} // namespace vyra
