// The Video Wall tab where one command meets another's state: a camera dropped on a wall cell
// while Direct Connection waits for READY, and Reset pressed while the group stays selected
// after Add Layout, with the new layout the one shown.
#include "tests/videowall/WallFrameFixture.h"

#include "liveview/LiveviewView.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "platform/ui/DragFormats.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>

namespace wall_wait_layout {

// The value of an attribute in a document's first element of that name.
std::string Attribute(const QString& document, const char* element, const char* name)
{
    pugi::xml_document doc;
    const QByteArray bytes = document.toUtf8();
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size())))
        return {};
    const pugi::xpath_node found = doc.select_node((std::string("//") + element).c_str());
    return found.node().attribute(name).value();
}

} // namespace wall_wait_layout

using namespace wall_wait_layout;

class WallWaitAndLayoutTest : public WallFrameTest {
protected:
    // The frame on the Video Wall tab, connected to a server that holds the demo wall linked
    // to the client's demo devices.
    CMatrixInfo* StartSession(int readyAfter = 1)
    {
        return StartDemoWallSession(
            true, [readyAfter](FakeWallServer::Options& o) { o.readyAfter = readyAfter; });
    }
    // Right button on the selected tree item, then that command of its menu.
    bool ChooseFromTreeMenu(int command)
    {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                if (a->data().toInt() == command && a->isEnabled()) {
                    chosen = true;
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
        });
        const QPoint at = Tree().visualItemRect(Tree().currentItem()).center();
        QTest::mousePress(Tree().viewport(), Qt::RightButton, {}, at);
        QApplication::processEvents();
        return chosen;
    }
    // The cameras a sequence layout of the configuration holds, by name.
    QStringList LayoutCameras(CMatrixInfo* server, const QString& layoutGuid)
    {
        QStringList out;
        for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
            if (!m.Groups)
                continue;
            for (const auto& group : m.Groups->Groups()) {
                CSeqLayoutInfo* layout = nullptr;
                if (!group->FindLayout(layoutGuid, &layout) || !layout || !layout->GetContent())
                    continue;
                for (const auto& device : layout->GetContent()->Devices)
                    for (CSiteInfo* camera : WallCameras(device.get()))
                        out << camera->GetName();
            }
        }
        return out;
    }
    // The documents the server got from the from-th on that contain the text, in order, with
    // their place among all.
    QList<QPair<int, QString>> Received(const QString& text, int from = 0)
    {
        QList<QPair<int, QString>> out;
        const QStringList all = m_fake->Documents();
        for (int i = from; i < all.size(); ++i)
            if (all[i].contains(text))
                out << qMakePair(i, all[i]);
        return out;
    }
};

