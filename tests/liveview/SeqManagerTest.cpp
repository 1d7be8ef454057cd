/*
 * Checks the groups and layouts of camera sequences: their default names, their lookup by ID,
 * their XML form, and the dialog that renames them. A manager owns an ordered list of groups and a
 * group an ordered list of layouts, so the tests compare names by position. Reading XML adds to
 * what a manager holds and fills in names, times and IDs that are absent. Writing puts the groups
 * under a root the caller has made. The dialog changes no list itself: it hands the new name to
 * hooks, which the test records.
 */
#include "liveview/SeqManager.h"

#include "devices/SiteInfo.h"

#include "liveview/SeqRenameDlg.h"
#include "platform/ui/MessageBox.h"
#include "tests/common/TestEnv.h"
#include "xml/XmlDocument.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace {

// Keeps the order of the group, so a comparison checks positions as well as names.
QStringList LayoutNames(const CSeqGroupInfo& g)
{
    QStringList out;
    for (const auto& l : g.Layouts())
        out << l->GetName();
    return out;
}

} // namespace

TEST(SeqGroups, DefaultNamesTakeTheFirstFreeNumber)
{
    CSeqGroupInfo group;
    QString g1, g2, g3;
    group.AddLayout(g1);
    group.AddLayout(g2);
    group.AddLayout(g3);
    ASSERT_TRUE(group.RemoveLayout(g2));
    // Layout1 and Layout3 are left, so the first free number is 2. The name fills the gap, but the
    // layout itself goes to the end of the list.
    group.AddLayout(g2);
    EXPECT_EQ(LayoutNames(group), QStringList({ "Layout1", "Layout3", "Layout2" }));
    EXPECT_NE(g1, g3);

    CSeqGroupInfo lower;
    lower.InsertLayout("layout1", "a", 5); // case matters: does not block Layout1
    CSeqLayoutInfo* made = lower.InsertLayout("", "b", 0);
    EXPECT_EQ(made->GetName(), QStringLiteral("Layout1"));
    EXPECT_EQ(made->GetTime(), 0);

    CSeqManager list;
    QString id;
    list.AddGroup(id);
    // An empty name asks for a default one, and the group just added holds number 1, so this
    // becomes number 2. The ID given is separate from the name.
    list.InsertGroup("", "x");
    EXPECT_EQ(list.Groups()[0]->GetName(), QStringLiteral("Favorite Group1"));
    EXPECT_EQ(list.Groups()[1]->GetName(), QStringLiteral("Favorite Group2"));
    CSeqManager fresh;
    fresh.ResetToDefault();
    EXPECT_EQ(fresh.Groups()[0]->GetName(), QStringLiteral("Sequence Group"));
}

TEST(SeqGroups, LookupsAndCounts)
{
    CSeqManager list;
    // The count is given when there is exactly one group; with none, as here, or with two, as
    // below, the answer is -1.
    EXPECT_EQ(list.GetSingleGroupLayoutCount(), -1);
    QString a;
    CSeqGroupInfo* group = list.AddGroup(a);
    QString l;
    group->AddLayout(l);
    EXPECT_EQ(list.GetSingleGroupLayoutCount(), 1);
    QString b;
    list.AddGroup(b);
    EXPECT_EQ(list.GetSingleGroupLayoutCount(), -1);
    QString out = "keep";
    // Two groups have the indexes 0 and 1, so 2 is just past the end. The call fails and leaves
    // the caller's string as it was.
    EXPECT_FALSE(list.GetGroupGUID(2, out));
    EXPECT_EQ(out, QStringLiteral("keep"));
    CSeqGroupInfo* found = nullptr;
    EXPECT_FALSE(list.FindGroup(a.toUpper(), &found)); // GUIDs compare exactly
    EXPECT_EQ(found, nullptr);
    // Removing reports whether something was there, so the same call fails the second time.
    EXPECT_TRUE(list.RemoveLayout(a, l));
    EXPECT_FALSE(list.RemoveLayout(a, l));
    EXPECT_TRUE(list.RemoveGroup(a));
    EXPECT_FALSE(list.RemoveGroup(a));
}

