// The group part of the device tab: sequence groups and layouts added, deleted, renamed and
// shown from the tree, over a sequence manager of the test's own.
#include "devicemgmt/DeviceDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/GroupItemInfo.h"
#include "devices/DeviceManager.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewerManager.h"
#include "tests/common/RecordingDeviceTabHost.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <utility>

using namespace vyra;

namespace {

class DeviceGroupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
    }
    void TearDown() override
    {
        m_page.reset();
        g_bLoggedOut = 0;
        g_AccountList.clear();
        g_strCurrentUserID.clear();
    }

    QTreeWidgetItem* Root() { return m_page->FindGroupRootItem(); }
    QStringList GroupTexts()
    {
        QStringList out;
        for (int i = 0; Root() && i < Root()->childCount(); ++i) {
            out << Root()->child(i)->text(0);
            for (int j = 0; j < Root()->child(i)->childCount(); ++j)
                out << QStringLiteral(" ") + Root()->child(i)->child(j)->text(0);
        }
        return out;
    }
    // Three groups made through the tree, the first with three layouts.
    void MakeGroups()
    {
        m_page->BuildDeviceTree();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(m_page->AddSequenceGroup());
        for (int i = 0; i < 3; ++i) {
            m_page->Tree()->SelectItem(Root()->child(0));
            ASSERT_TRUE(m_page->AddSequenceLayout());
        }
    }
    void SelectOnly(const QList<QTreeWidgetItem*>& items)
    {
        m_page->Tree()->clearSelection();
        for (QTreeWidgetItem* item : items)
            item->setSelected(true);
    }

    // The operator's mouse on a shown tree.
    void Click(QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers keys = {})
    {
        m_page->Tree()->scrollToItem(item);
        QTest::mouseClick(m_page->Tree()->viewport(), button, keys,
            m_page->Tree()->visualItemRect(item).center());
    }
    // Right-clicks the item and chooses the command when the menu offers it enabled (else the
    // menu is closed); tells whether it was enabled.
    bool ChooseFromMenu(QTreeWidgetItem* item, int command)
    {
        bool enabled = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* action = menu->findChild<QAction*>(QString::number(command));
            enabled = action && action->isEnabled();
            if (!enabled) {
                menu->close();
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
        Click(item, Qt::RightButton);
        return enabled;
    }

    test::RecordingDeviceTabHost m_host;
    std::unique_ptr<CDeviceDlg> m_page;
};

TEST_F(DeviceGroupsTest, AddDeleteAndAddAgainReusesTheFreeNumber)
{
    MakeGroups();
    EXPECT_EQ(GroupTexts(),
        (QStringList { "Favorite Group1", " Layout1", " Layout2", " Layout3", "Favorite Group2",
            "Favorite Group3" }));
    EXPECT_EQ(CDevicePanel::ItemIcon(Root()), devtree::kIconGroupRoot);
    EXPECT_EQ(CDevicePanel::ItemIcon(Root()->child(1)), devtree::kIconGroup);
    EXPECT_EQ(CDevicePanel::ItemIcon(Root()->child(0)->child(0)), devtree::kIconLayout);
    EXPECT_EQ(m_page->GroupItems().size(), 1 + 3 + 3);

    m_page->Tree()->SelectItem(Root()->child(1));
    const int saves = m_host.Count(QStringLiteral("SaveSettings"));
    const int fills = m_host.Count(QStringLiteral("FillSequenceCombos"));
    ASSERT_TRUE(m_page->DeleteSelectedGroup());
    ASSERT_TRUE(m_page->AddSequenceGroup());
    EXPECT_EQ(GroupTexts(),
        (QStringList { "Favorite Group1", " Layout1", " Layout2", " Layout3", "Favorite Group3",
            "Favorite Group2" }));
    EXPECT_EQ(m_host.sequences.GetGroupCount(), 3);
    EXPECT_EQ(m_host.Count(QStringLiteral("SaveSettings")), saves + 2);
    EXPECT_EQ(m_host.Count(QStringLiteral("FillSequenceCombos")), fills + 2);
}

