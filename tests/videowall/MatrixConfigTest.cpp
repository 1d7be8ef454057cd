// Reading wall configuration replies, with their range checks and caps, and the edits.
#include "videowall/MatrixConfig.h"

#include "devices/MollNVRLV.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

const QString kWallA = QStringLiteral("{A0000000-0000-4000-8000-00000000000A}");
const QString kWallB = QStringLiteral("{B0000000-0000-4000-8000-00000000000B}");
// A channel is addressed by its NVR's id, a slash and its own id, the form FindDevice takes. Both
// halves have to agree with the ids in the demo reply.
const QString kLobby = QStringLiteral(
    "{D0000000-0000-4000-8000-000000000001}/{E0000000-0000-4000-8000-000000000001}");
const QString kGate = QStringLiteral(
    "{D0000000-0000-4000-8000-000000000002}/{E0000000-0000-4000-8000-000000000002}");

QString Demo()
{
    QFile file(vyra::test::DataDir() + QStringLiteral("/videowall/demo-wall.xml"));
    // An EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value. If the file does not open, the test is marked failed and goes on with an empty
    // string.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

QString Doc(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\"?><VYRA_SERVER>") + body
        + QStringLiteral("</VYRA_SERVER>");
}

// The inner XML goes between the tags, while extra lands in the start tag and so has to begin with
// a blank. An empty extra leaves IsSequence out, which ParseReply treats differently from "0". The
// ID is 1 in all cases, so tests tell monitors apart by GUID.
QString MonitorXml(const QString& name, const QString& guid, const QString& inner = QString(),
    const QString& extra = QStringLiteral(" IsSequence=\"0\""))
{
    // One arg call with several strings fills the markers in a single pass, so text such as %1
    // inside a name or the inner XML is not replaced a second time.
    return QStringLiteral("<Monitor Name=\"%1\" ID=\"1\" GUID=\"%2\"%3>%4</Monitor>")
        .arg(name, guid, extra, inner);
}

QString CellXml(const QString& attributes)
{
    return QStringLiteral("<Cell %1/>").arg(attributes);
}

QStringList Names(const CMatrixConfig& config)
{
    QStringList names;
    for (const WALL_MONITOR_INFO& m : config.Monitors())
        names << m.Name;
    return names;
}

// camera has to be a channel, because the cast is unchecked; callers get it from FindDevice with
// an NVR/channel id and assert success first. Bindings are matched by monitor GUID alone and keep
// the order of the camera's list.
QList<int> Cells(CDevice* camera, const QString& monitor)
{
    QList<int> cells;
    for (const CMonitorCellInfo& b : static_cast<CSiteInfo*>(camera)->GetCellBindings()) {
        if (b.MonitorGUID == monitor)
            cells << b.CellID;
    }
    return cells;
}

} // namespace

