// The cell operations of the Video Wall tab against the fake wall server, which applies what it
// receives: each operation's document, and the wall the server holds after applying it
// compared with the client's own model of that wall right after the operation.
#include "tests/videowall/WallFrameFixture.h"

#include "app/VyraClientDoc.h"
#include "devicemgmt/DeviceDlg.h"
#include "devices/MonitorCellInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqRenameDlg.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameSelection.h"
#include "platform/ui/DragFormats.h"
#include "settings/SettingsCipher.h"
#include "settings/SettingsFiles.h"
#include "tests/common/UserSwitch.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kOpsWallA = QStringLiteral("{A0000000-0000-4000-8000-00000000000A}");
const QString kOpsWallB = QStringLiteral("{B0000000-0000-4000-8000-00000000000B}");
const QString kOpsEntrances = QStringLiteral("{C0000000-0000-4000-8000-000000000001}");
const QString kOpsYard = QStringLiteral("{C0000000-0000-4000-8000-000000000002}");

QString CellBinding(const QString& camera, const QString& monitor, int cell, bool seq)
{
    return QStringLiteral("%1@%2#%3%4").arg(camera, monitor).arg(cell).arg(seq ? "s" : "");
}

// Every cell binding the server's configuration holds, sorted.
QStringList ServerBindings(const QByteArray& xml)
{
    QStringList out;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return out;
    for (pugi::xml_node nvs : doc.document_element().child("Devices").children("NVS"))
        for (pugi::xml_node site : nvs.children("SITE"))
            for (pugi::xml_node p : site.children("Position"))
                out << CellBinding(QString::fromUtf8(site.attribute("dis").value()),
                    QString::fromUtf8(p.attribute("MonitorGUID").value()),
                    p.attribute("CellID").as_int(), p.attribute("IsSeq").as_int() == 1);
    out.sort();
    return out;
}

// The same from the client's model of that wall.
QStringList ClientBindings(const CMatrixConfig& config)
{
    QStringList out;
    for (const auto& device : config.Devices())
        for (CSiteInfo* camera : WallCameras(device.get()))
            for (const CMonitorCellInfo& b : camera->GetCellBindings())
                out << CellBinding(camera->GetName(), b.MonitorGUID, b.CellID, b.IsSeq);
    out.sort();
    return out;
}

} // namespace

class WallCellOpsTest : public WallFrameTest {
protected:
    // The frame on the Video Wall tab, connected to a server that holds the demo wall linked
    // to the client's demo devices and applies what it receives.
    CMatrixInfo* StartSession(
        bool applyAndAnswer = true, const std::function<void(pugi::xml_document&)>& edit = {})
    {
        return StartDemoWallSession(true, [&](FakeWallServer::Options& options) {
            if (edit) {
                pugi::xml_document doc;
                EXPECT_TRUE(
                    doc.load_buffer(options.config.constData(), size_t(options.config.size())));
                edit(doc);
                std::ostringstream out;
                doc.save(out, "\t");
                options.config = QByteArray::fromStdString(out.str());
            }
            options.applyAndAnswer = applyAndAnswer;
        });
    }
    // Waits until the server's wall, after what it applied, equals the client's model.
    void ExpectServerHolds(const QStringList& bindings)
    {
        EXPECT_TRUE(
            vyra::WaitPumping([&] { return ServerBindings(m_fake->Config()) == bindings; }, 10000))
            << "server: " << ServerBindings(m_fake->Config()).join(' ').toStdString()
            << "\nclient: " << bindings.join(' ').toStdString();
    }
};