TEST_F(DeviceGroupsTest, WrongItemOrPageDoesNothing)
{
    MakeGroups();
    QTreeWidgetItem* layout = Root()->child(0)->child(0);
    const QStringList before = GroupTexts();
    m_page->Tree()->SelectItem(layout);
    EXPECT_FALSE(m_page->AddSequenceLayout());
    EXPECT_FALSE(m_page->DeleteSelectedGroup());
    m_page->Tree()->SelectItem(Root());
    EXPECT_FALSE(m_page->RenameSelectedGroupItem());
    EXPECT_FALSE(m_page->AddSequenceLayout());
    m_page->Tree()->SelectItem(m_page->Tree()->topLevelItem(0));
    EXPECT_FALSE(m_page->RenameSelectedGroupItem());
    m_page->DeleteSelectedGroupLayouts(); // no layout among the selection
    EXPECT_EQ(GroupTexts(), before);

    // The other pages have no group part: nothing to act on.
    for (int tab : { 137, 102, 294 }) {
        m_host.tab = tab;
        m_page->BuildDeviceTree();
        EXPECT_EQ(Root(), nullptr) << tab;
        EXPECT_FALSE(m_page->AddSequenceGroup()) << tab;
    }
    EXPECT_EQ(m_host.sequences.GetGroupCount(), 3);
}

TEST_F(DeviceGroupsTest, DeletingLayoutsEmptiesTheCellsAndMovesTheSelection)
{
    struct Case {
        QList<int> rows; // layouts of the first group to delete
        QStringList left;
        QString selected; // "" for the device root
    } cases[] = {
        { { 1, 2 }, { " Layout1" }, "Layout1" },
        { { 0, 1, 2 }, {}, "" },
        { { 2 }, { " Layout1", " Layout2" }, "Layout2" },
    };
    for (const Case& c : cases) {
        m_host.sequences.RemoveAll();
        MakeGroups();
        QWidget window;
        QString viewer;
        ASSERT_TRUE(m_host.viewers.AddViewer(
            0, &window, QStringLiteral("gone"), 10, 10, &viewer, false, 0, {}, false));
        QList<QTreeWidgetItem*> items;
        for (int row : c.rows)
            items << Root()->child(0)->child(row);
        SelectOnly(items);
        const int stops = m_host.Count(QStringLiteral("DisableAllLiveview"));
        ASSERT_TRUE(m_page->DeleteSelectedGroupLayouts());
        QStringList left = GroupTexts().mid(1, GroupTexts().size() - 3);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(m_host.viewers.GetCount(), 0);
        EXPECT_EQ(m_host.Count(QStringLiteral("DisableAllLiveview")), stops + c.rows.size());
        QTreeWidgetItem* current = m_page->Tree()->FirstSelectedItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(
            current == m_page->Tree()->topLevelItem(0) ? QString() : current->text(0), c.selected);
        CSeqGroupInfo* group = nullptr;
        ASSERT_TRUE(m_host.sequences.FindGroup(m_host.sequences.Groups()[0]->GetGUID(), &group));
        EXPECT_EQ(group->GetLayoutCount(), c.left.size());
    }
}

// A layout deleted that is not the last of its group: the tree moves to its neighbour without
// a word, and that neighbour is the one chosen, selected and shown for editing, by "Del Layout"
// or by "Delete" of several. A click on it keeps it so.
TEST_F(DeviceGroupsTest, DeletedLayoutLeavesItsNeighbourChosenAndShown)
{
    struct Case {
        QList<int> rows; // clicked in order (the first alone, the others with Ctrl)
        int command;
        QString chosen;
    } cases[] = {
        { { 0 }, 32827, "Layout2" },
        { { 1 }, 32827, "Layout1" },
        { { 0, 1 }, 32817, "Layout3" },
    };
    m_page->resize(300, 400);
    m_page->show();
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.command) + " " + c.chosen.toStdString();
        m_host.sequences.RemoveAll();
        MakeGroups();
        QTreeWidgetItem* group = Root()->child(0);
        for (int i = 0; i < c.rows.size(); ++i)
            Click(group->child(c.rows[i]), Qt::LeftButton,
                i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        ASSERT_NE(m_host.shownLayout, nullptr) << what;
        ASSERT_TRUE(ChooseFromMenu(group->child(c.rows[0]), c.command)) << what;
        ASSERT_EQ(group->childCount(), 3 - c.rows.size()) << what;

        const auto check = [&](const char* when) {
            QTreeWidgetItem* selected = m_page->Tree()->FirstSelectedItem();
            ASSERT_NE(selected, nullptr) << what << when;
            EXPECT_EQ(selected->text(0), c.chosen) << what << when;
            EXPECT_EQ(m_page->Tree()->SelectedCount(), 1) << what << when;
            EXPECT_EQ(m_host.shownLayout, selected) << what << when;
            QString groupGuid, layoutGuid;
            ASSERT_TRUE(m_page->SelectedGroupLayout(groupGuid, layoutGuid)) << what << when;
            EXPECT_EQ(CDevicePanel::GroupData(selected)->m_strID, layoutGuid) << what << when;
        };
        check(" after the delete");
        Click(m_page->Tree()->findItems(c.chosen, Qt::MatchExactly | Qt::MatchRecursive).value(0));
        check(" after a click on it");
    }
}

