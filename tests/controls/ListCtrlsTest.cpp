/*
 * Checks three list controls: a colour legend with check boxes, a table that assigns actions to
 * joystick buttons, and a table with in-place editors. The tests drive them through their public
 * handlers or simulated input, then compare cell texts, signals and outside effects. Those effects
 * are the calls that reach the joystick sink and the command that reaches the window around the
 * edit list.
 */
#include "controls/BicListCtrl.h"
#include "controls/ColorListCtrl.h"
#include "controls/EditList.h"
#include "controls/JoystickButtonSink.h"
#include "platform/core/Waits.h"
#include "platform/ui/Command.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

TEST(ColorListCtrlTest, OnlyCheckChangesAreReported)
{
    CColorListCtrl legend;
    legend.resize(200, 150);
    legend.InitLegend();
    ASSERT_EQ(legend.topLevelItemCount(), 5);
    EXPECT_EQ(legend.topLevelItem(1)->text(2), QStringLiteral("Event"));
    EXPECT_EQ(legend.RowColour(1), QColor(238, 0, 0));
    QSignalSpy spy(&legend, &CColorListCtrl::ColorListCheck);
    legend.setCurrentItem(legend.topLevelItem(1)); // selection alone
    legend.topLevelItem(1)->setText(2, QStringLiteral("Event")); // a change that is no check
    EXPECT_EQ(spy.count(), 0);
    legend.SetChecked(1, true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_TRUE(spy[0][1].toBool());
    // The row is already ticked, so the state does not change and no second signal comes.
    legend.SetChecked(1, true);
    EXPECT_EQ(spy.count(), 1);
}

// Records each write as kind, button and value, in call order: 'a' for an action, 'p' for a
// parameter. With two buttons, rows 0 and 1 are known and row 2 is not.
struct Sink : IJoystickButtonSink {
    int buttons = 2;
    std::vector<std::tuple<char, int, int>> writes;
    int ButtonCount() const override { return buttons; }
    void SetButtonAction(int b, int a) override { writes.emplace_back('a', b, a); }
    void SetButtonParameter(int b, int p) override { writes.emplace_back('p', b, p); }
};

TEST(BicListCtrlTest, ChoicesWriteThroughTheSinkForKnownButtonsOnly)
{
    Sink sink;
    CBicListCtrl list;
    list.setColumnCount(3);
    list.resize(300, 200);
    for (int i = 0; i < 3; ++i)
        new QTreeWidgetItem(&list);
    list.SetSink(&sink);
    ASSERT_TRUE(list.CreateCombos());
    EXPECT_EQ(list.ActionList()->objectName(), QStringLiteral("264"));

    list.OnCellDoubleClicked(0, 2); // empty action: no list for the parameter
    EXPECT_FALSE(list.LayoutList()->isVisible());
    // The double click picks the cell that the next OnActionChosen or OnLayoutChosen call works
    // on, so it has to come first.
    list.OnCellDoubleClicked(0, 1);
    list.OnActionChosen(1); // "Display Mode": the layout list opens over the parameter
    EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("Display Mode"));
    list.OnLayoutChosen(9);
    EXPECT_EQ(list.topLevelItem(0)->text(2), QStringLiteral("User Defined..."));
    list.OnCellDoubleClicked(0, 1);
    list.OnActionChosen(0); // empty action: action 1, parameter cleared
    EXPECT_EQ(list.topLevelItem(0)->text(2), QString());
    // The first choice writes action 1 and the layout writes parameter 9. The empty choice writes
    // action 1 again, and clearing the parameter cell makes no parameter write.
    const std::vector<std::tuple<char, int, int>> expected { { 'a', 0, 1 }, { 'p', 0, 9 },
        { 'a', 0, 1 } };
    EXPECT_EQ(sink.writes, expected);

    list.OnCellDoubleClicked(2, 1); // a row past the joystick's buttons
    list.OnActionChosen(1);
    // The cells still change for row 2, with layout 3 shown as 4X4; only the writes to the sink
    // are left out.
    list.OnLayoutChosen(3);
    EXPECT_EQ(sink.writes.size(), 3u) << "nothing written for an unknown button";
    EXPECT_EQ(list.topLevelItem(2)->text(2), QStringLiteral("4X4"));

    // A drop-down closed without a choice hides the lists and changes nothing.
    list.show();
    vyra::PumpMessages(0);
    list.OnCellDoubleClicked(1, 1);
    // isVisible() is true only if the parents are shown too, which is why the list itself was
    // shown first.
    EXPECT_TRUE(list.ActionList()->isVisible());
    list.ActionList()->hidePopup();
    vyra::PumpMessages(0);
    EXPECT_FALSE(list.ActionList()->isVisible());
    EXPECT_EQ(list.topLevelItem(1)->text(1), QString());
    EXPECT_EQ(sink.writes.size(), 3u);
}