TEST_F(WallCellOpsTest, StreamSwitchAndCameraTakenOutOfAMonitorCell)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall A"), 2); // Lobby PTZ in cell 0, Gate in cell 3
    EXPECT_EQ(ClientBindings(server->GetConfig()), ServerBindings(m_fake->Config()));

    // A camera with a single stream is not switched to the second; to the first it is.
    CLiveviewView* lobby = Cell(0);
    ASSERT_NE(lobby, nullptr);
    CSiteInfo* camera = ClientCamera(QStringLiteral("Lobby PTZ"));
    ASSERT_NE(camera, nullptr);
    const int second = camera->HasSecondStream() ? 0 : 1; // the stream it cannot take
    if (second == 1) {
        m_frame->Links().Selection().SetCurrentViewerID(
            m_frame->Links().Selection().GetViewerIdAtCell(0));
        Wall().PushLiveviewToWall(1);
    }
    ASSERT_TRUE(lobby->OnCellCommand(cellcmd::kStream1)); // posted to the frame
    ASSERT_TRUE(vyra::WaitPumping([&] { return !DevicesSent(*m_fake, 3).isEmpty(); }, 10000));
    const QStringList switched = DevicesSent(*m_fake, 3);
    ASSERT_EQ(switched.size(), 1) << "the second stream was refused without a word";
    EXPECT_TRUE(switched[0].contains(QLatin1String("dis=\"Lobby PTZ\"")))
        << switched[0].toStdString();
    EXPECT_TRUE(switched[0].contains(QStringLiteral("MonitorGUID=\"%1\"").arg(kOpsWallA)));
    EXPECT_TRUE(switched[0].contains(QLatin1String("CellID=\"0\"")));
    ExpectServerHolds(ClientBindings(server->GetConfig())); // the bindings stay

    // "This Camera" on Gate, a client camera: the model first, then the server.
    Show(QStringLiteral("Wall A"), 2);
    CLiveviewView* gate = Cell(3);
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(gate->OnCellCommand(cellcmd::kDisableThis));
    const QStringList model = ClientBindings(server->GetConfig());
    EXPECT_FALSE(model.contains(CellBinding("Gate", kOpsWallA, 3, false)));
    EXPECT_TRUE(model.contains(CellBinding("Gate", kOpsWallB, 0, true))) << "its other cell stays";
    ASSERT_TRUE(m_fake->WaitForDocument(QStringLiteral("option=\"2\"")));
    const QStringList removed = DevicesSent(*m_fake, 2);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_TRUE(removed[0].contains(QLatin1String("dis=\"Gate\"")));
    EXPECT_TRUE(removed[0].contains(QLatin1String("CellID=\"3\"")));
    EXPECT_TRUE(removed[0].contains(QStringLiteral("MonitorGUID=\"%1\"").arg(kOpsWallA)));
    // The document names Gate by the client's own ID; the server still finds its camera.
    EXPECT_TRUE(removed[0].contains(
        QStringLiteral("id=\"%1\"").arg(ClientCamera(QStringLiteral("Gate"))->GetID())));
    ExpectServerHolds(model);
    EXPECT_FALSE(
        ServerBindings(m_fake->Config()).contains(CellBinding("Gate", kOpsWallA, 3, false)))
        << "the server still shows Gate in the cell";
}

// Channel IDs repeat across NVRs: a channel of an NVR listed before Gate's takes Gate's ID.
// "Stream 1" on Gate's wall cell switches Gate, not that channel. (The channel is one the wall
// does not show: the wall's replies set the streams of those it does.)
TEST_F(WallCellOpsTest, StreamSwitchReachesTheCellsOwnChannelWhereIdsRepeatAcrossNvrs)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall A"), 2); // Gate in cell 3
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate"));
    ASSERT_NE(gate, nullptr);
    const QByteArray wall = FrameDemoConfig();
    CSiteInfo* other = nullptr;
    for (const auto& device : *m_doc->GetDeviceManager().Devices()) {
        const std::vector<CSiteInfo*> channels = WallCameras(device.get());
        if (std::find(channels.begin(), channels.end(), gate) != channels.end())
            break; // Gate's own NVR: the other must come before it
        for (CSiteInfo* channel : channels) {
            if (device->GetType() == CDevice::TypeNVR && !other
                && !wall.contains("dis=\"" + channel->GetName().toUtf8() + '"'))
                other = channel;
        }
    }
    ASSERT_NE(other, nullptr) << "no NVR listed before Gate's";
    other->SetID(gate->GetID());
    other->SetWallStreamIndex(1);
    gate->SetWallStreamIndex(1);

    CLiveviewView* cell = Cell(3);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->OnCellCommand(cellcmd::kStream1));
    ASSERT_TRUE(vyra::WaitPumping([&] { return !DevicesSent(*m_fake, 3).isEmpty(); }, 10000));
    EXPECT_TRUE(DevicesSent(*m_fake, 3).front().contains(QLatin1String("dis=\"Gate\"")));
    EXPECT_EQ(gate->GetWallStreamIndex(), 0);
    EXPECT_EQ(other->GetWallStreamIndex(), 1) << "another NVR's channel of that ID was switched";
}

