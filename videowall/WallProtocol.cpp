/*
 * Builds the XML documents for a video-wall server as strings and sorts the server's replies by
 * their text. Each builder creates a Writer, which starts with the declaration and the root, adds
 * one line per call and closes the root in Finish. Documents with a single element mostly go
 * through OneElement, the nested ones drive the Writer themselves. Attribute values pass through
 * EscapeAttribute in Writer::Tag, so callers hand over raw text. The functions share no changing
 * state.
 */
#include "videowall/WallProtocol.h"

#include <initializer_list>
#include <utility>

namespace WallProtocol {

namespace {

using Attributes = std::initializer_list<std::pair<const char*, QString>>;

// Composes the lines of one document.
class Writer {
public:
    // The header brings its own line end, so the root starts on a fresh line.
    explicit Writer(const char* header)
        : m_text(QString::fromLatin1(header))
    {
        Line(0, QStringLiteral("<VYRA_SERVER>"));
    }

    void Empty(int depth, const char* name, Attributes attributes)
    {
        Line(depth, Tag(name, attributes) + QStringLiteral("/>"));
    }
    // The Writer does not track what is open: each Open needs a Close with the same name and
    // depth, innermost first, or the document is malformed.
    void Open(int depth, const char* name, Attributes attributes = {})
    {
        Line(depth, Tag(name, attributes) + QLatin1Char('>'));
    }
    void Close(int depth, const char* name)
    {
        Line(depth, QStringLiteral("</%1>").arg(QLatin1String(name)));
    }
    // Ends the document, so it is called once and last.
    QString Finish()
    {
        Line(0, QStringLiteral("</VYRA_SERVER>"));
        return m_text;
    }

private:
    static QString Tag(const char* name, Attributes attributes)
    {
        QString tag = QLatin1Char('<') + QLatin1String(name);
        // Attributes keep the order of the list. Both arguments go into one arg call, so a value
        // that itself contains "%1" or "%2" is not substituted again. Keys are written unescaped
        // and must be valid XML names.
        for (const auto& [key, value] : attributes)
            tag += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(key), EscapeAttribute(value));
        return tag;
    }
    void Line(int depth, const QString& text)
    {
        m_text += QString(depth, QLatin1Char('\t')) + text + QStringLiteral("\r\n");
    }

    QString m_text;
};

QString Num(int value)
{
    return QString::number(value);
}

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

void WriteCells(Writer& w, int depth, const QList<Cell>& cells)
{
    // An empty list still writes an empty Cells element, which differs from leaving the element
    // out as MonitorSequences does for other options.
    if (cells.isEmpty()) {
        w.Empty(depth, "Cells", {});
        return;
    }
    w.Open(depth, "Cells");
    for (const Cell& c : cells)
        w.Empty(depth + 1, "Cell",
            { { "Square", Num(c.square) }, { "LocationX", Num(c.x) }, { "LocationY", Num(c.y) },
                { "WidthUnit", Num(c.width) }, { "LengthUnit", Num(c.length) },
                { "Select", Flag(c.select) } });
    w.Close(depth, "Cells");
}

// With the default depth the element stands at the root's own indentation; this affects only the
// layout of the text, not the nesting.
QString OneElement(const char* name, Attributes attributes, int depth = 0)
{
    Writer w(kHeaderA);
    w.Empty(depth, name, attributes);
    return w.Finish();
}

} // namespace

// Works in one pass, so the ampersands it inserts are not escaped again: A&B becomes A&amp;B.
QString EscapeAttribute(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        // An XML parser turns a raw CR, LF or TAB in an attribute into a space; as references they
        // survive.
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        default:
            // XML 1.0 does not allow the remaining characters below 0x20, even as references, so
            // they are dropped, along with 0x7F.
            if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F)
                out += ch;
        }
    }
    return out;
}

QString Login(const QString& account, const QString& password)
{
    return OneElement("Login", { { "Account", account }, { "Password", password } }, 1);
}

QString MediaSource(bool direct)
{
    return OneElement("Media", { { "Source", Flag(direct) } });
}

QString ShowMonitor(const QString& monitorGuid, bool show)
{
    return OneElement("ShowMonitor", { { "MonitorGUID", monitorGuid }, { "bShow", Flag(show) } });
}

QString MonitorName(const QString& monitorGuid, const QString& name)
{
    return OneElement("ChangeMonitorName", { { "MonitorGUID", monitorGuid }, { "Name", name } });
}

QString IdentifyMonitors(const QString& monitorGuidOrAll)
{
    return OneElement("ShowMonitorName", { { "MonitorGUID", monitorGuidOrAll } });
}

QString RemoveAllLiveview(const QString& monitorGuid, const QString& sequenceGuid)
{
    return OneElement(
        "RemoveAllLiveview", { { "MonitorGUID", monitorGuid }, { "SeqGUID", sequenceGuid } });
}

// The monitor's GUID goes under "GUID" here, not under "MonitorGUID" as in the neighbouring
// documents. The mode is written as given, with no range check.
QString SequenceMode(const QString& monitorGuid, int mode)
{
    return OneElement("Sequence", { { "GUID", monitorGuid }, { "Mode", Num(mode) } });
}

QString MonitorSequences(const Monitor& monitor, const SequenceLayout& layout, int option)
{
    Writer w(kHeaderB);
    w.Open(1, "Monitors");
    w.Open(2, "Monitor",
        { { "Name", monitor.name }, { "ID", monitor.id }, { "GUID", monitor.guid },
            { "IsSequence", Flag(monitor.mode == 1) } });
    w.Open(3, "Sequences");
    w.Open(4, "Sequence",
        { { "Name", layout.name }, { "time_period", Num(layout.dwellSeconds) },
            { "GUID", layout.guid }, { "option", Num(option) } });
    // For a deletion or a rename the Sequence element stays without children, and layout.cells is
    // ignored.
    if (option == SeqCellsChanged)
        WriteCells(w, 5, layout.cells);
    w.Close(4, "Sequence");
    w.Close(3, "Sequences");
    w.Close(2, "Monitor");
    w.Close(1, "Monitors");
    return w.Finish();
}

