// Two direct cameras at one address on two ports, with the same name, login, MAC and model: the
// wall's entries keep each its own camera, and a camera removed and added again is still found.
#include "tests/videowall/WallFrameFixture.h"

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/KestNVRLV.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/DragFormats.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kMon = QStringLiteral("{A0000000-0000-4000-8000-00000000000A}");

std::shared_ptr<CSiteInfo> Lookalike(const QString& id, const QString& port, CDevice* nvr = nullptr)
{
    auto camera = std::make_shared<CSiteInfo>(nvr);
    camera->SetID(id);
    camera->SetName(QStringLiteral("Door"));
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(port, 0);
    camera->SetMAC(QStringLiteral("00:1B:FE:21:00:09"));
    camera->SetUsername(QStringLiteral("admin"));
    camera->SetPassword(QStringLiteral("admin"));
    camera->SetModelName(QStringLiteral("VS-B 10"));
    camera->SetPluginName(QStringLiteral("Mollavex"));
    return camera;
}

// A stored camera entry of the wall, bound to a cell of the monitor.
QString CameraXml(const QString& id, const QString& port, int cell)
{
    return QStringLiteral(
        "<NVS type=\"1\" id=\"%1\"><SITE dis=\"Door\" mac=\"00:1B:FE:21:00:09\" id=\"%1\" "
        "ip=\"127.0.0.1\" port=\"%2\" ch=\"0\" model=\"VS-B 10\" Account=\"admin\" "
        "Password=\"admin\" PluginName=\"Mollavex\"><Position MonitorGUID=\"%3\" CellID=\"%4\" "
        "IsSeq=\"0\" SeqGUID=\"\"/></SITE></NVS>")
        .arg(id, port, kMon)
        .arg(cell);
}

QString LookalikeReply(const QString& devices, bool withMonitors)
{
    const QString monitors = withMonitors
        ? QStringLiteral("<Monitors><Monitor Name=\"Wall A\" ID=\"1\" GUID=\"%1\" "
                         "IsSequence=\"0\"/></Monitors>")
              .arg(kMon)
        : QString();
    return QStringLiteral("<?xml version=\"1.0\"?><VYRA_SERVER>%1<Devices>%2</Devices>"
                          "</VYRA_SERVER>")
        .arg(monitors, devices);
}

// The ID of the camera entry bound to the cell, or "-" when none is, "+" when more are.
QString EntryOnCell(const CMatrixConfig& config, int cell)
{
    QStringList ids;
    for (const auto& entry : config.Devices()) {
        if (entry->GetType() != CDevice::TypeCamera)
            continue;
        for (const CMonitorCellInfo& b : static_cast<CSiteInfo*>(entry.get())->GetCellBindings())
            if (b.MonitorGUID == kMon && b.CellID == cell)
                ids << entry->GetID();
    }
    return ids.isEmpty() ? QStringLiteral("-") : ids.size() > 1 ? QStringLiteral("+") : ids.front();
}

class WallLookalike : public ::testing::Test {
protected:
    void SetUp() override
    {
        CMatrixConfig::SetClientDevices([this] {
            return std::vector<CMatrixConfig::DevicePtr>(clients.begin(), clients.end());
        });
    }
    void TearDown() override { CMatrixConfig::SetClientDevices({}); }
    std::shared_ptr<CSiteInfo> a = Lookalike(QStringLiteral("cam-a"), QStringLiteral("8001"));
    std::shared_ptr<CSiteInfo> b = Lookalike(QStringLiteral("cam-b"), QStringLiteral("8002"));
    std::vector<std::shared_ptr<CSiteInfo>> clients { a, b };
};

} // namespace

