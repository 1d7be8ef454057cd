#pragma once
// One row of the report list: cells addressed by kind, each a (kind, text) pair, plus the
// in-place editors of the row's edit, password and hot-key cells when it has them. The sort
// comparison and the cell text forms live here so they run without a window.

#include <QPointer>
#include <QString>

#include <vector>

class QLineEdit;
class CHotKeyEdit;

// Cell kinds with behaviour of their own; any other code is plain text.
inline constexpr int kCellText = 0; // not sortable
inline constexpr int kCellRowNumber = 1; // not sortable, renumbered after a sort
inline constexpr int kCellDotted = 3; // sorts by the numbers between dots
inline constexpr int kCellEdit = 5;
inline constexpr int kCellPassword = 6;
inline constexpr int kCellCheck = 14;
inline constexpr int kCellHotKey = 17;
inline constexpr int kCellBlank = 18;

class CBasicListRow {
public:
    CBasicListRow();
    ~CBasicListRow(); // destroys the row's in-place editors
    CBasicListRow(const CBasicListRow&) = delete;
    CBasicListRow& operator=(const CBasicListRow&) = delete;

    void Append(int kind, const QString& text);
    // Room for that many cells, for a row whose cells are known before they are added.
    void Reserve(int cells)
    {
        m_kinds.reserve(size_t(cells));
        m_texts.reserve(size_t(cells));
    }
    int CellCount() const { return int(m_kinds.size()); }
    int Kind(int column) const;
    // The stored text of the first cell of that kind; empty when the row has none.
    QString GetText(int kind) const;
    // Sets every cell of that kind, and the row's editor of that kind.
    void SetText(int kind, const QString& text);
    int FindColumn(int kind) const;
    const QString& TextAt(int column) const { return m_texts[size_t(column)]; }

    QPointer<QLineEdit> m_edit;
    QPointer<QLineEdit> m_password;
    QPointer<CHotKeyEdit> m_hotKey;

    // Sort comparison of two rows by column: negative when a goes first. ascending false
    // sorts descending. A row that lacks the column compares as an empty text.
    static int CompareRows(
        const CBasicListRow* a, const CBasicListRow* b, int column, bool ascending);
    // The order of rows sorted by column (stable), as CompareRows orders them; each row's
    // sort key is read once, so large lists sort fast.
    static std::vector<size_t> SortOrder(
        const std::vector<const CBasicListRow*>& rows, int column, bool ascending);
    // Dotted numbers (an IP address) compared part by part over the parts both have; each
    // part read as a decimal integer, saturated instead of overflowing.
    static int CompareDotted(const QString& a, const QString& b);
    // The stored text of a hot-key cell: "<hot-key flags>\t<virtual key>".
    static QString HotKeyCellText(int hotKeyFlags, int vk);
    // Reads a hot-key cell text; missing or bad parts read as 0.
    static void ParseHotKeyCellText(const QString& text, int* hotKeyFlags, int* vk);

private:
    std::vector<int> m_kinds;
    std::vector<QString> m_texts;
};
