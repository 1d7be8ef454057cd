// A favourite group layout holds a channel of an NVR that lists no channels (it did not answer
// at the start, or a reconnect left it so): the operator closes that channel's cell, or drops
// another camera onto it. What the operator left is what the layout keeps, shown again and after
// a restart; the closed channel does not come back and no second camera hides under the cell.

// The fixture names the device pane's tree.
#include "devicemgmt/DevicePanel.h"
#include "tests/common/DemoOperatorFixture.h"

#include "liveview/CellMenu.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "mainframe/MainFrame.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/VyraTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace vyra;

namespace {

constexpr char kEastNvr[] = "127.0.0.1:18000"; // S-NVR East, whose channel is Gate

struct CellAction {
    const char* name;
    // Cell 0's NVR does not answer at the next start, so the cell is blank when the layout is
    // shown; otherwise the NVR stops listing its channels while Gate's tile is on screen.
    bool unreachableAtStart;
    // What the operator does to cell 0, which Gate holds (Front Door is in cell 1).
    std::function<void(const std::vector<CLiveviewView*>& cells, const QString& frontDoor,
        const QString& serverRoom)>
        act;
    const char* left; // the layout's cells afterwards
};

void PrintTo(const CellAction& action, std::ostream* os)
{
    *os << action.name;
}

class GroupLayoutLostNvrTest : public test::DemoOperatorFixture,
                               public ::testing::WithParamInterface<CellAction> {
protected:
    GroupLayoutLostNvrTest()
        : DemoOperatorFixture(QStringLiteral("group-layout-lost-nvr"))
    {
    }
    QTreeWidgetItem* LayoutItem() const { return m_tab->FindGroupRootItem()->child(0)->child(0); }
    CLayoutContent* Content() const
    {
        CSeqManager& seq = m_doc->GetSeqManager();
        QString groupGuid, layoutGuid;
        CSeqGroupInfo* group = nullptr;
        CSeqLayoutInfo* layout = nullptr;
        if (!seq.GetGroupGUID(0, groupGuid) || !seq.FindGroup(groupGuid, &group)
            || !group->GetLayoutGUID(0, layoutGuid) || !group->FindLayout(layoutGuid, &layout))
            return nullptr;
        return layout->GetContent();
    }
    // "camera#cell" of each binding the layout holds, sorted.
    std::string LayoutCells() const
    {
        QStringList out;
        if (CLayoutContent* content = Content()) {
            for (const auto& entry : content->Devices) {
                QString name = entry->GetName();
                if (CSiteInfo* holder = CLayoutContent::BindingHolder(entry.get()))
                    name = holder->GetName();
                for (const CMonitorCellInfo& b : CLayoutContent::Bindings(entry.get()))
                    out << QStringLiteral("%1#%2").arg(name).arg(b.CellID);
            }
        }
        out.sort();
        return out.join(' ').toStdString();
    }
    void ShowLayoutAgain()
    {
        m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
        m_tab->Tree()->SelectItem(LayoutItem());
    }
    // The program closed and started again on the files it wrote (the demo is not seeded anew).
    void Restart()
    {
        Stop();
        ShowNewFrame(QSize(1400, 900));
        ASSERT_FALSE(HasFatalFailure());
        m_hostileArmed = true;
        m_ribbon = m_frame->GetRibbonBar();
        m_tab = m_frame->Links().DeviceTab().DeviceTab();
        ASSERT_TRUE(m_tab && m_tab->FindGroupRootItem());
    }
};

} // namespace

TEST_P(GroupLayoutLostNvrTest, TheLayoutKeepsWhatTheOperatorLeft)
{
    m_hostileReconnect = false; // its tree reset would leave the group layout
    StartOperating(QSize(1400, 900));
    const QString gate = KeyOf(QStringLiteral("Gate"));
    const QString frontDoor = KeyOf(QStringLiteral("Front Door"));
    const QString serverRoom = KeyOf(QStringLiteral("Server Room"));
    ASSERT_FALSE(gate.isEmpty() || frontDoor.isEmpty() || serverRoom.isEmpty());
    AddGroupLayout(nullptr);
    m_tab->Tree()->SelectItem(LayoutItem());
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    ASSERT_EQ(Cells().size(), 4u);
    ASSERT_TRUE(Cells()[0]->DropDeviceKey(DragFormats::EncodeDeviceKey(gate)));
    ASSERT_TRUE(Cells()[1]->DropDeviceKey(DragFormats::EncodeDeviceKey(frontDoor)));
    ASSERT_EQ(LayoutCells(), "Front Door#1 Gate#0");

    CViewerInfo* tile = nullptr;
    if (GetParam().unreachableAtStart) {
        vyrasim::SimControl::RefuseConnect(kEastNvr, VYRA_INVALIDURL);
        Restart();
        if (HasFatalFailure())
            return;
        m_tab->Tree()->SelectItem(LayoutItem());
        ASSERT_TRUE(WaitPumping([&] { return Cells().size() == 4u; }, 10000));
        EXPECT_FALSE(m_doc->GetViewerManager().FindByCellIndex(0, &tile)) << "a blank cell";
    } else {
        ShowLayoutAgain();
        ASSERT_EQ(Cells().size(), 4u);
        ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(0, &tile) && tile);
        ASSERT_EQ(tile->GetDeviceID().toStdString(), gate.toStdString());
        // What a failed reconnect or modify of the NVR leaves: it lists no channels.
        ASSERT_TRUE(
            m_doc->GetDeviceManager().ClearNVRChannels(gate.section(QLatin1Char('/'), 0, 0)));
    }
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannelShared(gate) == nullptr);
    ASSERT_EQ(LayoutCells(), "Front Door#1 Gate#0");

    GetParam().act(Cells(), frontDoor, serverRoom);
    EXPECT_EQ(LayoutCells(), GetParam().left) << "at once";
    ShowLayoutAgain();
    EXPECT_EQ(LayoutCells(), GetParam().left) << "shown again";

    Restart();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(LayoutCells(), GetParam().left) << "after a restart";
}

INSTANTIATE_TEST_SUITE_P(Cell0, GroupLayoutLostNvrTest,
    ::testing::Values(CellAction { "CloseTheCellOfAChannelNoLongerListed", false,
                          [](const std::vector<CLiveviewView*>& cells, const QString&,
                              const QString&) {
                              EXPECT_TRUE(cells[0]->OnCellCommand(cellcmd::kDisableThis));
                          },
                          "Front Door#1" },
        CellAction { "DropOnTheBlankCellOfAnUnreachableNvr", true,
            [](const std::vector<CLiveviewView*>& cells, const QString&,
                const QString& serverRoom) {
                EXPECT_TRUE(cells[0]->DropDeviceKey(DragFormats::EncodeDeviceKey(serverRoom)));
            },
            "Front Door#1 Server Room#0" },
        CellAction { "MoveATileOntoTheBlankCellOfAnUnreachableNvr", true,
            [](const std::vector<CLiveviewView*>& cells, const QString& frontDoor,
                const QString&) {
                // Front Door's tile dragged from cell 1 and dropped on cell 0.
                DragFormats::CellDragData drag;
                drag.cellIndex = 1;
                drag.sourceSerial = DragFormats::RegisterCell(cells[1]);
                drag.deviceKey = frontDoor;
                drag.viewerId = cells[1]->GetViewerID();
                ASSERT_FALSE(drag.viewerId.isEmpty());
                EXPECT_TRUE(cells[0]->DropCell(DragFormats::EncodeCell(drag)));
            },
            "Front Door#0" }),
    [](const ::testing::TestParamInfo<CellAction>& info) { return std::string(info.param.name); });
