// The favourite groups and their layouts in the device pane of the real main window, for users
// who lack one of the six add, rename and delete rights or from whom the group is hidden: each
// way to the change (the tree's menu, the frame's command) changes nothing for them and does its
// work for a user who holds the right. A tour passes over a layout hidden from the user.
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/UserSwitch.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "liveview/CellGrid.h"
#include "liveview/LayoutCells.h"
#include "liveview/LayoutContent.h"
#include "liveview/LayoutSelection.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "mainframe/layouts/SequenceController.h"
#include "mainframe/live/ILiveGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <set>

using namespace vyra;

namespace {

class GroupRightsEndToEndTest : public test::ClientFrameFixture {
protected:
    GroupRightsEndToEndTest()
        : ClientFrameFixture(QStringLiteral("group-rights"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocksAsAdministrator();
        StartDemo(QSize(1200, 800));
        ASSERT_TRUE(Tab());
    }

    CDeviceDlg* Tab() const { return m_frame->Links().DeviceTab().DeviceTab(); }
    CSeqManager& Groups() const { return m_frame->Document()->GetSeqManager(); }
    CSeqGroupInfo* Group(const QString& id) const
    {
        CSeqGroupInfo* group = nullptr;
        return Groups().FindGroup(id, &group) ? group : nullptr;
    }
    void Select(const QString& groupId, const QString& layoutId = QString())
    {
        QTreeWidgetItem* item = groupId.isEmpty() ? Tab()->FindGroupRootItem()
                                                  : Tab()->FindGroupTreeItem(groupId, layoutId);
        ASSERT_TRUE(item);
        Tab()->Tree()->SelectItem(item);
    }
    // A new group (with `layouts` layouts), made by the Administrator.
    QString MakeGroup(int layouts)
    {
        Select(QString());
        EXPECT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        QString id;
        Groups().GetGroupGUID(unsigned(Groups().GetGroupCount() - 1), id);
        for (int i = 0; i < layouts; ++i) {
            Select(id);
            EXPECT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
        }
        EXPECT_EQ(Group(id)->GetLayoutCount(), layouts);
        return id;
    }
    QString LayoutOf(const QString& groupId, int index) const
    {
        QString id;
        Group(groupId)->GetLayoutGUID(unsigned(index), id);
        return id;
    }
    // Runs the command and tells whether the rename dialog came up (it is closed at once).
    static bool DialogCameUp(const std::function<void()>& command)
    {
        bool opened = false;
        QObject guard;
        QTimer::singleShot(0, &guard, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                opened = true;
                dialog->close();
            }
        });
        command();
        QApplication::processEvents();
        return opened;
    }
};

