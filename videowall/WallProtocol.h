#pragma once

// The documents and texts a client sends to a video-wall server, and the sorting of what the
// server sends back. Every builder is a pure function returning the whole document: an XML
// declaration (kHeaderA or kHeaderB), the root "VYRA_SERVER", one element per line indented
// with tabs, every line ended by CR LF, attribute values escaped (EscapeAttribute). The link
// frames and sends the text as UTF-8.
//
// The documents carry the credentials of the wall server, an NVR and a camera in clear text, as
// the server expects them: never trace them.

#include <QList>
#include <QString>

namespace WallProtocol {

inline constexpr const char* kHeaderA = "<?xml version=\"1.0\"?>\r\n";
inline constexpr const char* kHeaderB = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
inline constexpr const char* kQueryServerState = "QUERY_SERVER_STATE=?";
inline constexpr const char* kChangeConnectMode = "CHANGE_CONNECT_MODE=?";
inline constexpr const char* kAllDisplays = "All_DISPLAY";

// Command ids under which each document is sent.
enum Command : int {
    CmdMonitors = 32799,
    CmdDevices = 32800,
    CmdRemoveDevices = 32802,
    CmdLogin = 32803,
    CmdMedia = 32806,
    CmdServerQuery = 32807,
    CmdSequence = 32813,
    CmdRemoveAllLiveview = 32815,
    CmdShowMonitor = 32863,
    CmdMonitorName = 32864,
    CmdIdentifyMonitors = 32865,
};

// < > & " ' and CR, LF, TAB become character references; other control characters go.
QString EscapeAttribute(const QString& value);

// One cell of a wall layout, in grid units of a Square x Square grid.
struct Cell {
    int square = 1;
    int x = 0;
    int y = 0;
    int width = 1;
    int length = 1;
    bool select = false;
};

// The monitor a "Monitors" document describes.
struct Monitor {
    QString name;
    QString id;
    QString guid;
    int mode = 0; // 0 normal, 1 sequence, 2 event
    bool shown = true;
};

// A sequence layout of a monitor.
struct SequenceLayout {
    QString name;
    int dwellSeconds = 0;
    QString guid;
    QList<Cell> cells;
};

// What happened to a sequence layout ("option").
enum SequenceOption : int { SeqCellsChanged = 1, SeqDeleted = 2, SeqRenamed = 3 };

// The NVR of a "Devices" document; absent for a camera connected directly.
struct NvrRow {
    int family = 2; // 2 the maker's family, 4 the second family
    QString name;
    QString address;
    QString port; // sent only for family 4, "1095" for every other
    QString account;
    QString password;
    QString mac;
    QString id;
    QString model; // plugin name
};

struct SiteRow {
    QString name;
    QString mac;
    QString id;
    QString address;
    QString port;
    int channel = 0;
    QString model;
    int streamMode = 0; // 0 stream 1, 1 stream 2
    QString streamType;
    QString cameraName;
    QString videoCodec;
    QString audioCodec;
    QString productName;
    QString account;
    QString password;
    QString pluginName;
    bool directConnect = false;
    int option = 1; // 1 assign, 2 remove, 3 switch stream
};

struct Position {
    QString monitorGuid;
    int cellId = 0;
    bool isSequence = false;
    QString sequenceGuid; // only with isSequence
};

// Header A documents with one element.
QString Login(const QString& account, const QString& password);
QString MediaSource(bool direct);
QString ShowMonitor(const QString& monitorGuid, bool show);
QString MonitorName(const QString& monitorGuid, const QString& name);
QString IdentifyMonitors(const QString& monitorGuidOrAll);
QString RemoveAllLiveview(const QString& monitorGuid, const QString& sequenceGuid);
QString SequenceMode(const QString& monitorGuid, int mode);

// Header B documents.
// One sequence layout of a monitor; its cells only with option 1. "IsSequence" is 1 in
// sequence mode, else 0.
QString MonitorSequences(const Monitor& monitor, const SequenceLayout& layout, int option);
// The monitor's layout: "IsSequence" is the mode as held (0, 1 or 2), with "IsShow".
QString MonitorLayout(const Monitor& monitor, const QList<Cell>& cells);
// A bare monitor row with the given sequence flag.
QString MonitorSequenceFlag(const Monitor& monitor, int flag);
// One camera in one cell; no NVR (nullptr) writes the nine NVR attributes empty.
QString WallDevices(const NvrRow* nvr, const SiteRow& site, const Position& position);
QString RemoveDevices(const QString& monitorGuid, int cellId);
QString ChangeSite(const QString& monitorGuid, int cell1, int cell2);

// What a received payload is, tested in this order: a state reply, a connect-mode reply, a
// refused login, else a configuration document. An empty payload is Ignored.
enum class ReplyKind { Ignored, ServerState, ConnectMode, LoginFailed, Configuration };
struct Reply {
    ReplyKind kind = ReplyKind::Ignored;
    QString value; // of a state or mode reply: everything after the first prefix
    bool Ready() const { return kind == ReplyKind::ServerState && value == QLatin1String("READY"); }
    bool ModeOk() const { return kind == ReplyKind::ConnectMode && value == QLatin1String("OK"); }
};
Reply ClassifyWallReply(const QString& payload);

} // namespace WallProtocol
