/*
 * Tests RibbonBar, where the state belongs to a command id and not to a widget. A command may have
 * copies on several tabs; setters on the bar change the shared state and bring the copies in line,
 * and input on one copy updates the state, the other copies and a signal. Further tests cover the
 * idle update, which asks a handler about commands not marked manual, and Execute with its
 * conditions. The last ones cover layout: groups that collapse when room runs out and the scroll
 * position on a tab change.
 */
#include "platform/ui/RibbonBar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace vyra;

namespace {

// A bar with the same command on two tabs, a manual and a framework-updated check box.
struct TwoTabBar {
    // 137 names both a group and the command inside it. The two kinds of id are looked up
    // separately, so they do not clash.
    RibbonBar bar { QStringLiteral("The Ribbon") };
    TwoTabBar()
    {
        // No test with this bar relies on a timed update; the one about idle updates calls
        // RunIdleUpdate itself.
        bar.SetIdleUpdateInterval(0);
        RibbonTab* live = bar.AddTab(106, QStringLiteral("Liveview"));
        RibbonGroup* dev = live->AddGroup(127, QStringLiteral("Device"));
        dev->Add(RibbonControlKind::LargeButton, 61502, QStringLiteral("Add NVR"),
            { .manualUpdate = true });
        RibbonGroup* panel = live->AddGroup(312, QStringLiteral("&Panel"));
        // 313 is the one command added without manualUpdate, so it is the only one an idle update
        // may ask about.
        panel->Add(RibbonControlKind::CheckBox, 313, QStringLiteral("Device Panel"));
        panel->Add(RibbonControlKind::CheckBox, 341, QStringLiteral("Show Channel Name"),
            { .manualUpdate = true });
        live->AddGroup(137, QStringLiteral("Playback"))
            ->Add(RibbonControlKind::LargeButton, 137, QStringLiteral("Playback"),
                { .manualUpdate = true });
        // The second tab repeats 313 and 137, which gives each of them two widgets that share one
        // state.
        RibbonTab* map = bar.AddTab(102, QStringLiteral("E-map"));
        map->AddGroup(312, QStringLiteral("&Panel"))
            ->Add(RibbonControlKind::CheckBox, 313, QStringLiteral("Device Panel"));
        map->AddGroup(137, QStringLiteral("Playback"))
            ->Add(RibbonControlKind::LargeButton, 137, QStringLiteral("Playback"),
                { .manualUpdate = true });
    }
};

} // namespace

TEST(RibbonBarTest, EveryCopyOfACommandFollowsTheSharedState)
{
    TwoTabBar t;
    // Taken before the changes, so the loop checks that the existing widgets are updated in place.
    const auto copies = t.bar.FindControls(137);
    ASSERT_EQ(copies.size(), 2u);
    t.bar.SetEnabled(137, false);
    t.bar.SetCaption(137, QStringLiteral("Wiedergabe"));
    for (QWidget* w : copies) {
        EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(qobject_cast<QToolButton*>(w)->text(), QStringLiteral("Wiedergabe"));
        EXPECT_EQ(w->objectName(), QStringLiteral("137"));
    }
    t.bar.SetChecked(313, true);
    for (QWidget* w : t.bar.FindControls(313))
        EXPECT_TRUE(qobject_cast<QCheckBox*>(w)->isChecked());
}

TEST(RibbonBarTest, StateSetBeforeAControlExistsIsApplied)
{
    RibbonBar bar(QStringLiteral("The Ribbon"));
    // No control with id 309 exists yet. The bar keeps the state under the id and applies it when
    // Add creates the widget.
    bar.SetEnabled(309, false);
    bar.SetTooltip(309, QStringLiteral("tip"));
    QWidget* w = bar.AddTab(106, QStringLiteral("Liveview"))
                     ->AddGroup(127, QStringLiteral("Device"))
                     ->Add(RibbonControlKind::LargeButton, 309, QStringLiteral("Modify"));
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->toolTip(), QStringLiteral("tip"));
    // No caption was set beforehand, so the one passed to Add becomes the command's caption.
    EXPECT_EQ(bar.State(309).caption, QStringLiteral("Modify"));
}