TEST(CMatrixConfig, DemoWallReadsMonitorsGridsSequencesAndDevices)
{
    CMatrixConfig config;
    ASSERT_EQ(config.ParseReply(Demo()), 0);
    EXPECT_EQ(config.LastDropCount(), 0);
    EXPECT_EQ(Names(config), (QStringList { "Wall A", "Wall B" }));
    QString id, guid;
    int mode = -1, shown = -1;
    ASSERT_TRUE(config.GetMonitorByName(QStringLiteral("Wall B"), id, guid, mode, shown));
    EXPECT_EQ(guid, kWallB);
    EXPECT_EQ(mode, 1);
    CCellGrid grid;
    ASSERT_TRUE(config.GetMonitorCells(kWallA, grid));
    EXPECT_EQ(grid.Cells.size(), 4u);
    ASSERT_TRUE(config.GetMonitorCells(kWallB, grid));
    EXPECT_EQ(grid.GetSquare(), 3);
    EXPECT_EQ(config.GetSequenceLayoutCount(kWallB), 2);

    ASSERT_EQ(config.Devices().size(), 2u);
    std::vector<CDevice*> onA;
    ASSERT_TRUE(config.GetMonitorDevices(kWallA, onA));
    EXPECT_EQ(onA.size(), 2u);
    std::vector<CDevice*> onB;
    EXPECT_FALSE(config.GetMonitorDevices(kWallB, onB)) << "Gate shows on B through a sequence";
    // The sequence binding put Gate into the layout "Entrances".
    const auto& group = config.Monitors()[1].Groups->Groups().front();
    CSeqLayoutInfo* entrances = nullptr;
    // Wall B is second in the name check above, hence index 1 for its group. The assert keeps a
    // failed search from reaching the dereference of entrances, which starts as null.
    ASSERT_TRUE(
        group->FindLayout(QStringLiteral("{C0000000-0000-4000-8000-000000000001}"), &entrances));
    EXPECT_EQ(entrances->GetContent()->Devices.size(), 1u);

    // "type" gives each NVR its family, and its channels take it over.
    QStringList byFamily;
    // The family number is added after the name, so "VU-RAD Main 2" below means the NVR VU-RAD
    // Main with family 2, and "S-NVR East 4" means S-NVR East with family 4.
    for (const auto& entry : config.Devices()) {
        byFamily << QStringLiteral("%1 %2").arg(entry->GetName()).arg(entry->GetNVRFamily());
        for (CSiteInfo* channel : WallCameras(entry.get()))
            EXPECT_EQ(channel->GetNVRFamily(), entry->GetNVRFamily())
                << channel->GetName().toStdString();
    }
    EXPECT_EQ(byFamily, (QStringList { "VU-RAD Main 2", "S-NVR East 4" }));

    CDevice* gate = nullptr;
    ASSERT_TRUE(config.FindDevice(kGate, gate));
    EXPECT_EQ(gate->GetName(), QStringLiteral("Gate"));
    CDevice* wrongNvr = nullptr;
    // Both ids exist in the reply, but this channel belongs to the other NVR. FindDevice has to
    // match the two halves together, not the channel id alone.
    EXPECT_FALSE(config.FindDevice(
        QStringLiteral(
            "{D0000000-0000-4000-8000-000000000001}/{E0000000-0000-4000-8000-000000000002}"),
        wrongNvr));
    EXPECT_EQ(config.GetMediaSource(), 1);

    config.Clear();
    EXPECT_TRUE(config.Monitors().empty());
    // Clear forgets the stored grids along with the monitors, which a later reply does not do.
    EXPECT_FALSE(config.GetMonitorCells(kWallA, grid));
}

TEST(CMatrixConfig, ClashingNamesTakeTheNextFreeNumber)
{
    // A clashing name gets _2, _3 and so on, but one that ends in a blank and a number has that
    // number counted up, so a second "Monitor 1" becomes "Monitor 2". In the last row the third
    // monitor finds N_2 already taken by a name from the reply and moves on to N_3.
    const struct {
        QStringList in;
        QStringList out;
    } rows[] = {
        { { "N", "N", "N" }, { "N", "N_2", "N_3" } },
        { { "Monitor 1", "Monitor 1" }, { "Monitor 1", "Monitor 2" } },
        { { "N", "N_2", "N" }, { "N", "N_2", "N_3" } },
    };
    for (const auto& row : rows) {
        QString monitors;
        for (int i = 0; i < row.in.size(); ++i)
            monitors += MonitorXml(row.in[i], QStringLiteral("g%1").arg(i));
        CMatrixConfig config;
        ASSERT_EQ(config.ParseReply(Doc("<Monitors>" + monitors + "</Monitors>")), 0);
        EXPECT_EQ(Names(config), row.out) << row.in.join(',').toStdString();
    }
}

