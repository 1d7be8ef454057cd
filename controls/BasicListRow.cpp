/*
 * Stores a row as two parallel vectors, kinds and texts, and works out how rows sort by a column.
 * Lookup by kind gives the first matching cell, while SetText writes every matching cell and also
 * the live editor. CompareRows judges a single pair; SortOrder reads one key per row and sorts
 * indexes, leaving the rows where they are. Both split dotted text with the same helper, and both
 * read edit and password cells from their editors when ascending, a missing editor counting as
 * empty text.
 */
#include "controls/BasicListRow.h"

#include "controls/HotKeyEdit.h"
#include "platform/core/Text.h"

#include <QLineEdit>

#include <algorithm>
#include <climits>

namespace {

// Leading blanks, an optional sign and digits, saturated to the int range.
int ReadPart(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Clamping to one past INT_MAX after each digit keeps value far from overflowing long
        // long, however long the digit run is. The extra one lets "-2147483648" come out exactly.
        if (value > 1LL + INT_MAX)
            value = 1LL + INT_MAX;
    }
    if (negative)
        return int(std::max(-value, (long long)INT_MIN));
    return int(std::min(value, (long long)INT_MAX));
}

// Empty pieces are dropped, so "10..5" and "10.5" both give 10 and 5. A piece with no leading
// number, such as "x7", reads as 0 and keeps its place.
std::vector<int> Parts(const QString& text)
{
    std::vector<int> parts;
    for (const QStringView piece : QStringView(text).split(u'.', Qt::SkipEmptyParts))
        parts.push_back(ReadPart(piece));
    return parts;
}

} // namespace

CBasicListRow::CBasicListRow() = default;

CBasicListRow::~CBasicListRow()
{
    // The QPointers become null if Qt destroys an editor first, for example together with its
    // parent widget, so no editor is deleted twice.
    delete m_edit.data();
    delete m_password.data();
    delete m_hotKey.data();
}

void CBasicListRow::Append(int kind, const QString& text)
{
    m_kinds.push_back(kind);
    m_texts.push_back(text);
}

int CBasicListRow::Kind(int column) const
{
    // Columns outside the row give -1, which CompareRows and SortOrder avoid by checking CellCount
    // first.
    return column >= 0 && column < CellCount() ? m_kinds[size_t(column)] : -1;
}

QString CBasicListRow::GetText(int kind) const
{
    const int column = FindColumn(kind);
    return column < 0 ? QString() : m_texts[size_t(column)];
}

void CBasicListRow::SetText(int kind, const QString& text)
{
    for (size_t i = 0; i < m_kinds.size(); ++i) {
        if (m_kinds[i] != kind)
            continue;
        // A line edit whose text changes emits textChanged inside setText, so a directly connected
        // slot runs while m_texts still holds the old value.
        if (kind == kCellEdit && m_edit)
            m_edit->setText(text);
        else if (kind == kCellPassword && m_password)
            m_password->setText(text);
        else if (kind == kCellHotKey && m_hotKey) {
            // The cell text puts the flags before the key: "6\t65" gives flags 6 and key 65.
            // SetHotKey takes them the other way round.
            int flags = 0, vk = 0;
            ParseHotKeyCellText(text, &flags, &vk);
            m_hotKey->SetHotKey(vk, flags);
        }
        m_texts[i] = text;
    }
}

int CBasicListRow::FindColumn(int kind) const
{
    const auto it = std::find(m_kinds.begin(), m_kinds.end(), kind);
    return it == m_kinds.end() ? -1 : int(it - m_kinds.begin());
}

