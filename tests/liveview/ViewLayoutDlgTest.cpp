#include "liveview/ViewLayoutDlg.h"
#include "controls/MutiTreeCtrl.h"
#include "liveview/LayoutDB.h"
#include "liveview/LayoutMenu.h"

#include "platform/ui/MessageBox.h"
#include "tests/common/TestEnv.h"

#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

void SetGlobalLayouts(const std::vector<std::pair<QString, int>>& layouts)
{
    vyra::CsLock lock(g_csCustomLayouts);
    g_CustomLayouts.clear();
    for (const auto& [name, n] : layouts) {
        CLayoutCells cells;
        cells.MakeGrid(n);
        g_CustomLayouts.push_back(
            std::make_unique<CCustomLayout>(name, QStringLiteral("K-") + name, cells, "quorp"));
    }
}

QStringList Names(const CustomLayoutList& list)
{
    QStringList out;
    for (const auto& l : list)
        out << l->Name;
    return out;
}

struct Fixture : ::testing::Test {
    void SetUp() override
    {
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        vyra::MessageBox::ClearShownTexts();
        g_strLayoutKey = "8";
    }
    void TearDown() override
    {
        vyra::MessageBox::SetAutoAnswer(0);
        SetGlobalLayouts({});
    }
};

using LayoutManager = Fixture;
using LayoutEditor = Fixture;
using LayoutMenu = Fixture;

} // namespace

TEST_F(LayoutManager, NamesAndWorkingCopy)
{
    SetGlobalLayouts({ { "Lobby", 2 }, { "lobby", 3 } }); // case differs: both allowed
    CViewLayoutManager m;
    EXPECT_EQ(Names(m.Layouts()), QStringList({ "Lobby", "lobby" }));
    CLayoutCells cells;
    EXPECT_FALSE(m.GetCurrentCells(cells)); // the key is a grid size
    CCustomLayout extra("LOBBY", "K-x", CLayoutCells(), "x");
    EXPECT_TRUE(m.AddLayout(extra));
    EXPECT_FALSE(m.AddLayout(extra));
    EXPECT_TRUE(m.IsNameTaken("Lobby", ""));
    EXPECT_FALSE(m.IsNameTaken("Lobby", "K-Lobby"));
    EXPECT_TRUE(m.RenameLayout("K-Lobby", "Lobby")); // its own name
    EXPECT_FALSE(m.RenameLayout("K-Lobby", "lobby"));
    EXPECT_TRUE(m.RemoveLayout("K-x"));
    EXPECT_EQ(m.RemovedLayouts().size(), 1u);
    // Nothing reached the global list.
    EXPECT_EQ(Names(g_CustomLayouts), QStringList({ "Lobby", "lobby" }));
    m.Reset();
    EXPECT_TRUE(m.RemovedLayouts().empty());
}

TEST_F(LayoutEditor, MergeDragsAndIllegalArea)
{
    CViewLayoutDlg dlg;
    dlg.Prepare();
    dlg.show();
    ASSERT_EQ(dlg.Cells().Count(), 64);
    const QRect area = dlg.Area();
    const QSize unit = dlg.Cells().UnitSize(area.size());
    auto at = [&](int col, int row, int dx = 0, int dy = 0) {
        return area.topLeft() + QPoint(col * unit.width() + dx, row * unit.height() + dy);
    };
    // A drag between one cell's pixel corners selects exactly it: nothing changes.
    QTest::mousePress(&dlg, Qt::LeftButton, {}, at(3, 3, 1, 1));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, at(4, 4, -2, -2));
    EXPECT_EQ(dlg.Cells().Count(), 64);
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty());
    // 2 x 2 from the top-left cell: one merged cell.
    QTest::mousePress(&dlg, Qt::LeftButton, {}, at(0, 0, 2, 2));
    QTest::mouseMove(&dlg, at(1, 1, 3, 3));
    EXPECT_TRUE(dlg.IsDragging());
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, at(1, 1, 3, 3));
    EXPECT_EQ(dlg.Cells().Count(), 61);
    // The merged cell stays marked (drawn with its red border), and it alone.
    std::vector<std::pair<int, int>> marks;
    for (const auto& c : dlg.Cells().cells)
        if (c.Selected)
            marks.emplace_back(c.LocationX * 10 + c.LocationY, c.Width * 10 + c.Height);
    EXPECT_EQ(marks, (std::vector<std::pair<int, int>> { { 0, 22 } }));
    // A drag over the merged cell and one row below is an L: refused, cells marked.
    QTest::mousePress(&dlg, Qt::LeftButton, {}, at(1, 1, 3, 3));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, at(2, 2, 3, 3));
    EXPECT_EQ(vyra::MessageBox::ShownTexts(), QStringList { "Illegal area." });
    EXPECT_EQ(dlg.Cells().Count(), 61);
    int marked = 0;
    for (const auto& c : dlg.Cells().cells)
        marked += c.Selected;
    EXPECT_GT(marked, 1);
    // A drag that starts outside the picture is clamped to it.
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, at(0, 0, 2, 2));
    EXPECT_EQ(dlg.Cells().Count(), 61);
}