TEST_F(WallCellOpsTest, CameraTakenOutOfASequenceLayoutCell)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    // Gate reaches the layout through its sequence binding on Wall B.
    Show(QStringLiteral("Entrances"), 1);
    CLiveviewView* gate = Cell(0);
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(gate->OnCellCommand(cellcmd::kDisableThis));
    ASSERT_TRUE(m_fake->WaitForDocument(QStringLiteral("option=\"2\"")));
    const QStringList removed = DevicesSent(*m_fake, 2);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_TRUE(removed[0].contains(QLatin1String("dis=\"Gate\"")));
    EXPECT_TRUE(removed[0].contains(QStringLiteral("MonitorGUID=\"%1\"").arg(kOpsWallB)));
    EXPECT_TRUE(removed[0].contains(QLatin1String("IsSeq=\"1\"")));
    EXPECT_TRUE(
        removed[0].contains(QLatin1String("SeqGUID=\"{C0000000-0000-4000-8000-000000000001}\"")));
    // The server lets go of the layout's cell only, and the client's model follows its reply.
    QStringList expected = ServerBindings(FrameDemoConfig());
    expected.removeAll(CellBinding("Gate", kOpsWallB, 0, true));
    ExpectServerHolds(expected);
    EXPECT_TRUE(
        vyra::WaitPumping([&] { return ClientBindings(server->GetConfig()) == expected; }, 10000))
        << ClientBindings(server->GetConfig()).join(' ').toStdString();
}

TEST_F(WallCellOpsTest, WallLayoutRenamed)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    // Renaming a wall layout: the same name changes and sends nothing; a new one goes out in
    // the monitor's sequence document.
    QTreeWidgetItem* yard = Find(QStringLiteral("Yard"));
    ASSERT_NE(yard, nullptr);
    const int before = int(m_fake->Documents().size());
    EXPECT_FALSE(Wall().RenameWallLayoutItem(yard, QStringLiteral("Yard")));
    EXPECT_TRUE(Wall().RenameWallLayoutItem(yard, QStringLiteral("Back yard")));
    EXPECT_EQ(yard->text(0), QStringLiteral("Back yard"));
    ASSERT_TRUE(m_fake->WaitForDocument(QStringLiteral("Name=\"Back yard\"")));
    const QStringList after = m_fake->Documents().mid(before);
    ASSERT_EQ(after.size(), 1) << "one document, for the new name only";
    EXPECT_TRUE(after[0].contains(QLatin1String("<Sequences>")));
    EXPECT_TRUE(after[0].contains(QStringLiteral("GUID=\"%1\"").arg(kOpsWallB)));
    QString name;
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors())
        if (m.GUID == kOpsWallB && m.Groups)
            for (const auto& group : m.Groups->Groups())
                if (CSeqLayoutInfo* layout = nullptr;
                    group->FindLayout(kOpsYard, &layout) && layout)
                    name = layout->GetName();
    EXPECT_EQ(name, QStringLiteral("Back yard")) << "the model has the new name";
}

