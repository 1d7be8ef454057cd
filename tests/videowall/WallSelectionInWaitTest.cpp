// The Video Wall tab's waits (a monitor switch stopping the shown cameras) meet a selection the
// operator makes in them: the root item, the tab left and entered again. What was waiting never
// writes its monitor's grid or cameras over what the selection made.
#include "tests/videowall/WallFrameFixture.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "liveview/CellGrid.h"
#include "liveview/LiveviewView.h"
#include "platform/ui/DragFormats.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace vyra;

namespace {

class WallSelectionInWaitTest : public WallFrameTest {
protected:
    // The cells the server's copy stores for a monitor's grid, and the cameras bound to it.
    std::pair<size_t, size_t> Stored(CMatrixInfo* server, const QString& monitor)
    {
        QString id, guid;
        int mode = 0, shown = 1;
        CCellGrid grid;
        std::vector<CDevice*> bound;
        if (!server->GetConfig().GetMonitorByName(monitor, id, guid, mode, shown))
            return {};
        server->GetConfig().GetMonitorCells(guid, grid);
        server->GetConfig().GetMonitorDevices(guid, bound);
        return { grid.Cells.size(), bound.size() };
    }
    // The layouts of one cell the server got for that monitor from the from-th document on.
    int OneCellGridsSent(const QString& monitor, int from)
    {
        int found = 0;
        const QStringList all = m_fake->Documents();
        for (int i = from; i < all.size(); ++i)
            if (all[i].contains(QStringLiteral("Name=\"%1\"").arg(monitor))
                && all[i].count(QStringLiteral("<Cell ")) == 1)
                ++found;
        return found;
    }
    bool AllPlaying()
    {
        return WaitPumping(
            [&] {
                CViewerManager& viewers = m_doc->GetViewerManager();
                for (int i = 0; i < viewers.GetCount(); ++i) {
                    CViewerInfo* tile = nullptr;
                    CSiteInfo* camera = nullptr;
                    if (viewers.GetAt(i, &tile) && tile && !tile->GetDeviceID().isEmpty()
                        && (!m_doc->GetDeviceManager().FindChannel(tile->GetDeviceID(), camera)
                            || !camera || !camera->IsPlaying()))
                        return false;
                }
                return viewers.GetCount() > 0;
            },
            10000);
    }
};

} // namespace

// Wall A's cameras play; Wall B (3 x 3, with cameras) is chosen in the Monitor combo and, while
// Wall A's cameras stop, the operator clicks the tree's root or leaves the tab and comes back.
// The one-cell grid that leaves on screen is not Wall B's: the wall gets no one-cell layout for
// it and Wall B keeps its cells and cameras.
TEST_F(WallSelectionInWaitTest, ARootSelectedInAMonitorSwitchLeavesThatMonitorsGrid)
{
    // The camera of Wall B's sequence layout is bound to Wall B's last cell too.
    CMatrixInfo* server = StartDemoWallSession(true, [](FakeWallServer::Options& options) {
        const QByteArray inLayout(
            "<Position MonitorGUID=\"{B0000000-0000-4000-8000-00000000000B}\" CellID=\"0\" "
            "IsSeq=\"1\"");
        ASSERT_TRUE(options.config.contains(inLayout));
        options.config.replace(inLayout,
            "<Position MonitorGUID=\"{B0000000-0000-4000-8000-00000000000B}\" CellID=\"8\" "
            "IsSeq=\"0\" SeqGUID=\"\"/>"
                + inLayout);
    });
    ASSERT_TRUE(server);
    const struct {
        const char* what;
        std::function<void()> entry;
    } cases[] = {
        { "the root item clicked", [this] { Tree().setCurrentItem(Tree().Root()); } },
        { "the tab left and entered again",
            [this] {
                Ribbon().SelectTab(kRibbonTabLiveview);
                Ribbon().SelectTab(kRibbonTabVideoWall);
            } },
    };
    const auto wallB = Stored(server, QStringLiteral("Wall B"));
    ASSERT_EQ(wallB.first, 9u);
    ASSERT_GT(wallB.second, 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree().setCurrentItem(Find(server->GetName()));
        m_frame->OnCommand(cmd::kMonitorCombo, 0);
        QApplication::processEvents();
        ASSERT_EQ(Cells().size(), 4u);
        ASSERT_TRUE(AllPlaying());
        const int before = int(m_fake->Documents().size());
        ASSERT_TRUE(RunInsideAWait([this] { m_frame->OnCommand(cmd::kMonitorCombo, 1); },
            c.entry, [this] { return StopsRun(); }))
            << "no wait inside the stops";
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_EQ(Stored(server, QStringLiteral("Wall B")), wallB);
        EXPECT_EQ(OneCellGridsSent(QStringLiteral("Wall B"), before), 0);
        EXPECT_LE(Cells().size(), 1u) << "the root's grid stays";
    }
}