// A stored configuration read back links each entry to its own camera: by its ID, or, for an
// entry whose camera was removed and added again, by name, address, port and login.
TEST_F(WallLookalike, StoredEntriesLinkToTheirOwnCamera)
{
    struct Case {
        const char* what;
        QString devices;
        bool withMonitors;
        QString cell0, cell1;
    };
    const Case cases[] = {
        { "both stored, with monitors",
            CameraXml("cam-a", "8001", 0) + CameraXml("cam-b", "8002", 1), true, "cam-a", "cam-b" },
        { "b first", CameraXml("cam-b", "8002", 1) + CameraXml("cam-a", "8001", 0), true, "cam-a",
            "cam-b" },
        { "devices alone: one does not replace the other",
            CameraXml("cam-a", "8001", 0) + CameraXml("cam-b", "8002", 1), false, "cam-a",
            "cam-b" },
        { "both re-added under new IDs",
            CameraXml("old-a", "8001", 0) + CameraXml("old-b", "8002", 1), true, "cam-a",
            "cam-b" },
        { "b re-added", CameraXml("cam-a", "8001", 0) + CameraXml("old-b", "8002", 1), false,
            "cam-a", "cam-b" },
        { "a later copy of a's entry replaces it",
            CameraXml("cam-a", "8001", 0) + CameraXml("cam-a", "8001", 1), false, "-", "cam-a" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMatrixConfig config;
        ASSERT_EQ(config.ParseReply(LookalikeReply(c.devices, c.withMonitors)), 0);
        EXPECT_EQ(EntryOnCell(config, 0).toStdString(), c.cell0.toStdString());
        EXPECT_EQ(EntryOnCell(config, 1).toStdString(), c.cell1.toStdString());
    }
}

// A on cell 0, B on cell 1: each keeps its cell, and taking B off its cell leaves A's.
TEST_F(WallLookalike, EachCameraKeepsItsOwnCell)
{
    for (const bool stored : { false, true }) {
        SCOPED_TRACE(stored ? "read back" : "dropped now");
        CMatrixConfig config;
        if (stored) {
            ASSERT_EQ(config.ParseReply(LookalikeReply(
                          CameraXml("cam-a", "8001", 0) + CameraXml("cam-b", "8002", 1), true)),
                0);
        } else {
            ASSERT_EQ(config.ParseReply(LookalikeReply(QString(), true)), 0);
            config.AssignCamera(kMon, a, 0);
            config.AssignCamera(kMon, b, 1);
        }
        EXPECT_EQ(EntryOnCell(config, 0).toStdString(), "cam-a");
        EXPECT_EQ(EntryOnCell(config, 1).toStdString(), "cam-b");
        std::vector<CDevice*> shown;
        ASSERT_TRUE(config.GetMonitorDevices(kMon, shown));
        EXPECT_EQ(shown.size(), 2u);

        config.AssignCamera(kMon, b, 2);
        EXPECT_EQ(EntryOnCell(config, 2).toStdString(), "cam-b");
        config.RemoveCameraFromCell(kMon, 2, b.get());
        config.RemoveCameraFromCell(kMon, 1, b.get());
        EXPECT_EQ(EntryOnCell(config, 0).toStdString(), "cam-a");
        EXPECT_EQ(EntryOnCell(config, 1).toStdString(), "-");
        EXPECT_EQ(EntryOnCell(config, 2).toStdString(), "-");
        ASSERT_TRUE(config.GetMonitorDevices(kMon, shown));
        EXPECT_EQ(shown.size(), 1u);
    }
}

// Channels of one NVR that look alike link each to its own channel, by ID.
TEST_F(WallLookalike, LookalikeChannelsOfOneNvrLinkByTheirIds)
{
    auto nvr = std::make_shared<CKestNVRLV>(nullptr);
    nvr->SetID(QStringLiteral("nvr"));
    nvr->SetName(QStringLiteral("East"));
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    std::vector<CNVSInfo::ChannelPtr> channels;
    for (const char* id : { "1", "2" }) {
        auto channel = Lookalike(QString::fromLatin1(id), QStringLiteral("80"));
        channel->SetConnectionID(QString::fromLatin1(id).toInt() * 10);
        channels.push_back(channel);
    }
    nvr->ReplaceChannels(channels);
    CMatrixConfig::SetClientDevices(
        [nvr] { return std::vector<CMatrixConfig::DevicePtr> { nvr }; });
    QString sites;
    for (int ch = 2; ch >= 1; --ch)
        sites += QStringLiteral("<SITE dis=\"Door\" mac=\"00:1B:FE:21:00:09\" id=\"%1\" "
                                "ip=\"127.0.0.1\" port=\"80\" ch=\"%2\" model=\"VS-B 10\" "
                                "Account=\"admin\" Password=\"admin\"/>")
                     .arg(ch)
                     .arg(ch - 1);
    CMatrixConfig config;
    ASSERT_EQ(config.ParseReply(LookalikeReply(QStringLiteral("<NVS type=\"4\" dis=\"East\" ip=\"127.0.0.1\" "
                                                     "Account=\"admin\" Password=\"admin\" "
                                                     "id=\"nvr\">%1</NVS>")
                                          .arg(sites),
                  true)),
        0);
    ASSERT_EQ(config.Devices().size(), 1u);
    const auto linked = WallCameras(config.Devices().front().get());
    ASSERT_EQ(linked.size(), 2u);
    for (CSiteInfo* channel : linked)
        EXPECT_EQ(channel->GetConnectionID(), channel->GetID().toInt() * 10)
            << channel->GetID().toStdString();
}

// A wall entry of NVR "East" (ID "nvr") holding one channel, alike every other but for its ID,
// bound to a cell.
QString ChannelEntryXml(const QString& channelId, int cell)
{
    return QStringLiteral("<NVS type=\"4\" dis=\"East\" ip=\"127.0.0.1\" Account=\"admin\" "
                          "Password=\"admin\" id=\"nvr\"><SITE dis=\"Door\" "
                          "mac=\"00:1B:FE:21:00:09\" id=\"%1\" ip=\"127.0.0.1\" port=\"80\" "
                          "ch=\"0\" model=\"VS-B 10\" Account=\"admin\" Password=\"admin\">"
                          "<Position MonitorGUID=\"%2\" CellID=\"%3\" IsSeq=\"0\" SeqGUID=\"\"/>"
                          "</SITE></NVS>")
        .arg(channelId, kMon)
        .arg(cell);
}

// The IDs of the NVR channels bound to the cell, or "-".
QString ChannelOnCell(const CMatrixConfig& config, int cell)
{
    QStringList ids;
    for (const auto& entry : config.Devices()) {
        if (entry->GetType() != CDevice::TypeNVR)
            continue;
        for (CSiteInfo* channel : WallCameras(entry.get()))
            for (const CMonitorCellInfo& b : channel->GetCellBindings())
                if (b.MonitorGUID == kMon && b.CellID == cell)
                    ids << channel->GetID();
    }
    ids.sort();
    return ids.isEmpty() ? QStringLiteral("-") : ids.join(QLatin1Char(','));
}

// Channels "1" (cell 0) and "2" (cell 1) of one NVR, alike but for their IDs, each in its own
// entry; then a reply with Devices alone describes one channel of that NVR on cell 2. It takes
// the place of its own channel's entry, or of the one alike entry; the other channel keeps its
// cell.
TEST_F(WallLookalike, AReplyWithoutMonitorsReplacesOnlyItsOwnChannelsEntry)
{
    const struct {
        const char* what;
        QString stored;
        QString later; // the channel described later
        QString cell0, cell1, cell2;
    } cases[] = {
        { "channel 2 again", ChannelEntryXml("1", 0) + ChannelEntryXml("2", 1), "2", "1", "-",
            "2" },
        { "channel 1 again", ChannelEntryXml("1", 0) + ChannelEntryXml("2", 1), "1", "-", "2",
            "1" },
        { "a third channel: neither entry is it", ChannelEntryXml("1", 0) + ChannelEntryXml("2", 1),
            "3", "1", "2", "3" },
        { "one alike entry", ChannelEntryXml("1", 0), "1", "-", "-", "1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMatrixConfig config;
        ASSERT_EQ(config.ParseReply(LookalikeReply(c.stored, true)), 0);
        ASSERT_EQ(config.ParseReply(LookalikeReply(ChannelEntryXml(c.later, 2), false)), 0);
        EXPECT_EQ(ChannelOnCell(config, 0).toStdString(), c.cell0.toStdString());
        EXPECT_EQ(ChannelOnCell(config, 1).toStdString(), c.cell1.toStdString());
        EXPECT_EQ(ChannelOnCell(config, 2).toStdString(), c.cell2.toStdString());
    }
}

// The client's wall list merges a record into the wall camera or channel it stands for only.
TEST(WallDeviceList, LookalikeRecordsKeepTheirOwnCells)
{
    CDeviceManager manager;
    const auto bound = [](std::shared_ptr<CSiteInfo> camera, int cell) {
        CMonitorCellInfo b;
        b.MonitorGUID = kMon;
        b.CellID = cell;
        camera->AppendCellBindings({ b });
        return camera;
    };
    const auto a = bound(Lookalike(QStringLiteral("cam-a"), QStringLiteral("8001")), 0);
    const auto b = bound(Lookalike(QStringLiteral("cam-b"), QStringLiteral("8002")), 1);
    const auto a2 = bound(Lookalike(QStringLiteral("cam-a"), QStringLiteral("8001")), 2);
    for (const auto& record : { a, b, a2 })
        manager.AddWallDevice(record.get());
    const auto wall = manager.WallDevices();
    ASSERT_EQ(wall->size(), 2u);
    EXPECT_EQ(wall->at(0)->GetID(), QStringLiteral("cam-a"));
    EXPECT_EQ(wall->at(1)->GetID(), QStringLiteral("cam-b"));
    EXPECT_EQ(static_cast<CSiteInfo*>(wall->at(0).get())->GetCellBindingCount(), 1);
    EXPECT_EQ(static_cast<CSiteInfo*>(wall->at(1).get())->GetCellBindingCount(), 0);

    // Two channels of one NVR that look alike: a record of the second joins the second.
    auto nvrRecord = [&](const QString& channelId, int cell) {
        auto nvr = std::make_shared<CKestNVRLV>(nullptr);
        nvr->SetID(QStringLiteral("nvr"));
        nvr->SetName(QStringLiteral("East"));
        nvr->ReplaceChannels({ bound(Lookalike(channelId, QStringLiteral("80")), cell) });
        return nvr;
    };
    const auto first = nvrRecord(QStringLiteral("1"), 3);
    manager.AddWallDevice(first.get());
    manager.AddWallDevice(nvrRecord(QStringLiteral("2"), 4).get());
    manager.AddWallDevice(nvrRecord(QStringLiteral("2"), 5).get());
    const auto after = manager.WallDevices();
    ASSERT_EQ(after->size(), 3u);
    const auto channels = WallCameras(after->back().get());
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]->GetID(), QStringLiteral("1"));
    EXPECT_EQ(channels[0]->GetCellBindingCount(), 0);
    EXPECT_EQ(channels[1]->GetID(), QStringLiteral("2"));
    EXPECT_EQ(channels[1]->GetCellBindingCount(), 1);
}