// "Rename" from a wall layout's menu in the tree: OK tells the server (which keeps the wall's
// layouts) and writes the settings at once, so that the client ended without a clean close
// has them; Cancel changes and writes nothing.
TEST_F(WallCellOpsTest, LayoutRenamedFromTheTreeMenuIsToldAndSavedOnOk)
{
    ASSERT_TRUE(StartSession());
    const QString settings
        = vyra::CVyraClientDoc::GetDataFilePath(vyra::CSettingsFiles::kSettingFileName);
    struct Case {
        const char* name;
        bool ok;
    };
    QString shown = QStringLiteral("Yard");
    for (const Case& c : { Case { "Side yard", false }, Case { "Back yard", true } }) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* item = Find(shown);
        ASSERT_NE(item, nullptr);
        Tree().setCurrentItem(item);
        QFile::remove(settings);
        const int sent = int(m_fake->Documents().size());
        // The menu's Rename, then the dialog's answer.
        bool answered = false;
        QTimer dialogWatch;
        dialogWatch.setInterval(5);
        QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CSeqRenameDlg*>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            answered = true;
            dialog->findChild<QLineEdit*>(QStringLiteral("1154"))
                ->setText(QString::fromLatin1(c.name));
            dialog->findChild<QPushButton*>(QString::fromLatin1(c.ok ? "1155" : "1156"))->click();
        });
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                if (a->data().toInt() == CMatrixPanel::kCmdRenameLayout && a->isEnabled()) {
                    chosen = true;
                    dialogWatch.start();
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
        });
        const QPoint at = Tree().visualItemRect(item).center();
        QTest::mousePress(Tree().viewport(), Qt::RightButton, {}, at);
        ASSERT_TRUE(chosen) << "the layout's menu offers Rename";
        ASSERT_TRUE(vyra::WaitPumping([&] { return answered; }, 10000));
        dialogWatch.stop();
        QApplication::processEvents();
        if (c.ok) {
            shown = QString::fromLatin1(c.name);
            EXPECT_TRUE(Find(shown));
            EXPECT_TRUE(m_fake->WaitForDocument(QStringLiteral("Name=\"%1\"").arg(shown)));
        } else {
            EXPECT_TRUE(Find(QStringLiteral("Yard")));
            EXPECT_EQ(int(m_fake->Documents().size()), sent);
        }
        EXPECT_EQ(QFile::exists(settings), c.ok) << "settings written on OK only";
    }
    // Read back as the next start would, without the client's close having run.
    QByteArray bytes;
    EXPECT_TRUE(vyra::DecryptSettingsFileBytes(settings, bytes));
    EXPECT_TRUE(bytes.contains("<Devices")) << bytes.left(200).toStdString();
}

TEST_F(WallCellOpsTest, SmallerLayoutDropsTheBindingsPastIt)
{
    // A server that keeps its wall as it was: what the client holds is its own doing.
    CMatrixInfo* server = StartSession(false);
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall B"), 0);
    ASSERT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 9);
    CLiveviewView* cell7 = Cell(7);
    ASSERT_NE(cell7, nullptr);
    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(cell7->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(lobby->GetFullID())));
    ASSERT_TRUE(m_fake->WaitForDocument(QStringLiteral("option=\"1\"")));
    ASSERT_TRUE(ClientBindings(server->GetConfig())
                    .contains(CellBinding("Lobby PTZ", kOpsWallB, 7, false)));

    const int before = int(m_fake->Documents().size());
    m_frame->OnCommand(cmd::kLayout2x2, {});
    const QStringList model = ClientBindings(server->GetConfig());
    for (const QString& b : model)
        if (b.contains(kOpsWallB) && !b.endsWith('s')) {
            EXPECT_LT(b.section('#', 1).toInt(), 4) << b.toStdString();
        }
    EXPECT_TRUE(model.contains(CellBinding("Gate", kOpsWallB, 0, true))) << "layout cells stay";
    const auto sentFour = [&] {
        for (const QString& doc : m_fake->Documents().mid(before))
            if (doc.contains(QLatin1String("<Monitors>")) && doc.count("<Cell ") == 4)
                return true;
        return false;
    };
    EXPECT_TRUE(vyra::WaitPumping(sentFour, 10000)) << "the monitor's new layout went out";
}