TEST_F(LayoutEditor, ListNamesTheShownLayoutsGridAndKeepsTheOperatorsChoice)
{
    SetGlobalLayouts({ { "Four", 4 } });
    CViewLayoutDlg dlg;
    dlg.Prepare();
    dlg.show();
    auto* tree = dlg.findChild<QTreeWidget*>("1070");
    auto* size = dlg.findChild<QComboBox*>("1050");
    ASSERT_TRUE(tree && size);
    size->setCurrentIndex(1);
    dlg.OnGridSize(1); // 3X3 chosen in grid mode
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(dlg.Cells().Count(), 16);
    EXPECT_EQ(size->currentText(), QStringLiteral("4X4"));
    EXPECT_FALSE(size->isEnabled());
    // Back in grid mode the operator's 3X3 is there again.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(size->currentText(), QStringLiteral("3X3"));
    EXPECT_EQ(dlg.Cells().Count(), 9);
    // Opened again on the layout, the list names its grid.
    dlg.hide();
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    dlg.show();
    EXPECT_EQ(size->currentText(), QStringLiteral("4X4"));
}

// The layout list is the multi-selection tree: a press on a layout selects it (layout mode) and
// is reported as an item click; its items show no check state, so neither a click nor the space
// key changes one.
TEST_F(LayoutEditor, LayoutListIsTheMultiSelectionTree)
{
    SetGlobalLayouts({ { "Four", 4 }, { "Two", 2 } });
    CViewLayoutDlg dlg;
    dlg.Prepare();
    dlg.show();
    auto* tree = qobject_cast<CMutiTreeCtrl*>(dlg.findChild<QTreeWidget*>("1070"));
    ASSERT_TRUE(tree);
    QSignalSpy clicks(tree, &CMutiTreeCtrl::Clicked);
    QSignalSpy states(tree, &CMutiTreeCtrl::StateChanged);
    QTreeWidgetItem* two = tree->topLevelItem(0)->child(1);
    ASSERT_TRUE(two && two->text(0) == QStringLiteral("Two"));
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(two).center());
    EXPECT_EQ(tree->currentItem(), two);
    EXPECT_EQ(dlg.Cells().Count(), 4) << "layout mode on the clicked layout";
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].value<QTreeWidgetItem*>(), two);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(states.size(), 0);
    EXPECT_EQ(CMutiTreeCtrl::StateIndex(two), 0);
    EXPECT_EQ(CMutiTreeCtrl::StateIndex(tree->topLevelItem(0)), 0);
}

TEST_F(LayoutEditor, AddRenameDeleteAndOkWriteTheFile)
{
    const QString path = vyra::test::MakeTempDir("editor-ok") + "/Layout.db";
    SetGlobalLayouts({ { "Layout (1)", 2 } });
    CViewLayoutDlg dlg;
    dlg.SetDatabasePath(path);
    dlg.Prepare();
    dlg.show();
    auto* tree = dlg.findChild<QTreeWidget*>("1070");
    auto* size = dlg.findChild<QComboBox*>("1050");
    // Grid mode; Add names the first free "Layout" and switches to it.
    size->setCurrentIndex(1);
    dlg.OnGridSize(1);
    dlg.OnAdd();
    EXPECT_EQ(Names(dlg.Manager().Layouts()), QStringList({ "Layout (1)", "Layout" }));
    dlg.OnGridSize(0);
    tree->setCurrentItem(tree->topLevelItem(0));
    dlg.OnAdd();
    EXPECT_EQ(dlg.Manager().Layouts().back()->Name, QStringLiteral("Layout (2)"));
    QTreeWidgetItem* item = tree->currentItem();
    ASSERT_TRUE(item && item->parent());
    EXPECT_FALSE(size->isEnabled());
    // Label edits: first request arms, second opens; a taken name is refused.
    EXPECT_FALSE(dlg.BeginLabelEdit(item));
    EXPECT_TRUE(dlg.BeginLabelEdit(item));
    EXPECT_FALSE(dlg.BeginLabelEdit(tree->topLevelItem(0)));
    dlg.EndLabelEdit(item, "Layout");
    EXPECT_EQ(item->text(0), QStringLiteral("Layout (2)"));
    EXPECT_EQ(vyra::MessageBox::ShownTexts().size(), 1);
    dlg.EndLabelEdit(item, "");
    EXPECT_EQ(item->text(0), QStringLiteral("Layout (2)"));
    dlg.EndLabelEdit(item, "Doors & Gates");
    EXPECT_EQ(item->text(0), QStringLiteral("Doors & Gates"));
    // An item armed before the tree is built again arms nothing in the new tree.
    EXPECT_TRUE(dlg.BeginLabelEdit(item)) << "still armed";
    dlg.hide();
    dlg.show();
    item = tree->currentItem();
    ASSERT_TRUE(item && item->parent());
    EXPECT_FALSE(dlg.BeginLabelEdit(item));
    EXPECT_TRUE(dlg.BeginLabelEdit(item));
    // Delete the first layout: its rows go at OK.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    dlg.OnDelete();
    EXPECT_EQ(Names(dlg.Manager().Layouts()), QStringList({ "Layout", "Doors & Gates" }));
    dlg.OnOK();
    EXPECT_EQ(Names(g_CustomLayouts), QStringList({ "Doors & Gates", "Layout" }));
    CLayoutDB db;
    ASSERT_TRUE(db.Open(path));
    CustomLayoutList stored;
    db.LoadLayouts(stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->Cells.Count(), 9);

    // Cancel after a delete leaves the list and the file.
    dlg.Prepare();
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    dlg.OnDelete();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)); // last item gone: grid mode
    EXPECT_EQ(dlg.Cells().Count(), 64);
    dlg.reject();
    EXPECT_EQ(g_CustomLayouts.size(), 2u);

    const QString shots = vyra::test::ShotsDir();
    dlg.Prepare();
    dlg.show();
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    dlg.grab().save(shots + "/layout-editor.png");
}