// "Delete" of several group items deletes layouts: it goes by the right to delete layouts,
// not groups, in the menu and in the command.
TEST_F(DeviceGroupsTest, DeleteOfSeveralLayoutsNeedsTheLayoutDeleteRight)
{
    auto user = std::make_unique<CAccount>(QStringLiteral("user"), QStringLiteral("pw"), 2);
    for (int kind = 0; kind < 42; ++kind)
        user->SetAuthorityByIndex(kind, 1);
    user->SetID(QStringLiteral("user-1"));
    CAccount* account = user.get();
    g_AccountList.push_back(std::move(user));
    ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("user")));
    ASSERT_TRUE(account->HasAuthority_SeqManager_GroupSetting_Del());
    m_page->resize(300, 400);
    m_page->show();
    for (const bool layoutDel : { false, true }) {
        account->SetAuthorityByIndex(22, layoutDel ? 1 : 0);
        ASSERT_EQ(account->HasAuthority_SeqManager_LayoutSetting_Del(), layoutDel);
        m_host.sequences.RemoveAll();
        MakeGroups();
        QTreeWidgetItem* group = Root()->child(0);
        Click(group->child(0));
        Click(group->child(1), Qt::LeftButton, Qt::ControlModifier);
        ASSERT_EQ(m_page->Tree()->SelectedCount(), 2);
        EXPECT_EQ(ChooseFromMenu(group->child(1), 32817), layoutDel) << layoutDel;
        if (!layoutDel)
            m_page->OnPanelCommand(32817); // the command reached some other way
        EXPECT_EQ(m_host.sequences.Groups()[0]->GetLayoutCount(), layoutDel ? 1 : 3) << layoutDel;
    }
}

TEST_F(DeviceGroupsTest, DeleteCommandSurvivesATreeRebuiltWhileTheStreamsStop)
{
    // The streams' stop pumps messages: a modeless dialog's OK (an NVR added) rebuilds the
    // tree meanwhile, freeing every item the command had in hand.
    struct Case {
        QList<int> rows;
        QStringList left;
        QString selected;
    } cases[] = {
        { { 1, 2 }, { " Layout1" }, "Layout1" },
        { { 0, 2 }, { " Layout2" }, "Layout2" },
        { { 0, 1, 2 }, {}, "" },
    };
    for (const Case& c : cases) {
        m_host.sequences.RemoveAll();
        MakeGroups();
        QList<QTreeWidgetItem*> items;
        for (int row : c.rows)
            items << Root()->child(0)->child(row);
        SelectOnly(items);
        m_host.duringDisableAllLiveview = [this] { m_page->BuildDeviceTree(); };
        m_page->OnPanelCommand(32827);
        m_host.duringDisableAllLiveview = nullptr;
        EXPECT_EQ(GroupTexts().mid(1, GroupTexts().size() - 3), c.left);
        CSeqGroupInfo* group = nullptr;
        ASSERT_TRUE(m_host.sequences.FindGroup(m_host.sequences.Groups()[0]->GetGUID(), &group));
        EXPECT_EQ(group->GetLayoutCount(), c.left.size());
        QTreeWidgetItem* current = m_page->Tree()->FirstSelectedItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(
            current == m_page->Tree()->topLevelItem(0) ? QString() : current->text(0), c.selected);
        EXPECT_TRUE(m_host.uiEnabled);
    }
}