TEST(CMatrixConfig, OutOfRangeValuesAndElementsPastACapAreDropped)
{
    // This cell fills the far corner of a 2 by 2 grid, where 1 + 1 = 2 just fits. Sent ahead of
    // the bad cell, it shows that a bad cell costs neither its neighbour nor the monitor.
    const QString good = QStringLiteral("Square=\"2\" LocationX=\"1\" LocationY=\"1\" "
                                        "WidthUnit=\"1\" LengthUnit=\"1\" Select=\"1\"");
    // Position plus size must stay within Square: "past the edge" has LocationX 1 and WidthUnit 2,
    // which makes 3 in a grid of 2. Text that is not a number drops the cell too.
    const struct {
        const char* name;
        QString cell;
    } badCells[] = {
        { "square 0",
            "Square=\"0\" LocationX=\"0\" LocationY=\"0\" WidthUnit=\"1\" LengthUnit=\"1\"" },
        { "square 10",
            "Square=\"10\" LocationX=\"0\" LocationY=\"0\" WidthUnit=\"1\" LengthUnit=\"1\"" },
        { "past the edge",
            "Square=\"2\" LocationX=\"1\" LocationY=\"0\" WidthUnit=\"2\" LengthUnit=\"1\"" },
        { "negative",
            "Square=\"2\" LocationX=\"-1\" LocationY=\"0\" WidthUnit=\"1\" LengthUnit=\"1\"" },
        { "no width",
            "Square=\"2\" LocationX=\"0\" LocationY=\"0\" WidthUnit=\"0\" LengthUnit=\"1\"" },
        { "text", "Square=\"x\" LocationX=\"0\" LocationY=\"0\" WidthUnit=\"1\" LengthUnit=\"1\"" },
    };
    for (const auto& row : badCells) {
        CMatrixConfig config;
        const QString cells = "<Cells>" + CellXml(good) + CellXml(row.cell) + "</Cells>";
        // A dropped element does not make the reply fail: ParseReply still returns 0, and the loss
        // shows in LastDropCount.
        ASSERT_EQ(
            config.ParseReply(Doc("<Monitors>" + MonitorXml("M", "g", cells) + "</Monitors>")), 0);
        CCellGrid grid;
        ASSERT_TRUE(config.GetMonitorCells(QStringLiteral("g"), grid)) << row.name;
        EXPECT_EQ(grid.Cells.size(), 1u) << row.name;
        EXPECT_EQ(config.LastDropCount(), 1) << row.name;
    }

    // Caps: 64 monitors, 81 cells of a grid.
    QString monitors, cells;
    for (int i = 0; i < 65; ++i)
        monitors += MonitorXml(QStringLiteral("M%1").arg(i), QStringLiteral("g%1").arg(i));
    for (int i = 0; i < 82; ++i)
        cells += CellXml(good);
    CMatrixConfig capped;
    // Big comes first so that it lies within the monitor cap. With it there are 66 monitors, 2 too
    // many, and its 82 cells are 1 too many, which gives the 3 drops below. The cells are
    // identical, so duplicates count towards the cap and are not merged.
    capped.ParseReply(Doc("<Monitors>" + MonitorXml("Big", "big", "<Cells>" + cells + "</Cells>")
        + monitors + "</Monitors>"));
    EXPECT_EQ(capped.Monitors().size(), 64u);
    CCellGrid big;
    ASSERT_TRUE(capped.GetMonitorCells(QStringLiteral("big"), big));
    EXPECT_EQ(big.Cells.size(), 81u);
    EXPECT_EQ(capped.LastDropCount(), 3);

    // A sequence layout's cells have the same cap as a monitor's grid.
    QString layoutCells;
    for (int i = 0; i < 82; ++i)
        layoutCells += CellXml(good);
    CMatrixConfig sequenced;
    ASSERT_EQ(sequenced.ParseReply(Doc("<Monitors>"
                  + MonitorXml("S", "seq",
                      "<Sequences><Sequence Name=\"a\" GUID=\"s\" time_period=\"5\"><Cells>"
                          + layoutCells + "</Cells></Sequence></Sequences>")
                  + "</Monitors>")),
        0);
    EXPECT_EQ(sequenced.LastDropCount(), 1);
    CSeqLayoutInfo* layout = nullptr;
    ASSERT_EQ(sequenced.Monitors().size(), 1u);
    // The groups are searched until one holds the layout; the null test keeps later groups from
    // touching the pointer once it is set.
    for (const auto& g : sequenced.Monitors()[0].Groups->Groups())
        if (!layout)
            g->FindLayout(QStringLiteral("s"), &layout);
    ASSERT_TRUE(layout && layout->GetContent());
    EXPECT_EQ(layout->GetContent()->Grid.Cells.size(), 81u);

    // Sequence dwell, device channel and port, cell ids.
    CMatrixConfig devices;
    // Values on both sides of a limit are mixed here: a dwell of 86400 passes and 86401 does not,
    // cell id 80 passes and 81 does not. Port 70000 is above 65535 and costs the whole NVR n1,
    // while the empty port of n2 is accepted.
    const QString reply
        = Doc(QStringLiteral(
            "<Monitors>%1</Monitors><Devices>"
            "<NVS type=\"2\" dis=\"N\" ip=\"127.0.0.1\" port=\"70000\" id=\"n1\"/>"
            "<NVS type=\"2\" dis=\"N\" ip=\"127.0.0.1\" port=\"\" id=\"n2\">"
            "<SITE dis=\"a\" id=\"s1\" ip=\"127.0.0.1\" port=\"80\" ch=\"256\"/>"
            "<SITE dis=\"b\" id=\"s2\" ip=\"127.0.0.1\" port=\"80\" ch=\"1\">"
            "<Position MonitorGUID=\"g\" CellID=\"81\" IsSeq=\"0\" SeqGUID=\"\"/>"
            "<Position MonitorGUID=\"g\" CellID=\"80\" IsSeq=\"0\" SeqGUID=\"\"/></SITE></NVS>"
            "</Devices><RemoveDevices><Remove MonitorGUID=\"g\" CellID=\"-1\"/>"
            "<Remove MonitorGUID=\"g\" CellID=\"2\"/><Remove MonitorGUID=\"g\" CellID=\"2\"/>"
            "</RemoveDevices>")
                  .arg(MonitorXml("M", "g",
                      "<Sequences><Sequence Name=\"a\" GUID=\"s\" time_period=\"86401\"/>"
                      "<Sequence Name=\"b\" GUID=\"t\" time_period=\"86400\"/></Sequences>")));
    ASSERT_EQ(devices.ParseReply(reply), 0);
    EXPECT_EQ(devices.LastDropCount(), 5); // dwell, port, ch, CellID 81, Remove -1
    EXPECT_EQ(devices.GetSequenceLayoutCount(QStringLiteral("g")), 1);
    // A bad child leaves its parent standing: n2 survives the loss of s1, and s2 survives the loss
    // of its Position for cell 81.
    ASSERT_EQ(devices.Devices().size(), 1u);
    CDevice* site = nullptr;
    ASSERT_TRUE(devices.FindDevice(QStringLiteral("n2/s2"), site));
    EXPECT_EQ(Cells(site, QStringLiteral("g")), QList<int> { 80 });
    ASSERT_NE(devices.RemoveList(), nullptr);
    // The entry for -1 was dropped. The two for cell 2 became one, and that merge is not counted
    // as a drop.
    EXPECT_EQ(devices.RemoveList()->size(), 1u);

    // A full wall: 5 monitors of 81 bound cells, one NVR per camera, 16 layouts per monitor.
    // No camera, binding or layout is dropped.
    QString walls, nvrs;
    // Ids are built from the monitor and item numbers, such as layout s1-3 or NVR n1-3 for monitor
    // 1. That makes 80 layouts and 405 NVRs distinct, so a low count cannot come from merging.
    for (int m = 0; m < 5; ++m) {
        QString layouts;
        for (int l = 0; l < 16; ++l)
            layouts += QStringLiteral("<Sequence Name=\"L%1\" GUID=\"s%2-%1\" time_period=\"5\"/>")
                           .arg(l)
                           .arg(m);
        walls += MonitorXml(QStringLiteral("W%1").arg(m), QStringLiteral("w%1").arg(m),
            "<Sequences>" + layouts + "</Sequences>");
        for (int c = 0; c < 81; ++c)
            nvrs += QStringLiteral(
                "<NVS type=\"2\" dis=\"N\" ip=\"127.0.0.1\" port=\"1095\" id=\"n%1-%2\">"
                "<SITE dis=\"c\" id=\"c\" ip=\"127.0.0.1\" port=\"80\" ch=\"1\">"
                "<Position MonitorGUID=\"w%1\" CellID=\"%2\" IsSeq=\"0\" SeqGUID=\"\"/>"
                "</SITE></NVS>")
                        .arg(m)
                        .arg(c);
    }
    CMatrixConfig full;
    ASSERT_EQ(
        full.ParseReply(Doc("<Monitors>" + walls + "</Monitors><Devices>" + nvrs + "</Devices>")),
        0);
    // A limit on the total of devices or layouts therefore has to leave room for at least 405 NVRs
    // and 80 layouts, or a full wall would lose cameras.
    EXPECT_EQ(full.LastDropCount(), 0);
    for (int m = 0; m < 5; ++m) {
        const QString guid = QStringLiteral("w%1").arg(m);
        std::vector<CDevice*> shown;
        EXPECT_TRUE(full.GetMonitorDevices(guid, shown));
        EXPECT_EQ(shown.size(), 81u) << m;
        EXPECT_EQ(full.GetSequenceLayoutCount(guid), 16) << m;
    }
}

