/*
 * Turns a record path into a checked local file and download URL, and settles the questions around
 * an export: where the folder picker opens, how equal names are told apart, and which player tools
 * the paths mention. The target builder and the file-name helper share one segment check, so they
 * refuse the same names. The tool functions share one constant table: a key found in the paths
 * selects the question and then the test for tool files. No state is kept between calls.
 */
#include "playback/timesearch/ExportPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct ToolPair {
    const char* key;
    const char* player;
    const char* check;
};
constexpr ToolPair kTools[] = {
    { "KEST", "KESTPlayer.exe", "KESTCheck.exe" },
    { "ZR", "ZRViewer.exe", "ZRCheck.exe" },
    { "NVR", "NVRPlayer.exe", "NVRCheck.exe" },
};

// Returns false so that a check can refuse and return in one statement; why may be null.
bool Refuse(QString* why, const char* reason)
{
    if (why)
        *why = QString::fromLatin1(reason);
    return false;
}

bool SegmentOk(const QString& segment, QString* why)
{
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return Refuse(why, "the path names no file");
    // The limit counts UTF-8 bytes, not characters: 128 letters of two bytes each make 256 and are
    // refused.
    if (segment.toUtf8().size() > 255)
        return Refuse(why, "the file name is longer than 255 bytes");
    for (const QChar c : segment) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return Refuse(why, "the file name holds a backslash or a control character");
    }
    return true;
}

} // namespace

std::optional<ExportTarget> MakeExportTarget(const QString& root, const QDate& today,
    const QString& recPath, const QString& host, int port, QString* why)
{
    if (!recPath.startsWith(QLatin1Char('/'))) {
        Refuse(why, "the record path does not start with /");
        return std::nullopt;
    }
    const QString segment = recPath.mid(recPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (!SegmentOk(segment, why))
        return std::nullopt;
    if (!vyra::IsValidHttpHost(host) || port < 1 || port > 65535) {
        Refuse(why, "the device's address or port is not usable");
        return std::nullopt;
    }
    const std::optional<QByteArray> target = vyra::NormaliseHttpTarget(recPath.toUtf8());
    if (!target) {
        Refuse(why, "the record path is no URL path");
        return std::nullopt;
    }
    ExportTarget t;
    // Both paths are cleaned because the test below compares plain text: root "/exp/" first gives
    // "/exp//20240105", then "/exp/20240105".
    t.folder
        = QDir::cleanPath(root + QLatin1Char('/') + today.toString(QStringLiteral("yyyyMMdd")));
    t.localFile = QDir::cleanPath(t.folder + QLatin1Char('/') + segment);
    if (!IsFileDirectlyIn(t.folder, t.localFile)) {
        Refuse(why, "the file would leave the dated folder");
        return std::nullopt;
    }
    t.url.host = host;
    t.url.port = port;
    t.url.target = *target;
    return t;
}

QString UsableExportFileName(const QString& recPath, QString* why)
{
    // Without a slash lastIndexOf gives -1, so the whole text is the segment; MakeExportTarget
    // refuses such a path.
    const QString segment = recPath.mid(recPath.lastIndexOf(QLatin1Char('/')) + 1);
    return SegmentOk(segment, why) ? segment : QString();
}

QString ExportPickerFolder(const QString& lastChoice, const QString& defaultRoot)
{
    // A picker opened on a folder that is not there offers no folder to choose.
    QString folder = lastChoice.isEmpty() ? defaultRoot : lastChoice;
    if (lastChoice.isEmpty())
        QDir().mkpath(defaultRoot);
    // Made absolute so that each step up reaches a real parent; the root is its own parent, which
    // ends the loop.
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            return {};
        folder = up;
    }
    return folder;
}

bool IsFileDirectlyIn(const QString& folder, const QString& file)
{
    // The added slash keeps "/exp/20240105x/a" out of "/exp/20240105".
    return file.startsWith(folder + QLatin1Char('/'))
        && !file.mid(folder.size() + 1).contains(QLatin1Char('/'));
}

QString DistinctExportFile(const QString& file, const QSet<QString>& taken)
{
    if (!taken.contains(file))
        return file;
    const QFileInfo info(file);
    // Only the last suffix is split off: "cam.v1.avi" becomes "cam.v1_2.avi".
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Ends because taken is finite; the caller must add each result to taken before asking for the
    // next.
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + ext;
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString FindExportToolKey(const std::vector<QString>& paths)
{
    // The first path that holds a tool name decides; table order matters only within one path.
    for (const QString& path : paths) {
        for (const ToolPair& tool : kTools) {
            if (path.contains(QLatin1String(tool.player))
                || path.contains(QLatin1String(tool.check)))
                return QString::fromLatin1(tool.key);
        }
    }
    return {};
}

QString ExportToolQuestion(const QString& key)
{
    for (const ToolPair& tool : kTools) {
        if (key == QLatin1String(tool.key))
            return QStringLiteral("Do you need download %1 and %2?")
                .arg(QLatin1String(tool.player), QLatin1String(tool.check));
    }
    return {};
}

bool IsExportToolPath(const QString& path, const QString& key)
{
    // A path ending in a slash has an empty last section and matches no tool.
    const QString file = path.section(QLatin1Char('/'), -1);
    for (const ToolPair& tool : kTools) {
        if (key == QLatin1String(tool.key))
            return file == QLatin1String(tool.player) || file == QLatin1String(tool.check);
    }
    return false;
}