int CBasicListRow::CompareRows(
    const CBasicListRow* a, const CBasicListRow* b, int column, bool ascending)
{
    // A row without the column (or without data) reads as an empty text of the other's kind.
    const bool aHas = a && column >= 0 && column < a->CellCount();
    const bool bHas = b && column >= 0 && column < b->CellCount();
    if (!aHas && !bHas)
        return 0;
    // At least one row has the cell here, and its kind decides how both texts are read; b's kind
    // counts only when a lacks the column.
    const int kind = aHas ? a->Kind(column) : b->Kind(column);
    if (kind == kCellText || kind == kCellRowNumber)
        return 0;
    const auto text = [&](const CBasicListRow* row, bool has) {
        if (!has)
            return QString();
        // An ascending sort of edit cells goes by what the user typed.
        if (ascending && (kind == kCellEdit || kind == kCellPassword)) {
            const QLineEdit* edit = (kind == kCellEdit ? row->m_edit : row->m_password).data();
            return edit ? edit->text() : QString();
        }
        return row->TextAt(column);
    };
    int order = 0;
    if (kind == kCellDotted) {
        order = CompareDotted(text(a, aHas), text(b, bHas));
    } else {
        const int c = QString::compare(text(a, aHas), text(b, bHas), Qt::CaseSensitive);
        // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1
        // before the direction is applied.
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return ascending ? order : -order;
}

std::vector<size_t> CBasicListRow::SortOrder(
    const std::vector<const CBasicListRow*>& rows, int column, bool ascending)
{
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The first row that has the column sets the kind for the whole sort. If none has it, kind
    // stays -1 and the incoming order is returned.
    int kind = -1;
    for (const CBasicListRow* row : rows)
        if (row && column >= 0 && column < row->CellCount()) {
            kind = row->Kind(column);
            break;
        }
    if (kind < 0 || kind == kCellText || kind == kCellRowNumber)
        return order;
    struct Key {
        std::vector<int> parts;
        QString text;
    };
    // Rows without data or without the column keep a default key with empty text and no parts.
    std::vector<Key> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const CBasicListRow* row = rows[i];
        if (!row || column < 0 || column >= row->CellCount())
            continue;
        if (kind == kCellDotted) {
            keys[i].parts = Parts(row->TextAt(column));
        } else if (ascending && (kind == kCellEdit || kind == kCellPassword)) {
            const QLineEdit* edit = (kind == kCellEdit ? row->m_edit : row->m_password).data();
            keys[i].text = edit ? edit->text() : QString();
        } else {
            keys[i].text = row->TextAt(column);
        }
    }
    const auto compare = [&](size_t a, size_t b) {
        int c = 0;
        if (kind == kCellDotted) {
            const std::vector<int>& pa = keys[a].parts;
            const std::vector<int>& pb = keys[b].parts;
            const size_t n = std::min(pa.size(), pb.size());
            for (size_t i = 0; i < n && c == 0; ++i)
                if (pa[i] != pb[i])
                    c = pa[i] < pb[i] ? -1 : 1;
        } else {
            c = QString::compare(keys[a].text, keys[b].text, Qt::CaseSensitive);
        }
        // Descending swaps the test instead of reversing the finished order, so rows with equal
        // keys keep their incoming order in both directions.
        return ascending ? c < 0 : c > 0;
    };
    // Afterwards order[k] is the old index of the row that belongs at place k.
    std::stable_sort(order.begin(), order.end(), compare);
    return order;
}

int CBasicListRow::CompareDotted(const QString& a, const QString& b)
{
    const std::vector<int> pa = Parts(a), pb = Parts(b);
    const size_t n = std::min(pa.size(), pb.size());
    for (size_t i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

QString CBasicListRow::HotKeyCellText(int hotKeyFlags, int vk)
{
    return QStringLiteral("%1\t%2").arg(hotKeyFlags).arg(vk);
}

void CBasicListRow::ParseHotKeyCellText(const QString& text, int* hotKeyFlags, int* vk)
{
    const qsizetype tab = text.indexOf(u'\t');
    const QString first = tab < 0 ? text : text.left(tab);
    // Without a tab the whole text is the flags part and the key part is empty. Anything after a
    // second tab is cut off, so "6\t65\t1" still gives key 65.
    const QString second = tab < 0 ? QString() : text.mid(tab + 1).section(u'\t', 0, 0);
    if (hotKeyFlags)
        *hotKeyFlags = vyra::AtoI(first);
    if (vk)
        *vk = vyra::AtoI(second);
}