TEST(SeqGroups, SettingSectionGoldenAndRoundTrip)
{
    CSeqManager list;
    CSeqGroupInfo* group = list.InsertGroup("Lobby", "G1");
    CSeqLayoutInfo* layout = group->InsertLayout("Doors", "L1", 8);
    // The six values come out in this order as Square, LocationX, LocationY, WidthUnit, LengthUnit
    // and Select, with false written as 0.
    layout->GetContent()->Grid.Cells = { { 1, 0, 0, 1, 1, false } };
    group->InsertLayout("Empty", "L2", 5);

    vyra::CXmlDocument doc;
    auto root = doc.AppendRootElement(QStringLiteral("SeqManagerSetting"));
    list.WriteXml(doc, root);
    // Attribute order is part of the expected text. A layout without content still writes its
    // empty Cells and Devices elements. Line breaks are removed and just the end is compared, so
    // what the writer puts before the root does not matter.
    const QByteArray golden = "<SeqManagerSetting><SeqGroup Name=\"Lobby\" ID=\"G1\">"
                              "<SeqLayout Name=\"Doors\" ID=\"L1\" Time=\"8\"><Cells><Cell "
                              "Square=\"1\" LocationX=\"0\" LocationY=\"0\" WidthUnit=\"1\" "
                              "LengthUnit=\"1\" Select=\"0\"/></Cells><Devices/></SeqLayout>"
                              "<SeqLayout Name=\"Empty\" ID=\"L2\" Time=\"5\"><Cells/><Devices"
                              "/></SeqLayout></SeqGroup></SeqManagerSetting>";
    QByteArray xml = doc.SaveToBytes();
    xml.replace("\n", "");
    EXPECT_TRUE(xml.endsWith(golden)) << xml.toStdString();

    // Reading appends, missing Time reads 0, missing Name gets a default.
    vyra::CXmlDocument in;
    ASSERT_TRUE(in.LoadXml("<SeqManagerSetting><SeqGroup Name=\"A\" ID=\"G9\"><SeqLayout ID=\"x\"/>"
                           "<Other/><SeqLayout Name=\"B\" Time=\"8\"/></SeqGroup><Junk/>"
                           "</SeqManagerSetting>"));
    // The list still holds Lobby from above, so the group read here is the second, at index 1. The
    // elements Other and Junk are passed over.
    list.ReadXml(in.DocumentElement());
    ASSERT_EQ(list.GetGroupCount(), 2);
    const CSeqGroupInfo& read = *list.Groups()[1];
    EXPECT_EQ(LayoutNames(read), QStringList({ "Layout1", "B" }));
    EXPECT_EQ(read.Layouts()[0]->GetTime(), 0);
    EXPECT_EQ(read.Layouts()[1]->GetTime(), 8);
    // A layout without ID gets one of its own: the tree finds layouts by ID.
    EXPECT_FALSE(read.Layouts()[1]->GetGUID().isEmpty());

    // A second layout of a repeated ID gets a new one, and its camera's cell goes with it.
    vyra::CXmlDocument twice;
    ASSERT_TRUE(twice.LoadXml(
        "<SeqManagerSetting><SeqGroup Name=\"T\" ID=\"G7\"><SeqLayout Name=\"One\" ID=\"S\"/>"
        "<SeqLayout Name=\"Two\" ID=\"S\"><Devices><NVS type=\"\" dis=\"\" ip=\"\" "
        "port=\"\" Account=\"\" Password=\"\" mac=\"\" id=\"\"><SITE dis=\"Gate\" "
        "id=\"CAM-9\" ip=\"10.0.0.9\"><Position MonitorGUID=\"S\" CellID=\"2\" IsSeq=\"1\"/>"
        "</SITE></NVS></Devices></SeqLayout></SeqGroup></SeqManagerSetting>"));
    // Both layouts claim the ID "S". The first keeps it and the second gets a new one. The
    // Position inside the second has to follow, or its camera would point at layout One; its cell
    // number 2 stays.
    list.ReadXml(twice.DocumentElement());
    const CSeqGroupInfo& again = *list.Groups().back();
    ASSERT_EQ(again.Layouts().size(), 2u);
    const CSeqLayoutInfo& two = *again.Layouts()[1];
    ASSERT_NE(two.GetGUID(), QStringLiteral("S"));
    ASSERT_EQ(two.GetContent()->Devices.size(), 1u);
    const auto bindings = CLayoutContent::Bindings(two.GetContent()->Devices.front().get());
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].MonitorGUID, two.GetGUID());
    EXPECT_EQ(bindings[0].CellID, 2);
}