TEST_F(WallCellOpsTest, SmallerSequenceLayoutDropsItsCellsPastIt)
{
    CMatrixInfo* server = StartSession(false);
    ASSERT_TRUE(server);
    // The cameras the selected layout holds, by their cells.
    const auto layoutBindings = [&] {
        QStringList out;
        CSeqLayoutInfo* layout = nullptr;
        for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors())
            for (size_t g = 0;
                 m.GUID == kOpsWallB && m.Groups && g < m.Groups->Groups().size() && !layout; ++g)
                m.Groups->Groups()[g]->FindLayout(kOpsEntrances, &layout);
        if (!layout)
            return out;
        for (const auto& device : layout->GetContent()->Devices)
            for (CSiteInfo* camera : WallCameras(device.get()))
                for (const CMonitorCellInfo& b : camera->GetCellBindings())
                    out << CellBinding(camera->GetName(), b.MonitorGUID, b.CellID, b.IsSeq);
        return out;
    };
    Show(QStringLiteral("Entrances"), 1);
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    m_frame->OnCommand(cmd::kLayout3x3, {});
    ASSERT_TRUE(vyra::WaitPumping([&] { return Cell(7) != nullptr; }, 10000));
    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(Cell(7)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(lobby->GetFullID())));
    ASSERT_TRUE(vyra::WaitPumping(
        [&] { return layoutBindings().contains(CellBinding("Lobby PTZ", kOpsWallB, 7, true)); },
        10000));

    m_frame->OnCommand(cmd::kLayout2x2, {});
    EXPECT_EQ(layoutBindings().join(' '), CellBinding("Gate", kOpsWallB, 0, true))
        << "only the cells of the 2 x 2 grid keep their cameras";
    for (const QString& b : ClientBindings(server->GetConfig()))
        if (b.contains(kOpsWallB) && b.endsWith('s')) {
            EXPECT_LT(b.section('#', 1).chopped(1).toInt(), 4) << b.toStdString();
        }
}

// The wall's copy of a channel plays through the connection of the client's matching channel.
// Taking the copy off the wall (Reset of its monitor, or the cell of another camera of its NVR
// emptied while the copy has no cell left) must leave that connection to the client: the wall
// here reaches Lobby PTZ directly, the client through its NVR, so a copy that closed what it
// holds would close the client's NVR connection.
class WallCopyRemovalTest : public WallCellOpsTest {
protected:
    static pugi::xml_node Site(pugi::xml_document& doc, const char* name)
    {
        for (pugi::xml_node nvs : doc.document_element().child("Devices").children("NVS"))
            for (pugi::xml_node site : nvs.children("SITE"))
                if (std::string(site.attribute("dis").value()) == name)
                    return site;
        return {};
    }
    static void LobbyDirectOnTheWall(pugi::xml_document& doc)
    {
        Site(doc, "Lobby PTZ").attribute("directly_connect").set_value("1");
    }
    // The client's Lobby PTZ still plays on the connection it had: dropped on a free cell, its
    // tile gets new pictures.
    void ExpectLobbyPlaysOn(int connection, int freeCell)
    {
        CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
        ASSERT_NE(lobby, nullptr);
        EXPECT_EQ(lobby->GetConnectionID(), connection);
        CLiveviewView* cell = Cell(freeCell);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(cell->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(lobby->GetFullID())));
        const auto tileText = [&] {
            CViewerInfo* tile = nullptr;
            return m_doc->GetViewerManager().FindByCellIndex(freeCell, &tile) && tile
                ? tile->Display().TimeText
                : QString();
        };
        ASSERT_TRUE(vyra::WaitPumping([&] { return !tileText().isEmpty(); }, 10000))
            << "no picture";
        const QString first = tileText();
        EXPECT_TRUE(vyra::WaitPumping([&] { return tileText() != first; }, 10000))
            << "no new pictures";
        EXPECT_EQ(lobby->GetConnectionID(), connection);
    }
};

