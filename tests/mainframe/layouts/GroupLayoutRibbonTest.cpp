// The Liveview tab's "Sequence", "Layout" and "Sequential Interval" controls as the operator uses
// them, and the group layouts of the device pane shown or cleared while a click comes in the
// wait for the old streams to stop.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewerManager.h"
#include "mainframe/layouts/SequenceController.h"
#include "platform/core/Waits.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace vyra;

namespace {

class GroupLayoutRibbonTest : public test::ClientFrameFixture {
protected:
    GroupLayoutRibbonTest()
        : ClientFrameFixture(QStringLiteral("group-layout-ribbon"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocksAsAdministrator();
        m_wasHostile = HostileWaits();
        SetHostileWaits(true);
        m_hook = AddHostileWaitHook([this] {
            // One click, in the first wait once streams are being stopped.
            if (!m_click)
                return;
            if (m_stops.Count() == 0)
                return;
            std::exchange(m_click, nullptr)();
        });
    }
    void TearDown() override
    {
        RemoveHostileWaitHook(m_hook);
        SetHostileWaits(m_wasHostile);
        ClientFrameFixture::TearDown();
    }

    CDeviceDlg& Pane() { return *m_frame->Links().DeviceTab().DeviceTab(); }
    RibbonBar& Ribbon() { return *m_frame->GetRibbonBar(); }
    CSeqManager& Groups() { return m_doc->GetSeqManager(); }
    CSeqLayoutInfo& Layout(int group, int layout)
    {
        return *Groups().Groups()[size_t(group)]->Layouts()[size_t(layout)];
    }
    QTreeWidgetItem* LayoutItem(int group, int layout)
    {
        return Pane().FindGroupRootItem()->child(group)->child(layout);
    }

    // A favourite group made in the device pane: one layout per entry, each with the grid
    // command given and the cameras named, placed by double-click.
    struct LayoutPlan {
        int grid;
        std::vector<const char*> cameras;
    };
    void MakeGroup(const std::vector<LayoutPlan>& plans)
    {
        CDeviceDlg& tab = Pane();
        ASSERT_TRUE(tab.FindGroupRootItem());
        tab.Tree()->SelectItem(tab.FindGroupRootItem());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        const int groupIndex = tab.FindGroupRootItem()->childCount() - 1;
        for (const LayoutPlan& plan : plans) {
            tab.Tree()->SelectItem(tab.FindGroupRootItem()->child(groupIndex));
            ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
            QTreeWidgetItem* group = tab.FindGroupRootItem()->child(groupIndex);
            tab.Tree()->SelectItem(group->child(group->childCount() - 1));
            ASSERT_TRUE(Ribbon().Execute(plan.grid));
            for (const char* camera : plan.cameras) {
                tab.Tree()->SelectItem(tab.FindDeviceItem(KeyOf(QString::fromLatin1(camera))));
                tab.OnTreeDoubleClick();
            }
        }
        tab.Tree()->SelectItem(tab.Tree()->topLevelItem(0));
    }
    // The Liveview tab's "Sequential Interval" edit (the first made; the Video Wall tab has its
    // own).
    QLineEdit* IntervalEdit()
    {
        const std::vector<QWidget*> controls = Ribbon().FindControls(cmd::kSequenceInterval);
        if (controls.empty())
            return nullptr;
        if (auto* own = qobject_cast<QLineEdit*>(controls.front()))
            return own;
        return controls.front()->findChild<QLineEdit*>();
    }
    void Arm(std::function<void()> click)
    {
        m_stops.Clear();
        m_click = std::move(click);
    }
    void Choose(int comboId, int index)
    {
        Ribbon().SetCurrentIndex(comboId, index);
        m_frame->OnCommand(comboId, index);
    }

    ManualClock m_tourClock { 1000000 };
    vyrasim::SimCallWatch m_stops { { "Stop" } };
    std::function<void()> m_click;
    int m_hook = 0;
    bool m_wasHostile = false;
};

} // namespace

// A group chosen in "Sequence" shows its first layout and that layout's dwell, whichever layout
// the group chosen before showed.
TEST_F(GroupLayoutRibbonTest, ChosenGroupStartsAtItsFirstLayout)
{
    StartDemo(QSize(1280, 800));
    MakeGroup({ { cmd::kLayout1x1, {} }, { cmd::kLayout1x1, {} }, { cmd::kLayout1x1, {} } });
    MakeGroup({ { cmd::kLayout1x1, {} }, { cmd::kLayout1x1, {} }, { cmd::kLayout1x1, {} } });
    ASSERT_EQ(Groups().Groups().size(), 2u);
    Layout(0, 2).SetTime(22);
    Layout(1, 0).SetTime(11);
    Layout(1, 2).SetTime(33);

    Choose(cmd::kSequenceCombo, 0);
    Choose(cmd::kSequenceLayoutCombo, 2);
    ASSERT_EQ(Ribbon().State(cmd::kSequenceInterval).text, QStringLiteral("22"));
    Choose(cmd::kSequenceCombo, 1);
    EXPECT_EQ(Ribbon().State(cmd::kSequenceLayoutCombo).currentIndex, 0);
    EXPECT_EQ(Ribbon().State(cmd::kSequenceInterval).text, QStringLiteral("11"));
}

// The interval is typed key by key; the value is clamped to 5..600 once the edit is finished,
// the edit then shows what was stored.
TEST_F(GroupLayoutRibbonTest, IntervalIsClampedWhenTheEditIsFinished)
{
    StartDemo(QSize(1280, 800));
    MakeGroup({ { cmd::kLayout1x1, {} } });
    Choose(cmd::kSequenceCombo, 0);
    QLineEdit* edit = IntervalEdit();
    ASSERT_TRUE(edit && edit->isEnabled());
    struct Case {
        const char* typed;
        const char* whileTyping; // the edit before Enter
        const char* shown;
        int stored;
    };
    const Case cases[] = { { "30", "30", "30", 30 }, { "3", "3", "5", 5 }, { "", "", "5", 5 },
        { "0", "0", "5", 5 }, { "x", "x", "5", 5 }, { "999", "600", "600", 600 },
        { "125", "125", "125", 125 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Layout(0, 0).SetTime(77);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.whileTyping));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Ribbon().State(cmd::kSequenceInterval).text, QString::fromLatin1(c.shown));
        EXPECT_EQ(Layout(0, 0).GetTime(), c.stored);
    }
}

