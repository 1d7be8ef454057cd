#pragma once

// Hot keys of the application: a chord (registration modifiers Alt 1, Ctrl 2, Shift 4, and a
// virtual key) registered under an id fires the handler with that id. Linux has no key grab
// that works on every desktop, so the keys are application-wide, not system-wide: they fire
// while the owner window or one of its non-modal pop-ups is the active window and no modal
// dialog is open. A matched key is consumed; nothing else sees it.
//
// Letters and digits also match by key position (the native scan code), so Alt+S still works
// with a Cyrillic or Greek layout, and Shift+1 is the chord Shift and the key 1.
//
// UI thread only.

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <utility>

class QKeyEvent;
class QWidget;

namespace vyra {

class HotKeyRegistry : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int id)>;

    // Watches the application's key events from now until destruction.
    HotKeyRegistry(QWidget* owner, Handler handler, QObject* parent = nullptr);
    ~HotKeyRegistry() override;

    // False when vk is 0 or another id holds the chord (the id then holds no key); a new chord
    // of an id replaces its old one.
    bool Register(int id, int regMods, int vk);
    void Unregister(int id);
    bool IsRegistered(int id) const { return m_keys.count(id) != 0; }
    // The id holding the chord, or -1.
    int IdOf(int regMods, int vk) const;
    // Whether a matching key fires now (owner or its pop-up active, no modal dialog).
    bool IsLive() const;
    // The top-level window in front: QApplication's active window, or the window of the
    // window system's focus window while QApplication's record lags behind it.
    static QWidget* WindowInFront();

    // The chord of a key event: registration modifiers and virtual key (0 when the key has
    // none, for example a lone modifier).
    static std::pair<int, int> ChordOf(const QKeyEvent& event);
    // The virtual key of a letter or digit key by its position (an X keycode as Qt reports it
    // in nativeScanCode on X11 and Wayland); 0 for other keys.
    static int VkOfScanCode(quint32 scanCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    Handler m_handler;
    std::map<int, std::pair<int, int>> m_keys; // id -> (regMods, vk)
};

} // namespace vyra