// A layout deleted in the editor whose save failed stays deleted: the next save of the file
// (the shutdown's) removes it too, so it does not come back at the next start.
TEST_F(LayoutEditor, DeletionOfAFailedSaveGoesWithTheNextSave)
{
    const QString path = vyra::test::MakeTempDir("editor-failed-save") + "/Layout.db";
    SetGlobalLayouts({ { "Keep", 2 }, { "Gone", 3 } });
    QString error;
    ASSERT_TRUE(SaveCustomLayouts(path, {}, nullptr, &error)) << error.toStdString();
    auto sql = [&](const char* statement) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(raw);
    };
    // For now the file refuses to lose "Gone".
    sql("CREATE TRIGGER refuse BEFORE DELETE ON Layout_Table WHEN OLD.Name_GUID = 'K-Gone' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    CViewLayoutDlg dlg;
    dlg.SetDatabasePath(path);
    dlg.Prepare();
    auto* tree = dlg.findChild<QTreeWidget*>("1070");
    QTreeWidgetItem* gone = nullptr;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        if (tree->topLevelItem(0)->child(i)->text(0) == QStringLiteral("Gone"))
            gone = tree->topLevelItem(0)->child(i);
    ASSERT_TRUE(gone);
    tree->setCurrentItem(gone);
    dlg.OnDelete();
    dlg.OnOK();
    ASSERT_EQ(vyra::MessageBox::ShownTexts().size(), 1) << "the failed save is reported";
    EXPECT_EQ(Names(g_CustomLayouts), QStringList({ "Keep" }));

    sql("DROP TRIGGER refuse");
    const QString key = QStringLiteral("K-Keep");
    ASSERT_TRUE(SaveCustomLayouts(path, {}, &key, &error)) << error.toStdString();
    CLayoutDB db;
    ASSERT_TRUE(db.Open(path));
    CustomLayoutList stored;
    db.LoadLayouts(stored);
    EXPECT_EQ(Names(stored), QStringList({ "Keep" }));
}

TEST_F(LayoutMenu, RebuildsEntriesWithPictures)
{
    SetGlobalLayouts({ { "A&B", 3 }, { "Eight", 8 } });
    QMenu menu;
    std::vector<std::pair<int, QString>> clicks;
    CLayoutMenu filler(&menu, [&](int id, const QString& key) { clicks.emplace_back(id, key); });
    filler.RebuildEntries();
    filler.RebuildEntries();
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("A&&B"));
    EXPECT_EQ(menu.actions()[0]->data().toString(), QStringLiteral("K-A&B"));
    EXPECT_EQ(menu.actions()[2]->text(), QStringLiteral("User Defined..."));
    menu.actions()[1]->trigger();
    menu.actions()[2]->trigger();
    EXPECT_EQ(clicks, (std::vector<std::pair<int, QString>> { { 1224, "K-Eight" }, { 163, "" } }));

    // 3 x 3 on 32 pixels: 10-pixel units and a background strip right and bottom.
    CLayoutCells three;
    three.MakeGrid(3);
    const QImage icon = CLayoutMenu::LayoutPicture(three);
    EXPECT_EQ(icon.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(icon.pixelColor(31, 5), QColor(250, 235, 215));
    EXPECT_EQ(icon.pixelColor(5, 31), QColor(250, 235, 215));
    EXPECT_NE(icon.pixelColor(9, 5), QColor(Qt::black)); // the cell border
    menu.popup(QPoint(0, 0));
    menu.grab().save(vyra::test::ShotsDir() + "/layout-menu.png");
    menu.close();
}