// Direct Connection is toggled and, while it waits for READY, the operator drops an NVR's
// channel on a wall cell. The camera reaches the server with the source the server uses once
// the wait has ended: the new one after READY (sent after it), the old one when none came. A
// Reset pressed after the drop, in the same wait, still empties the wall after the camera.
TEST_F(WallWaitAndLayoutTest, CameraDroppedWhileDirectConnectionWaitsGoesWithTheSettledSource)
{
    CMatrixInfo* server = StartSession(0); // READY only when the test writes it
    ASSERT_TRUE(server);
    QTreeWidgetItem* monitor = Find(QStringLiteral("Wall B"));
    ASSERT_NE(monitor, nullptr);
    Tree().setCurrentItem(monitor);
    ASSERT_TRUE(vyra::WaitPumping([&] { return Cell(7) != nullptr; }, 10000));
    // The check box is the server item's: Wall B stays the monitor shown.
    Tree().setCurrentItem(Find(server->GetName()));
    ASSERT_NE(Cell(7), nullptr);
    ASSERT_EQ(server->GetConfig().GetMediaSource(), 1); // the wall's configuration says so
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate")); // an NVR's channel
    ASSERT_NE(gate, nullptr);
    const QString gateKey = gate->GetFullID();
    const struct {
        const char* what;
        int cell;
        bool ready;
        int sourceAfter; // the server's source once the wait ended: what the camera goes with
        bool reset = false; // Reset pressed after the drop
    } cases[] = {
        { "READY comes after the drop: 1 -> 0", 6, true, 0 },
        { "no READY, the wait gives up: 0 stays", 7, false, 0 },
        { "a Reset after the drop, then READY: 0 -> 1", 6, true, 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(vyra::WaitPumping(
            [&] { return Ribbon().State(cmd::kDirectConnection).enabled; }, 10000));
        const int before = int(m_fake->Documents().size());
        Wall().SetWallReadyTimeout(c.ready ? 60000 : 300);
        bool droppedInWait = false;
        QTimer::singleShot(0, m_frame.get(), [&] {
            droppedInWait = !Ribbon().State(cmd::kDirectConnection).enabled;
            ASSERT_NE(Cell(c.cell), nullptr);
            EXPECT_TRUE(Cell(c.cell)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(gateKey)));
            if (c.reset)
                m_frame->OnCommand(cmd::kWallReset, {});
            if (c.ready) {
                EXPECT_TRUE(
                    m_fake->Server().Write(FakeWallServer::Frame("QUERY_SERVER_STATE=READY")));
            }
        });
        m_frame->OnCommand(cmd::kDirectConnection, {});
        ASSERT_TRUE(droppedInWait);
        EXPECT_EQ(server->GetConfig().GetMediaSource(), c.sourceAfter);
        ASSERT_TRUE(vyra::WaitPumping(
            [&] { return !Received(QStringLiteral("option=\"1\""), before).isEmpty(); }, 10000));
        const auto devices = Received(QStringLiteral("option=\"1\""), before);
        ASSERT_EQ(devices.size(), 1);
        EXPECT_EQ(Attribute(devices.front().second, "SITE", "dis"), "Gate");
        EXPECT_EQ(Attribute(devices.front().second, "Position", "CellID"), std::to_string(c.cell));
        EXPECT_EQ(Attribute(devices.front().second, "SITE", "directly_connect"),
            std::to_string(c.sourceAfter))
            << devices.front().second.toStdString();
        const auto media = Received(QStringLiteral("<Media"), before);
        ASSERT_EQ(media.size(), c.ready ? 1 : 0);
        if (c.ready) {
            EXPECT_LT(media.front().first, devices.front().first)
                << "the camera reached the server before the source it goes with";
        }
        if (c.reset) {
            ASSERT_TRUE(vyra::WaitPumping(
                [&] { return !Received(QStringLiteral("RemoveAllLiveview"), before).isEmpty(); },
                10000));
            EXPECT_LT(devices.front().first,
                Received(QStringLiteral("RemoveAllLiveview"), before).front().first)
                << "the Reset pressed after the drop reached the wall before the camera";
        }
    }
}

// Sequence Group → Add Layout shows the new layout, empty, with the group still selected; a
// camera dropped goes into that layout. Reset then empties that layout, in the store and on the
// wall, and the layout stays the one worked on.
TEST_F(WallWaitAndLayoutTest, ResetAfterAddLayoutEmptiesTheLayoutShown)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    QTreeWidgetItem* group = Find(QStringLiteral("Sequence Group"));
    ASSERT_NE(group, nullptr);
    Tree().setCurrentItem(group);
    ASSERT_TRUE(ChooseFromTreeMenu(CMatrixPanel::kCmdAddLayout));
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    ASSERT_EQ(Tree().currentItem(), group);
    const QString added = CMatrixPanel::Info(g_hSelectedWallLayoutItem)->groupId;
    const QString groupGuid = CMatrixPanel::Info(group)->groupId;
    ASSERT_TRUE(m_fake->WaitForDocument(QStringLiteral("GUID=\"%1\" option=\"1\"").arg(added)));
    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(vyra::WaitPumping([&] { return Cell(2) != nullptr; }, 10000));
    ASSERT_TRUE(Cell(2)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(lobby->GetFullID())));
    ASSERT_EQ(LayoutCameras(server, added), QStringList { QStringLiteral("Lobby PTZ") });

    m_frame->OnCommand(cmd::kWallReset, {});
    ASSERT_TRUE(m_fake->WaitForDocument(QStringLiteral("<RemoveAllLiveview")));
    const auto reset = Received(QStringLiteral("<RemoveAllLiveview"));
    ASSERT_EQ(reset.size(), 1);
    EXPECT_EQ(Attribute(reset.front().second, "RemoveAllLiveview", "SeqGUID"), added.toStdString())
        << "the group's: " << groupGuid.toStdString();
    EXPECT_TRUE(LayoutCameras(server, added).isEmpty()) << "the layout keeps its camera";
    const CMatrixItemInfo* worked = CMatrixPanel::Info(g_hSelectedWallLayoutItem);
    ASSERT_NE(worked, nullptr) << "the layout shown is no longer the one worked on";
    EXPECT_EQ(worked->groupId, added);
}