TEST(CMatrixConfig, LaterRepliesMergeDevicesAndKeepWhatTheyDoNotCarry)
{
    CMatrixConfig config;
    ASSERT_EQ(config.ParseReply(Demo()), 0);
    // The marker %1 takes the channel's account and %2 the monitor GUID. Nothing else differs
    // between the two replies built from this text, so the account alone decides whether the entry
    // is replaced or added.
    const QString sameNvr = QStringLiteral(
        "<Devices><NVS type=\"2\" dis=\"VU-RAD Main\" ip=\"127.0.0.1\" port=\"1095\" "
        "Account=\"admin\" "
        "Password=\"admin\" mac=\"00:1B:FE:20:00:01\" "
        "id=\"{D0000000-0000-4000-8000-000000000001}\" "
        "model=\"MollNVRLV\"><SITE dis=\"Lobby PTZ\" mac=\"00:1B:FE:21:00:01\" "
        "id=\"{E0000000-0000-4000-8000-000000000001}\" ip=\"192.168.1.21\" port=\"80\" "
        "ch=\"0\" model=\"VS-PTZ 20\" Password=\"admin\" %1><Position MonitorGUID=\"%2\" "
        "CellID=\"1\" IsSeq=\"0\" SeqGUID=\"\"/>"
        "</SITE></NVS></Devices>");
    // The same NVR with the same channel replaces the earlier entry.
    ASSERT_EQ(config.ParseReply(Doc(sameNvr.arg(QStringLiteral("Account=\"admin\""), kWallA))), 0);
    EXPECT_EQ(config.Devices().size(), 2u);
    CDevice* lobby = nullptr;
    ASSERT_TRUE(config.FindDevice(kLobby, lobby));
    EXPECT_EQ(Cells(lobby, kWallA), QList<int> { 1 });
    // Another channel set of that NVR is added beside it.
    ASSERT_EQ(config.ParseReply(Doc(sameNvr.arg(QStringLiteral("Account=\"other\""), kWallA))), 0);
    EXPECT_EQ(config.Devices().size(), 3u);

    // Media with only FrameType keeps the source; monitors without IsSequence bring no cells.
    ASSERT_EQ(config.ParseReply(Doc("<Media Source=\"0\"/>")), 0);
    ASSERT_EQ(config.ParseReply(Doc("<Media FrameType=\"1\"/>")), 0);
    EXPECT_EQ(config.GetMediaSource(), 0);
    EXPECT_TRUE(config.GetFrameType());
    // The empty last argument leaves IsSequence out, so the cell is not stored although its values
    // are valid. The reply also replaces the monitor list, while Wall A's grid stays readable.
    ASSERT_EQ(config.ParseReply(Doc("<Monitors>"
                  + MonitorXml("C", "c",
                      "<Cells>"
                          + CellXml("Square=\"1\" LocationX=\"0\" LocationY=\"0\" "
                                    "WidthUnit=\"1\" LengthUnit=\"1\"")
                          + "</Cells>",
                      QString())
                  + "</Monitors>")),
        0);
    CCellGrid grid;
    EXPECT_FALSE(config.GetMonitorCells(QStringLiteral("c"), grid));
    EXPECT_TRUE(config.GetMonitorCells(kWallA, grid)) << "grids stay until the link closes";

    // Text that is not XML gives -1 and leaves the state alone: the single monitor from the reply
    // before is still there.
    EXPECT_EQ(config.ParseReply(QStringLiteral("<not xml")), -1);
    EXPECT_EQ(config.Monitors().size(), 1u);
}

