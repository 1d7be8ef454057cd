#pragma once
// The button table of the joystick settings page: one row per joystick button with a round
// badge holding its number, the action ("Display Mode" or empty) and, for "Display Mode", the
// layout to switch to, both chosen in place from drop-down lists opened by a double click.
// A choice is written at once through the sink the page supplies. UI thread only.

#include <QTreeWidget>

class QComboBox;
class IJoystickButtonSink;

class CBicListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kComboId = 264;
    static constexpr QRgb kBadgeColour = 0x009F9F; // RGB(0, 159, 159)

    explicit CBicListCtrl(QWidget* parent = nullptr);

    void SetSink(IJoystickButtonSink* sink) { m_sink = sink; }
    // Creates the two drop-down lists (hidden). False when they cannot be made.
    bool CreateCombos();
    // A double click on a cell: opens the list for columns 1 and 2 (2 only with "Display
    // Mode" in column 1); any other cell hides both.
    void OnCellDoubleClicked(int row, int column);
    // A choice from the action list (index into it) or the layout list.
    void OnActionChosen(int index);
    void OnLayoutChosen(int index);
    // A cancelled drop-down: both lists hide, nothing changes.
    void OnChoiceCancelled();
    QComboBox* ActionList() const { return m_action; }
    QComboBox* LayoutList() const { return m_layout; }

private:
    class BadgeDelegate;
    void ShowList(QComboBox* list, int row, int column);
    bool IsDisplayMode(int row) const;

    QComboBox* m_action = nullptr;
    QComboBox* m_layout = nullptr;
    IJoystickButtonSink* m_sink = nullptr;
    int m_row = 0;
    int m_column = 0;
};