TEST(EditListTest, TextEditorsOnlyFromColumnThreeAndEscapeCancels)
{
    CEditList list;
    list.setColumnCount(5);
    list.resize(500, 200);
    auto* item = new QTreeWidgetItem(&list, { "a", "b", "c", "d", "e" });
    // A check-box list: the row came with an unticked box the operator can tick.
    EXPECT_EQ(item->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(item->flags() & Qt::ItemIsUserCheckable);
    list.SetChoices({ QStringLiteral("One"), QStringLiteral("Two") });
    // Column 4 gets a drop-down with the choices, while column 3 keeps the text box.
    list.SetColumnTest([](int column) { return column == 4; });
    list.show();
    for (int column : { 0, 1, 2 })
        EXPECT_FALSE(list.EditCell(0, column)) << column;
    QSignalSpy ends(&list, &CEditList::EndLabelEdit);
    ASSERT_TRUE(list.EditCell(0, 3));
    ASSERT_TRUE(list.ActiveEdit());
    list.ActiveEdit()->setText(QStringLiteral("typed"));
    // Escape drops the typed text but still emits EndLabelEdit, with its fourth argument true;
    // Return stores the text and passes it as the third.
    QTest::keyClick(list.ActiveEdit(), Qt::Key_Escape);
    EXPECT_EQ(item->text(3), QStringLiteral("d"));
    ASSERT_TRUE(list.EditCell(0, 3));
    list.ActiveEdit()->setText(QStringLiteral("typed"));
    QTest::keyClick(list.ActiveEdit(), Qt::Key_Return);
    EXPECT_EQ(item->text(3), QStringLiteral("typed"));
    ASSERT_EQ(ends.count(), 2);
    EXPECT_TRUE(ends[0][3].toBool());
    EXPECT_EQ(ends[1][2].toString(), QStringLiteral("typed"));
    ASSERT_TRUE(list.EditCell(0, 4));
    ASSERT_TRUE(list.ActiveCombo());
    // Closing the popup and emitting activated(1) stands for the operator picking the second
    // choice.
    list.ActiveCombo()->hidePopup();
    emit list.ActiveCombo()->activated(1);
    EXPECT_EQ(item->text(4), QStringLiteral("Two"));
}

// The window that holds the list, as a command target.
class EditListOwner : public QWidget, public vyra::CommandTarget {
public:
    bool OnCommand(int id, const QVariant& arg) override
    {
        commands.emplace_back(id, arg.toList());
        return true;
    }
    std::vector<std::pair<int, QVariantList>> commands;
};

// Opens the drop-down with a mouse click and then moves the focus to another field. The parent
// gets command 123 in both cases, but EndLabelEdit is emitted only when an item was chosen; with
// none chosen the command carries an empty text and the cell keeps its own.
TEST(EditListTest, DropDownLosingTheFocusReportsAChosenItemAndTellsTheParent)
{
    const struct {
        const char* cell; // the cell's text when the editor opens
        int choose; // the item moved to in the open list, -1 none
        const char* stored; // the cell afterwards
        int reports; // EndLabelEdit
    } cases[] = {
        { "One", 1, "Two", 1 },
        { "none of them", -1, "none of them", 0 },
    };
    for (const auto& c : cases) {
        EditListOwner owner;
        auto* layout = new QVBoxLayout(&owner);
        auto* list = new CEditList(&owner);
        auto* other = new QLineEdit(&owner);
        layout->addWidget(list);
        layout->addWidget(other);
        list->setColumnCount(5);
        auto* item = new QTreeWidgetItem(list, { "a", "b", "c", "d", c.cell });
        list->SetChoices({ QStringLiteral("One"), QStringLiteral("Two") });
        list->SetColumnTest([](int column) { return column == 4; });
        owner.resize(500, 240);
        owner.show();
        owner.activateWindow();
        // Focus changes depend on an active window, so the test cannot go on without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        QSignalSpy ends(list, &CEditList::EndLabelEdit);

        const QRect cell = list->visualRect(list->model()->index(0, 4));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QComboBox* combo = list->ActiveCombo();
        ASSERT_TRUE(combo) << c.cell;
        EXPECT_TRUE(combo->view()->isVisible()) << "the list drops down at once";
        EXPECT_TRUE(owner.commands.empty()) << "the open list is no focus loss";
        if (c.choose >= 0)
            combo->setCurrentIndex(c.choose);
        combo->hidePopup();
        // Moving the focus is what ends the edit; the events are processed before the results are
        // read.
        other->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();

        EXPECT_EQ(list->ActiveCombo(), nullptr) << c.cell;
        EXPECT_EQ(item->text(4), QString::fromUtf8(c.stored));
        EXPECT_EQ(ends.count(), c.reports) << c.cell;
        ASSERT_EQ(owner.commands.size(), 1u) << c.cell;
        EXPECT_EQ(owner.commands[0].first, 123);
        // The arguments are the row, the column and the chosen text.
        EXPECT_EQ(owner.commands[0].second,
            (QVariantList { 0, 4, c.choose >= 0 ? QString::fromUtf8(c.stored) : QString() }));
    }
}

} // namespace
