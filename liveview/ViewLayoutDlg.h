#pragma once

// The editor of user-defined layouts ("User Defined"): the grid of the layout being edited on
// the left, where a dragged rectangle merges cells; the layouts under "View layout" on the
// right with Add, Delete and the grid size (2X2 .. 8X8). OK writes the removed layouts and
// every layout to Layout.db in one transaction and reloads the list; Cancel writes nothing.
//
// Two modes follow the tree: a layout item selected edits that layout (merges go into it);
// the root or nothing selected edits a plain grid of the chosen size (Add makes it a layout).
// User-interface thread only.

#include "liveview/LayoutCells.h"
#include "liveview/ViewLayoutManager.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CViewLayoutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CViewLayoutDlg(QWidget* parent = nullptr);

    // Layout.db of the data folder.
    void SetDatabasePath(const QString& path) { m_dbPath = path; }
    // Before showing: the working copy reloaded, the tree filled, "8X8" chosen.
    void Prepare();
    void ReloadTexts();
    void LayoutControls();

    // ---- state, for the frame and the tests
    const CLayoutCells& Cells() const { return m_cells; }
    CViewLayoutManager& Manager() { return m_manager; }
    // Where the grid picture is drawn (client pixels).
    QRect Area() const;
    bool IsDragging() const { return m_dragging; }
    QRect RubberBand() const;
    // The label-edit rule of the tree: the first request for an item arms it, the next one for
    // the same item may edit; the root never.
    bool BeginLabelEdit(QTreeWidgetItem* item);
    // The end of a label edit with the new text (empty: the old name comes back).
    void EndLabelEdit(QTreeWidgetItem* item, const QString& text);

    void OnOK();
    void OnAdd();
    void OnDelete();
    void OnReset();
    void OnGridSize(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnTreeSelection();
    void RefillTree();
    void EnterGridMode();
    int ChosenGridSize();
    bool IsLayoutItem(const QTreeWidgetItem* item) const;
    void SetItemText(QTreeWidgetItem* item, const QString& text);

    CLayoutCells m_cells;
    // The list's entry chosen for grid mode, kept while layout mode shows a layout's size.
    int m_gridChoice = -1;
    CViewLayoutManager m_manager;
    QString m_dbPath;
    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_dragEnd;
    QTreeWidgetItem* m_editRequest = nullptr;
    bool m_settingText = false;

    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_reset = nullptr;
    QGroupBox* m_frame = nullptr;
    QComboBox* m_size = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_label = nullptr;
    QTreeWidget* m_tree = nullptr;
};
