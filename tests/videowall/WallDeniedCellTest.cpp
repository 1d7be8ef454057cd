// A wall cell holding a camera the current user may not use, against the fake wall server: the
// monitor shown again after a change of user keeps that cell taken, so no camera of this user
// pushes the denied one off the wall, whichever way it is placed.
#include "tests/videowall/WallFrameFixture.h"

#include "app/VyraClientDoc.h"
#include "devicemgmt/DeviceDlg.h"
#include "devices/MonitorCellInfo.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "platform/ui/DragFormats.h"
#include "tests/common/UserSwitch.h"

#include <functional>
#include <memory>

class WallDeniedCellTest;

namespace {

const QString kMonitorA = QStringLiteral("{A0000000-0000-4000-8000-00000000000A}");

// The "Devices" documents (option 1: a camera to a cell) the server got from `from` on.
QStringList CellSends(const FakeWallServer& fake, int from)
{
    QStringList out;
    const QStringList all = fake.Documents();
    for (int i = from; i < all.size(); ++i)
        if (all[i].contains(QLatin1String("<Devices>"))
            && all[i].contains(QLatin1String("option=\"1\"")))
            out << all[i];
    return out;
}

// "camera#cell" of every monitor cell of Wall A the server's configuration binds, sorted.
QStringList ServerCells(const QByteArray& xml)
{
    QStringList out;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return out;
    for (pugi::xml_node nvs : doc.document_element().child("Devices").children("NVS"))
        for (pugi::xml_node site : nvs.children("SITE"))
            for (pugi::xml_node p : site.children("Position"))
                if (QString::fromUtf8(p.attribute("MonitorGUID").value()) == kMonitorA
                    && p.attribute("IsSeq").as_int() == 0)
                    out << QStringLiteral("%1#%2")
                               .arg(QString::fromUtf8(site.attribute("dis").value()))
                               .arg(p.attribute("CellID").as_int());
    out.sort();
    return out;
}

// The same from the client's model of that wall.
QStringList ModelCells(const CMatrixConfig& config)
{
    QStringList out;
    for (const auto& device : config.Devices())
        for (CSiteInfo* camera : WallCameras(device.get()))
            for (const CMonitorCellInfo& b : camera->GetCellBindings())
                if (b.MonitorGUID == kMonitorA && !b.IsSeq)
                    out << QStringLiteral("%1#%2").arg(camera->GetName()).arg(b.CellID);
    out.sort();
    return out;
}

struct Door {
    const char* name;
    // Places `camera` while the denied one holds cell 0 and cell 1 is free.
    std::function<void(WallDeniedCellTest&, CSiteInfo* camera)> place;
};

} // namespace

class WallDeniedCellTest : public WallFrameTest {
public:
    CDeviceDlg& DeviceTab() { return *m_frame->Links().DeviceTab().DeviceTab(); }
    using WallFrameTest::Cell; // the cases' actions reach it

protected:
    // The frame connected to a server holding the demo wall linked to the client's devices
    // (Wall A: Lobby PTZ in cell 0, Gate in cell 3), applying what it receives.
    CMatrixInfo* StartSession()
    {
        return StartDemoWallSession(
            true, [](FakeWallServer::Options& options) { options.applyAndAnswer = true; });
    }
    bool Select(const QString& item)
    {
        if (!vyra::WaitPumping([&] { return Find(item); }, 10000))
            return false;
        Tree().setCurrentItem(Find(item));
        return true;
    }
    QString KeyAtCell(int cell)
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) && tile ? tile->GetDeviceID()
                                                                              : QString();
    }
};

class WallDeniedDoorTest : public WallDeniedCellTest,
                           public ::testing::WithParamInterface<Door> { };