// "Delete All" waits while the streams stop. A group layout clicked in the device pane in that
// wait is what is on screen afterwards: the deletion was for the view before and leaves it.
TEST_F(GroupLayoutRibbonTest, DeleteAllLeavesWhatWasChosenInItsWait)
{
    StartDemo(QSize(1280, 800));
    const std::string own = Keys();
    ASSERT_FALSE(own.empty());
    MakeGroup({ { cmd::kLayout1x1, { "Front Door" } }, { cmd::kLayout1x1, { "Server Room" } } });
    ASSERT_EQ(Keys(), own);
    ASSERT_EQ(Layout(0, 0).GetContent()->Devices.size(), 1u);
    ASSERT_EQ(Layout(0, 1).GetContent()->Devices.size(), 1u);

    // From the operator's view, group layout B clicked in the wait.
    Arm([&] { Pane().Tree()->SelectItem(LayoutItem(0, 1)); });
    m_frame->OnCommand(cmd::kDeleteAllLiveviews, {});
    ASSERT_FALSE(m_click) << "no wait";
    EXPECT_EQ(Layout(0, 1).GetContent()->Devices.size(), 1u) << "B keeps its camera";
    EXPECT_EQ(Keys(), "0:" + KeyOf(QStringLiteral("Server Room")).toStdString());

    // Pressed again with nothing clicked, it clears B.
    m_frame->OnCommand(cmd::kDeleteAllLiveviews, {});
    EXPECT_TRUE(Layout(0, 1).GetContent()->Devices.empty());
    EXPECT_EQ(Keys(), "");
    EXPECT_EQ(Layout(0, 0).GetContent()->Devices.size(), 1u);
}

// A group layout on screen, Delete All, and E-map chosen in its wait: the group layout's cells
// are left as they are, and the operator's own tiles kept for Liveview's return are not touched.
TEST_F(GroupLayoutRibbonTest, DeleteAllOfAGroupLayoutLeftForAnotherTabKeepsTheOperatorsTiles)
{
    StartDemo(QSize(1280, 800));
    const std::string own = Keys();
    ASSERT_FALSE(own.empty());
    MakeGroup({ { cmd::kLayout1x1, { "Front Door" } }, { cmd::kLayout1x1, { "Server Room" } } });
    Pane().Tree()->SelectItem(LayoutItem(0, 1));
    ASSERT_EQ(Keys(), "0:" + KeyOf(QStringLiteral("Server Room")).toStdString());
    Arm([&] { Ribbon().SelectTab(kRibbonTabEmap); });
    m_frame->OnCommand(cmd::kDeleteAllLiveviews, {});
    ASSERT_FALSE(m_click) << "no wait";
    ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabEmap);
    EXPECT_EQ(Layout(0, 1).GetContent()->Devices.size(), 1u) << "B keeps its camera";
    ASSERT_TRUE(Ribbon().SelectTab(kRibbonTabLiveview));
    EXPECT_EQ(Keys(), own) << "the operator's own tiles come back";
}

