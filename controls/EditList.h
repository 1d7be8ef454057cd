#pragma once
// A report list with check boxes whose cells are edited in place: a click opens an editor over
// the clicked cell, a drop-down list of choice strings for the columns the column test names,
// else an edit field (only from column 3 on: columns 0 to 2 take no text). Enter (or leaving
// the editor) stores the text and reports EndLabelEdit; Escape cancels. A drop-down list that
// loses the focus stores and reports only a chosen item, then sends its parent command 123 (when
// the parent is a CommandTarget) with the row, column and text. Delete removes the current row.
// UI thread only.

#include <QStringList>
#include <QTreeWidget>

#include <functional>

class QComboBox;
class QLineEdit;

class CEditList : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kEditId = 4660;
    static constexpr int kComboId = 4661;
    static constexpr int kFirstTextColumn = 3;
    // Sent to the parent when a drop-down editor lost the focus; the argument is a QVariantList
    // of row, column and text (empty when no item was chosen).
    static constexpr int kComboClosedCommand = 123;

    explicit CEditList(QWidget* parent = nullptr);

    void SetChoices(const QStringList& choices) { m_choices = choices; }
    // Returns true for a column edited by choosing.
    void SetColumnTest(std::function<bool(int)> test) { m_columnTest = std::move(test); }
    // Opens the editor for a cell; false when the cell takes no editor.
    bool EditCell(int row, int column);
    QLineEdit* ActiveEdit() const;
    QComboBox* ActiveCombo() const;

signals:
    // A finished edit: the text, or cancelled (no text).
    void EndLabelEdit(int row, int column, const QString& text, bool cancelled);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // refocus: Enter and Escape give the focus back to the list; a focus loss does not.
    void Finish(bool cancelled, bool refocus = true);
    void FinishComboOnFocusLoss();

    QStringList m_choices;
    std::function<bool(int)> m_columnTest;
    QWidget* m_editor = nullptr;
    int m_row = -1;
    int m_column = -1;
    bool m_finishing = false;
};
