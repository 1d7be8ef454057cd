/*
 * Compares the text that WallProtocol builds for a video wall server, and its reading of the
 * server's replies, with literal expectations. Test values go into a builder, the returned QString
 * is turned into UTF-8 and, for whole documents, matched byte for byte, so attribute order, tabs
 * and line ends all count. Crlf and EventMonitor supply the shared expectations and input. The
 * tests keep no state between them and open no connection, so they can run in any order.
 */
#include "videowall/WallProtocol.h"

#include <gtest/gtest.h>

using namespace WallProtocol;

namespace {

// The expected bytes, written with \n line ends and made CR LF here.
QByteArray Crlf(const char* text)
{
    // The text must hold bare \n only: a \r\n already in it would become \r\r\n. Tabs and
    // everything else pass unchanged, so "a\n" grows from two bytes to three.
    QByteArray bytes(text);
    bytes.replace("\n", "\r\n");
    return bytes;
}

// The fields are name, ID, GUID, mode and shown flag, in that order. Mode 2 is chosen because the
// layout and sequence documents write it differently, as IsSequence 2 and 0.
Monitor EventMonitor()
{
    return { QStringLiteral("Left"), QStringLiteral("3"), QStringLiteral("{M-1}"), 2, false };
}

} // namespace

// These documents declare no encoding, unlike the Monitors and Devices ones. Login alone is
// indented by a tab, and since the comparison is exact, evening out the indentation would fail
// here.
TEST(WallProtocol, OneElementDocuments)
{
    struct Case {
        QString text;
        const char* expected;
    };
    // The quote inside the password shows that Login escapes its values. The empty second argument
    // of RemoveAllLiveview shows that an empty SeqGUID is still written as an attribute, not left
    // out.
    const Case cases[] = {
        { Login("admin", "pa\"ss"),
            "<?xml version=\"1.0\"?>\n<VYRA_SERVER>\n"
            "\t<Login Account=\"admin\" Password=\"pa&quot;ss\"/>\n"
            "</VYRA_SERVER>\n" },
        { MediaSource(true),
            "<?xml version=\"1.0\"?>\n<VYRA_SERVER>\n<Media Source=\"1\"/>\n</VYRA_SERVER>\n" },
        { MediaSource(false),
            "<?xml version=\"1.0\"?>\n<VYRA_SERVER>\n<Media Source=\"0\"/>\n</VYRA_SERVER>\n" },
        { ShowMonitor("{M-1}", false),
            "<?xml version=\"1.0\"?>\n<VYRA_SERVER>\n"
            "<ShowMonitor MonitorGUID=\"{M-1}\" bShow=\"0\"/>\n"
            "</VYRA_SERVER>\n" },
        { MonitorName("{M-1}", "Hall"),
            "<?xml version=\"1.0\"?>\n<VYRA_SERVER>\n"
            "<ChangeMonitorName MonitorGUID=\"{M-1}\" Name=\"Hall\"/>\n</VYRA_SERVER>\n" },
        { IdentifyMonitors(kAllDisplays),
            "<?xml version=\"1.0\"?>\n<VYRA_SERVER>\n"
            "<ShowMonitorName MonitorGUID=\"All_DISPLAY\"/>\n"
            "</VYRA_SERVER>\n" },
        { RemoveAllLiveview("{M-1}", ""),
            "<?xml version=\"1.0\"?>\n<VYRA_SERVER>\n"
            "<RemoveAllLiveview MonitorGUID=\"{M-1}\" SeqGUID=\"\"/>\n</VYRA_SERVER>\n" },
        { SequenceMode("{M-1}", 2),
            "<?xml version=\"1.0\"?>\n<VYRA_SERVER>\n"
            "<Sequence GUID=\"{M-1}\" Mode=\"2\"/>\n</VYRA_SERVER>\n" },
    };
    // EXPECT_EQ lets the later rows run after a mismatch, and the streamed expected text tells
    // which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.text.toUtf8(), Crlf(c.expected)) << c.expected;
}

