#include "platform/core/AtomicFile.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vyra;

namespace {

void WriteRaw(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QStringList TemporaryFiles(const QString& dir)
{
    return QDir(dir).entryList({ QStringLiteral("*.tmp-*") }, QDir::Files | QDir::Hidden);
}

QString g_hookTarget;
int g_removedWhileWriting = -1;

// Stands in for a second process cleaning up while this writer is half-way.
void CleanWhileWriting(const char*)
{
    g_removedWhileWriting = RemoveStaleTemporaryFiles(g_hookTarget);
}

// Runs a writer of `path` in a child process that is killed with SIGKILL after its temporary
// file is on disk and before the rename. True when the child died that way.
bool WriterKilledHalfWay(const QString& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        SetAtomicWriteTestHook([](const char*) { ::kill(::getpid(), SIGKILL); });
        WriteFileAtomically(path, "new content that never lands");
        ::_exit(0);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status)
        && WTERMSIG(status) == SIGKILL;
}

} // namespace

// A writer killed between writing its temporary file and the rename leaves the old target and
// a leftover; the next write of that target, or the start-up cleaning, removes the leftover and
// nothing else.
TEST(AtomicFile, KilledWriterLeftoverIsRemovedAndNothingElse)
{
    const QString dir = test::MakeTempDir(QStringLiteral("atomic-kill"));
    const QString path = dir + QStringLiteral("/setting.xml");
    ASSERT_TRUE(WriteFileAtomically(path, "old content"));

    ASSERT_TRUE(WriterKilledHalfWay(path));
    ASSERT_EQ(TemporaryFiles(dir).size(), 1) << "the killed writer left its temporary file";
    EXPECT_EQ(vyra::test::ReadFileBytes(path), QByteArray("old content"));

    // Neighbours that merely look alike stay.
    const QStringList bystanders = { QStringLiteral("setting.xml.tmp-abc"),
        QStringLiteral("setting.xml.tmp-abcdefg"), QStringLiteral("setting.xml.tmp-ab.def"),
        QStringLiteral("other.xml.tmp-Ab12Cd"), QStringLiteral("setting.xml.bak") };
    for (const QString& name : bystanders)
        WriteRaw(dir + QLatin1Char('/') + name, "keep");

    ASSERT_TRUE(WriteFileAtomically(path, "newer"));
    EXPECT_EQ(vyra::test::ReadFileBytes(path), QByteArray("newer"));
    QStringList left = QDir(dir).entryList(QDir::Files);
    left.sort();
    QStringList expected = bystanders;
    expected << QStringLiteral("setting.xml");
    expected.sort();
    EXPECT_EQ(left, expected);

    // The start-up cleaning does the same for a leftover of its own.
    ASSERT_TRUE(WriterKilledHalfWay(path));
    ASSERT_EQ(QDir(dir).entryList(QDir::Files).size(), expected.size() + 1);
    EXPECT_EQ(RemoveStaleTemporaryFiles(path), 1);
    EXPECT_EQ(RemoveStaleTemporaryFiles(path), 0);
    EXPECT_EQ(vyra::test::ReadFileBytes(path), QByteArray("newer"));
    left = QDir(dir).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, expected);
}

// A temporary file whose writer is alive is never taken for a leftover.
TEST(AtomicFile, LiveWritersTemporaryFileIsLeftAlone)
{
    const QString dir = test::MakeTempDir(QStringLiteral("atomic-live"));
    g_hookTarget = dir + QStringLiteral("/MatrixSetting.xml");
    g_removedWhileWriting = -1;
    SetAtomicWriteTestHook(CleanWhileWriting);
    const bool written = WriteFileAtomically(g_hookTarget, "servers");
    SetAtomicWriteTestHook(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(g_removedWhileWriting, 0);
    EXPECT_EQ(vyra::test::ReadFileBytes(g_hookTarget), QByteArray("servers"));
    EXPECT_TRUE(TemporaryFiles(dir).isEmpty());
}

namespace {

std::vector<std::string> g_calls;

int RecordSync(int fd)
{
    struct stat st { };
    ::fstat(fd, &st);
    g_calls.push_back(S_ISDIR(st.st_mode)
            ? "flush folder"
            : "flush file of " + std::to_string(st.st_size) + " bytes");
    return ::fsync(fd);
}

int RecordRename(const char* from, const char* to)
{
    g_calls.push_back("rename");
    return ::rename(from, to);
}

} // namespace

// The data is on disk before the new name points at it, and the rename before it is done: a
// power cut leaves the old file or the whole new one, never an empty one.
TEST(AtomicFile, TheDataIsFlushedBeforeTheRenameAndTheFolderAfterIt)
{
    const QString path
        = test::MakeTempDir(QStringLiteral("atomic-order")) + QStringLiteral("/VyraClient.ini");
    WriteRaw(path, "old");
    static const AtomicWriteCalls recording { RecordSync, RecordRename };
    g_calls.clear();
    SetAtomicWriteCalls(&recording);
    const bool written = WriteFileAtomically(path, "settings");
    SetAtomicWriteCalls(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(
        g_calls, (std::vector<std::string> { "flush file of 8 bytes", "rename", "flush folder" }));
    EXPECT_EQ(test::ReadFileBytes(path), QByteArray("settings"));
}

namespace {

int g_renames = 0;

int FailSync(int)
{
    errno = EIO;
    return -1;
}

int FailRename(const char*, const char*)
{
    ++g_renames;
    errno = EACCES;
    return -1;
}

int CountRename(const char* from, const char* to)
{
    ++g_renames;
    return ::rename(from, to);
}

} // namespace

// The disk refuses the flush or the rename: the old bytes stay under the name, nothing of the
// new ones is left beside it, and the caller hears why. A new name over data that never reached
// the disk would be an empty file after a power cut.
TEST(AtomicFile, AFailedFlushOrRenameKeepsTheOldBytesAndSaysSo)
{
    const struct {
        const char* what;
        AtomicWriteCalls calls;
        int renames;
        const char* error;
    } cases[] = {
        { "flush fails", { FailSync, CountRename }, 0, "cannot flush" },
        { "rename fails", { ::fsync, FailRename }, 1, "cannot replace" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = test::MakeTempDir(QStringLiteral("atomic-fail"));
        const QString path = dir + QStringLiteral("/setting.xml");
        WriteRaw(path, "old settings");
        g_renames = 0;
        SetAtomicWriteCalls(&c.calls);
        QString error;
        const bool written = WriteFileAtomically(path, "new settings", &error);
        SetAtomicWriteCalls(nullptr);
        EXPECT_FALSE(written);
        EXPECT_EQ(g_renames, c.renames);
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString();
        EXPECT_EQ(test::ReadFileBytes(path), QByteArray("old settings"));
        EXPECT_TRUE(TemporaryFiles(dir).isEmpty());
    }
}
