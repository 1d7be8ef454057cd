#include "controls/HotKeyEdit.h"

#include "platform/ui/VirtualKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

using namespace vyra;

CHotKeyEdit::CHotKeyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setText(ChordText(0, 0));
}

void CHotKeyEdit::SetHotKey(int vk, int hotKeyFlags)
{
    m_vk = vk;
    m_flags = hotKeyFlags & (kHotKeyShift | kHotKeyControl | kHotKeyAlt);
    setText(ChordText(m_vk, m_flags));
}

QString CHotKeyEdit::ChordText(int vk, int hotKeyFlags)
{
    QStringList parts;
    if (hotKeyFlags & kHotKeyControl)
        parts << QStringLiteral("Ctrl");
    if (hotKeyFlags & kHotKeyShift)
        parts << QStringLiteral("Shift");
    if (hotKeyFlags & kHotKeyAlt)
        parts << QStringLiteral("Alt");
    bool keypad = false;
    const int key = vk ? VkToQtKey(vk, &keypad) : int(Qt::Key_unknown);
    if (key != Qt::Key_unknown) {
        const QString name = QKeySequence(key).toString(QKeySequence::NativeText);
        parts << (keypad ? QStringLiteral("Num ") + name : name);
    }
    return parts.isEmpty() ? QStringLiteral("None") : parts.join(QStringLiteral(" + "));
}

bool CHotKeyEdit::event(QEvent* event)
{
    // Tab and Backtab are chords here too, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void CHotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const int flags = QtModifiersToHotKeyFlags(event->modifiers());
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta) {
        // A modifier alone shows what is held so far; the chord needs a key.
        setText(ChordText(0, flags));
        return;
    }
    const int vk = QtKeyToVk(key, event->modifiers() & Qt::KeypadModifier);
    if (!vk)
        return;
    SetHotKey(vk, flags);
    emit HotKeyChanged(m_vk, m_flags);
}