// The Administrator's camera in cell 0 of the monitor; user b may not use it. Shown again for
// b, the cell keeps it hidden: a camera b places goes to the free cell 1, nothing is sent for
// cell 0, and the wall and the model keep the denied camera where it was.
TEST_P(WallDeniedDoorTest, ACellOfADeniedCameraIsNotTaken)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    CSiteInfo* bay = ClientCamera(QStringLiteral("Loading Bay"));
    ASSERT_TRUE(lobby && bay);
    ASSERT_TRUE(Select(QStringLiteral("Wall A")));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !KeyAtCell(3).isEmpty(); }, 10000));
    ASSERT_EQ(KeyAtCell(0).toStdString(), lobby->GetFullID().toStdString());

    vyra::test::PutPowerUser(QStringLiteral("b"), {}, { lobby->GetFullID() });
    vyra::test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    ASSERT_TRUE(Select(QStringLiteral("Wall B")));
    ASSERT_TRUE(
        vyra::WaitPumping([&] { return m_doc->GetViewerManager().GetCount() == 0; }, 10000));
    ASSERT_TRUE(Select(QStringLiteral("Wall A")));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !KeyAtCell(3).isEmpty(); }, 10000));
    EXPECT_EQ(KeyAtCell(0).toStdString(), lobby->GetFullID().toStdString())
        << "the denied camera's cell looks free";
    CViewerInfo* hidden = nullptr;
    if (m_doc->GetViewerManager().FindByCellIndex(0, &hidden) && hidden) {
        EXPECT_FALSE(hidden->IsLiveAllowed()) << "bound hidden, never played";
    }

    const int before = int(m_fake->Documents().size());
    GetParam().place(*this, bay);
    const auto baySends = [&] {
        QStringList out;
        for (const QString& d : CellSends(*m_fake, before))
            if (d.contains(QLatin1String("dis=\"Loading Bay\"")))
                out << d;
        return out;
    };
    // The sends go out in order: once the one for cell 1 came, one for cell 0 came before it.
    ASSERT_TRUE(vyra::WaitPumping([&] { return !baySends().isEmpty(); }, 10000));
    for (const QString& sent : CellSends(*m_fake, before))
        EXPECT_FALSE(sent.contains(QLatin1String("CellID=\"0\""))) << sent.toStdString();
    EXPECT_TRUE(baySends().front().contains(QLatin1String("CellID=\"1\"")));
    EXPECT_EQ(KeyAtCell(0).toStdString(), lobby->GetFullID().toStdString());
    EXPECT_EQ(KeyAtCell(1).toStdString(), bay->GetFullID().toStdString());

    const QStringList expected { QStringLiteral("Gate#3"), QStringLiteral("Loading Bay#1"),
        QStringLiteral("Lobby PTZ#0") };
    EXPECT_EQ(
        ModelCells(server->GetConfig()).join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_TRUE(vyra::WaitPumping([&] { return ServerCells(m_fake->Config()) == expected; }, 10000))
        << ServerCells(m_fake->Config()).join(' ').toStdString();

    // Back to an account that may use it, the camera kept in cell 0 plays there again.
    vyra::test::SwitchUser(*m_frame, QStringLiteral("admin"), QStringLiteral("pw"));
    CViewerInfo* back = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(0, &back) && back);
    EXPECT_TRUE(back->IsLiveAllowed());
    EXPECT_TRUE(vyra::WaitPumping([&] { return lobby->IsPlaying(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(Doors, WallDeniedDoorTest,
    ::testing::Values(Door { "TreeDoubleClick",
                          [](WallDeniedCellTest& t, CSiteInfo* camera) {
                              t.DeviceTab().BuildDeviceTree();
                              t.DeviceTab().SelectDeviceItem(camera->GetFullID());
                              t.DeviceTab().OnTreeDoubleClick();
                          } },
        // Refused on cell 0; the same camera then dropped on cell 1 shows the sends went out.
        Door { "DropOnTheCell",
            [](WallDeniedCellTest& t, CSiteInfo* camera) {
                const QByteArray key = vyra::DragFormats::EncodeDeviceKey(camera->GetFullID());
                EXPECT_FALSE(t.Cell(0)->DropDeviceKey(key));
                EXPECT_TRUE(t.Cell(1)->DropDeviceKey(key));
            } }),
    [](const ::testing::TestParamInfo<Door>& info) { return std::string(info.param.name); });

// The same for a sequence layout of a monitor: its one cell, bound to the denied camera, takes
// neither a double-clicked nor a dropped camera; the camera still goes to a free layout cell.
TEST_F(WallDeniedCellTest, ASequenceLayoutCellOfADeniedCameraIsNotTaken)
{
    const QString entrances = QStringLiteral("{C0000000-0000-4000-8000-000000000001}");
    const QString yard = QStringLiteral("{C0000000-0000-4000-8000-000000000002}");
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate"));
    CSiteInfo* bay = ClientCamera(QStringLiteral("Loading Bay"));
    ASSERT_TRUE(gate && bay);
    vyra::test::PutPowerUser(QStringLiteral("b"), {}, { gate->GetFullID() });
    vyra::test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    ASSERT_TRUE(Select(QStringLiteral("Entrances")));
    EXPECT_TRUE(vyra::WaitPumping([&] { return !KeyAtCell(0).isEmpty(); }, 10000))
        << "the denied camera's cell looks free";

    const int before = int(m_fake->Documents().size());
    DeviceTab().BuildDeviceTree();
    DeviceTab().SelectDeviceItem(bay->GetFullID());
    DeviceTab().OnTreeDoubleClick();
    const QByteArray key = vyra::DragFormats::EncodeDeviceKey(bay->GetFullID());
    ASSERT_TRUE(Cell(0));
    EXPECT_FALSE(Cell(0)->DropDeviceKey(key));
    // Dropped on the other layout: once that send came, one for Entrances came before it.
    ASSERT_TRUE(Select(QStringLiteral("Yard")));
    ASSERT_TRUE(vyra::WaitPumping([&] { return Cell(0) && KeyAtCell(0).isEmpty(); }, 10000));
    ASSERT_TRUE(Cell(0)->DropDeviceKey(key));
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            const QStringList sent = CellSends(*m_fake, before);
            return !sent.isEmpty() && sent.last().contains(yard);
        },
        10000));
    for (const QString& sent : CellSends(*m_fake, before))
        EXPECT_FALSE(sent.contains(entrances)) << sent.toStdString();
    QStringList entrancesCells;
    for (const auto& device : server->GetConfig().Devices())
        for (CSiteInfo* camera : WallCameras(device.get()))
            for (const CMonitorCellInfo& b : camera->GetCellBindings())
                if (b.IsSeq && b.SeqGUID == entrances)
                    entrancesCells << QStringLiteral("%1#%2").arg(camera->GetName()).arg(b.CellID);
    EXPECT_EQ(entrancesCells.join(' ').toStdString(), "Gate#0");
}

// File > Switch User on the Video Wall tab to an account that may not use a shown cell's camera:
// its tile goes black and its stream stops, as on the Liveview tab; the other cells play on.
TEST_F(WallDeniedCellTest, ASwitchToAUserDeniedACellsCameraStopsItsStream)
{
    ASSERT_TRUE(StartSession());
    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate"));
    ASSERT_TRUE(lobby && gate);
    ASSERT_TRUE(Select(QStringLiteral("Wall A")));
    ASSERT_TRUE(vyra::WaitPumping([&] { return lobby->IsPlaying() && gate->IsPlaying(); }, 10000));

    vyra::test::PutPowerUser(QStringLiteral("b"), {}, { lobby->GetFullID() });
    vyra::test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(0, &tile) && tile);
    EXPECT_FALSE(tile->IsLiveAllowed());
    EXPECT_TRUE(vyra::WaitPumping([&] { return !lobby->IsPlaying(); }, 10000))
        << "the denied camera streams on behind its black tile";
    EXPECT_TRUE(gate->IsPlaying());
}