TEST(CMatrixConfig, DemoNvrTakesTheClientNvrIdentity)
{
    // Name, address, MAC and login agree with the first demo NVR, while the id and connection id
    // are the client's own. Finding those two in the parsed entry shows that they were taken from
    // here.
    auto client = std::make_shared<CMollNVRLV>(nullptr);
    client->SetID(QStringLiteral("client-nvr"));
    client->SetName(QStringLiteral("VU-RAD Main"));
    client->SetIP(QStringLiteral("127.0.0.1"));
    client->SetMAC(QStringLiteral("00:1B:FE:20:00:01"));
    client->SetUsername(QStringLiteral("admin"));
    client->SetPassword(QStringLiteral("admin"));
    client->SetConnectionID(7);
    CMatrixConfig::SetClientDevices(
        [client] { return std::vector<CMatrixConfig::DevicePtr> { client }; });
    CMatrixConfig config;
    ASSERT_EQ(config.ParseReply(Demo()), 0);
    // SetClientDevices is static, so the list would also apply to configs in later tests. As it is
    // emptied before the checks, the parsed entry must already carry the client's identity itself.
    CMatrixConfig::SetClientDevices({});
    const auto& entry = config.Devices().front();
    EXPECT_EQ(entry->GetID(), QStringLiteral("client-nvr"));
    EXPECT_EQ(static_cast<CNVSInfo*>(entry.get())->GetConnectionID(), 7);
    EXPECT_EQ(
        config.Devices().back()->GetID(), QStringLiteral("{D0000000-0000-4000-8000-000000000002}"));
}

