// What the wall server is told when the operator works on a cell of the Video Wall tab: a camera
// dropped into a sequence layout just added, a cell's stream switched where one device's ID is
// part of another's, a camera dropped while the Direct Connection handshake waits for READY;
// and the device tree beside a wall monitor that shows an NVR this client cannot reach.
#include "tests/videowall/WallFrameFixture.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/DragFormats.h"
#include "sdk/vyrasite/SimControl.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace wall_layout_send {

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

} // namespace wall_layout_send

using namespace wall_layout_send;

class WallLayoutSendTest : public WallFrameTest {
protected:
    // The frame on the Video Wall tab, connected to a server that holds the demo wall linked
    // to the client's demo devices. seeded runs between the seeding and the start.
    CMatrixInfo* StartSession(const std::function<void(FakeWallServer::Options&)>& edit = {},
        const std::function<void()>& seeded = {})
    {
        vyra::DemoSeedResult seeding;
        QString error;
        EXPECT_TRUE(vyra::SeedDemoData(seeding, &error)) << error.toStdString();
        if (seeded)
            seeded();
        return StartDemoWallSession(false, edit);
    }
    // The operator drops Lobby PTZ on the cell: the last devices document the server got then,
    // or an empty one when none came.
    QString DropLobbyOn(int cell)
    {
        CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
        if (!lobby || !Cell(cell)
            || !Cell(cell)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(lobby->GetFullID()))
            || !vyra::WaitPumping([&] { return !DevicesSent(*m_fake, 1).isEmpty(); }, 10000))
            return {};
        return DevicesSent(*m_fake, 1).last();
    }
    QString TileKey(int cell)
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) && tile ? tile->GetDeviceID()
                                                                              : QString();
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
    // The cells the wall tab's grid shows.
    int ShownCells()
    {
        if (qobject_cast<CLiveviewView*>(m_frame->CurrentView()))
            return 1;
        return int(m_frame->CurrentView()->findChildren<CLiveviewView*>().size());
    }
    // Sequence Group → Add Layout; the new layout's GUID once the server has it.
    QString AddLayoutToTheGroup()
    {
        QTreeWidgetItem* group = Find(QStringLiteral("Sequence Group"));
        if (!group)
            return {};
        Tree().setCurrentItem(group);
        if (!ChooseFromTreeMenu(CMatrixPanel::kCmdAddLayout))
            return {};
        const CMatrixItemInfo* added = CMatrixPanel::Info(g_hSelectedWallLayoutItem);
        const QString guid = added ? added->groupId : QString();
        if (guid.isEmpty()
            || !m_fake->WaitForDocument(QStringLiteral("GUID=\"%1\" option=\"1\"").arg(guid)))
            return {};
        return guid;
    }
};

// Sequence Group → Add Layout leaves the group selected and the new layout the one worked on:
// a camera dropped into it, and taken out again with This Camera, goes to the server under the
// new layout, not under the group.
TEST_F(WallLayoutSendTest, CameraInALayoutJustAddedGoesUnderThatLayout)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    QTreeWidgetItem* group = Find(QStringLiteral("Sequence Group"));
    ASSERT_NE(group, nullptr);
    Tree().setCurrentItem(group);
    ASSERT_TRUE(ChooseFromTreeMenu(CMatrixPanel::kCmdAddLayout));
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    ASSERT_EQ(Tree().currentItem(), group) << "the group stays selected";
    const QString added = CMatrixPanel::Info(g_hSelectedWallLayoutItem)->groupId;
    const QString groupGuid = CMatrixPanel::Info(group)->groupId;
    ASSERT_TRUE(m_fake->WaitForDocument(QStringLiteral("GUID=\"%1\" option=\"1\"").arg(added)));

    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(vyra::WaitPumping([&] { return Cell(2) != nullptr; }, 10000));
    ASSERT_TRUE(Cell(2)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(lobby->GetFullID())));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !DevicesSent(*m_fake, 1).isEmpty(); }, 10000));
    const QString dropped = DevicesSent(*m_fake, 1).last();
    EXPECT_EQ(Attribute(dropped, "Position", "IsSeq"), "1") << dropped.toStdString();
    EXPECT_EQ(Attribute(dropped, "Position", "SeqGUID"), added.toStdString())
        << "the group's: " << groupGuid.toStdString();
    EXPECT_EQ(Attribute(dropped, "Position", "CellID"), "2");
    EXPECT_EQ(LayoutCameras(server, added), QStringList { QStringLiteral("Lobby PTZ") });

    // This Camera on that cell: the server lets go of the new layout's cell, and so does the
    // client's model.
    ASSERT_TRUE(vyra::WaitPumping([&] { return !TileKey(2).isEmpty(); }, 10000));
    ASSERT_TRUE(Cell(2)->OnCellCommand(cellcmd::kDisableThis));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !DevicesSent(*m_fake, 2).isEmpty(); }, 10000));
    const QString removed = DevicesSent(*m_fake, 2).last();
    EXPECT_EQ(Attribute(removed, "Position", "IsSeq"), "1") << removed.toStdString();
    EXPECT_EQ(Attribute(removed, "Position", "SeqGUID"), added.toStdString());
    EXPECT_EQ(LayoutCameras(server, added), QStringList {});
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr) << "the new layout is still the one worked on";
    EXPECT_EQ(CMatrixPanel::Info(g_hSelectedWallLayoutItem)->groupId, added);
}