TEST(SeqRenameDlg, TextsAndBlankName)
{
    // With an answer set beforehand, the message about the blank name does not wait for a user.
    // The shown texts are cleared so that the list compared below holds this test's message alone.
    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    vyra::MessageBox::ClearShownTexts();
    bool wall = false;
    QString renamed;
    SeqRenameHooks hooks;
    // Captured by reference, so setting wall later changes what a dialog is told, even through
    // hooks it was given before.
    hooks.isWallTab = [&] { return wall; };
    hooks.renameGroupItem = [&](QTreeWidgetItem*, const QString& n) { renamed = "group:" + n; };
    hooks.renameWallLayoutItem = [&](QTreeWidgetItem*, const QString& n) { renamed = "wall:" + n; };
    CSeqRenameDlg dlg(hooks);
    dlg.SetKind(1);
    dlg.show();
    auto* label = dlg.findChild<QLabel*>("1153");
    auto* edit = dlg.findChild<QLineEdit*>("1154");
    auto* ok = dlg.findChild<QPushButton*>("1155");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Rename Group"));
    EXPECT_EQ(label->text(), QStringLiteral("New Group Name:"));
    ok->click();
    EXPECT_EQ(vyra::MessageBox::ShownTexts(),
        QStringList { QStringLiteral("[New Group Name]  can not be blank") });
    // A blank name leaves the dialog open, so the same object can go on to a valid name.
    EXPECT_TRUE(dlg.isVisible());
    edit->setText("Lobby");
    ok->click();
    EXPECT_EQ(renamed, QStringLiteral("group:Lobby"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    wall = true;
    CSeqRenameDlg wallDlg(hooks);
    wallDlg.SetKind(4);
    wallDlg.show();
    EXPECT_EQ(wallDlg.windowTitle(), QStringLiteral("Rename Layout"));
    EXPECT_EQ(wallDlg.findChild<QLabel*>("1153")->text(), QStringLiteral("New Layout Name:"));
    wallDlg.findChild<QLineEdit*>("1154")->setText("Wall A");
    wallDlg.findChild<QPushButton*>("1155")->click();
    EXPECT_EQ(renamed, QStringLiteral("wall:Wall A"));

    // Opened on an item, the box holds the item's current name, selected; the label is not
    // cut and the box starts after it.
    QTreeWidgetItem item(QStringList { QStringLiteral("Layout1") });
    CSeqRenameDlg shot(hooks);
    shot.SetKind(2);
    shot.SetItem(&item);
    wall = false;
    shot.show();
    auto* shotEdit = shot.findChild<QLineEdit*>("1154");
    auto* shotLabel = shot.findChild<QLabel*>("1153");
    EXPECT_EQ(shotEdit->text(), QStringLiteral("Layout1"));
    EXPECT_EQ(shotEdit->selectedText(), QStringLiteral("Layout1"));
    EXPECT_GE(shotLabel->width(), shotLabel->fontMetrics().horizontalAdvance(shotLabel->text()));
    // QRect::right() is the last column inside the label: at x 10 and 100 wide it is 109, so a box
    // starting right after it, at 110, passes.
    EXPECT_GT(shotEdit->x(), shotLabel->geometry().right());
    shotEdit->setText("Night tour");
    shot.grab().save(vyra::test::ShotsDir() + "/seq-rename-dialog.png");
    // The answer is kept outside the dialogs and would carry over into later tests, so it is set
    // to 0 here.
    vyra::MessageBox::SetAutoAnswer(0);
}

// What the writer writes reads back to the same text (the settings frame relies on it).
TEST(SeqGroups, StoredGroupsReadAndWriteToTheSameText)
{
    vyra::CXmlDocument file;
    ASSERT_TRUE(file.Load(vyra::test::DataDir() + "/layouts/setting_sequences.xml"));
    auto write = [](const CSeqManager& list) {
        vyra::CXmlDocument doc;
        auto root = doc.AppendRootElement(QStringLiteral("SeqManagerSetting"));
        list.WriteXml(doc, root);
        return doc.SaveToBytes();
    };
    CSeqManager first;
    // The groups sit in an element below the file's root. The text made by write has that element
    // as its root, so the second read takes the document element directly.
    first.ReadXml(file.DocumentElement().SelectSingleElement("SeqManagerSetting"));
    // These checks on the content come first because two empty lists would also write equal texts.
    ASSERT_EQ(first.GetGroupCount(), 1);
    const CSeqLayoutInfo& doors = *first.Groups()[0]->Layouts()[0];
    ASSERT_EQ(doors.GetContent()->Devices.size(), 2u);
    EXPECT_EQ(CLayoutContent::BindingHolder(doors.GetContent()->Devices[0].get())->GetFullID(),
        QStringLiteral("N1/S1"));
    const QByteArray once = write(first);
    vyra::CXmlDocument again;
    ASSERT_TRUE(again.LoadXmlBytes(once));
    CSeqManager second;
    second.ReadXml(again.DocumentElement());
    // The two written texts are compared with each other and not with the file, whose layout may
    // differ. An ID given to a layout during the first read is already in the first text, so the
    // second read keeps it.
    EXPECT_EQ(write(second).toStdString(), once.toStdString());
}