// The operator's steps: a look-alike of the client's Loading Bay (the same address, name, login,
// MAC and model, another port) is added; on a monitor Loading Bay goes to cell 6 and the
// look-alike to cell 7; another monitor is chosen and this one again: each cell shows its own
// camera. "This Camera" on the look-alike's cell takes its binding only.
class WallLookalikeFrameTest : public WallFrameTest {
protected:
    QString KeyAt(int cell)
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) && tile ? tile->GetDeviceID()
                                                                              : QString();
    }
    CLiveviewView* Cell(int index)
    {
        for (auto* cell : m_frame->CurrentView()->findChildren<CLiveviewView*>())
            if (cell->GetCellIndex() == index)
                return cell;
        return nullptr;
    }
    // The IDs of the wall entries bound to the cell of Wall B.
    QStringList BoundTo(CMatrixInfo* server, int cell)
    {
        QStringList ids;
        for (const auto& entry : server->GetConfig().Devices())
            for (CSiteInfo* camera : WallCameras(entry.get()))
                for (const CMonitorCellInfo& b : camera->GetCellBindings())
                    if (!b.IsSeq && b.CellID == cell
                        && b.MonitorGUID == QLatin1String("{B0000000-0000-4000-8000-00000000000B}"))
                        ids << camera->GetID();
        return ids;
    }
};

