/*
 * Checks the list control through its public calls: rows are built cell by cell, header clicks are
 * made by calling OnHeaderItemClick, and results are read back as cell texts. The texts live in
 * row data beside the tree items, so several tests compare both. Sorting is tested on three
 * levels: the list, the comparison of two rows, and the keyed sort, which must agree with that
 * comparison. ListCommand is counted because it has to be sent even when a click changes nothing.
 */
#include "controls/BasicListCtrl.h"

#include "controls/HotKeyEdit.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>

namespace {

// Rows of (row number, name, address).
void Fill(CBasicListCtrl& list, const std::vector<std::pair<QString, QString>>& rows)
{
    // AddRow starts the row with its number cell and each AppendCell adds the next column, so the
    // name is column 1 and the address column 2; the header clicks in the tests depend on this
    // order.
    for (const auto& [name, address] : rows) {
        const int row = list.AddRow(kCellRowNumber, QString());
        list.AppendCell(row, kCellText + 100, name);
        list.AppendCell(row, kCellDotted, address);
    }
}

QStringList Column(const CBasicListCtrl& list, int kind)
{
    QStringList out;
    // Reads rows in their present order, so the result shows what a sort did.
    for (int row = 0; row < list.RowCount(); ++row)
        out << list.GetCellText(row, kind);
    return out;
}

TEST(BasicListCtrlTest, HeaderClicksSortAlternatelyAndRenumber)
{
    CBasicListCtrl list;
    Fill(list,
        { { "b", "192.168.0.3" }, { "Zed", "9.255.255.255" }, { "a", "192.168.0.20" },
            { "c", "10.0.0.1" } });
    int commands = 0;
    QObject::connect(&list, &CBasicListCtrl::ListCommand, [&](int id) {
        EXPECT_EQ(id, 5555);
        ++commands;
    });
    list.OnHeaderItemClick(2); // first click: descending
    EXPECT_EQ(Column(list, kCellDotted),
        QStringList({ "192.168.0.20", "192.168.0.3", "10.0.0.1", "9.255.255.255" }));
    // Numbers follow the position and not the row, so they read 1 to 4 again after the sort.
    EXPECT_EQ(Column(list, kCellRowNumber), QStringList({ "1", "2", "3", "4" }));
    EXPECT_EQ(list.topLevelItem(3)->text(0), QStringLiteral("4"));
    // The direction belongs to the list and not to a column, so a first click on the name column
    // continues with ascending. "Z" is 0x5A and "a" is 0x61, which puts "Zed" first.
    list.OnHeaderItemClick(1); // the toggle is shared: ascending, by code unit
    EXPECT_EQ(Column(list, 100), QStringList({ "Zed", "a", "b", "c" }));
    list.OnHeaderItemClick(0); // row numbers do not sort
    EXPECT_EQ(Column(list, 100), QStringList({ "Zed", "a", "b", "c" }));
    EXPECT_EQ(commands, 3);
    EXPECT_EQ(list.FindRow(kCellDotted, QStringLiteral("10.0.0.1")), 3);
}

TEST(BasicListCtrlTest, RowLackingTheSortedColumnComparesAsEmpty)
{
    CBasicListRow full, bare;
    full.Append(kCellRowNumber, QString());
    full.Append(100, QStringLiteral("b"));
    bare.Append(kCellRowNumber, QString());
    // Column 1 is missing from the bare row and counts as empty, so "b" is greater; descending
    // only turns the sign, and a null row sorts before a real one.
    EXPECT_EQ(CBasicListRow::CompareRows(&full, &bare, 1, true), 1);
    EXPECT_EQ(CBasicListRow::CompareRows(&bare, &full, 1, true), -1);
    EXPECT_EQ(CBasicListRow::CompareRows(&bare, &full, 1, false), 1);
    EXPECT_EQ(CBasicListRow::CompareRows(&bare, &bare, 1, true), 0);
    EXPECT_EQ(CBasicListRow::CompareRows(nullptr, &full, 1, true), -1);

    CBasicListCtrl list;
    Fill(list, { { "b", "1.1.1.1" } });
    list.AddRow(kCellRowNumber, QString()); // no name, no address
    list.OnHeaderItemClick(1);
    // The first click sorts descending, so a second is needed to reach ascending.
    list.OnHeaderItemClick(1); // ascending: the empty name goes first
    EXPECT_EQ(list.GetCellText(1, 100), QStringLiteral("b"));
}

TEST(BasicListCtrlTest, CellTextsOutOfRangeAreEmpty)
{
    CBasicListCtrl list;
    Fill(list, { { "x", "1.2.3.4" } });
    EXPECT_EQ(list.GetCellText(-1, kCellDotted), QString());
    EXPECT_EQ(list.GetCellText(1, kCellDotted), QString());
    EXPECT_EQ(list.GetCellText(0, 42), QString());
    EXPECT_FALSE(list.AppendCell(5, 100, QStringLiteral("y")));
    // Gives 0 for a kind the row already holds, as Fill added kCellDotted, and 1 for the new kind
    // 77.
    EXPECT_EQ(list.AddHiddenCell(0, kCellDotted, QStringLiteral("9.9.9.9")), 0);
    EXPECT_EQ(list.AddHiddenCell(0, 77, QStringLiteral("key")), 1);
    EXPECT_EQ(list.GetCellText(0, 77), QStringLiteral("key"));
    // Frees only the stored cells; the tree item stays, and reads of the row must then give empty
    // text.
    list.FreeRowData(0);
    EXPECT_EQ(list.GetCellText(0, 77), QString());
    list.SetCellText(0, 77, QStringLiteral("z")); // no data: nothing happens
}

TEST(BasicListCtrlTest, CheckAllCyclesAndSignalsEvenWhenEmpty)
{
    CBasicListCtrl list;
    int commands = 0;
    QObject::connect(&list, &CBasicListCtrl::ListCommand, [&](int) { ++commands; });
    list.SetCheckBoxes(true);
    // SetCheckBoxes alone does not make a check list; that takes rows whose first cell is
    // kCellCheck, added below.
    list.OnHeaderItemClick(0); // not yet a check list: sorts (by nothing)
    EXPECT_EQ(commands, 1);
    for (const char* ticked : { "1", "0", "0" }) {
        const int row = list.AddRow(kCellCheck, QString::fromLatin1(ticked));
        list.AppendCell(row, 100, QStringLiteral("cam"));
    }
    EXPECT_TRUE(list.IsCheckList());
    list.UpdateHeaderCheck();
    EXPECT_EQ(list.HeaderCheckImage(), 0);
    // One of three rows is ticked, so the header image is 0 and a click ticks the rest; with all
    // ticked, the next click clears them.
    list.OnHeaderItemClick(0); // partial -> all
    EXPECT_EQ(Column(list, kCellCheck), QStringList({ "1", "1", "1" }));
    EXPECT_EQ(list.HeaderCheckImage(), 1);
    list.OnHeaderItemClick(0); // all -> none
    EXPECT_EQ(Column(list, kCellCheck), QStringList({ "0", "0", "0" }));
    EXPECT_EQ(list.topLevelItem(0)->checkState(0), Qt::Unchecked);

    // A tick by the user updates the stored text and tells the parent.
    commands = 0;
    // Changes the tree item directly, as a user's click would, so the list has to notice it and
    // copy the state into its row data.
    list.topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(list.GetCellText(1, kCellCheck), QStringLiteral("1"));
    EXPECT_EQ(commands, 1);

    list.DeleteAllRows();
    EXPECT_FALSE(list.IsCheckList());
    CBasicListCtrl empty;
    empty.SetCheckBoxes(true);
    int emptyCommands = 0;
    QObject::connect(&empty, &CBasicListCtrl::ListCommand, [&](int) { ++emptyCommands; });
    const int row = empty.AddRow(kCellCheck, QStringLiteral("0"));
    // DeleteAllRows would end the check-list state, as just asserted, so the row is taken apart by
    // hand: first its data, then the item, whose destructor removes it from the tree.
    empty.FreeRowData(row);
    delete empty.topLevelItem(row);
    // Still a check list with no rows: column 0 does nothing but notify.
    empty.OnHeaderItemClick(0);
    EXPECT_EQ(emptyCommands, 1);
}

TEST(BasicListCtrlTest, EditorsAndHotKeyCells)
{
    CBasicListCtrl list;
    const int row = list.AddRow(100, QStringLiteral("Layout 1"));
    EXPECT_TRUE(list.AppendCell(row, kCellHotKey, QString(), 2 | 4, 0x53)); // Ctrl+Shift+S
    // The modifiers go in as 2 | 4 = 6 but are kept in the editor's own flags as 3. The text is
    // flags, tab, key in decimal: 0x53 is 83.
    EXPECT_EQ(list.GetCellText(row, kCellHotKey), QStringLiteral("3\t83"));
    EXPECT_EQ(list.topLevelItem(row)->text(1), QStringLiteral("3\t83"));
    CHotKeyEdit* hotKey = list.RowData(row)->m_hotKey;
    ASSERT_TRUE(hotKey);
    EXPECT_EQ(hotKey->VirtualKey(), 0x53);
    EXPECT_EQ(hotKey->HotKeyFlags(), 3);
    // Setting the text works the other way too: it is parsed into the editor, 112 being 0x70.
    list.SetCellText(row, kCellHotKey, QStringLiteral("4\t112"));
    EXPECT_EQ(hotKey->VirtualKey(), 0x70);
    EXPECT_EQ(hotKey->HotKeyFlags(), 4);

    EXPECT_TRUE(list.AppendCell(row, kCellPassword, QStringLiteral("secret")));
    QLineEdit* password = list.RowData(row)->m_password;
    ASSERT_TRUE(password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(list.topLevelItem(row)->text(2), QString()) << "the list itself shows no password";
    list.SetCellText(row, kCellPassword, QStringLiteral("other"));
    EXPECT_EQ(password->text(), QStringLiteral("other"));
}

TEST(BasicListCtrlTest, DottedCompareReadsNumbersSafely)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // In "1..2" the empty part does not count as 0, or 2 would beat it and give -1. Comparison
    // stops where the shorter address ends, a number too large is held at 2147483647, a minus sign
    // counts, and letters read as 0.
    for (const Case c : { Case { "192.168.0.20", "192.168.0.3", 1 },
             Case { "10.0.0.1", "9.255.255.255", 1 }, Case { "1..2", "1.2", 0 },
             Case { "1.2", "1.2.3", 0 }, Case { "99999999999999999999", "2147483647", 0 },
             Case { "-5", "3", -1 }, Case { "abc", "0", 0 } })
        EXPECT_EQ(CBasicListRow::CompareDotted(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
            c.order)
            << c.a << " vs " << c.b;
}

} // namespace

namespace {

// The keyed sort gives exactly the order of the row comparison, both ways, also with rows
// that lack the column and addresses with odd parts.
TEST(BasicListCtrlTest, KeyedSortMatchesTheRowComparison)
{
    const char* texts[] = { "10.0.0.1", "9.255.255.255", "192.168.0.20", "", "1..2", "192.168.0.3",
        "10.0.0.1", "x", "10.0", "300.1.1.1" };
    std::vector<std::unique_ptr<CBasicListRow>> rows;
    for (const char* t : texts) {
        rows.push_back(std::make_unique<CBasicListRow>());
        rows.back()->Append(kCellRowNumber, QString());
        // An empty text stands for a row without the column, not for a cell holding an empty
        // string.
        if (*t)
            rows.back()->Append(kCellDotted, QString::fromLatin1(t));
    }
    std::vector<const CBasicListRow*> view;
    for (const auto& r : rows)
        view.push_back(r.get());
    for (const bool ascending : { true, false }) {
        std::vector<size_t> expected(view.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
            return CBasicListRow::CompareRows(view[a], view[b], 1, ascending) < 0;
        });
        EXPECT_EQ(CBasicListRow::SortOrder(view, 1, ascending), expected) << ascending;
    }
}

} // namespace