// The server answers the new layout with its whole configuration, and the tree is built again
// from it: the group is selected again and the new layout stays the one worked on, so a camera
// dropped next still goes into it, not onto the monitor.
TEST_F(WallLayoutSendTest, TheServersAnswerToAddLayoutKeepsTheNewLayoutWorkedOn)
{
    CMatrixInfo* server = StartSession([](FakeWallServer::Options& o) { o.applyAndAnswer = true; });
    ASSERT_TRUE(server);
    QTreeWidgetItem* before = Find(QStringLiteral("Sequence Group"));
    ASSERT_NE(before, nullptr);
    constexpr int kOld = Qt::UserRole + 77; // items of the tree before the answer carry it
    before->setData(0, kOld, true);
    const QString added = AddLayoutToTheGroup();
    ASSERT_FALSE(added.isEmpty());
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            QTreeWidgetItem* group = Find(QStringLiteral("Sequence Group"));
            return group && !group->data(0, kOld).isValid();
        },
        10000))
        << "the answer did not rebuild the tree";
    QTreeWidgetItem* group = Find(QStringLiteral("Sequence Group"));
    EXPECT_EQ(Tree().currentItem(), group) << "the group is selected again";
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr) << "the new layout is no longer worked on";
    EXPECT_EQ(CMatrixPanel::Info(g_hSelectedWallLayoutItem)->groupId, added);

    const QString dropped = DropLobbyOn(2);
    ASSERT_FALSE(dropped.isEmpty()) << "nothing sent for Lobby PTZ dropped on cell 2";
    EXPECT_EQ(Attribute(dropped, "Position", "IsSeq"), "1") << dropped.toStdString();
    EXPECT_EQ(Attribute(dropped, "Position", "SeqGUID"), added.toStdString());
}

// Add Layout puts the new layout's grid on screen: the cells the grid counts are the cells
// shown, and a camera dropped on one past the monitor's four goes into the new layout there.
TEST_F(WallLayoutSendTest, AddLayoutShowsTheNewLayoutsGrid)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall A"), 2);
    ASSERT_EQ(ShownCells(), 4);
    const QString added = AddLayoutToTheGroup();
    ASSERT_FALSE(added.isEmpty());
    vyra::ILiveGrid& grid = m_frame->Links().LiveGrid();
    ASSERT_TRUE(vyra::WaitPumping([&] { return ShownCells() == grid.CurrentCellCount(); }, 10000))
        << ShownCells() << " cells shown, " << grid.CurrentCellCount() << " counted";
    EXPECT_EQ(ShownCells(), 64);
    EXPECT_EQ(TileKey(0), QString()) << "the new layout is empty";

    const QString dropped = DropLobbyOn(9);
    ASSERT_FALSE(dropped.isEmpty()) << "nothing sent for Lobby PTZ dropped on cell 9";
    EXPECT_EQ(Attribute(dropped, "Position", "SeqGUID"), added.toStdString());
    EXPECT_EQ(Attribute(dropped, "Position", "CellID"), "9");
    EXPECT_EQ(LayoutCameras(server, added), QStringList { QStringLiteral("Lobby PTZ") });
}

