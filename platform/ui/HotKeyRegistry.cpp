#include "platform/ui/HotKeyRegistry.h"

#include "platform/ui/VirtualKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <array>

namespace vyra {

namespace {

// X keycodes are the kernel's key codes plus 8; these are the letter and digit rows of a
// standard keyboard in the kernel's numbering.
constexpr int kXOffset = 8;
constexpr std::array<std::pair<int, char>, 36> kPositions { {
    { 2, '1' },
    { 3, '2' },
    { 4, '3' },
    { 5, '4' },
    { 6, '5' },
    { 7, '6' },
    { 8, '7' },
    { 9, '8' },
    { 10, '9' },
    { 11, '0' },
    { 16, 'Q' },
    { 17, 'W' },
    { 18, 'E' },
    { 19, 'R' },
    { 20, 'T' },
    { 21, 'Y' },
    { 22, 'U' },
    { 23, 'I' },
    { 24, 'O' },
    { 25, 'P' },
    { 30, 'A' },
    { 31, 'S' },
    { 32, 'D' },
    { 33, 'F' },
    { 34, 'G' },
    { 35, 'H' },
    { 36, 'J' },
    { 37, 'K' },
    { 38, 'L' },
    { 44, 'Z' },
    { 45, 'X' },
    { 46, 'C' },
    { 47, 'V' },
    { 48, 'B' },
    { 49, 'N' },
    { 50, 'M' },
} };

bool IsLatinLetterOrDigit(int qtKey)
{
    return (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9);
}

} // namespace

HotKeyRegistry::HotKeyRegistry(QWidget* owner, Handler handler, QObject* parent)
    : QObject(parent)
    , m_owner(owner)
    , m_handler(std::move(handler))
{
    if (qApp)
        qApp->installEventFilter(this);
}

HotKeyRegistry::~HotKeyRegistry()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool HotKeyRegistry::Register(int id, int regMods, int vk)
{
    const int mods = regMods & (kModAlt | kModControl | kModShift);
    const int holder = vk ? IdOf(mods, vk) : -1;
    if (vk == 0 || (holder != -1 && holder != id)) {
        m_keys.erase(id); // a refused id holds no key at all
        return false;
    }
    m_keys[id] = { mods, vk };
    return true;
}

void HotKeyRegistry::Unregister(int id)
{
    m_keys.erase(id);
}

int HotKeyRegistry::IdOf(int regMods, int vk) const
{
    for (const auto& [id, chord] : m_keys)
        if (chord.first == regMods && chord.second == vk)
            return id;
    return -1;
}

// QApplication's record of the window in front can lag behind the window system's focus
// window when a window is re-created in place (the switch to frameless full screen and back does
// that; under a window manager the record then stays empty): the focus window decides then.
QWidget* HotKeyRegistry::WindowInFront()
{
    if (QWidget* w = QApplication::activeWindow())
        return w;
    if (QWindow* focus = QGuiApplication::focusWindow())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowHandle() == focus)
                return top;
    return nullptr;
}

bool HotKeyRegistry::IsLive() const
{
    if (!m_owner || QApplication::activeModalWidget())
        return false;
    for (QWidget* w = WindowInFront(); w; w = w->parentWidget())
        if (w == m_owner)
            return true;
    return false;
}

int HotKeyRegistry::VkOfScanCode(quint32 scanCode)
{
    for (const auto& [code, vk] : kPositions)
        if (quint32(code + kXOffset) == scanCode)
            return vk;
    return 0;
}

std::pair<int, int> HotKeyRegistry::ChordOf(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    int mods = 0;
    if (m & Qt::AltModifier)
        mods |= kModAlt;
    if (m & Qt::ControlModifier)
        mods |= kModControl;
    if (m & Qt::ShiftModifier)
        mods |= kModShift;
    const int key = event.key();
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return { mods, 0 };
    default:
        break;
    }
    const bool keypad = (m & Qt::KeypadModifier) != 0;
    int vk = 0;
    // A letter or digit of another layout, or a shifted digit's symbol: the key's place.
    if (!keypad && !IsLatinLetterOrDigit(key))
        vk = VkOfScanCode(event.nativeScanCode());
    if (vk == 0)
        vk = QtKeyToVk(key, keypad);
    return { mods, vk };
}

bool HotKeyRegistry::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || m_keys.empty())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const auto [mods, vk] = ChordOf(*key);
    const int id = vk ? IdOf(mods, vk) : -1;
    if (id == -1 || !IsLive())
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // The key press that follows is ours: no shortcut of a widget takes it.
        event->accept();
        return true;
    }
    event->accept();
    if (!key->isAutoRepeat() && m_handler)
        m_handler(id);
    return true;
}

} // namespace vyra