TEST(WallProtocol, MonitorsDocuments)
{
    const Monitor monitor = EventMonitor();
    // The values follow the order of the attributes: Square, LocationX, LocationY, WidthUnit,
    // LengthUnit, Select. The second cell has X 1 with Y 0 and width 1 with length 2, so swapping
    // either pair would show.
    const QList<Cell> cells { { 2, 0, 0, 1, 1, true }, { 2, 1, 0, 1, 2, false } };

    // The layout form sends the mode as held (event mode 2) and the shown flag.
    EXPECT_EQ(MonitorLayout(monitor, cells).toUtf8(),
        Crlf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VYRA_SERVER>\n"
             "\t<Monitors>\n"
             "\t\t<Monitor Name=\"Left\" ID=\"3\" GUID=\"{M-1}\" IsSequence=\"2\" IsShow=\"0\">\n"
             "\t\t\t<Cells>\n"
             "\t\t\t\t<Cell Square=\"2\" LocationX=\"0\" LocationY=\"0\" WidthUnit=\"1\" "
             "LengthUnit=\"1\" Select=\"1\"/>\n"
             "\t\t\t\t<Cell Square=\"2\" LocationX=\"1\" LocationY=\"0\" WidthUnit=\"1\" "
             "LengthUnit=\"2\" Select=\"0\"/>\n"
             "\t\t\t</Cells>\n"
             "\t\t</Monitor>\n"
             "\t</Monitors>\n"
             "</VYRA_SERVER>\n"));

    // The sequence form sends event mode as 0 and the cells only with option 1.
    const SequenceLayout layout { QStringLiteral("Tour <1>"), 15, QStringLiteral("{L-1}"),
        { { 1, 0, 0, 1, 1, false } } };
    // The sequence form also leaves out IsShow. The layout's 15 goes out as time_period, and the
    // angle brackets in its name are escaped.
    EXPECT_EQ(MonitorSequences(monitor, layout, SeqCellsChanged).toUtf8(),
        Crlf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VYRA_SERVER>\n"
             "\t<Monitors>\n"
             "\t\t<Monitor Name=\"Left\" ID=\"3\" GUID=\"{M-1}\" IsSequence=\"0\">\n"
             "\t\t\t<Sequences>\n"
             "\t\t\t\t<Sequence Name=\"Tour &lt;1&gt;\" time_period=\"15\" GUID=\"{L-1}\" "
             "option=\"1\">\n"
             "\t\t\t\t\t<Cells>\n"
             "\t\t\t\t\t\t<Cell Square=\"1\" LocationX=\"0\" LocationY=\"0\" WidthUnit=\"1\" "
             "LengthUnit=\"1\" Select=\"0\"/>\n"
             "\t\t\t\t\t</Cells>\n"
             "\t\t\t\t</Sequence>\n"
             "\t\t\t</Sequences>\n"
             "\t\t</Monitor>\n"
             "\t</Monitors>\n"
             "</VYRA_SERVER>\n"));
    // A copy with mode 1 shows that only the event mode is turned into 0: 1 goes out as 1. The
    // layout still holds its cell, so the absence of Cells below comes from SeqDeleted, which is
    // written as option 2.
    Monitor sequenceMonitor = monitor;
    sequenceMonitor.mode = 1;
    EXPECT_EQ(MonitorSequences(sequenceMonitor, layout, SeqDeleted).toUtf8(),
        Crlf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VYRA_SERVER>\n"
             "\t<Monitors>\n"
             "\t\t<Monitor Name=\"Left\" ID=\"3\" GUID=\"{M-1}\" IsSequence=\"1\">\n"
             "\t\t\t<Sequences>\n"
             "\t\t\t\t<Sequence Name=\"Tour &lt;1&gt;\" time_period=\"15\" GUID=\"{L-1}\" "
             "option=\"2\">\n"
             "\t\t\t\t</Sequence>\n"
             "\t\t\t</Sequences>\n"
             "\t\t</Monitor>\n"
             "\t</Monitors>\n"
             "</VYRA_SERVER>\n"));

    // IsSequence comes from the argument, not from the monitor: the monitor holds mode 2, yet 1 is
    // written. With no children, the Monitor element closes itself.
    EXPECT_EQ(MonitorSequenceFlag(monitor, 1).toUtf8(),
        Crlf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VYRA_SERVER>\n"
             "\t<Monitors>\n"
             "\t\t<Monitor Name=\"Left\" ID=\"3\" GUID=\"{M-1}\" IsSequence=\"1\"/>\n"
             "\t</Monitors>\n"
             "</VYRA_SERVER>\n"));
    EXPECT_EQ(RemoveDevices("{M-1}", 4).toUtf8(),
        Crlf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VYRA_SERVER>\n"
             "\t<RemoveDevices>\n"
             "\t\t<Remove MonitorGUID=\"{M-1}\" CellID=\"4\"/>\n"
             "\t</RemoveDevices>\n"
             "</VYRA_SERVER>\n"));
}