TEST_F(WallCopyRemovalTest, ResetOfTheMonitorLeavesTheClientsConnection)
{
    CMatrixInfo* server = StartSession(true, LobbyDirectOnTheWall);
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall A"), 2); // Lobby PTZ in cell 0, Gate in cell 3
    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(vyra::WaitPumping([&] { return lobby->IsConnected(); }, 10000));
    const int connection = lobby->GetConnectionID();

    m_frame->OnCommand(cmd::kWallReset, {});
    ASSERT_TRUE(m_fake->WaitForDocument(QStringLiteral("<RemoveAllLiveview")));
    ASSERT_TRUE(vyra::WaitPumping([&] { return Find(QStringLiteral("Wall A")); }, 10000));
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    ExpectLobbyPlaysOn(connection, 0);
}

TEST_F(WallCopyRemovalTest, EmptyingAWallOnlyCameraCellLeavesTheClientsConnection)
{
    // Lobby PTZ is on the wall without a cell; the NVR's other camera, one the client does not
    // have, is in cell 1.
    CMatrixInfo* server = StartSession(true, [](pugi::xml_document& doc) {
        LobbyDirectOnTheWall(doc);
        pugi::xml_node lobby = Site(doc, "Lobby PTZ");
        pugi::xml_node ghost = lobby.parent().append_copy(lobby);
        while (lobby.remove_child("Position")) { }
        ghost.attribute("dis").set_value("Stairs");
        ghost.attribute("CameraName").set_value("Stairs");
        ghost.attribute("mac").set_value("00:1B:FE:21:00:99");
        ghost.attribute("id").set_value("{E0000000-0000-4000-8000-000000000099}");
        ghost.attribute("ch").set_value("1");
        ghost.attribute("directly_connect").set_value("0");
        ghost.child("Position").attribute("CellID").set_value("1");
    });
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall A"), 2); // Stairs in cell 1, Gate in cell 3
    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(vyra::WaitPumping([&] { return lobby->IsConnected(); }, 10000));
    const int connection = lobby->GetConnectionID();

    CLiveviewView* stairs = Cell(1);
    ASSERT_NE(stairs, nullptr);
    m_frame->Links().Selection().SetCurrentViewerID(
        m_frame->Links().Selection().GetViewerIdAtCell(1));
    ASSERT_TRUE(stairs->OnCellCommand(cellcmd::kDisableThis));
    ASSERT_TRUE(m_fake->WaitForDocument(QStringLiteral("option=\"2\"")));
    EXPECT_FALSE(
        ClientBindings(server->GetConfig()).contains(CellBinding("Stairs", kOpsWallA, 1, false)));
    Show(QStringLiteral("Wall A"), 1); // Gate
    ExpectLobbyPlaysOn(connection, 0);
}

// A camera dropped on a cell of the selected monitor goes to the wall on its smaller stream, a
// camera with one stream on that one (a single-stream camera was sent on its second stream,
// named "Stream2" with no codec).
TEST_F(WallCellOpsTest, CameraDroppedOnAMonitorCellGoesOnAStreamItHas)
{
    ASSERT_TRUE(StartSession(false));
    Show(QStringLiteral("Wall B"), 0);
    ASSERT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 9);
    struct Case {
        const char* name;
        bool twoStreams;
        int streamMode;
    };
    const Case cases[] = {
        { "Loading Bay", false, 0 }, // a direct camera
        { "Corridor", false, 0 }, // NVR channels, their streams as the NVR reports them
        { "Lobby PTZ", true, 1 }, // 1280 x 720 and 640 x 360
    };
    int cell = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSiteInfo* camera = ClientCamera(QString::fromLatin1(c.name));
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(camera->HasSecondStream(), c.twoStreams);
        const int before = int(DevicesSent(*m_fake, 1).size());
        CLiveviewView* target = Cell(cell++);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(camera->GetFullID())));
        ASSERT_TRUE(vyra::WaitPumping(
            [&] { return int(DevicesSent(*m_fake, 1).size()) > before; }, 10000));
        const QString sent = DevicesSent(*m_fake, 1).last();
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(sent.toUtf8().constData())) << sent.toStdString();
        const pugi::xml_node site = doc.find_node([&](pugi::xml_node n) {
            return std::string(n.name()) == "SITE"
                && std::string(n.attribute("dis").value()) == c.name;
        });
        ASSERT_TRUE(site) << sent.toStdString();
        EXPECT_EQ(site.attribute("streammode").as_int(-1), c.streamMode) << sent.toStdString();
        EXPECT_EQ(QString::fromUtf8(site.attribute("VideoCodec").value()),
            camera->GetVideoCodec(c.streamMode));
    }
}