// Wall A's cameras play; the sequence layout Entrances (Gate in its cell) is selected in the
// tree and, while Wall A's cameras stop for it, the operator clicks the tree's root. The root's
// empty one-cell grid stays: Gate is neither shown in it nor sent to the wall.
TEST_F(WallSelectionInWaitTest, ARootSelectedInAWallLayoutsDisplayLeavesTheRootsGrid)
{
    CMatrixInfo* server = StartDemoWallSession(true);
    ASSERT_TRUE(server);
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    ASSERT_TRUE(WaitPumping([&] { return Cells().size() == 4u; }, 10000));
    ASSERT_TRUE(AllPlaying());
    const int before = int(m_fake->Documents().size());
    ASSERT_TRUE(RunInsideAWait(
        [this] { Tree().setCurrentItem(Find(QStringLiteral("Entrances"))); },
        [this] { Tree().setCurrentItem(Tree().Root()); }, [this] { return StopsRun(); }))
        << "no wait inside the stops";
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_EQ(Tree().currentItem(), Tree().Root());
    CViewerManager& viewers = m_doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(viewers.GetAt(i, &tile) && tile);
        EXPECT_TRUE(tile->GetDeviceID().isEmpty()) << tile->GetDeviceID().toStdString();
    }
    const QStringList sent = m_fake->Documents().mid(before);
    for (const QString& doc : sent)
        EXPECT_FALSE(doc.contains(QStringLiteral("<Devices>"))) << doc.toStdString();
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate"));
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->IsPlaying());
}

// A second server whose port is closed is connected; while its Connect waits the operator
// selects the connected server's monitor Wall B. Its failure leaves that selection: the tree
// keeps Wall B, as the grid and the Monitor combo do.
TEST_F(WallSelectionInWaitTest, AnItemSelectedWhileAConnectWaitsStaysSelectedWhenItFails)
{
    CMatrixInfo* first = StartDemoWallSession(true);
    ASSERT_TRUE(first);
    quint16 closed = 0;
    {
        vyra::test::ScriptedTcpServer gone;
        closed = gone.Port();
    }
    QString id;
    auto* second = static_cast<CMatrixInfo*>(Servers().Add(CMatrixDevice::kKindServer, id));
    second->SetName(QStringLiteral("Closed server"));
    second->SetIP(QStringLiteral("127.0.0.1"));
    second->SetPort(QString::number(closed));
    second->SetUsername(QStringLiteral("admin"));
    second->SetPassword(QStringLiteral("admin"));
    Wall().WallPane()->RebuildTree();
    Tree().setCurrentItem(Find(second->GetName()));
    MessageBox::ClearShownTexts();
    ASSERT_TRUE(RunInsideAWait([this] { m_frame->OnCommand(cmd::kWallConnect, {}); },
        [this] { Tree().setCurrentItem(Find(QStringLiteral("Wall B"))); },
        [second] { return second->IsConnecting(); }))
        << "no wait inside the connect";
    ASSERT_FALSE(second->IsConnected());
    EXPECT_EQ(MessageBox::ShownTexts().size(), 1) << "told why";
    ASSERT_NE(Tree().currentItem(), nullptr);
    EXPECT_EQ(Tree().currentItem()->text(0).toStdString(), "Wall B");
    ASSERT_TRUE(WaitPumping([&] { return Cells().size() == 9u; }, 10000));
    const RibbonCommandState& combo = Ribbon().State(cmd::kMonitorCombo);
    ASSERT_GE(combo.currentIndex, 0);
    EXPECT_EQ(combo.items.value(combo.currentIndex), QStringLiteral("Wall B"));
}