// A captioned field shows and hides, and is enabled, with its caption row; the row's label
// and the tooltip follow the caption (the tooltip while none of its own is set).
TEST(RibbonBarTest, CaptionedFieldsFollowTheStateWithTheirRow)
{
    RibbonBar bar(QStringLiteral("The Ribbon"));
    RibbonGroup* group = bar.AddTab(106, QStringLiteral("Liveview"))->AddGroup(1, QStringLiteral("Group"));
    for (auto kind : { RibbonControlKind::ComboBox, RibbonControlKind::Edit }) {
        const int id = kind == RibbonControlKind::ComboBox ? 700 : 701;
        QWidget* field = group->Add(kind, id, QStringLiteral("Speed"));
        // The field's parent is the row that also holds the caption label. Hiding or disabling the
        // field alone would leave its label behind.
        QWidget* row = field->parentWidget();
        ASSERT_NE(row, nullptr);
        auto* label = row->findChild<QLabel*>(QStringLiteral("caption"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Speed"));
        // With no tooltip of its own, the field shows its caption as the tooltip.
        EXPECT_EQ(field->toolTip(), QStringLiteral("Speed"));

        bar.SetEnabled(id, false);
        bar.SetCaption(id, QStringLiteral("Rate"));
        EXPECT_FALSE(row->isEnabled());
        EXPECT_EQ(label->text(), QStringLiteral("Rate"));
        EXPECT_EQ(field->toolTip(), QStringLiteral("Rate"));
        // An explicit tooltip takes precedence over the caption.
        bar.SetTooltip(id, QStringLiteral("tip"));
        bar.SetVisible(id, false);
        EXPECT_EQ(field->toolTip(), QStringLiteral("tip"));
        // isHidden() is used because the bar itself is never shown, so isVisible() would be false
        // in any case.
        EXPECT_TRUE(row->isHidden());
        // An empty tooltip removes the explicit one, and the current caption "Rate" takes its
        // place again, not the first caption "Speed".
        bar.SetTooltip(id, QString());
        bar.SetEnabled(id, true);
        bar.SetVisible(id, true);
        EXPECT_EQ(field->toolTip(), QStringLiteral("Rate"));
        EXPECT_TRUE(row->isEnabled());
        EXPECT_FALSE(row->isHidden());
    }
}

TEST(RibbonBarTest, IdleUpdateLeavesManualCommandsAlone)
{
    TwoTabBar t;
    std::vector<int> asked;
    // Returning true makes the bar take over what the handler put into the update object.
    t.bar.SetUpdateHandler([&](RibbonCommandUpdate& u) {
        asked.push_back(u.Id());
        u.Enable(false);
        u.SetCheck(true);
        return true;
    });
    t.bar.RunIdleUpdate();
    // One entry although 313 has a widget on two tabs: the handler is asked once per command, not
    // once per copy.
    EXPECT_EQ(asked, std::vector<int> { 313 });
    EXPECT_FALSE(t.bar.State(313).enabled);
    EXPECT_TRUE(t.bar.State(313).checked);
    // 341 and 137 are marked manual, so they keep their initial state although the handler would
    // have disabled and checked them.
    EXPECT_TRUE(t.bar.State(341).enabled);
    EXPECT_FALSE(t.bar.State(341).checked);
    EXPECT_TRUE(t.bar.State(137).enabled);

    // A handler that has nothing to say leaves the state as it is.
    t.bar.SetUpdateHandler([](RibbonCommandUpdate&) { return false; });
    // 313 was disabled by the first update. It is enabled again here so that a wrongly applied
    // update would show.
    t.bar.SetEnabled(313, true);
    t.bar.RunIdleUpdate();
    EXPECT_TRUE(t.bar.State(313).enabled);
}

TEST(RibbonBarTest, ExecuteOnlyReachesEnabledVisiblePressableCommands)
{
    TwoTabBar t;
    t.bar.AddTabRowControl(RibbonControlKind::Label, 62521, QStringLiteral("Current User: a"));
    QSignalSpy spy(&t.bar, &RibbonBar::CommandExecuted);
    // Each row sets both flags, so the rows for 61502 do not depend on what the row before left
    // behind.
    struct Case {
        int id;
        bool enabled;
        bool visible;
        bool fires;
    } cases[] = {
        { 61502, true, true, true }, { 61502, false, true, false }, { 61502, true, false, false },
        { 62521, true, true, false }, // a label is not a command source
        { 4711, true, true, false }, // unknown id
    };
    for (const Case& c : cases) {
        spy.clear();
        // Setting state for an unknown id would be stored for a later control, as the test above
        // on early state shows. 4711 is therefore left untouched.
        if (t.bar.HasCommand(c.id)) {
            t.bar.SetEnabled(c.id, c.enabled);
            t.bar.SetVisible(c.id, c.visible);
        }
        // The return value and the signal must agree: one signal when Execute returns true, none
        // when it returns false.
        EXPECT_EQ(t.bar.Execute(c.id), c.fires) << c.id;
        EXPECT_EQ(spy.count(), c.fires ? 1 : 0) << c.id;
    }
}

TEST(RibbonBarTest, ClickingACheckBoxShowsTheCommandStateAndLetsTheHandlerDecide)
{
    TwoTabBar t;
    t.bar.show();
    auto* box = qobject_cast<QCheckBox*>(t.bar.FindControl(313));
    ASSERT_TRUE(box);
    int executed = 0;
    QObject::connect(&t.bar, &RibbonBar::CommandExecuted, [&](int id) {
        ++executed;
        EXPECT_EQ(id, 313);
    });
    // The check box toggles itself on a click. The bar must set it back to the command's state,
    // because the click only requests the command.
    box->click();
    EXPECT_EQ(executed, 1);
    EXPECT_FALSE(box->isChecked()); // nobody set the state
    // This handler joins the first one and does what a program would do: it flips the shared
    // state, and the box follows that.
    QObject::connect(&t.bar, &RibbonBar::CommandExecuted,
        [&](int id) { t.bar.SetChecked(id, !t.bar.State(id).checked); });
    box->click();
    EXPECT_TRUE(box->isChecked());
    // The copy on the other tab was not clicked and still has to show the new state.
    for (QWidget* w : t.bar.FindControls(313))
        EXPECT_TRUE(qobject_cast<QCheckBox*>(w)->isChecked());
}

TEST(RibbonBarTest, ComboAndEditCopiesStayInStepAndNotify)
{
    RibbonBar bar(QStringLiteral("The Ribbon"));
    // The same commands are placed on both tabs, so 354 and 352 have two widgets each.
    for (int tab : { 106, 294 }) {
        RibbonGroup* g = bar.AddTab(tab, QString::number(tab))->AddGroup(350, QStringLiteral("S"));
        g->Add(RibbonControlKind::ComboBox, 354, QStringLiteral("Sequence"), { .width = 180 });
        g->Add(RibbonControlKind::Edit, 352, QStringLiteral("Sequential Interval"),
            { .width = 180, .maxLength = 3 });
    }
    // The items are given once per command and reach both combo boxes, as the check of currentText
    // below confirms.
    bar.SetItems(354, { QStringLiteral("A"), QStringLiteral("B") });
    bar.SetCurrentIndex(354, 1);
    const auto combos = bar.FindControls(354);
    ASSERT_EQ(combos.size(), 2u);
    for (QWidget* w : combos)
        EXPECT_EQ(qobject_cast<QComboBox*>(w)->currentText(), QStringLiteral("B"));
    // The list has two items, so index 7 is invalid. It is stored as -1 and not clamped to the
    // last item.
    bar.SetCurrentIndex(354, 7); // out of range: no selection
    EXPECT_EQ(bar.State(354).currentIndex, -1);

    QSignalSpy combo(&bar, &RibbonBar::ComboSelectionChanged);
    auto* first = qobject_cast<QComboBox*>(combos[0]);
    // setCurrentIndex does not send activated, which Qt keeps for choices by the user, so the
    // signal is emitted by hand.
    first->setCurrentIndex(0);
    emit first->activated(0); // what a user's choice sends
    // One signal for one choice: bringing the second copy in line must not be reported as another
    // selection.
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.at(0).at(0).toInt(), 354);
    EXPECT_EQ(qobject_cast<QComboBox*>(combos[1])->currentIndex(), 0);

    QSignalSpy edit(&bar, &RibbonBar::EditTextChanged);
    auto* e = qobject_cast<QLineEdit*>(bar.FindControls(352)[1]);
    EXPECT_EQ(e->maxLength(), 3);
    // Five keys are typed but maxLength is 3, so "12345" ends as "123" and the last two keys
    // change nothing.
    QTest::keyClicks(e, QStringLiteral("12345"));
    EXPECT_EQ(bar.State(352).text, QStringLiteral("123"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(bar.FindControls(352)[0])->text(), QStringLiteral("123"));
    // One notification for each accepted key. The update of the other copy adds none.
    EXPECT_EQ(edit.count(), 3);
}

TEST(RibbonBarTest, SliderCopiesShareThePosition)
{
    RibbonBar bar(QStringLiteral("The Ribbon"));
    for (int tab : { 106, 102 })
        bar.AddTab(tab, QString::number(tab))
            ->AddGroup(561, QStringLiteral("L"))
            ->Add(RibbonControlKind::Slider, 528, QStringLiteral("Speaker Volume"),
                { .minimum = 0, .maximum = 100 });
    bar.SetPosition(528, 40);
    for (QWidget* w : bar.FindControls(528))
        EXPECT_EQ(qobject_cast<QSlider*>(w)->value(), 40);
    QSignalSpy moved(&bar, &RibbonBar::SliderMoved);
    // Stands for a drag by the user. The bar has to take the new position from the signal's
    // argument, since the slider's own value was not changed.
    emit qobject_cast<QSlider*>(bar.FindControls(528)[0])->sliderMoved(70);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(bar.State(528).position, 70);
    // The second slider was not moved itself and gets the 70 from the shared state.
    EXPECT_EQ(qobject_cast<QSlider*>(bar.FindControls(528)[1])->value(), 70);
}

TEST(RibbonBarTest, HiddenTabsCannotBeSelectedAndTabChangesAreReportedOnce)
{
    TwoTabBar t;
    t.bar.AddTab(294, QStringLiteral("Video Wall"));
    QSignalSpy spy(&t.bar, &RibbonBar::CurrentTabChanged);
    // The first tab added is current without any call to SelectTab.
    EXPECT_EQ(t.bar.CurrentTabId(), 106);
    t.bar.SetTabVisible(294, false);
    // A hidden tab and an unknown id are both turned down, and neither sends a signal.
    EXPECT_FALSE(t.bar.SelectTab(294));
    EXPECT_FALSE(t.bar.SelectTab(999));
    EXPECT_TRUE(t.bar.SelectTab(102));
    // Selecting the tab that is already current succeeds but is no change, so the signal count
    // stays at 1.
    EXPECT_TRUE(t.bar.SelectTab(102));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 102);
    EXPECT_EQ(t.bar.CurrentTabId(), 102);
}

TEST(RibbonBarTest, DumpListsVisibleTabsGroupsAndControlsInOrder)
{
    TwoTabBar t;
    t.bar.AddTabRowControl(RibbonControlKind::SmallButton, 62510, QStringLiteral("Switch"));
    t.bar.SetTabVisible(102, false);
    t.bar.SetEnabled(61502, false);
    t.bar.SetChecked(341, true);
    // The arguments are the group id and then the tab id. The tab is needed because group 137
    // exists on both tabs.
    t.bar.FindGroup(137, 106)->SetVisible(false);
    // The columns are tab, group, command, kind, enabled and checked. 61502 was disabled and ends
    // in 0 0; 341 was checked and ends in 1 1. Controls in the tab row come last, with 0 for tab
    // and group. The hidden tab 102 and the hidden group 137 leave no lines.
    EXPECT_EQ(t.bar.Dump(),
        QStringLiteral("106\t127\t61502\tlarge\t0\t0\n"
                       "106\t312\t313\tcheck\t1\t0\n"
                       "106\t312\t341\tcheck\t1\t1\n"
                       "0\t0\t62510\tsmall\t1\t0\n"));
    // Hiding a single command removes its line in the same way.
    t.bar.SetVisible(341, false);
    EXPECT_FALSE(t.bar.Dump().contains(QStringLiteral("\t341\t")));
}

TEST(RibbonBarTest, RemovedControlsLeaveTheGroupAndTheLookup)
{
    RibbonBar bar(QStringLiteral("The Ribbon"));
    RibbonGroup* g
        = bar.AddTab(294, QStringLiteral("Video Wall"))->AddGroup(431, QStringLiteral("M"));
    g->Add(RibbonControlKind::CheckBox, 60001, QStringLiteral("Monitor 1"));
    g->Add(RibbonControlKind::CheckBox, 60002, QStringLiteral("Monitor 2"));
    g->RemoveControl(60001);
    // The order of the remaining ids is part of the comparison, and 60002 is left alone.
    EXPECT_EQ(g->ControlIds(), std::vector<int> { 60002 });
    EXPECT_EQ(bar.FindControl(60001), nullptr);
    // With its last control gone, the command can no longer be run.
    EXPECT_FALSE(bar.Execute(60001));
}

TEST(RibbonBarTest, GroupsCollapseFromTheRightWhenTheTabIsTooWide)
{
    RibbonBar bar(QStringLiteral("The Ribbon"));
    bar.SetIdleUpdateInterval(0);
    RibbonTab* tab = bar.AddTab(106, QStringLiteral("Liveview"));
    std::vector<RibbonGroup*> groups;
    // Command ids are 1000 + 10 * g + c, so the second command of group 3 is 1000 + 30 + 1 = 1031,
    // which is used further down.
    for (int g = 0; g < 4; ++g) {
        groups.push_back(tab->AddGroup(500 + g, QStringLiteral("Group number %1").arg(g)));
        for (int c = 0; c < 3; ++c)
            groups.back()->Add(RibbonControlKind::LargeButton, 1000 + 10 * g + c,
                QStringLiteral("Command %1").arg(c));
    }
    // The width at which all groups fit while open: the sum of their expanded widths with 10
    // pixels added for each, and 40 more in the resize.
    int wide = 0;
    for (RibbonGroup* g : groups)
        wide += g->ExpandedWidth() + 10;
    bar.resize(wide + 40, 140);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Called directly so that the layout is settled for the checks that follow, without waiting
    // for events.
    bar.FitGroups();
    for (RibbonGroup* g : groups)
        EXPECT_FALSE(g->IsCollapsed()) << g->Id();

    // Room for two open groups and two collapsed ones: the last ones collapse.
    bar.resize(groups[0]->ExpandedWidth() + groups[1]->ExpandedWidth() + groups[2]->CollapsedWidth()
            + groups[3]->CollapsedWidth() + 30,
        140);
    // The bar reacts to the new size while events are processed, hence the wait. The last group is
    // awaited, then the others are checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups[3]->IsCollapsed(); }));
    EXPECT_FALSE(groups[0]->IsCollapsed());
    EXPECT_FALSE(groups[1]->IsCollapsed());
    EXPECT_TRUE(groups[2]->IsCollapsed());
    EXPECT_TRUE(groups[3]->CollapseButton()->isVisible());
    EXPECT_TRUE(groups[3]->CollapseButton()->text().startsWith(QStringLiteral("Group number 3")));

    // A collapsed group drops its controls down; they still run their commands.
    QSignalSpy executed(&bar, &RibbonBar::CommandExecuted);
    groups[3]->CollapseButton()->click();
    EXPECT_TRUE(groups[3]->DropDown()->isVisible());
    // The lookup by command id still finds a control while its group is collapsed.
    auto* button = qobject_cast<QToolButton*>(bar.FindControl(1031));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    button->click();
    ASSERT_EQ(executed.count(), 1);
    EXPECT_EQ(executed[0][0].toInt(), 1031);
    // Running a command from the drop-down also closes it.
    EXPECT_FALSE(groups[3]->DropDown()->isVisible());

    bar.resize(wide + 40, 140);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !groups[3]->IsCollapsed(); }));
    EXPECT_FALSE(groups[2]->IsCollapsed());
    // The pointer taken while the group was collapsed is still in use: the control moves back into
    // the open group and is not created anew.
    EXPECT_TRUE(button->isVisible());
}