// A camera dropped on a wall cell by a user who may not use it goes to no wall cell, while one
// the user may use does.
TEST_F(WallCellOpsTest, ACameraTheUserMayNotUseGoesToNoWallCell)
{
    CMatrixInfo* server = StartSession(false);
    ASSERT_TRUE(server);
    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate"));
    ASSERT_TRUE(lobby && gate);
    vyra::test::AddPowerUser(QStringLiteral("b"), { {}, { lobby->GetFullID() } });
    vyra::test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    Show(QStringLiteral("Wall B"), 0);
    ASSERT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 9);
    const int before = int(DevicesSent(*m_fake, 1).size());
    Cell(7)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(lobby->GetFullID()));
    Cell(8)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(gate->GetFullID()));
    ASSERT_TRUE(vyra::WaitPumping(
        [&] { return int(DevicesSent(*m_fake, 1).size()) > before; }, 10000));
    const QStringList model = ClientBindings(server->GetConfig());
    EXPECT_TRUE(model.contains(CellBinding("Gate", kOpsWallB, 8, false)));
    EXPECT_FALSE(model.contains(CellBinding("Lobby PTZ", kOpsWallB, 7, false)));
    EXPECT_EQ(int(DevicesSent(*m_fake, 1).size()), before + 1) << "one document: the gate's";
}