TEST(CMatrixConfig, EditsTrimStreamsAndTakeCamerasOff)
{
    const QString nine = [] {
        QString positions;
        for (int cell = 0; cell < 9; ++cell)
            positions += QStringLiteral(
                "<Position MonitorGUID=\"B\" CellID=\"%1\" IsSeq=\"0\" SeqGUID=\"\"/>")
                             .arg(cell);
        return positions;
    }();
    // Channel a is on cells 0 to 8 of B, b on A alone, and c on cell 1 of both. Clearing A
    // therefore meets a camera it does not concern, one that loses its last binding and one that
    // keeps another. The NVS has no port, which is accepted.
    const QString reply = Doc(QStringLiteral(
        "<Monitors>%1%2</Monitors><Devices><NVS type=\"2\" dis=\"N\" ip=\"127.0.0.1\" id=\"n\">"
        "<SITE dis=\"a\" id=\"a\" ip=\"127.0.0.1\" port=\"80\" ch=\"0\" streammode=\"0\">%3</SITE>"
        "<SITE dis=\"b\" id=\"b\" ip=\"127.0.0.1\" port=\"80\" ch=\"1\">"
        "<Position MonitorGUID=\"A\" CellID=\"0\" IsSeq=\"0\" SeqGUID=\"\"/></SITE>"
        "<SITE dis=\"c\" id=\"c\" ip=\"127.0.0.1\" port=\"80\" ch=\"2\">"
        "<Position MonitorGUID=\"A\" CellID=\"1\" IsSeq=\"0\" SeqGUID=\"\"/>"
        "<Position MonitorGUID=\"B\" CellID=\"1\" IsSeq=\"0\" SeqGUID=\"\"/></SITE>"
        "</NVS></Devices>")
                                  .arg(MonitorXml("A", "A"), MonitorXml("B", "B"), nine));
    CMatrixConfig config;
    ASSERT_EQ(config.ParseReply(reply), 0);
    CDevice* a = nullptr;
    ASSERT_TRUE(config.FindDevice(QStringLiteral("n/a"), a));
    // A limit of 4 keeps the cell ids below 4, so a loses cells 4 to 8. Channel c sits on cell 1
    // of B and stays, which the check after clearing A relies on.
    config.TrimMonitorCells(QStringLiteral("B"), 4, false);
    EXPECT_EQ(Cells(a, QStringLiteral("B")), (QList<int> { 0, 1, 2, 3 }));

    // A channel is switched in the wall's one-channel NVR entries that show it.
    CMatrixConfig demo;
    ASSERT_EQ(demo.ParseReply(Demo()), 0);
    CDevice* lobby = nullptr;
    ASSERT_TRUE(demo.FindDevice(kLobby, lobby));
    auto* site = static_cast<CSiteInfo*>(lobby);
    EXPECT_FALSE(demo.SetCameraStream(site, site->GetStreamIndex())) << "same stream";
    // One minus the index turns stream 0 into 1 and back, so this asks for a real change. The
    // false comes from config not holding the camera, which was looked up in demo.
    EXPECT_FALSE(config.SetCameraStream(site, 1 - site->GetStreamIndex())) << "not on that wall";

    // Cameras lose their bindings on A, and one left with no binding goes too. The NVR entry
    // itself stays, because a and c remain in it.
    config.RemoveMonitorDevices(QStringLiteral("A"));
    CDevice* b = nullptr;
    CDevice* c = nullptr;
    EXPECT_FALSE(config.FindDevice(QStringLiteral("n/b"), b)) << "bound only on A";
    ASSERT_TRUE(config.FindDevice(QStringLiteral("n/c"), c)) << "still bound on B";
    EXPECT_EQ(Cells(c, QStringLiteral("B")), QList<int> { 1 });
    EXPECT_EQ(config.Devices().size(), 1u);
    std::vector<CDevice*> onA;
    EXPECT_FALSE(config.GetMonitorDevices(QStringLiteral("A"), onA));
}