TEST(RibbonBarTest, EveryTabOpensAtItsStart)
{
    RibbonBar bar(QStringLiteral("The Ribbon"));
    bar.SetIdleUpdateInterval(0);
    // Ids are t * 100 + g, so the tabs use 10600 to 10639 and 10200 to 10239 and share no command.
    for (int t : { 106, 102 }) {
        RibbonTab* tab = bar.AddTab(t, QString::number(t));
        // One group too wide to fit even collapsed alone is not possible; many tiny ones are.
        for (int g = 0; g < 40; ++g)
            tab->AddGroup(t * 100 + g, QStringLiteral("G"))
                ->Add(RibbonControlKind::SmallButton, t * 100 + g, QStringLiteral("x"));
    }
    // 200 pixels are far too few for 40 groups, even collapsed ones, so the page has to scroll.
    bar.resize(200, 140);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    auto* scroller = bar.findChild<QScrollArea*>(QStringLiteral("pages"));
    ASSERT_TRUE(scroller);
    // Without a scroll range the position would be 0 anyway and the last check would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroller->horizontalScrollBar()->maximum() > 0; }));
    // Tab 106 is scrolled to its far end. The tabs share one scroll area, so this position would
    // carry over to tab 102 if the bar did not reset it.
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    ASSERT_TRUE(bar.SelectTab(102));
    EXPECT_EQ(scroller->horizontalScrollBar()->value(), 0);
}
