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

namespace {

// The hot-key flag a modifier key stands for; -1 for a key that is no modifier.
int ModifierFlag(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return kHotKeyShift;
    case Qt::Key_Control:
        return kHotKeyControl;
    case Qt::Key_Alt:
        return kHotKeyAlt;
    case Qt::Key_Meta:
        return 0;
    default:
        return -1;
    }
}

} // namespace

void CHotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    int flags = QtModifiersToHotKeyFlags(event->modifiers());
    if (const int modifier = ModifierFlag(key); modifier >= 0) {
        // Modifiers alone only show what is held; the chord in force changes with a key.
        // Platforms differ on whether a modifier's own press carries its flag.
        flags |= modifier;
        setText(flags ? ChordText(0, flags) : ChordText(m_vk, m_flags));
        return;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !flags) {
        // Backspace or Delete alone empty the control: no hot key.
        SetHotKey(0, 0);
        emit HotKeyChanged(m_vk, m_flags);
        return;
    }
    const int vk = QtKeyToVk(key, event->modifiers() & Qt::KeypadModifier);
    if (!vk)
        return;
    SetHotKey(vk, flags);
    emit HotKeyChanged(m_vk, m_flags);
}

void CHotKeyEdit::keyReleaseEvent(QKeyEvent* event)
{
    const int modifier = ModifierFlag(event->key());
    if (modifier < 0)
        return;
    // The released modifier may still be in the event's state; what is left held is shown, and
    // with nothing held the chord in force, which is what the cell stores.
    const int held = QtModifiersToHotKeyFlags(event->modifiers()) & ~modifier;
    setText(held ? ChordText(0, held) : ChordText(m_vk, m_flags));
}

void CHotKeyEdit::focusOutEvent(QFocusEvent* event)
{
    // Modifiers still held when the cell loses the keyboard are no chord.
    setText(ChordText(m_vk, m_flags));
    QLineEdit::focusOutEvent(event);
}