TEST_F(WallLookalikeFrameTest, TwoLookalikeCamerasKeepTheirOwnWallCells)
{
    FakeWallServer first({});
    CMatrixInfo* server = StartOnWallTab(first, true);
    CSiteInfo* bay = nullptr;
    for (const auto& device : *m_doc->GetDeviceManager().Devices())
        if (device->GetType() == CDevice::TypeCamera && device->GetName() == "Loading Bay")
            bay = static_cast<CSiteInfo*>(device.get());
    ASSERT_NE(bay, nullptr);
    auto twin = std::make_shared<CSiteInfo>(nullptr);
    twin->CopyFrom(-1, bay);
    twin->SetID(QStringLiteral("{F0000000-0000-4000-8000-0000000000B2}"));
    twin->SetPort(QString::number(bay->GetPort(0).toInt() + 1), 0);
    m_doc->GetDeviceManager().AddDevice(twin);
    const QString bayId = bay->GetID(), twinId = twin->GetID();

    FakeWallServer::Options options;
    options.config = LinkedDemoConfig(FrameDemoConfig(), m_doc->GetDeviceManager());
    // The client's own model of the wall is what is checked: the server only records.
    options.applyAndAnswer = false;
    m_fake = std::make_unique<FakeWallServer>(options);
    server->SetPort(QString::number(m_fake->Port()));
    ConnectSelected(server);
    Show(QStringLiteral("Wall B"), 0);
    int cell = 6;
    for (const QString& id : { bayId, twinId }) {
        const int sent = int(m_fake->Documents().size());
        ASSERT_TRUE(Cell(cell));
        ASSERT_TRUE(Cell(cell)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(id)));
        ASSERT_TRUE(
            vyra::WaitPumping([&] { return int(m_fake->Documents().size()) > sent; }, 10000));
        ++cell;
    }
    EXPECT_EQ(BoundTo(server, 6), QStringList { bayId });
    EXPECT_EQ(BoundTo(server, 7), QStringList { twinId });

    Show(QStringLiteral("Wall A"), 2);
    Show(QStringLiteral("Wall B"), 2);
    EXPECT_EQ(KeyAt(6).toStdString(), bayId.toStdString());
    EXPECT_EQ(KeyAt(7).toStdString(), twinId.toStdString());

    ASSERT_TRUE(Cell(7));
    m_frame->Links().Selection().SetCurrentViewerID(
        m_frame->Links().Selection().GetViewerIdAtCell(7));
    ASSERT_TRUE(Cell(7)->OnCellCommand(cellcmd::kDisableThis));
    EXPECT_EQ(BoundTo(server, 6), QStringList { bayId });
    EXPECT_TRUE(BoundTo(server, 7).isEmpty());
}