TEST(WallProtocol, DevicesDocument)
{
    // No domain name is set, and the expected line still has domainname with an empty value.
    SiteRow site;
    site.name = QStringLiteral("Gate");
    site.mac = QStringLiteral("00:11");
    site.id = QStringLiteral("{C-1}");
    site.address = QStringLiteral("10.0.0.9");
    site.port = QStringLiteral("80");
    site.channel = 3;
    site.model = QStringLiteral("IP8");
    site.streamMode = 1;
    site.streamType = QStringLiteral("Stream2");
    site.cameraName = QStringLiteral("Gate");
    site.videoCodec = QStringLiteral("H264");
    site.audioCodec = QStringLiteral("G711");
    site.productName = QStringLiteral("Cam");
    site.account = QStringLiteral("root");
    site.password = QStringLiteral("a&b");
    site.pluginName = QStringLiteral("VEN");
    site.directConnect = true;
    site.option = 3;
    // The fields are monitor GUID, cell number, whether the cell belongs to a sequence layout, and
    // that layout's GUID.
    const Position position { QStringLiteral("{M-1}"), 5, true, QStringLiteral("{L-1}") };

    // A camera connected directly: the nine NVR attributes are there and empty.
    const QByteArray siteLine
        = "\t\t\t<SITE dis=\"Gate\" mac=\"00:11\" id=\"{C-1}\" domainname=\"\" ip=\"10.0.0.9\" "
          "port=\"80\" ch=\"3\" model=\"IP8\" streammode=\"1\" streamtype=\"Stream2\" "
          "CameraName=\"Gate\" VideoCodec=\"H264\" AudioCodec=\"G711\" ProductName=\"Cam\" "
          "Account=\"root\" Password=\"a&amp;b\" PluginName=\"VEN\" directly_connect=\"1\" "
          "option=\"3\">\n"
          "\t\t\t\t<Position MonitorGUID=\"{M-1}\" CellID=\"5\" IsSeq=\"1\" SeqGUID=\"{L-1}\"/>\n"
          "\t\t\t</SITE>\n"
          "\t\t</NVS>\n"
          "\t</Devices>\n"
          "</VYRA_SERVER>\n";
    // Each full document is head, one NVS opening line and siteLine, which also closes NVS,
    // Devices and the root. Only the NVS line differs between the two full comparisons.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VYRA_SERVER>\n"
                            "\t<Devices>\n";
    // A null NVR does not drop the NVS element: it still wraps the SITE.
    EXPECT_EQ(WallDevices(nullptr, site, position).toUtf8(),
        Crlf(head
            + "\t\t<NVS type=\"\" dis=\"\" ip=\"\" port=\"\" Account=\"\" Password=\"\" "
              "mac=\"\" id=\"\" model=\"\">\n"
            + siteLine));

    // The maker's family always goes out on port 1095, family 4 keeps its own.
    NvrRow nvr { 2, QStringLiteral("East"), QStringLiteral("10.0.0.2"), QStringLiteral("9000"),
        QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("AA"),
        QStringLiteral("{N-1}"), QStringLiteral("MollNVRLV") };
    // The row holds port 9000 and family 2, and 1095 is written. The SITE part is the same as
    // without an NVR.
    EXPECT_EQ(WallDevices(&nvr, site, position).toUtf8(),
        Crlf(head
            + "\t\t<NVS type=\"2\" dis=\"East\" ip=\"10.0.0.2\" port=\"1095\" "
              "Account=\"admin\" Password=\"pw\" mac=\"AA\" id=\"{N-1}\" model=\"MollNVRLV\">\n"
            + siteLine));
    // Only the family changes, so the different port can come from nothing else. The site's own
    // port is 80, so 9000 must be the NVR's.
    nvr.family = 4;
    EXPECT_TRUE(WallDevices(&nvr, site, position).contains(" port=\"9000\" "));

    // Outside a sequence layout the position carries no sequence GUID.
    const Position plain { QStringLiteral("{M-1}"), 0, false, QStringLiteral("{L-1}") };
    // The position does hold {L-1}; the false flag is what empties SeqGUID. Cell 0 is written as a
    // number like the others.
    EXPECT_TRUE(WallDevices(nullptr, site, plain)
                    .contains("<Position MonitorGUID=\"{M-1}\" CellID=\"0\" IsSeq=\"0\" "
                              "SeqGUID=\"\"/>"));
}

