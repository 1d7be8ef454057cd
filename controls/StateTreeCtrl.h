#pragma once
// The tree of the manual-connection page: items with device icons (strip 311) and a check
// state (1 cleared, 2 ticked, 3 partial, 4 neutral). A click on a state image flips the item
// between cleared and ticked, carries it to every descendant and recomputes the ancestors; a
// click elsewhere neither selects nor expands. Space toggles the current item. The cursor
// changes over a state image. UI thread only.

#include <QCursor>
#include <QTreeWidget>

class CStateImageDelegate;

class CStateTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kDeviceStripId = 311;
    static constexpr int kCursorOnId = 332;
    static constexpr int kCursorOffId = 333;

    explicit CStateTreeCtrl(QWidget* parent = nullptr);

    // Inserts an item after `after` (null: at the end) under parent (null: top level).
    QTreeWidgetItem* InsertStateItem(const QString& text, int image, int selectedImage,
        int stateIndex, QTreeWidgetItem* parent = nullptr, QTreeWidgetItem* after = nullptr);
    int GetItemStateIndex(const QTreeWidgetItem* item) const;
    void SetItemStateIndex(QTreeWidgetItem* item, int index);
    // Toggles when onStateIcon is set (the hit-test of a click), as a click on it does.
    void ToggleItem(QTreeWidgetItem* item, bool onStateIcon);
    // Deletes every item; the owner's item data goes with them.
    void DeleteAllItemsWithData();
    // The device icon of an image index of strip 311.
    static QIcon DeviceIcon(int image);
    const CStateImageDelegate* Delegate() const { return m_delegate; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CStateImageDelegate* m_delegate;
    QCursor m_cursorOn;
    QCursor m_cursorOff;
};