TEST(CMatrixConfig, AbsentDwellOrCellIdReadsAsZeroAndOutOfRangeIsStillDropped)
{
    // The two attributes of a row go bad together, so layoutKept stands for both, and a bad row
    // counts 2 drops: the sequence layout and the Position. The monitor and the channel around
    // them are kept.
    const struct {
        const char* name;
        const char* dwell; // the "time_period" attribute as written, nullptr: absent
        const char* cell; // the "CellID" attribute of the Position, nullptr: absent
        bool layoutKept;
        int seconds;
        QList<int> cells;
    } rows[] = {
        { "both given", "7", "3", true, 7, { 3 } },
        { "both absent", nullptr, nullptr, true, 0, { 0 } },
        { "both empty", "", "", true, 0, { 0 } },
        { "out of range", "86401", "81", false, 0, {} },
        { "negative", "-1", "-1", false, 0, {} },
        { "not a number", "x", "x", false, 0, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A null value leaves the attribute out altogether, while an empty one still writes it as
        // "". The leading blank separates it from the attribute before it.
        auto attr = [](const char* name, const char* value) {
            return value ? QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value) : QString();
        };
        // The Sequence's own %1 is filled first, within the argument list, so the outer %2 is left
        // for the cell id of the Position.
        const QString reply
            = Doc(QStringLiteral("<Monitors>%1</Monitors><Devices>"
                                 "<NVS type=\"2\" dis=\"N\" ip=\"127.0.0.1\" port=\"80\" id=\"n1\">"
                                 "<SITE dis=\"a\" id=\"s1\" ip=\"127.0.0.1\" port=\"80\" ch=\"1\">"
                                 "<Position MonitorGUID=\"g\"%2 IsSeq=\"0\" SeqGUID=\"\"/>"
                                 "</SITE></NVS></Devices>")
                      .arg(MonitorXml("M", "g",
                               QStringLiteral("<Sequences><Sequence Name=\"a\" GUID=\"s\"%1/>"
                                              "</Sequences>")
                                   .arg(attr("time_period", row.dwell))),
                          attr("CellID", row.cell)));
        CMatrixConfig config;
        ASSERT_EQ(config.ParseReply(reply), 0);
        EXPECT_EQ(config.LastDropCount(), row.layoutKept ? 0 : 2);
        ASSERT_EQ(config.Monitors().size(), 1u);
        CSeqLayoutInfo* layout = nullptr;
        for (const auto& g : config.Monitors()[0].Groups->Groups())
            if (!layout)
                g->FindLayout(QStringLiteral("s"), &layout);
        EXPECT_EQ(layout != nullptr, row.layoutKept);
        if (layout) {
            EXPECT_EQ(layout->GetTime(), row.seconds);
        }
        CDevice* site = nullptr;
        ASSERT_TRUE(config.FindDevice(QStringLiteral("n1/s1"), site));
        EXPECT_EQ(Cells(site, QStringLiteral("g")), row.cells);
    }
}