QString MonitorLayout(const Monitor& monitor, const QList<Cell>& cells)
{
    Writer w(kHeaderB);
    w.Open(1, "Monitors");
    w.Open(2, "Monitor",
        { { "Name", monitor.name }, { "ID", monitor.id }, { "GUID", monitor.guid },
            { "IsSequence", Num(monitor.mode) }, { "IsShow", Flag(monitor.shown) } });
    WriteCells(w, 3, cells);
    w.Close(2, "Monitor");
    w.Close(1, "Monitors");
    return w.Finish();
}

// Takes the flag from the argument and ignores monitor.mode, so a caller can send a mode the
// monitor does not hold yet.
QString MonitorSequenceFlag(const Monitor& monitor, int flag)
{
    Writer w(kHeaderB);
    w.Open(1, "Monitors");
    w.Empty(2, "Monitor",
        { { "Name", monitor.name }, { "ID", monitor.id }, { "GUID", monitor.guid },
            { "IsSequence", Num(flag) } });
    w.Close(1, "Monitors");
    return w.Finish();
}

// The SITE element sits inside NVS even when there is no NVR, so the nesting is the same in both
// cases. For family 4 with port "8000" the NVS port is "8000"; for family 2 it is "1095" whatever
// n.port holds.
QString WallDevices(const NvrRow* nvr, const SiteRow& site, const Position& position)
{
    // Gives the reference something to bind to when nvr is null. Its default family is 2, so type
    // and port test nvr themselves; otherwise a direct camera would be sent with type 2 and port
    // 1095.
    const NvrRow none;
    const NvrRow& n = nvr ? *nvr : none;
    const auto field = [nvr](const QString& value) { return nvr ? value : QString(); };
    Writer w(kHeaderB);
    w.Open(1, "Devices");
    w.Open(2, "NVS",
        { { "type", nvr ? Num(n.family) : QString() }, { "dis", field(n.name) },
            { "ip", field(n.address) },
            { "port", nvr ? (n.family == 4 ? n.port : QStringLiteral("1095")) : QString() },
            { "Account", field(n.account) }, { "Password", field(n.password) },
            { "mac", field(n.mac) }, { "id", field(n.id) }, { "model", field(n.model) } });
    w.Open(3, "SITE",
        { { "dis", site.name }, { "mac", site.mac }, { "id", site.id }, { "domainname", QString() },
            { "ip", site.address }, { "port", site.port }, { "ch", Num(site.channel) },
            { "model", site.model }, { "streammode", Num(site.streamMode) },
            { "streamtype", site.streamType }, { "CameraName", site.cameraName },
            { "VideoCodec", site.videoCodec }, { "AudioCodec", site.audioCodec },
            { "ProductName", site.productName }, { "Account", site.account },
            { "Password", site.password }, { "PluginName", site.pluginName },
            { "directly_connect", Flag(site.directConnect) }, { "option", Num(site.option) } });
    // The sequence GUID is blanked unless isSequence is set, so a leftover value in position is
    // not sent.
    w.Empty(4, "Position",
        { { "MonitorGUID", position.monitorGuid }, { "CellID", Num(position.cellId) },
            { "IsSeq", Flag(position.isSequence) },
            { "SeqGUID", position.isSequence ? position.sequenceGuid : QString() } });
    w.Close(3, "SITE");
    w.Close(2, "NVS");
    w.Close(1, "Devices");
    return w.Finish();
}

QString RemoveDevices(const QString& monitorGuid, int cellId)
{
    Writer w(kHeaderB);
    w.Open(1, "RemoveDevices");
    w.Empty(2, "Remove", { { "MonitorGUID", monitorGuid }, { "CellID", Num(cellId) } });
    w.Close(1, "RemoveDevices");
    return w.Finish();
}

// Has a single element but needs header B, so it cannot use OneElement, which writes header A.
QString ChangeSite(const QString& monitorGuid, int cell1, int cell2)
{
    Writer w(kHeaderB);
    w.Empty(1, "ChangeSite",
        { { "MonitorGUID", monitorGuid }, { "CellID1", Num(cell1) }, { "CellID2", Num(cell2) } });
    return w.Finish();
}

// The prefixes are searched for anywhere in the payload, with case respected.
// "QUERY_SERVER_STATE=READY" gives ServerState with the value "READY". The value is not trimmed,
// and Ready and ModeOk compare it exactly.
Reply ClassifyWallReply(const QString& payload)
{
    Reply reply;
    if (payload.isEmpty())
        return reply;
    static const QLatin1String state("QUERY_SERVER_STATE="), mode("CHANGE_CONNECT_MODE=");
    if (const qsizetype at = payload.indexOf(state); at >= 0) {
        reply.kind = ReplyKind::ServerState;
        reply.value = payload.mid(at + state.size());
    } else if (const qsizetype at = payload.indexOf(mode); at >= 0) {
        reply.kind = ReplyKind::ConnectMode;
        reply.value = payload.mid(at + mode.size());
    } else if (payload.contains(QLatin1String("Login fail"))) {
        reply.kind = ReplyKind::LoginFailed;
    } else {
        // The fallback for everything unmatched: the payload has not been checked to be XML, so
        // the receiver must be ready for a parse failure.
        reply.kind = ReplyKind::Configuration;
    }
    return reply;
}

} // namespace WallProtocol