TEST_F(DeviceGroupsTest, RenameDialogRenamesTheGroupAndTheLayout)
{
    MakeGroups();
    struct Case {
        QTreeWidgetItem* item;
        QString name;
    } cases[] = { { Root()->child(2), "Lobby" }, { Root()->child(0)->child(1), "Gate view" } };
    for (const Case& c : cases) {
        m_page->Tree()->SelectItem(c.item);
        const int saves = m_host.Count(QStringLiteral("SaveSettings"));
        QTimer::singleShot(0, [name = c.name] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("1154"))->setText(name);
            dialog->findChild<QPushButton*>(QStringLiteral("1155"))->click();
        });
        EXPECT_TRUE(m_page->RenameSelectedGroupItem());
        EXPECT_EQ(c.item->text(0), c.name);
        EXPECT_EQ(m_host.Count(QStringLiteral("SaveSettings")), saves + 1);
    }
    EXPECT_EQ(m_host.sequences.Groups()[2]->GetName(), "Lobby");
    EXPECT_EQ(m_host.sequences.Groups()[0]->Layouts()[1]->GetName(), "Gate view");
    m_page->BuildDeviceTree(); // the names come back from the document
    EXPECT_EQ(GroupTexts().value(2), " Gate view");
    EXPECT_EQ(GroupTexts().value(5), "Lobby");
}

TEST_F(DeviceGroupsTest, ScreenshotForReview)
{
    MakeGroups();
    m_page->resize(260, 320);
    m_page->Tree()->SelectItem(Root()->child(0)->child(1));
    m_page->show();
    EXPECT_TRUE(m_page->grab().save(test::ShotsDir() + QStringLiteral("/devicetab-groups.png")));
}

TEST_F(DeviceGroupsTest, SelectedLayoutIsShownUntilTheDeviceRootOrARebuild)
{
    MakeGroups();
    QTreeWidgetItem* layout = Root()->child(0)->child(1);
    m_page->Tree()->SelectItem(layout);
    EXPECT_EQ(m_host.shownLayout, layout);
    // The live view is kept before the layout takes it (the frame keeps only the operator's
    // own tiles).
    EXPECT_GE(m_host.Count(QStringLiteral("RefreshLiveviewLayouts")), 1);
    QString group, layoutGuid;
    ASSERT_TRUE(m_page->SelectedGroupLayout(group, layoutGuid));
    EXPECT_EQ(group, m_host.sequences.Groups()[0]->GetGUID());
    EXPECT_EQ(layoutGuid, m_host.sequences.Groups()[0]->Layouts()[1]->GetGUID());

    m_page->Tree()->SelectItem(Root()->child(1)); // a group: no layout shown
    EXPECT_EQ(m_host.shownLayout, nullptr);
    m_page->Tree()->SelectItem(m_page->Tree()->topLevelItem(0));
    EXPECT_EQ(m_host.Count(QStringLiteral("ShowLiveviewProfile")), 1);

    // A rebuild or the layout's deletion never leaves the frame a gone item.
    m_page->Tree()->SelectItem(Root()->child(0)->child(1));
    ASSERT_NE(m_host.shownLayout, nullptr);
    m_page->BuildDeviceTree();
    EXPECT_EQ(m_host.shownLayout, nullptr);
    m_page->Tree()->SelectItem(Root()->child(0)->child(2));
    ASSERT_NE(m_host.shownLayout, nullptr);
    ASSERT_TRUE(m_page->DeleteSelectedGroupLayouts());
    // The selection moved to the layout before it, which is shown now.
    EXPECT_EQ(m_host.shownLayout, Root()->child(0)->child(1));
    ASSERT_TRUE(m_page->SelectedGroupLayout(group, layoutGuid));
    EXPECT_EQ(layoutGuid, m_host.sequences.Groups()[0]->Layouts()[1]->GetGUID());
}

