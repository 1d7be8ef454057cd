// Two direct cameras at one address on different ports, with the same name, login, MAC and model:
// the operator drops one, then the other, into cells of a favourite group layout. Each keeps its
// own cell, in the layout and on screen when it is shown again, and closing one's cell leaves the
// other's.

// The fixture names the device pane's tree.
#include "devicemgmt/DevicePanel.h"
#include "tests/common/DemoOperatorFixture.h"

#include "liveview/CellMenu.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "mainframe/MainFrame.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyra;

namespace {

class GroupLayoutLookalikeTest : public test::DemoOperatorFixture {
protected:
    GroupLayoutLookalikeTest()
        : DemoOperatorFixture(QStringLiteral("group-layout-lookalike"))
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
    // "key#cell" of each binding the layout holds, in entry order.
    std::string LayoutCells() const
    {
        QStringList out;
        for (const auto& entry : Content()->Devices)
            for (const CMonitorCellInfo& b : CLayoutContent::Bindings(entry.get()))
                out << QStringLiteral("%1#%2").arg(entry->GetID()).arg(b.CellID);
        return out.join(' ').toStdString();
    }
    QString KeyAt(int cell) const
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) && tile ? tile->GetDeviceID()
                                                                              : QString();
    }
    // Another tree item, then the layout again: the layout is shown from what it holds.
    void ShowLayoutAgain()
    {
        m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
        m_tab->Tree()->SelectItem(LayoutItem());
    }
};

} // namespace

TEST_F(GroupLayoutLookalikeTest, EachCameraKeepsItsOwnCell)
{
    m_hostileReconnect = false; // its tree reset would leave the group layout
    StartOperating(QSize(1400, 900));
    CSiteInfo* a = Camera(QStringLiteral("Front Door"));
    CSiteInfo* b = Camera(QStringLiteral("Server Room"));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->GetIP(), b->GetIP());
    ASSERT_NE(a->GetPort(0), b->GetPort(0));
    // B is added under A's name, with A's login, MAC and model.
    b->SetName(a->GetName());
    b->SetMAC(a->GetMAC());
    b->SetModelName(a->GetModelName());
    b->SetUsername(a->GetUsername());
    b->SetPassword(a->GetPassword());
    const QString keyA = a->GetFullID();
    const QString keyB = b->GetFullID();
    ASSERT_NE(keyA, keyB);

    AddGroupLayout(nullptr);
    m_tab->Tree()->SelectItem(LayoutItem());
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    ASSERT_EQ(Cells().size(), 4u);
    ASSERT_TRUE(Cells()[0]->DropDeviceKey(DragFormats::EncodeDeviceKey(keyA)));
    ASSERT_TRUE(Cells()[1]->DropDeviceKey(DragFormats::EncodeDeviceKey(keyB)));
    const std::string both = (keyA + "#0 " + keyB + "#1").toStdString();
    EXPECT_EQ(LayoutCells(), both);

    ShowLayoutAgain();
    EXPECT_EQ(KeyAt(0).toStdString(), keyA.toStdString());
    EXPECT_EQ(KeyAt(1).toStdString(), keyB.toStdString());

    // Closing B's cell takes B from the layout; A keeps its cell.
    ASSERT_EQ(Cells().size(), 4u);
    ASSERT_TRUE(Cells()[1]->OnCellCommand(cellcmd::kDisableThis));
    EXPECT_EQ(LayoutCells(), (keyA + "#0").toStdString());
    ShowLayoutAgain();
    EXPECT_EQ(KeyAt(0).toStdString(), keyA.toStdString());
    EXPECT_EQ(KeyAt(1), QString());
}
