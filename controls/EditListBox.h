#pragma once
// An editable list of texts with an optional toolbar above it (New, Delete, Move Up, Move
// Down). With the toolbar the list sits kToolbarHeight pixels lower and is that much shorter
// whenever the box is moved or resized. Items are edited in place (double click or F2).
// UI thread only.

#include <QWidget>

class QListWidget;
class QToolBar;

class CEditListBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToolbarHeight = 22;

    // withToolbar: the box has the toolbar style.
    explicit CEditListBox(bool withToolbar, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    QToolBar* Toolbar() const { return m_toolbar; }
    // The window that was the box's parent when it was set up.
    QWidget* Owner() const { return m_owner; }

    // The toolbar's actions: a new item edited at once, the current item deleted or moved.
    void NewItem();
    void DeleteItem();
    void MoveItem(int by);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void PlaceList();

    QListWidget* m_list;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_owner;
};