// Wall A (Lobby PTZ, Gate) switched to Wall B, which shows Gate again: Gate plays on through
// the switch's stops. The root clicked inside those stops drops the grid; Gate stops once the
// running stops have ended, never beside them.
TEST_F(WallSelectionInWaitTest, ARootSelectedInAMonitorSwitchStopsItsCamerasAfterTheStops)
{
    CMatrixInfo* server = StartDemoWallSession(true, [](FakeWallServer::Options& options) {
        const QByteArray inLayout(
            "<Position MonitorGUID=\"{B0000000-0000-4000-8000-00000000000B}\" CellID=\"0\" "
            "IsSeq=\"1\"");
        ASSERT_TRUE(options.config.contains(inLayout));
        options.config.replace(inLayout,
            "<Position MonitorGUID=\"{B0000000-0000-4000-8000-00000000000B}\" CellID=\"8\" "
            "IsSeq=\"0\" SeqGUID=\"\"/>"
                + inLayout);
    });
    ASSERT_TRUE(server);
    Tree().setCurrentItem(Find(server->GetName()));
    m_frame->OnCommand(cmd::kMonitorCombo, 0);
    QApplication::processEvents();
    ASSERT_TRUE(AllPlaying());
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate"));
    ASSERT_NE(gate, nullptr);
    bool playedInsideTheStops = false;
    ASSERT_TRUE(RunInsideAWait([this] { m_frame->OnCommand(cmd::kMonitorCombo, 1); },
        [&] {
            Tree().setCurrentItem(Tree().Root());
            playedInsideTheStops = StopsRun() && gate->IsPlaying();
        },
        [this] { return StopsRun(); }))
        << "no wait inside the stops";
    EXPECT_TRUE(playedInsideTheStops) << "stopped beside the running stops";
    EXPECT_TRUE(WaitPumping([&] { return !StopsRun() && !gate->IsPlaying(); }, 10000))
        << "still streaming without a tile";
}

// A camera dropped on a cell of a wall sequence layout goes into that layout as dropped, also
// when only the wall knows it and the device tree has another camera selected.
namespace wall_layout_drop {

const char* const kStairsId = "{E0000000-0000-4000-8000-000000000077}";

// Adds to the wall a direct camera "Stairs" the client lacks, in cell 0 of layout "Yard".
void AddStairsToYard(FakeWallServer::Options& options)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(options.config.constData(), size_t(options.config.size())));
    pugi::xml_node nvs = doc.document_element().child("Devices").append_child("NVS");
    nvs.append_attribute("type") = "1";
    nvs.append_attribute("id") = kStairsId;
    pugi::xml_node site = nvs.append_child("SITE");
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>> {
             { "dis", "Stairs" }, { "mac", "00:1B:FE:21:00:77" }, { "id", kStairsId },
             { "ip", "192.168.1.77" }, { "port", "80" }, { "ch", "0" }, { "model", "VS-B 10" },
             { "Account", "admin" }, { "Password", "admin" }, { "PluginName", "Mollavex" } })
        site.append_attribute(name) = value;
    pugi::xml_node at = site.append_child("Position");
    at.append_attribute("MonitorGUID") = "{B0000000-0000-4000-8000-00000000000B}";
    at.append_attribute("CellID") = "0";
    at.append_attribute("IsSeq") = "1";
    at.append_attribute("SeqGUID") = "{C0000000-0000-4000-8000-000000000002}";
    std::ostringstream out;
    doc.save(out, "\t");
    options.config = QByteArray::fromStdString(out.str());
}

} // namespace wall_layout_drop

class WallLayoutDropTest : public WallFrameTest { };

using namespace wall_layout_drop;

TEST_F(WallLayoutDropTest, AWallOnlyCameraDroppedOnALayoutCellGoesThereNotTheTreesSelection)
{
    ASSERT_TRUE(StartDemoWallSession(true, AddStairsToYard));
    Show(QStringLiteral("Yard"), 1); // Stairs in cell 0
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    // The device tree has Gate selected; the operator drags Stairs to cell 1.
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_NE(tab, nullptr);
    const auto gate = tab->Tree()->findItems(
        QStringLiteral("Gate"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(gate.isEmpty());
    tab->Tree()->setCurrentItem(gate.front());
    ASSERT_FALSE(m_frame->Links().DeviceTab().SelectedDeviceKey().isEmpty());
    ASSERT_TRUE(vyra::WaitPumping([&] { return Cell(1) != nullptr; }, 10000));
    ASSERT_TRUE(Cell(1)->DropDeviceKey(
        vyra::DragFormats::EncodeDeviceKey(QString::fromLatin1(kStairsId))));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !DevicesSent(*m_fake, 1).isEmpty(); }, 10000));
    const QString sent = DevicesSent(*m_fake, 1).last();
    EXPECT_TRUE(sent.contains(QLatin1String("dis=\"Stairs\""))) << sent.toStdString();
    EXPECT_FALSE(sent.contains(QLatin1String("dis=\"Gate\""))) << sent.toStdString();
}
