// A favourite group layout shown to a user who may not use one of its cameras: that camera's cell
// stays taken (its tile bound hidden, never played), so no camera this user places takes the cell
// and writes itself into another account's layout.
#include "tests/common/DemoOperatorFixture.h"
#include "tests/common/UserSwitch.h"

#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "mainframe/MainFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vyra;

namespace {

struct Door {
    const char* name;
    bool refusedOnCell0; // a drop on the cell is refused; a double click goes elsewhere
    // Places `camera` while the denied camera holds cell 0.
    std::function<void(CDeviceDlg&, CLiveviewView* cell0, CSiteInfo*)> place;
};

class GroupDeniedCellTest : public test::DemoOperatorFixture,
                            public ::testing::WithParamInterface<Door> {
protected:
    GroupDeniedCellTest()
        : DemoOperatorFixture(QStringLiteral("group-denied-cell"))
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
    QStringList LayoutCells() const
    {
        QStringList out;
        for (const auto& entry : Content()->Devices) {
            QString name = entry->GetName();
            if (CSiteInfo* holder = CLayoutContent::BindingHolder(entry.get()))
                name = holder->GetName();
            for (const CMonitorCellInfo& b : CLayoutContent::Bindings(entry.get()))
                out << QStringLiteral("%1#%2").arg(name).arg(b.CellID);
        }
        out.sort();
        return out;
    }
    QString KeyAt(int cell) const
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) && tile ? tile->GetDeviceID()
                                                                              : QString();
    }
};

} // namespace

// The Administrator's layout holds Front Door in cell 0; user b may not use it. b selects the
// layout and places Server Room: never in cell 0, and the layout's cell 0 keeps Front Door alone.
TEST_P(GroupDeniedCellTest, ACellOfADeniedCameraIsNotTaken)
{
    StartOperating(QSize(1400, 900));
    CSiteInfo* denied = Camera(QStringLiteral("Front Door"));
    CSiteInfo* mine = Camera(QStringLiteral("Server Room"));
    ASSERT_TRUE(denied && mine);
    AddGroupLayout(nullptr);
    m_tab->Tree()->SelectItem(LayoutItem());
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout2x2));
    m_tab->Tree()->SelectItem(m_tab->FindDeviceItem(denied->GetFullID()));
    m_tab->OnTreeDoubleClick();
    ASSERT_EQ(LayoutCells().join(' ').toStdString(), "Front Door#0");
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));

    test::PutPowerUser(QStringLiteral("b"), {}, { denied->GetFullID() });
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    m_tab->Tree()->SelectItem(LayoutItem());
    ASSERT_TRUE(WaitPumping([&] { return Cells().size() == 4u; }, 10000));
    EXPECT_EQ(KeyAt(0).toStdString(), denied->GetFullID().toStdString())
        << "the denied camera's cell looks free";
    CViewerInfo* hidden = nullptr;
    if (m_doc->GetViewerManager().FindByCellIndex(0, &hidden) && hidden) {
        EXPECT_FALSE(hidden->IsLiveAllowed()) << "bound hidden";
    }

    CLiveviewView* cell0 = Cells().at(0);
    if (GetParam().refusedOnCell0)
        EXPECT_FALSE(cell0->DropDeviceKey(DragFormats::EncodeDeviceKey(mine->GetFullID())));
    else
        GetParam().place(*m_tab, cell0, mine);
    EXPECT_EQ(KeyAt(0).toStdString(), denied->GetFullID().toStdString());
    const QStringList cells = LayoutCells();
    EXPECT_FALSE(cells.contains(QStringLiteral("Server Room#0"))) << cells.join(' ').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("Front Door#0"))) << cells.join(' ').toStdString();
    if (!GetParam().refusedOnCell0) {
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
            [](const QString& c) { return c.startsWith(QLatin1String("Server Room#")); }))
            << "placed in a free cell: " << cells.join(' ').toStdString();
        EXPECT_NE(KeyAt(1) + KeyAt(2) + KeyAt(3), QString()) << "shown in a free cell";
    }
    EXPECT_FALSE(denied->IsPlaying()) << "the hidden tile never plays";
}

INSTANTIATE_TEST_SUITE_P(Doors, GroupDeniedCellTest,
    ::testing::Values(Door { "TreeDoubleClick", false,
                          [](CDeviceDlg& tab, CLiveviewView*, CSiteInfo* camera) {
                              tab.Tree()->SelectItem(tab.FindDeviceItem(camera->GetFullID()));
                              tab.OnTreeDoubleClick();
                          } },
        Door { "DropOnTheCell", true, {} }),
    [](const ::testing::TestParamInfo<Door>& info) { return std::string(info.param.name); });
