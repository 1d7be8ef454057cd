#pragma once
// The hot-key cell's editor: takes one key chord (modifiers and one key) and shows it, like the
// system's hot-key control. Backspace or Delete alone clear it ("None"); modifiers held alone
// are shown until released, then the chord in force shows again. The chord is kept as a virtual
// key and hot-key flags (shift 1, control 2, alt 4). UI thread only.

#include <QLineEdit>

class CHotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHotKeyEdit(QWidget* parent = nullptr);

    void SetHotKey(int vk, int hotKeyFlags);
    int VirtualKey() const { return m_vk; }
    int HotKeyFlags() const { return m_flags; }

    // "Ctrl + Shift + S"; "None" for no key.
    static QString ChordText(int vk, int hotKeyFlags);

signals:
    void HotKeyChanged(int vk, int hotKeyFlags);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    int m_vk = 0;
    int m_flags = 0;
};