TEST_F(GroupRightsEndToEndTest, EachGroupChangeNeedsItsRightAndAGroupNotHidden)
{
    struct Row {
        const char* name;
        int right;
        int layouts; // of the row's own group
        // Selects what the command acts on and runs it; true when the change was made.
        std::function<bool(const QString& group)> act;
    };
    const auto menu = [this](int id) { Tab()->OnPanelCommand(id); };
    const Row rows[] = {
        { "add group, menu", 17, 0,
            [&, this](const QString& g) {
                const int before = Groups().GetGroupCount();
                Select(QString());
                menu(32818);
                return Groups().GetGroupCount() > before;
            } },
        { "add group, frame", 17, 0,
            [this](const QString&) {
                const int before = Groups().GetGroupCount();
                Select(QString());
                m_frame->OnCommand(cmd::kAddSequenceGroup, {});
                return Groups().GetGroupCount() > before;
            } },
        { "rename group, menu", 18, 0,
            [&, this](const QString& g) {
                Select(g);
                return DialogCameUp([&] { menu(32829); });
            } },
        { "delete group, menu", 19, 0,
            [&, this](const QString& g) {
                Select(g);
                menu(32826);
                return Group(g) == nullptr;
            } },
        { "add layout, menu", 20, 0,
            [&, this](const QString& g) {
                Select(g);
                menu(32819);
                return Group(g)->GetLayoutCount() == 1;
            } },
        { "add layout, frame", 20, 0,
            [this](const QString& g) {
                Select(g);
                m_frame->OnCommand(cmd::kAddSequenceLayout, {});
                return Group(g)->GetLayoutCount() == 1;
            } },
        { "rename layout, menu", 21, 1,
            [&, this](const QString& g) {
                Select(g, LayoutOf(g, 0));
                return DialogCameUp([&] { menu(32831); });
            } },
        { "delete layout, menu", 22, 2,
            [&, this](const QString& g) {
                Select(g, LayoutOf(g, 0));
                menu(32827);
                return Group(g)->GetLayoutCount() == 1;
            } },
        { "delete layout, frame", 22, 2,
            [this](const QString& g) {
                Select(g, LayoutOf(g, 0));
                m_frame->OnCommand(cmd::kDelSequenceLayout, {});
                return Group(g)->GetLayoutCount() == 1;
            } },
    };
    test::AddPowerUser(QStringLiteral("all"));
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString suffix = QString::number(++n);
        test::SwitchUser(*m_frame, DefaultAccountName(), QStringLiteral("root"));
        const QString group = MakeGroup(row.layouts);
        test::AddPowerUser(QStringLiteral("without") + suffix, { { row.right } });
        // The group and its layouts hidden, as the account dialog stores an unticked group.
        QStringList hidden { group };
        for (int i = 0; i < row.layouts; ++i)
            hidden << group + QLatin1Char('/') + LayoutOf(group, i);
        test::AddPowerUser(QStringLiteral("hidden") + suffix, { {}, {}, hidden, { group } });

        // A new group is hidden from no one.
        const bool onGroup = row.right != 17;
        for (const char* refused : { "without", "hidden" }) {
            if (!onGroup && QLatin1String(refused) == QLatin1String("hidden"))
                continue;
            test::SwitchUser(*m_frame, QLatin1String(refused) + suffix, QStringLiteral("pw"));
            EXPECT_FALSE(row.act(group)) << refused;
            ASSERT_TRUE(Group(group)) << refused;
            EXPECT_EQ(Group(group)->GetLayoutCount(), row.layouts) << refused;
        }
        test::SwitchUser(*m_frame, QStringLiteral("all"), QStringLiteral("pw"));
        EXPECT_TRUE(row.act(group)) << "with the right";
    }
}

TEST_F(GroupRightsEndToEndTest, ATourPassesOverALayoutHiddenFromTheUser)
{
    // Two layouts told apart by their grids: one cell, and nine.
    const QString group = MakeGroup(2);
    const QString hidden = LayoutOf(group, 1);
    for (int i = 0; i < 2; ++i) {
        CLayoutCells cells;
        ASSERT_TRUE(cells.MakeGrid(i == 0 ? 1 : 3));
        Group(group)->Layouts()[size_t(i)]->GetContent()->Grid.Cells
            = CCellGrid::FromLayoutCells(cells);
    }
    test::AddPowerUser(QStringLiteral("b"), { {}, {}, { group + QLatin1Char('/') + hidden } });
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    SequenceController& tours = *m_frame->Controllers().sequences;
    tours.FillSequenceCombos();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    const int last = int(ribbon->State(cmd::kSequenceCombo).items.size()) - 1;
    ASSERT_EQ(ribbon->State(cmd::kSequenceCombo).items.value(last), Group(group)->GetName());
    ribbon->SetCurrentIndex(cmd::kSequenceCombo, last);
    m_frame->OnCommand(cmd::kSequenceCombo, last);

    // The tour goes round twice; the grid on screen after each step is noted.
    ASSERT_TRUE(m_frame->OnCommand(cmd::kEnableSequence, {}));
    ASSERT_TRUE(tours.SequenceBusy());
    std::set<int> grids;
    for (int i = 0; i < 4; ++i) {
        grids.insert(m_frame->Links().LiveGrid().LayoutSelection().m_nCellCount);
        tours.StepSequence();
    }
    EXPECT_EQ(grids, std::set<int> { 1 });
}

} // namespace