// A wall cell's "Stream 1" switches the cell's own camera, found by its whole key: an NVR listed
// before Gate's whose ID is the start of Gate's key (N1 and N12), with a channel of Gate's ID,
// keeps its stream.
TEST_F(WallLayoutSendTest, CellStreamSwitchFindsTheCameraByItsWholeKey)
{
    CMatrixInfo* server = StartSession([](FakeWallServer::Options& o) { o.applyAndAnswer = true; });
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall A"), 2); // Gate in cell 3
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate"));
    ASSERT_NE(gate, nullptr);
    const QString key = TileKey(3);
    ASSERT_EQ(key, gate->GetFullID());
    const QString nvrId = key.section(QLatin1Char('/'), 0, 0);
    const QByteArray wall = FrameDemoConfig();
    CDevice* otherNvr = nullptr;
    CSiteInfo* other = nullptr;
    for (const auto& device : *m_doc->GetDeviceManager().Devices()) {
        if (device->GetID() == nvrId)
            break; // Gate's own NVR: the other must come before it
        for (CSiteInfo* channel : WallCameras(device.get()))
            if (device->GetType() == CDevice::TypeNVR && !other
                && !wall.contains("dis=\"" + channel->GetName().toUtf8() + '"')) {
                other = channel;
                otherNvr = device.get();
            }
    }
    ASSERT_NE(other, nullptr) << "no NVR listed before Gate's";
    otherNvr->SetID(nvrId.left(nvrId.size() - 1));
    other->SetID(gate->GetID());
    other->SetWallStreamIndex(1);
    gate->SetWallStreamIndex(1);

    ASSERT_TRUE(Cell(3)->OnCellCommand(cellcmd::kStream1));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !DevicesSent(*m_fake, 3).isEmpty(); }, 10000));
    EXPECT_EQ(Attribute(DevicesSent(*m_fake, 3).front(), "SITE", "dis"), "Gate");
    EXPECT_EQ(gate->GetWallStreamIndex(), 0);
    EXPECT_EQ(other->GetWallStreamIndex(), 1) << "the NVR whose ID is part of the key was switched";
}

// A camera dropped on a wall cell while Direct Connection waits for the server's READY goes
// with the media source the server has, not with the one the wait may never confirm.
TEST_F(WallLayoutSendTest, CameraDroppedWhileDirectConnectionWaitsGoesWithTheServersSource)
{
    CMatrixInfo* server = StartSession([](FakeWallServer::Options& o) { o.readyAfter = 0; });
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall B"), 0);
    ASSERT_EQ(server->GetConfig().GetMediaSource(), 1); // the wall's configuration says so
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate")); // an NVR's channel
    ASSERT_NE(gate, nullptr);
    Wall().SetWallReadyTimeout(2000);
    bool droppedInWait = false;
    QTimer::singleShot(0, m_frame.get(), [&] {
        droppedInWait = !Ribbon().State(cmd::kDirectConnection).enabled;
        ASSERT_NE(Cell(6), nullptr);
        EXPECT_TRUE(Cell(6)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(gate->GetFullID())));
    });
    m_frame->OnCommand(cmd::kDirectConnection, {});
    ASSERT_TRUE(droppedInWait);
    EXPECT_EQ(server->GetConfig().GetMediaSource(), 1) << "no READY: the source stays";
    ASSERT_TRUE(vyra::WaitPumping([&] { return !DevicesSent(*m_fake, 1).isEmpty(); }, 10000));
    const QString sent = DevicesSent(*m_fake, 1).last();
    EXPECT_EQ(Attribute(sent, "SITE", "dis"), "Gate");
    EXPECT_EQ(Attribute(sent, "SITE", "directly_connect"), "1") << sent.toStdString();
}

// A wall monitor shows a camera of an NVR this client holds but cannot reach: the wall's copy
// of that NVR carries the NVR's own ID, and the Video Wall tab's device tree lists the NVR once.
TEST_F(WallLayoutSendTest, AnUnreachableNvrShownOnAWallMonitorIsListedOnceInTheDeviceTree)
{
    CMatrixInfo* server = StartSession({}, [] {
        vyrasim::SimControl::RefuseConnect("127.0.0.1:1095", -99); // VU-RAD Main
    });
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall A"), 2); // Lobby PTZ of VU-RAD Main in cell 0
    CDevice* nvr = nullptr;
    for (const auto& device : *m_doc->GetDeviceManager().Devices())
        if (device->GetName() == QLatin1String("VU-RAD Main"))
            nvr = device.get();
    ASSERT_NE(nvr, nullptr);
    ASSERT_LT(static_cast<CNVSInfo*>(nvr)->GetConnectionID(), 0);
    bool copied = false;
    for (const auto& device : *m_doc->GetDeviceManager().WallDevices())
        copied = copied || device->GetID() == nvr->GetID();
    ASSERT_TRUE(copied) << "the wall's copy of the NVR, under the NVR's ID";

    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_NE(tab, nullptr);
    tab->BuildDeviceTree();
    EXPECT_EQ(
        tab->Tree()->findItems(nvr->GetName(), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
}