TEST(WallProtocol, EscapingKeepsTheStructure)
{
    // The ampersands that escaping itself adds must not be escaped again: a quote gives &quot;,
    // not &amp;quot;.
    EXPECT_EQ(EscapeAttribute(QStringLiteral("<a href='x'>\"&\"</a>")),
        "&lt;a href=&apos;x&apos;&gt;&quot;&amp;&quot;&lt;/a&gt;");
    // An XML parser turns a literal tab or line break in an attribute value into a space, so they
    // go out as character references to survive.
    EXPECT_EQ(EscapeAttribute(QStringLiteral("a\r\nb\tc")), "a&#13;&#10;b&#9;c");
    // The control characters U+0001, U+001F and U+007F are dropped without a substitute, while the
    // accented letter stays.
    EXPECT_EQ(EscapeAttribute(QString::fromUtf16(u"x\u0001\u001f\u007fy\u00e9")),
        QString::fromUtf16(u"xy\u00e9"));
    // A name that tries to close the element and add one stays one attribute value.
    const QString text = MonitorName("{M-1}", "x\"/><Login Account=\"a");
    EXPECT_EQ(text.count(QLatin1Char('<')), 4); // declaration, root, element, root end
    // The slash needs no escaping: with the quote and the brackets escaped, it cannot end the
    // element.
    EXPECT_TRUE(text.contains("Name=\"x&quot;/&gt;&lt;Login Account=&quot;a\"/>"));
    // Non-ASCII names go out as UTF-8.
    EXPECT_TRUE(
        MonitorName("{M-1}", QStringLiteral("牆")).toUtf8().contains("Name=\"\xe7\x89\x86\""));
}

TEST(WallProtocol, ClassifyWallReply)
{
    struct Case {
        QString payload;
        ReplyKind kind;
        QString value;
        bool ready;
        bool modeOk;
    };
    // The rows fix the order of the checks. A state marker is found anywhere in the payload and
    // wins over "Login fail", which in turn wins over a configuration. The value is all that
    // follows the equals sign. Matching is case-sensitive, and other text that is not empty counts
    // as a configuration.
    const Case cases[] = {
        { "", ReplyKind::Ignored, "", false, false },
        { "QUERY_SERVER_STATE=READY", ReplyKind::ServerState, "READY", true, false },
        { "QUERY_SERVER_STATE=READY\r\n", ReplyKind::ServerState, "READY\r\n", false, false },
        { "QUERY_SERVER_STATE=BUSY", ReplyKind::ServerState, "BUSY", false, false },
        { "xQUERY_SERVER_STATE=READY", ReplyKind::ServerState, "READY", true, false },
        { "QUERY_SERVER_STATE=READY Login fail", ReplyKind::ServerState, "READY Login fail", false,
            false },
        { "CHANGE_CONNECT_MODE=OK", ReplyKind::ConnectMode, "OK", false, true },
        { "CHANGE_CONNECT_MODE=NO", ReplyKind::ConnectMode, "NO", false, false },
        { "Login fail", ReplyKind::LoginFailed, "", false, false },
        { "<VYRA_SERVER><Media Source=\"Login fail\"/></VYRA_SERVER>", ReplyKind::LoginFailed, "",
            false, false },
        { "<VYRA_SERVER><Media Source=\"1\"/></VYRA_SERVER>", ReplyKind::Configuration, "", false,
            false },
        { "query_server_state=READY", ReplyKind::Configuration, "", false, false },
    };
    for (const Case& c : cases) {
        const Reply reply = ClassifyWallReply(c.payload);
        EXPECT_EQ(reply.kind, c.kind) << c.payload.toStdString();
        EXPECT_EQ(reply.value, c.value) << c.payload.toStdString();
        // Ready needs the exact value READY, so a trailing CR LF makes it false. Both flags are
        // checked on each row, so that OK in a mode reply does not also count as ready.
        EXPECT_EQ(reply.Ready(), c.ready) << c.payload.toStdString();
        EXPECT_EQ(reply.ModeOk(), c.modeOk) << c.payload.toStdString();
    }
}
