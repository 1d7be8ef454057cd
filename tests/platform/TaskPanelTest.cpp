/*
 * Builds small panels and checks how groups and items are looked up, how disabling a group affects
 * its expansion and its clicks, and when the header toggles it. A group has an id chosen by the
 * caller and a zero-based index from the order of adding. The two are not interchangeable, and the
 * calls here use both.
 */
#include "platform/ui/TaskPanel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

using namespace vyra;

TEST(TaskPanelTest, GroupsAndItemsAreFoundByIdAndIndex)
{
    TaskPanel panel;
    TaskPanelGroup* info = panel.AddGroup(10, QStringLiteral("Device Information"));
    TaskPanelGroup* cam = panel.AddGroup(20, QStringLiteral("Camera Settings"));
    info->AddText(11, QStringLiteral("<b>not markup</b>"));
    auto* slider = new QSlider;
    cam->AddControl(slider, 21);
    EXPECT_EQ(panel.GroupAt(1), cam);
    EXPECT_EQ(panel.GroupAt(2), nullptr);
    EXPECT_EQ(panel.FindGroup(10), info);
    EXPECT_EQ(panel.GroupOfItem(21), cam);
    EXPECT_EQ(cam->FindItem(21), slider);
    EXPECT_EQ(slider->objectName(), QStringLiteral("21"));
    EXPECT_EQ(qobject_cast<QLabel*>(info->FindItem(11))->textFormat(), Qt::PlainText);
}

TEST(TaskPanelTest, DisabledGroupsCollapseOnlyWhenAskedAndSwallowClicks)
{
    TaskPanel panel;
    panel.show();
    TaskPanelGroup* g = panel.AddGroup(1, QStringLiteral("PTZ"));
    auto* link = qobject_cast<QToolButton*>(g->AddLink(2, QStringLiteral("Preset")));
    QSignalSpy clicked(&panel, &TaskPanel::ItemClicked);
    link->click();
    EXPECT_EQ(clicked.count(), 1);

    // The first argument is the index, so 0 means the group with id 1. The last one asks for the
    // collapse; without it a disabled group stays open.
    panel.EnableGroup(0, false, false);
    EXPECT_TRUE(g->IsExpanded());
    panel.EnableGroup(0, false, true);
    EXPECT_FALSE(g->IsExpanded());
    EXPECT_FALSE(g->Widget()->isEnabled());
    // click() does nothing on a disabled button, and a button inside a disabled widget is disabled
    // too, so the count stays at 1.
    link->click();
    EXPECT_EQ(clicked.count(), 1);

    panel.EnableAllGroups(true);
    EXPECT_TRUE(g->IsEnabled());
    EXPECT_FALSE(g->IsExpanded()); // enabling does not expand
    panel.EnableGroup(5, true, true); // no such group: nothing
}

TEST(TaskPanelTest, HeaderTogglesExpandableGroupsOnly)
{
    TaskPanel panel;
    panel.show();
    TaskPanelGroup* g = panel.AddGroup(1, QStringLiteral("Info"));
    QSignalSpy spy(&panel, &TaskPanel::GroupExpandedChanged);
    auto* header = g->Widget()->findChild<QToolButton*>(QStringLiteral("header"));
    header->click();
    EXPECT_FALSE(g->IsExpanded());
    header->click();
    EXPECT_TRUE(g->IsExpanded());
    EXPECT_EQ(spy.count(), 2);
    g->SetExpandable(false);
    header->click();
    EXPECT_TRUE(g->IsExpanded());
}