// "Send to the wall" of the device pane's camera (32801) sends the camera with its login only
// for a user who may use it.
TEST_F(WallCellOpsTest, SendingTheSelectedCameraAsksTheDeviceRight)
{
    CMatrixInfo* server = StartSession(false);
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall A"), 2); // Lobby PTZ in cell 0, Gate in cell 3
    CSiteInfo* lobby = ClientCamera(QStringLiteral("Lobby PTZ"));
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate"));
    ASSERT_TRUE(lobby && gate);
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_NE(tab, nullptr);
    // The device pane's camera goes to the selected wall cell (3).
    const auto send = [&](const QString& key) {
        m_frame->Links().Selection().SetCurrentViewerID(
            m_frame->Links().Selection().GetViewerIdAtCell(3));
        tab->BuildDeviceTree();
        tab->SelectDeviceItem(key);
        const int before = int(m_fake->Documents().size());
        m_frame->OnCommand(32801, QString());
        return before;
    };
    const auto sentAfter = [&](int before, const char* name) {
        return vyra::WaitPumping(
            [&] {
                const QStringList d = m_fake->Documents();
                for (int i = before; i < d.size(); ++i)
                    if (d[i].contains(QStringLiteral("dis=\"%1\"").arg(QLatin1String(name))))
                        return true;
                return false;
            },
            10000);
    };
    ASSERT_TRUE(sentAfter(send(lobby->GetFullID()), "Lobby PTZ"));

    vyra::test::PutPowerUser(QStringLiteral("op"), {}, { lobby->GetFullID() });
    ASSERT_TRUE(vyra::test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    const int before = send(lobby->GetFullID());
    // The sends go out in order: once Gate's has come, Lobby's would have come before it.
    send(gate->GetFullID());
    ASSERT_TRUE(sentAfter(before, "Gate"));
    const QStringList documents = m_fake->Documents();
    for (int i = before; i < documents.size(); ++i)
        EXPECT_FALSE(documents[i].contains(QStringLiteral("Lobby PTZ"))) << i;
}

// "This Camera" on a wall cell showing a camera the user may not use: the user may not act on
// it, so the cell keeps it in the model and on the wall alike (the tree tells the truth).
TEST_F(WallCellOpsTest, ADeniedCameraStaysInItsWallCellForModelAndWallAlike)
{
    CMatrixInfo* server = StartSession();
    ASSERT_TRUE(server);
    CSiteInfo* gate = ClientCamera(QStringLiteral("Gate"));
    ASSERT_TRUE(gate);
    Show(QStringLiteral("Wall A"), 2); // Lobby PTZ in cell 0, Gate in cell 3
    vyra::test::AddPowerUser(QStringLiteral("b"), { {}, { gate->GetFullID() } });
    vyra::test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    ASSERT_EQ(m_doc->GetViewerManager().GetCount(), 2) << "Gate's cell stays, blanked";
    ASSERT_TRUE(Cell(3));
    ASSERT_TRUE(Cell(3)->OnCellCommand(cellcmd::kDisableThis));
    const QStringList model = ClientBindings(server->GetConfig());
    EXPECT_TRUE(model.contains(CellBinding("Gate", kOpsWallA, 3, false)));
    ExpectServerHolds(model);
    EXPECT_TRUE(DevicesSent(*m_fake, 2).isEmpty());
}

// Two shown cells of a monitor swapped by dragging one onto the other: both cameras change
// cells in the model, so the monitor chosen again shows them where they were dropped, one
// binding per cell, and "This Camera" on either cell finds the camera it shows.
TEST_F(WallCellOpsTest, SwappedCellsKeepBothCamerasWhenTheMonitorIsChosenAgain)
{
    CMatrixInfo* server = StartSession(false);
    ASSERT_TRUE(server);
    Show(QStringLiteral("Wall A"), 2); // Lobby PTZ in cell 0, Gate in cell 3
    const auto keyAt = [&](int cell) {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) && tile ? tile->GetDeviceID()
                                                                              : QString();
    };
    const QString lobby = keyAt(0), gate = keyAt(3);
    ASSERT_FALSE(lobby.isEmpty());
    ASSERT_FALSE(gate.isEmpty());
    ASSERT_TRUE(Cell(0) && Cell(3));
    QStringList swapped = ClientBindings(server->GetConfig());
    vyra::DragFormats::CellDragData drag;
    drag.cellIndex = 0;
    drag.sourceSerial = vyra::DragFormats::RegisterCell(Cell(0));
    drag.deviceKey = lobby;
    drag.viewerId = Cell(0)->GetViewerID();
    ASSERT_TRUE(Cell(3)->DropCell(vyra::DragFormats::EncodeCell(drag)));
    EXPECT_EQ(keyAt(0), gate);
    EXPECT_EQ(keyAt(3), lobby);

    ASSERT_TRUE(swapped.contains(CellBinding("Lobby PTZ", kOpsWallA, 0, false)));
    ASSERT_TRUE(swapped.contains(CellBinding("Gate", kOpsWallA, 3, false)));
    swapped.replace(swapped.indexOf(CellBinding("Lobby PTZ", kOpsWallA, 0, false)),
        CellBinding("Lobby PTZ", kOpsWallA, 3, false));
    swapped.replace(swapped.indexOf(CellBinding("Gate", kOpsWallA, 3, false)),
        CellBinding("Gate", kOpsWallA, 0, false));
    swapped.sort();
    EXPECT_EQ(ClientBindings(server->GetConfig()).join(' '), swapped.join(' '));

    Show(QStringLiteral("Wall B"), 0);
    Show(QStringLiteral("Wall A"), 2);
    EXPECT_EQ(keyAt(0), gate);
    EXPECT_EQ(keyAt(3), lobby);

    ASSERT_TRUE(Cell(0));
    m_frame->Links().Selection().SetCurrentViewerID(
        m_frame->Links().Selection().GetViewerIdAtCell(0));
    ASSERT_TRUE(Cell(0)->OnCellCommand(cellcmd::kDisableThis));
    swapped.removeAll(CellBinding("Gate", kOpsWallA, 0, false));
    EXPECT_EQ(ClientBindings(server->GetConfig()).join(' '), swapped.join(' '))
        << "Gate is taken out of cell 0";
}
