/*
 * Checks how a recording's path becomes a local file and a download URL, which extra tools an
 * export offers, where the folder picker opens and how clashing file names are numbered. The tests
 * call free functions and share no state, so they may run in any order. Most compare path strings
 * with expected ones, while the picker test makes real folders inside a temporary one.
 */
#include "playback/timesearch/ExportPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(ExportPaths, HostileRecordPathsNeverLeaveTheFolderOrTheHost)
{
    const QString root = QStringLiteral("/tmp/exp");
    // The day names the subfolder as yyyyMMdd, so 3 February 2024 gives 20240203 between the root
    // and the last part of the path.
    const QDate day(2024, 2, 3);
    const struct {
        const char* path;
        const char* local; // nullptr: refused
        const char* target;
    } cases[] = {
        { "/export/20240203/Gate_1.avi", "/tmp/exp/20240203/Gate_1.avi",
            "/export/20240203/Gate_1.avi" },
        { "//evil.example/x", "/tmp/exp/20240203/x", "//evil.example/x" },
        { "/a b/c d.avi", "/tmp/exp/20240203/c d.avi", "/a%20b/c%20d.avi" },
        { "/x/..", nullptr, nullptr },
        { "/x/.", nullptr, nullptr },
        { "/x/", nullptr, nullptr },
        { "x", nullptr, nullptr },
        { "@evil.example/x", nullptr, nullptr },
        { "/x/a\\b", nullptr, nullptr },
        { "/x/\x01y", nullptr, nullptr },
    };
    for (const auto& c : cases) {
        QString why;
        // An empty result means the path was refused and the reason is in why; that last argument
        // may be left out, as the calls below the loop do.
        const auto t = MakeExportTarget(
            root, day, QString::fromLatin1(c.path), QStringLiteral("127.0.0.1"), 18000, &why);
        if (!c.local) {
            EXPECT_FALSE(t) << c.path;
            EXPECT_FALSE(why.isEmpty()) << c.path;
            // A "." or ".." name is refused for itself, before any folder is made of it.
            if (QString::fromLatin1(c.path).endsWith(QLatin1Char('.'))) {
                EXPECT_EQ(why, QStringLiteral("the path names no file")) << c.path;
            }
            continue;
        }
        ASSERT_TRUE(t) << c.path << " " << why.toStdString();
        EXPECT_EQ(t->localFile, QString::fromLatin1(c.local));
        EXPECT_EQ(t->url.host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(t->url.port, 18000);
        EXPECT_EQ(t->url.target, QByteArray(c.target));
        // The prefix includes the slash after the port, so a path such as "//evil.example/x" has
        // to stay behind the given host and port and cannot take the host's place.
        EXPECT_TRUE(t->url.ToString().startsWith(QStringLiteral("http://127.0.0.1:18000/")));
    }
    // A name of 300 letters is longer than the 255 that common file systems allow for a single
    // name.
    EXPECT_FALSE(MakeExportTarget(root, day, QStringLiteral("/x/") + QString(300, QLatin1Char('a')),
        QStringLiteral("127.0.0.1"), 18000));
    // The path is a good one here, so the refusal comes from the host, which carries a space and a
    // second word.
    EXPECT_FALSE(
        MakeExportTarget(root, day, QStringLiteral("/x/a"), QStringLiteral("1.2.3.4 --x"), 18000));
}

// The last guard on its own: whatever name got through, the file stays directly in the folder.
TEST(ExportPaths, FileMustLieDirectlyInTheFolder)
{
    const QString folder = QStringLiteral("/tmp/exp/20240203");
    const struct {
        const char* file;
        bool inside;
    } cases[] = {
        { "/tmp/exp/20240203/a.avi", true },
        { "/tmp/exp/a.avi", false }, // "/tmp/exp/20240203/.." then the name
        { "/tmp/exp", false },
        { "/tmp/exp/20240203", false },
        { "/tmp/exp/20240203x/a.avi", false }, // a folder whose name starts alike
        { "/tmp/exp/20240203/sub/a.avi", false },
        { "/etc/passwd", false },
    };
    // The file's parent must equal the folder exactly: comparing only the start of the text would
    // accept 20240203x, and accepting any depth would let sub/a.avi in.
    for (const auto& c : cases)
        EXPECT_EQ(IsFileDirectlyIn(folder, QString::fromLatin1(c.file)), c.inside) << c.file;
}

TEST(ExportPaths, ToolKeyAndQuestion)
{
    EXPECT_EQ(FindExportToolKey({ QStringLiteral("/export/a.avi"),
                  QStringLiteral("/export/tools/KESTCheck.exe") }),
        QStringLiteral("KEST"));
    EXPECT_EQ(FindExportToolKey({ QStringLiteral("/export/ZRViewer.exe") }), QStringLiteral("ZR"));
    // The tool's name is matched with its case, so the lower-case spelling finds no key.
    EXPECT_EQ(FindExportToolKey({ QStringLiteral("/export/kestcheck.exe") }), QString());
    EXPECT_EQ(ExportToolQuestion(QStringLiteral("KEST")),
        QStringLiteral("Do you need download KESTPlayer.exe and KESTCheck.exe?"));
    EXPECT_TRUE(ExportToolQuestion(QString()).isEmpty());
}

// The picker never opens on a folder that is not there: the default root is made, a last
// choice that has gone gives way to the nearest folder above it.
TEST(ExportPaths, PickerOpensOnAFolderThatIsThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    const QString defaultRoot = base + QStringLiteral("/data/Export");
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/kept")));
    const struct {
        QString lastChoice;
        QString opens;
    } cases[] = {
        { QString(), defaultRoot },
        { base + QStringLiteral("/kept"), base + QStringLiteral("/kept") },
        { base + QStringLiteral("/kept/gone/deeper"), base + QStringLiteral("/kept") },
    };
    // The first row needs both data and Export to be made, and the last climbs two missing levels,
    // from kept/gone/deeper to kept.
    for (const auto& c : cases)
        EXPECT_EQ(ExportPickerFolder(c.lastChoice, defaultRoot), c.opens)
            << c.lastChoice.toStdString();
    EXPECT_TRUE(QFileInfo(defaultRoot).isDir());
}

TEST(ExportPaths, ARecordingOfATakenNameGetsTheNextFreeNumber)
{
    const QString d = QStringLiteral("/x/20240203/");
    const struct {
        const char* file;
        QStringList taken;
        const char* gets;
    } cases[] = {
        { "Gate_1000.avi", {}, "Gate_1000.avi" },
        { "Gate_1000.avi", { d + "Gate_1000.avi" }, "Gate_1000_2.avi" },
        { "Gate_1000.avi", { d + "Gate_1000.avi", d + "Gate_1000_2.avi" }, "Gate_1000_3.avi" },
        { "Gate.1000.avi", { d + "Gate.1000.avi" }, "Gate.1000_2.avi" },
        { "Gate", { d + "Gate" }, "Gate_2" },
    };
    for (const auto& c : cases) {
        const QSet<QString> taken(c.taken.begin(), c.taken.end());
        // Taken names are full paths. Numbering starts at 2 and goes before the last dot, so
        // Gate.1000.avi becomes Gate.1000_2.avi; a name without a dot gets it at the end.
        EXPECT_EQ(DistinctExportFile(d + QLatin1String(c.file), taken),
            d + QLatin1String(c.gets))
            << c.file;
    }
}