// Loading Bay on cell 6 of Wall B; the operator deletes it and adds it again (a new ID), then
// drops it on cell 7: the wall's entry it is found as takes the new ID at once, so the saved
// bindings name the camera the client holds and the monitor shown again plays it in both cells.
TEST_F(WallLookalikeFrameTest, ACameraAddedAgainGivesItsWallEntryItsNewId)
{
    FakeWallServer first({});
    CMatrixInfo* server = StartOnWallTab(first, true);
    std::shared_ptr<CSiteInfo> bay;
    for (const auto& device : *m_doc->GetDeviceManager().Devices())
        if (device->GetType() == CDevice::TypeCamera && device->GetName() == "Loading Bay")
            bay = std::static_pointer_cast<CSiteInfo>(device);
    ASSERT_TRUE(bay);
    FakeWallServer::Options options;
    options.config = LinkedDemoConfig(FrameDemoConfig(), m_doc->GetDeviceManager());
    options.applyAndAnswer = false; // no reply links the entries again meanwhile
    m_fake = std::make_unique<FakeWallServer>(options);
    server->SetPort(QString::number(m_fake->Port()));
    ConnectSelected(server);
    Show(QStringLiteral("Wall B"), 0);
    const auto drop = [&](const QString& id, int cell) {
        const int sent = int(m_fake->Documents().size());
        ASSERT_TRUE(Cell(cell));
        ASSERT_TRUE(Cell(cell)->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(id)));
        ASSERT_TRUE(
            vyra::WaitPumping([&] { return int(m_fake->Documents().size()) > sent; }, 10000));
    };
    drop(bay->GetID(), 6);
    ASSERT_EQ(BoundTo(server, 6), QStringList { bay->GetID() });

    auto again = std::make_shared<CSiteInfo>(nullptr);
    again->CopyFrom(bay->GetConnectionID(), bay.get());
    again->SetID(QStringLiteral("{F0000000-0000-4000-8000-0000000000B3}"));
    const QString newId = again->GetID();
    ASSERT_TRUE(m_doc->GetDeviceManager().RemoveDevice(bay->GetID()));
    m_doc->GetDeviceManager().AddDevice(again);
    drop(newId, 7);
    EXPECT_EQ(BoundTo(server, 6).join(' ').toStdString(), newId.toStdString());
    EXPECT_EQ(BoundTo(server, 7).join(' ').toStdString(), newId.toStdString());

    Show(QStringLiteral("Wall A"), 2);
    Show(QStringLiteral("Wall B"), 2);
    EXPECT_EQ(KeyAt(6).toStdString(), newId.toStdString());
    EXPECT_EQ(KeyAt(7).toStdString(), newId.toStdString());
}