// Logged out, clicking a layout neither stores the operator's live view nor shows the layout
// for editing, a group leaves the ribbon alone, and "My Vyra" brings no stored view back.
// Logged in again, the same clicks do all of it.
TEST_F(DeviceGroupsTest, LoggedOutClicksLeaveTheLiveViewAndTheLayoutsAlone)
{
    MakeGroups();
    m_page->resize(300, 400);
    m_page->show();
    CDevicePanel* tree = m_page->Tree();
    QTreeWidgetItem* deviceRoot = tree->topLevelItem(0);
    const QString layout1 = Root()->child(0)->child(0)->text(0);
    const QString layout2 = Root()->child(0)->child(1)->text(0);
    const QString group2 = Root()->child(1)->text(0);
    const auto find = [&](const QString& text) {
        return tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    const QStringList watched { "RefreshLiveviewLayouts", "ShowLiveviewProfile", "ShowNoDeviceInfo",
        "SetSelectedGroupLayout", "EnableDisplayModeGroup", "UpdateSequenceLayoutCombo" };
    struct Case {
        bool loggedOut;
        QString click; // empty: "My Vyra"
        QStringList calls;
    };
    const Case cases[] = {
        { false, layout1,
            { "RefreshLiveviewLayouts", "ShowNoDeviceInfo", "EnableDisplayModeGroup 1",
                "SetSelectedGroupLayout ptr" } },
        { true, layout2, {} },
        { true, group2, {} },
        { true, QString(),
            { "ShowNoDeviceInfo", "SetSelectedGroupLayout null", "EnableDisplayModeGroup 1" } },
        { false, layout2,
            { "RefreshLiveviewLayouts", "ShowNoDeviceInfo", "EnableDisplayModeGroup 1",
                "SetSelectedGroupLayout ptr" } },
        { false, QString(),
            { "ShowNoDeviceInfo", "RefreshLiveviewLayouts", "SetSelectedGroupLayout null",
                "ShowLiveviewProfile", "EnableDisplayModeGroup 1" } },
    };
    for (const Case& c : cases) {
        const QString what = (c.loggedOut ? "logged out, " : "logged in, ")
            + (c.click.isEmpty() ? QStringLiteral("My Vyra") : c.click);
        g_bLoggedOut = c.loggedOut ? 1 : 0;
        QTreeWidgetItem* item = c.click.isEmpty() ? deviceRoot : find(c.click);
        ASSERT_TRUE(item) << what.toStdString();
        tree->scrollToItem(item);
        const QRect rect = tree->visualItemRect(item);
        ASSERT_FALSE(rect.isEmpty()) << what.toStdString();
        m_host.Clear();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QStringList calls;
        for (const QString& call : m_host.calls)
            if (watched.contains(call.section(QLatin1Char(' '), 0, 0)))
                calls << call;
        EXPECT_EQ(calls.join(" | ").toStdString(), c.calls.join(" | ").toStdString())
            << what.toStdString();
    }
    g_bLoggedOut = 0;
}

} // namespace

// Deleting a layout stops the shown streams and waits with events running. The tiles shown
// in that wait (a change of user bringing back the operator's own; a camera placed) play on
// and stay: only the tiles that were stopped go.
TEST_F(DeviceGroupsTest, TilesShownWhileDeletedLayoutsStopStay)
{
    struct Case {
        const char* what;
        bool oldGoesInTheWait; // a change of user: the old tiles go, its own come back
    } cases[] = { { "tiles replaced in the wait", true }, { "a tile added in the wait", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.sequences.RemoveAll();
        m_host.viewers.RemoveAll();
        MakeGroups();
        QWidget window;
        QString layoutTile;
        ASSERT_TRUE(m_host.viewers.AddViewer(
            0, &window, QStringLiteral("layout-cam"), 10, 10, &layoutTile, false, 0, {}, false));
        QString own;
        bool ran = false;
        m_host.duringDisableAllLiveview = [&] {
            if (std::exchange(ran, true))
                return;
            if (c.oldGoesInTheWait)
                m_host.viewers.RemoveAll();
            ASSERT_TRUE(m_host.viewers.AddViewer(
                1, &window, QStringLiteral("own-cam"), 10, 10, &own, false, 0, {}, false));
        };
        SelectOnly({ Root()->child(0)->child(0) });
        ASSERT_TRUE(m_page->DeleteSelectedGroupLayouts());
        m_host.duringDisableAllLiveview = nullptr;
        EXPECT_TRUE(ran);
        EXPECT_EQ(m_host.viewers.GetCount(), 1);
        CViewerInfo* tile = nullptr;
        EXPECT_TRUE(m_host.viewers.HasDevice(QStringLiteral("own-cam")));
        EXPECT_FALSE(m_host.viewers.HasDevice(QStringLiteral("layout-cam")));
        EXPECT_FALSE(m_host.viewers.FindByUUIDText(layoutTile, &tile) && tile);
        m_host.viewers.RemoveAll();
    }
}
