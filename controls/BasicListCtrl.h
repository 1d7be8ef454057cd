#pragma once
// The shared report list: every row carries a CBasicListRow whose cells are addressed by kind,
// not by column. A check-box column (kind 14), row numbers rewritten after every sort (kind 1),
// dotted numbers that sort part by part (kind 3), and in-place editors over edit, password and
// hot-key cells (kinds 5, 6, 17). A header click sorts by that column, alternating the
// direction (the first click sorts descending); in a check list the first column's header
// ticks or clears every row. After a header click and after a check box changes the list sends
// ListCommand(kListCommand) synchronously. UI thread only.

#include "controls/BasicListRow.h"

#include <QIcon>
#include <QList>
#include <QTreeWidget>

class CBasicListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kListCommand = 5555;
    static constexpr int kEditId = 1271;
    static constexpr int kHotKeyId = 1272;

    explicit CBasicListCtrl(QWidget* parent = nullptr);
    ~CBasicListCtrl() override;

    // Check boxes in the first column (set by the owner before rows are added).
    void SetCheckBoxes(bool on);
    // The two header images of the check column (0 not all ticked, 1 all ticked); optional.
    void SetHeaderCheckImages(const QIcon& notAll, const QIcon& all);

    int AddRow(int kind, const QString& text);
    int InsertRow(int kind, const QString& text, bool atTop, bool withImage, const QIcon& image);
    // mod: alt 1, control 2, shift 4 (hot-key cells only).
    bool AppendCell(int row, int kind, const QString& text, int mod = 0, int vk = 0);
    int AddHiddenCell(int row, int kind, const QString& text);
    // Rows built outside the list and then put in (the view hears of no cell). Built rows take
    // plain cells only: no edit, password or hot-key cell.
    QTreeWidgetItem* MakeRow(int kind, const QString& text, bool withImage, const QIcon& image);
    // Room for the cells (shown and hidden) a built row will get.
    static void ReserveCells(QTreeWidgetItem* row, int cells);
    bool AppendTextCell(QTreeWidgetItem* row, int kind, const QString& text);
    static int AddHiddenCell(QTreeWidgetItem* row, int kind, const QString& text);
    // rows[0] becomes the top row.
    void InsertRowsAtTop(const QList<QTreeWidgetItem*>& rows);
    // Frees and deletes the last count rows in one removal.
    void DeleteBottomRows(int count);
    QString GetCellText(int row, int kind) const;
    void SetCellText(int row, int kind, const QString& text);
    int FindRow(int kind, const QString& text) const;
    void FreeRowData(int row);
    void DeleteAllRows();
    void UpdateHeaderCheck();

    CBasicListRow* RowData(int row) const;
    int RowCount() const { return topLevelItemCount(); }
    bool IsCheckList() const { return m_checkList; }
    // The header image shown now: -1 none, 0 not all ticked, 1 all ticked.
    int HeaderCheckImage() const { return m_headerImage; }

    // A click on a column header (sort, or check-all on column 0 of a check list).
    void OnHeaderItemClick(int column);

signals:
    void ListCommand(int id);

private:
    class RowItem;
    RowItem* Item(int row) const;
    void CheckAll();
    void OnItemChanged(QTreeWidgetItem* item, int column);
    QLineEdit* MakeEditor(RowItem* item, int column, bool password, const QString& text);

    QFont m_editorFont;
    int m_sortToggle = 0;
    bool m_checkList = false;
    bool m_checkBoxes = false;
    int m_headerImage = -1;
    QIcon m_headerImages[2];
    bool m_sorting = false;
};