// A group layout clicked in the wait of another's display is the one shown: the display it
// overtook places nothing into its grid.
TEST_F(GroupLayoutRibbonTest, LayoutClickedInAnotherLayoutsWaitIsTheOneShown)
{
    StartDemo(QSize(1280, 800));
    MakeGroup({ { cmd::kLayout2x2, { "Front Door", "Server Room" } },
        { cmd::kLayout1x1, { "Server Room" } } });
    const std::string b = "0:" + KeyOf(QStringLiteral("Server Room")).toStdString();
    Arm([&] { Pane().Tree()->SelectItem(LayoutItem(0, 1)); });
    Pane().Tree()->SelectItem(LayoutItem(0, 0));
    ASSERT_FALSE(m_click) << "no wait";
    EXPECT_EQ(Keys(), b);
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 1);
    EXPECT_EQ(Layout(0, 1).GetContent()->Devices.size(), 1u);
}

// "Enable Sequence" unticked and ticked again in a tour step's wait starts the tour over at its
// first layout; the step it overtook places nothing into it.
TEST_F(GroupLayoutRibbonTest, TourStartedOverInAStepsWaitShowsItsFirstLayout)
{
    StartDemo(QSize(1280, 800));
    MakeGroup({ { cmd::kLayout1x1, { "Front Door" } }, { cmd::kLayout1x1, { "Server Room" } } });
    SequenceController& sequences = *m_frame->Controllers().sequences;
    ManualClock& clock = m_tourClock;
    sequences.Tour().SetClock(clock);
    Choose(cmd::kSequenceCombo, 0);
    ASSERT_TRUE(Ribbon().Execute(cmd::kEnableSequence));
    const std::string first = "0:" + KeyOf(QStringLiteral("Front Door")).toStdString();
    ASSERT_EQ(Keys(), first);
    Arm([&] {
        Ribbon().Execute(cmd::kEnableSequence);
        Ribbon().Execute(cmd::kEnableSequence);
    });
    clock.Advance(uint64_t(sequences.Tour().Dwell()) * 1000 + 2000);
    sequences.CheckSequenceTour(); // timer 0's pass
    ASSERT_FALSE(m_click) << "no wait";
    EXPECT_TRUE(sequences.SequenceBusy());
    EXPECT_EQ(Keys(), first);
    EXPECT_EQ(sequences.Tour().ShownLayoutGUID(), Layout(0, 0).GetGUID());
    Ribbon().Execute(cmd::kEnableSequence);
}

// A camera only a favourite layout showed is no longer marked shown in the tree once the
// operator clicks "My Vyra" and gets the own live view back.
TEST_F(GroupLayoutRibbonTest, MyVyraClickedAfterALayoutUnmarksTheLayoutsCamera)
{
    StartDemo(QSize(1280, 800));
    const std::string own = Keys();
    // A connected NVR channel that is not one of the operator's.
    const char* name = nullptr;
    QString key;
    for (const char* candidate : { "Warehouse", "Dock", "Lobby PTZ", "Corridor" }) {
        key = KeyOf(QString::fromLatin1(candidate));
        if (!key.isEmpty() && own.find(key.toStdString()) == std::string::npos) {
            name = candidate;
            break;
        }
    }
    ASSERT_TRUE(name);
    CDevicePanel* tree = Pane().Tree();
    ASSERT_TRUE(Pane().FindDeviceItem(key));
    const int unshown = CDevicePanel::ItemIcon(Pane().FindDeviceItem(key));
    MakeGroup({ { cmd::kLayout1x1, { name } } });
    QTreeWidgetItem* camera = Pane().FindDeviceItem(key);
    ASSERT_TRUE(camera);
    const auto click = [&](QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        QTest::mouseClick(
            tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree->currentItem() == item; }));
        QApplication::processEvents();
    };
    ASSERT_TRUE(tree->isVisible());
    click(LayoutItem(0, 0));
    ASSERT_EQ(Keys(), "0:" + key.toStdString());
    ASSERT_NE(CDevicePanel::ItemIcon(camera), unshown) << "the layout shows it";
    click(tree->topLevelItem(0));
    EXPECT_EQ(Keys(), own);
    EXPECT_EQ(CDevicePanel::ItemIcon(camera), unshown);
    CDevice* device = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(key, device));
    EXPECT_FALSE(static_cast<CSiteInfo*>(device)->IsPlaying()) << "its stream stopped";
}