// Two NVRs with one name, address and login on two ports (Add NVR sets no MAC), each with its
// channel "1", and the time search's playback copy of the first: a wall entry links to the NVR
// that has its ID, else to the one NVR with its settings and port, else to none.
TEST_F(WallLookalike, NvrEntryLinksToItsOwnNvrAmongLookalikes)
{
    const auto store = [](const char* id, const char* port, int connection,
                           const QString& sourceKey) {
        auto nvr = std::make_shared<CKestNVRLV>(nullptr);
        nvr->SetID(QString::fromLatin1(id));
        nvr->SetName(QStringLiteral("Store"));
        nvr->SetIP(QStringLiteral("203.0.113.5"));
        nvr->SetPort(QString::fromLatin1(port), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        nvr->SetConnectionID(connection);
        nvr->SetPlaybackSourceKey(sourceKey);
        if (!sourceKey.isEmpty())
            nvr->SetPluginName(QStringLiteral("KestNVRPB"));
        auto channel = Lookalike(QStringLiteral("1"), QStringLiteral("80"));
        channel->SetConnectionID(connection * 10);
        nvr->ReplaceChannels({ channel });
        return nvr;
    };
    const auto a = store("nvr-a", "8000", 1, QString());
    const auto b = store("nvr-b", "8001", 2, QString());
    const auto copyOfA = store("pb-a", "8000", 3, QStringLiteral("nvr-a"));
    const std::vector<CMatrixConfig::DevicePtr> clients { a, b, copyOfA };
    CMatrixConfig::SetClientDevices([clients] { return clients; });
    const auto entry = [](const char* id, const char* port) {
        return QStringLiteral("<NVS type=\"4\" dis=\"Store\" ip=\"203.0.113.5\" port=\"%1\" "
                              "Account=\"admin\" Password=\"admin\" id=\"%2\"><SITE dis=\"Door\" "
                              "mac=\"00:1B:FE:21:00:09\" id=\"1\" ip=\"127.0.0.1\" port=\"80\" "
                              "ch=\"0\" model=\"VS-B 10\" Account=\"admin\" Password=\"admin\">"
                              "<Position MonitorGUID=\"%3\" CellID=\"0\" IsSeq=\"0\" SeqGUID=\"\"/>"
                              "</SITE></NVS>")
            .arg(QString::fromLatin1(port), QString::fromLatin1(id), kMon);
    };
    struct Case {
        const char* what;
        QString devices;
        const char* id;
        int connection; // of the linked channel; -1: not linked
    };
    const Case cases[] = {
        { "A's entry", entry("nvr-a", "8000"), "nvr-a", 10 },
        { "B's entry", entry("nvr-b", "8001"), "nvr-b", 20 },
        { "A's entry, A re-added: by port", entry("old-a", "8000"), "nvr-a", 10 },
        { "B's entry, B re-added: by port", entry("old-b", "8001"), "nvr-b", 20 },
        { "no port: two NVRs alike, none linked", entry("old", ""), "old", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMatrixConfig config;
        ASSERT_EQ(config.ParseReply(LookalikeReply(c.devices, true)), 0);
        ASSERT_EQ(config.Devices().size(), 1u);
        const auto& nvr = config.Devices().front();
        EXPECT_EQ(nvr->GetID().toStdString(), c.id);
        const auto channels = WallCameras(nvr.get());
        ASSERT_EQ(channels.size(), 1u);
        EXPECT_EQ(channels.front()->GetConnectionID(), c.connection);
    }
}

// Two NVRs alike in name, address and login (one address, two ports), each with a channel "1"
// alike in every setting, both on cell 1 of the monitor: a stream switch and a removal of A's
// channel reach the wall entry of A only.
TEST_F(WallLookalike, ChannelOfOneOfTwoAlikeNvrsIsSwitchedAndRemovedAlone)
{
    std::map<QString, std::shared_ptr<CKestNVRLV>> nvrs;
    for (const char* id : { "nvrA", "nvrB" }) {
        auto nvr = std::make_shared<CKestNVRLV>(nullptr);
        nvr->SetID(QString::fromLatin1(id));
        nvr->SetName(QStringLiteral("Store"));
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        nvr->ReplaceChannels({ Lookalike(QStringLiteral("1"), QStringLiteral("80"), nvr.get()) });
        nvrs[QString::fromLatin1(id)] = nvr;
    }
    CMatrixConfig::SetClientDevices([&nvrs] {
        return std::vector<CMatrixConfig::DevicePtr> { nvrs.at(QStringLiteral("nvrA")),
            nvrs.at(QStringLiteral("nvrB")) };
    });
    QString entries;
    for (const char* id : { "nvrA", "nvrB" })
        entries += QStringLiteral(
            "<NVS type=\"4\" dis=\"Store\" ip=\"127.0.0.1\" Account=\"admin\" "
            "Password=\"admin\" id=\"%1\"><SITE dis=\"Door\" mac=\"00:1B:FE:21:00:09\" id=\"1\" "
            "ip=\"127.0.0.1\" port=\"80\" ch=\"0\" model=\"VS-B 10\" Account=\"admin\" "
            "Password=\"admin\"><Position MonitorGUID=\"%2\" CellID=\"1\" IsSeq=\"0\" "
            "SeqGUID=\"\"/></SITE></NVS>")
                       .arg(QString::fromLatin1(id), kMon);
    CMatrixConfig config;
    ASSERT_EQ(config.ParseReply(LookalikeReply(entries, true)), 0);
    ASSERT_EQ(config.Devices().size(), 2u);
    const auto entryOf = [&](const char* id) -> CSiteInfo* {
        for (const auto& entry : config.Devices())
            if (entry->GetID() == QLatin1String(id))
                return WallCameras(entry.get()).empty() ? nullptr : WallCameras(entry.get()).front();
        return nullptr;
    };
    ASSERT_TRUE(entryOf("nvrA") && entryOf("nvrB"));
    const auto channelAt = nvrs.at(QStringLiteral("nvrA"))->GetChannelAt(0);
    const CSiteInfo* channelA = channelAt.get();
    EXPECT_TRUE(config.SetCameraStream(channelA, 1));
    EXPECT_EQ(entryOf("nvrA")->GetStreamIndex(), 1);
    EXPECT_EQ(entryOf("nvrB")->GetStreamIndex(), 0);
    config.RemoveCameraFromCell(kMon, 1, channelA);
    EXPECT_FALSE(entryOf("nvrA"));
    EXPECT_TRUE(entryOf("nvrB"));
}

// Channels "2" and "3" of one encoder, alike in every setting, each on a cell of the monitor
// (an entry each): Stream 2 pushed for channel 2 switches its entry only.
TEST_F(WallLookalike, StreamOfOneOfTwoAlikeChannelsOfAnEncoderSwitchesItsEntryOnly)
{
    auto nvr = std::make_shared<CKestNVRLV>(nullptr);
    nvr->SetID(QStringLiteral("enc"));
    nvr->SetName(QStringLiteral("Encoder"));
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    nvr->ReplaceChannels({ Lookalike(QStringLiteral("2"), QStringLiteral("80"), nvr.get()),
        Lookalike(QStringLiteral("3"), QStringLiteral("80"), nvr.get()) });
    CMatrixConfig::SetClientDevices([nvr] { return std::vector<CMatrixConfig::DevicePtr> { nvr }; });
    QString entries;
    for (int ch : { 3, 2 })
        entries += QStringLiteral(
            "<NVS type=\"4\" dis=\"Encoder\" ip=\"127.0.0.1\" Account=\"admin\" "
            "Password=\"admin\" id=\"enc\"><SITE dis=\"Door\" mac=\"00:1B:FE:21:00:09\" id=\"%1\" "
            "ip=\"127.0.0.1\" port=\"80\" ch=\"%2\" model=\"VS-B 10\" Account=\"admin\" "
            "Password=\"admin\"><Position MonitorGUID=\"%3\" CellID=\"%1\" IsSeq=\"0\" "
            "SeqGUID=\"\"/></SITE></NVS>")
                       .arg(ch)
                       .arg(ch - 1)
                       .arg(kMon);
    CMatrixConfig config;
    ASSERT_EQ(config.ParseReply(LookalikeReply(entries, true)), 0);
    const auto streamOf = [&](const char* id) {
        for (const auto& entry : config.Devices())
            for (CSiteInfo* c : WallCameras(entry.get()))
                if (c->GetID() == QLatin1String(id))
                    return c->GetStreamIndex();
        return -1;
    };
    ASSERT_EQ(streamOf("2"), 0);
    ASSERT_EQ(streamOf("3"), 0);
    const auto channel2 = nvr->GetChannelAt(0);
    EXPECT_TRUE(config.SetCameraStream(channel2.get(), 1));
    EXPECT_EQ(streamOf("2"), 1);
    EXPECT_EQ(streamOf("3"), 0);
}

// A wall channel whose ID the NVR no longer lists links by name, address and login only to the
// one client channel alike it that no other wall channel holds by ID; a look-alike held by
// another keeps its own wall stream, and two free look-alikes leave it unlinked.
TEST_F(WallLookalike, GoneChannelLinksOnlyToItsOneFreeLookalike)
{
    const struct {
        const char* name;
        std::vector<const char*> clientIds;
        const char* goneLinksTo; // the client channel ID the gone channel "9" takes
    } cases[] = {
        { "two free look-alikes", { "1", "2", "3" }, "9" },
        { "only the held look-alike", { "1" }, "9" },
        { "one free look-alike", { "1", "2" }, "2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto nvr = std::make_shared<CKestNVRLV>(nullptr);
        nvr->SetID(QStringLiteral("nvr"));
        nvr->SetName(QStringLiteral("East"));
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        std::vector<CNVSInfo::ChannelPtr> channels;
        for (const char* id : c.clientIds)
            channels.push_back(Lookalike(QString::fromLatin1(id), QStringLiteral("80"), nvr.get()));
        nvr->ReplaceChannels(channels);
        CMatrixConfig::SetClientDevices(
            [nvr] { return std::vector<CMatrixConfig::DevicePtr> { nvr }; });
        // Wall channel "1" on the second stream, then the gone channel "9" on the first.
        QString sites;
        for (const auto& [id, stream] : { std::pair { "1", 1 }, std::pair { "9", 0 } })
            sites += QStringLiteral("<SITE dis=\"Door\" mac=\"00:1B:FE:21:00:09\" id=\"%1\" "
                                    "ip=\"127.0.0.1\" port=\"80\" ch=\"0\" model=\"VS-B 10\" "
                                    "Account=\"admin\" Password=\"admin\" streammode=\"%2\"/>")
                         .arg(QString::fromLatin1(id))
                         .arg(stream);
        CMatrixConfig config;
        ASSERT_EQ(config.ParseReply(LookalikeReply(
                      QStringLiteral("<NVS type=\"4\" dis=\"East\" ip=\"127.0.0.1\" "
                                     "Account=\"admin\" Password=\"admin\" id=\"nvr\">%1</NVS>")
                          .arg(sites),
                      true)),
            0);
        ASSERT_EQ(config.Devices().size(), 1u);
        const auto linked = WallCameras(config.Devices().front().get());
        ASSERT_EQ(linked.size(), 2u);
        EXPECT_EQ(linked[0]->GetID().toStdString(), "1");
        EXPECT_EQ(linked[1]->GetID().toStdString(), c.goneLinksTo);
        EXPECT_EQ(nvr->GetChannelAt(0)->GetWallStreamIndex(), 1);
        if (std::string(c.goneLinksTo) == "2")
            EXPECT_EQ(nvr->GetChannelAt(1)->GetWallStreamIndex(), 0);
    }
}