// Two channels of one encoder may carry the same name, address and MAC: a camera sent to a
// cell binds its own channel's copy, not the other's.
TEST(CMatrixConfig, ChannelsOfTheSameNameAreAssignedToTheirOwnCells)
{
    CMatrixConfig config;
    // The Devices list is empty, so the cameras found at the end can only have come from
    // AssignCamera.
    ASSERT_EQ(config.ParseReply(Doc(
                  QStringLiteral("<Monitors>%1</Monitors><Devices/>").arg(MonitorXml("A", "A")))),
        0);
    auto live = std::make_shared<CMollNVRLV>(nullptr);
    live->SetID(QStringLiteral("N"));
    live->SetName(QStringLiteral("Encoder"));
    live->SetIP(QStringLiteral("127.0.0.1"));
    live->SetNVRFamily(2);
    QString id;
    live->AddChannel(QStringLiteral("Cam"), id);
    live->AddChannel(QStringLiteral("Cam"), id);
    const auto channels = live->Channels();
    ASSERT_EQ(channels->size(), 2u);
    config.AssignCamera(QStringLiteral("A"), (*channels)[0], 0);
    config.AssignCamera(QStringLiteral("A"), (*channels)[1], 1);
    // A further assignment adds a cell and does not move the camera, so the second channel ends up
    // on cells 1 and 2.
    config.AssignCamera(QStringLiteral("A"), (*channels)[1], 2);
    CDevice* first = nullptr;
    CDevice* second = nullptr;
    // The full id is what separates the two copies. If AssignCamera matched by name or address,
    // the three cells would gather on one copy.
    ASSERT_TRUE(config.FindDevice((*channels)[0]->GetFullID(), first));
    ASSERT_TRUE(config.FindDevice((*channels)[1]->GetFullID(), second));
    EXPECT_EQ(Cells(first, QStringLiteral("A")), QList<int> { 0 });
    EXPECT_EQ(Cells(second, QStringLiteral("A")), (QList<int> { 1, 2 }));
}
