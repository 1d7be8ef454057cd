// A favourite layout shown while the operator's live view is paged on (the single view on its
// fifth cell): the layout's grid starts at its own first cell, so its cameras are on screen and a
// camera dropped into it is kept under the cell it was dropped on; the operator's page comes back
// with the operator's tiles.
#include "tests/common/DemoOperatorFixture.h"

#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewPageInfo.h"
#include "mainframe/MainFrame.h"
#include "mainframe/layouts/SequenceController.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace vyra;

namespace {

struct Door {
    const char* name;
    bool tour; // the layout is shown by "Enable Sequence", else by a click on its tree item
};

const QStringList kStored
    = { QStringLiteral("Front Door"), QStringLiteral("Lobby PTZ"), QStringLiteral("Server Room"),
          QStringLiteral("Back Yard") };

class GroupLayoutFromLaterPageTest : public test::DemoOperatorFixture,
                                     public ::testing::WithParamInterface<Door> {
protected:
    GroupLayoutFromLaterPageTest()
        : DemoOperatorFixture(QStringLiteral("group-layout-later-page"))
    {
    }
    QTreeWidgetItem* LayoutItem() const { return m_tab->FindGroupRootItem()->child(0)->child(0); }
    CLayoutContent* Content() const
    {
        const auto& groups = m_doc->GetSeqManager().Groups();
        if (groups.empty() || groups.front()->Layouts().empty())
            return nullptr;
        return groups.front()->Layouts().front()->GetContent();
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
    // The cell index of each cell on screen and the key of the tile it holds.
    std::string Shown() const
    {
        std::string out;
        for (CLiveviewView* cell : Cells()) {
            CViewerInfo* tile = TileAt(cell);
            out += std::to_string(cell->GetCellIndex()) + ":"
                + (tile ? tile->GetDeviceID().toStdString() : std::string("-")) + " ";
        }
        return out;
    }
    void DoubleClick(const QString& name)
    {
        m_tab->Tree()->SelectItem(m_tab->FindDeviceItem(KeyOf(name)));
        m_tab->OnTreeDoubleClick();
    }
};

} // namespace

TEST_P(GroupLayoutFromLaterPageTest, LayoutShowsItsCamerasInItsOwnCells)
{
    StartOperating(QSize(1400, 900));
    // Layout1: 2 x 2 with four cameras in its four cells.
    AddGroupLayout(nullptr);
    m_tab->Tree()->SelectItem(LayoutItem());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_ribbon->Execute(cmd::kLayout2x2); }, 60000));
    for (const QString& name : kStored)
        DoubleClick(name);
    ASSERT_EQ(LayoutCells().join(' ').toStdString(),
        "Back Yard#3 Front Door#0 Lobby PTZ#1 Server Room#2");

    // The operator's own view: the single view, ">" four times (the fifth cell).
    m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout1x1));
    QApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
        m_doc->GetPageInfo().NextPage(); // the ">" button
        QApplication::processEvents();
    }
    ASSERT_EQ(Cells().size(), 1u);
    ASSERT_EQ(Cells().front()->GetCellIndex(), 4);

    SequenceController& sequences = *m_frame->Controllers().sequences;
    if (GetParam().tour)
        ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
    else
        m_tab->Tree()->SelectItem(LayoutItem());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cells().size() == 4u; }, 60000));
    std::string expected;
    for (int cell = 0; cell < 4; ++cell)
        expected += std::to_string(cell) + ":" + KeyOf(kStored[cell]).toStdString() + " ";
    EXPECT_EQ(Shown(), expected);
    EXPECT_TRUE(ShowsPicture(Cells().front())) << Shown();

    if (!GetParam().tour) {
        // A camera dropped on the last cell takes that cell of the layout.
        CLiveviewView* last = Cells().back();
        ASSERT_TRUE(last->DropDeviceKey(DragFormats::EncodeDeviceKey(KeyOf("Loading Bay"))));
        EXPECT_EQ(LayoutCells().join(' ').toStdString(),
            "Front Door#0 Loading Bay#3 Lobby PTZ#1 Server Room#2");
    }

    // The operator's tiles again, on the operator's page.
    if (GetParam().tour) {
        ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
        ASSERT_FALSE(sequences.IsSequenceChecked());
    } else {
        m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cells().size() == 1u; }, 60000));
    EXPECT_EQ(Cells().front()->GetCellIndex(), 4) << "the operator's fifth cell";
}

INSTANTIATE_TEST_SUITE_P(Doors, GroupLayoutFromLaterPageTest,
    ::testing::Values(Door { "LayoutClicked", false }, Door { "SequenceEnabled", true }),
    [](const ::testing::TestParamInfo<Door>& info) { return std::string(info.param.name); });
