// Small services of platform/core: paths, atomic files, ids, clocks, named mutexes, the
// single-instance lock and the network probe.
#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/CriticalSection.h"
#include "platform/core/NetState.h"
#include "platform/core/Paths.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Trace.h"
#include "platform/core/Uuid.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <sys/stat.h>
#include <thread>

using namespace vyra;

TEST(Paths, OverridesAndTrailingSeparator)
{
    // The environment belongs to the whole process, so the overrides are removed again before the
    // defaults are checked.
    setenv("VYRA_PROGRAM_DIR", "/opt/vyra", 1);
    setenv("VYRA_DOCUMENTS_DIR", "/data/docs/", 1);
    setenv("VYRA_COMMON_APPDATA_DIR", "/data/common", 1);
    // The two kinds of folder differ in form: the program folder gains a trailing slash, while the
    // documents folder loses the one it was given.
    EXPECT_EQ(Paths::ProgramFolder(), QStringLiteral("/opt/vyra/"));
    EXPECT_EQ(Paths::DocumentsFolder(), QStringLiteral("/data/docs"));
    EXPECT_EQ(Paths::CommonAppDataFolder(), QStringLiteral("/data/common"));
    unsetenv("VYRA_PROGRAM_DIR");
    unsetenv("VYRA_DOCUMENTS_DIR");
    unsetenv("VYRA_COMMON_APPDATA_DIR");
    EXPECT_TRUE(Paths::ProgramFolder().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QDir(Paths::ProgramFolder()).exists());
    // The test main points HOME below the private test root.
    EXPECT_TRUE(Paths::DocumentsFolder().startsWith(test::TempRoot()));
}

TEST(AtomicFile, ReplacesWholeFileWithPrivateMode)
{
    const QString dir = test::MakeTempDir(QStringLiteral("atomic"));
    const QString path = dir + QStringLiteral("/setting.xml");
    ASSERT_TRUE(WriteFileAtomically(path, "first version, longer"));
    // The second text is shorter than the first, so bytes left over from an overwrite in place
    // would show up in the comparison.
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    struct stat st { };
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask keeps only the permission bits: read and write for the owner, nothing for group and
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files),
        QStringList { QStringLiteral("setting.xml") }); // no temp left
}

TEST(AtomicFile, FailureLeavesTargetAndReportsError)
{
    QString error;
    // The parent folder does not exist, so there is nowhere to create even a temporary file, and
    // the reason must come back through the error text.
    EXPECT_FALSE(WriteFileAtomically(QStringLiteral("/nonexistent-folder/x.xml"), "data", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Uuid, TextForms)
{
    const QRegularExpression dashed(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    // Characters 13 to 16 (the third group) are lower case, all other letters upper case.
    const QRegularExpression guid32(QStringLiteral("^[0-9A-F]{12}[0-9a-f]{4}[0-9A-F]{16}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        // NewUuidText gives 36 characters with dashes and NewGuid32 gives 32 without. Dropping the
        // dashes puts the third group at index 8 + 4 = 12 and the fourth at 16, which is where the
        // two digit checks look.
        const QString a = NewUuidText();
        const QString b = NewGuid32();
        EXPECT_TRUE(dashed.match(a).hasMatch()) << a.toStdString();
        EXPECT_TRUE(guid32.match(b).hasMatch()) << b.toStdString();
        // The fields in their order: the version digit leads the third group, the variant
        // digit the fourth.
        EXPECT_EQ(b[12], QLatin1Char('4')) << b.toStdString();
        // The variant fixes the top two bits of this digit to binary 10, leaving 8, 9, A or B.
        // Only upper case is accepted because the fourth group is upper case in this form.
        EXPECT_TRUE(QStringLiteral("89AB").contains(b[16])) << b.toStdString();
        seen.insert(a);
    }
    // A set drops duplicates, so a repeated id would make it smaller than the number of rounds.
    EXPECT_EQ(seen.size(), 200);
}

TEST(Clock, ManualClockMovesOnlyWhenTold)
{
    ManualClock clock(1000);
    EXPECT_EQ(clock.NowMs(), 1000u);
    // Sleeping on a manual clock moves its time forward, just as Advance does: 1000 + 250 + 50 =
    // 1300.
    clock.SleepMs(250);
    clock.Advance(50);
    EXPECT_EQ(clock.NowMs(), 1300u);
    // Beyond the 32-bit tick range nothing wraps.
    clock.Set(0xFFFFFFF0ull);
    // 0xFFFFFFF0 + 0x20 = 0x100000010, which needs 33 bits; a 32-bit counter would show 0x10 here.
    clock.Advance(0x20);
    EXPECT_EQ(clock.NowMs(), 0x100000010ull);
    const uint64_t a = SystemClock().NowMs();
    // Equality is allowed because both readings can fall within the same millisecond.
    EXPECT_GE(SystemClock().NowMs(), a);
}

TEST(CriticalSection, NamedMutexIsOneReentrantObjectPerName)
{
    CriticalSection& a = NamedMutex("FFMPEG_CODEC_CLOSE");
    // Compares addresses: asking again for a name must return the very same object, otherwise two
    // users of one name would not exclude each other.
    EXPECT_EQ(&a, &NamedMutex("FFMPEG_CODEC_CLOSE"));
    EXPECT_NE(&a, &NamedMutex("OTHER"));
    CsLock outer(a);
    CsLock inner(a); // re-entrant on the owning thread
    bool otherGotIt = true;
    // The attempt has to come from another thread, since the owner would simply enter again. If it
    // did succeed, the lock is given back on the thread that took it.
    std::thread([&] {
        otherGotIt = a.try_lock();
        if (otherGotIt)
            a.unlock();
    }).join();
    EXPECT_FALSE(otherGotIt);
}

TEST(SingleInstance, SecondHolderOfANameIsRefused)
{
    const QString name = QStringLiteral("ID_Kestrava_QXM_CLIENT_CLOSE_PROCESS");
    SingleInstance first;
    ASSERT_TRUE(first.Acquire(name));
    SingleInstance second;
    // The refusal applies between two objects of the same process as well, which is what lets this
    // test run without a child process.
    EXPECT_FALSE(second.Acquire(name));
    SingleInstance otherBrand;
    EXPECT_TRUE(otherBrand.Acquire(QStringLiteral("ID_Mollavex_QXM_CLIENT_CLOSE_PROCESS")));
    first.Release();
    // A refused object is not spoiled: it can try again and succeeds once the holder has released
    // the name.
    EXPECT_TRUE(second.Acquire(name));
}

TEST(SingleInstance, NameCannotLeaveTheRuntimeFolder)
{
    const QString path = SingleInstance::LockFilePath(QStringLiteral("../../etc/x/y"));
    // An equal number of slashes means that the hostile name added no folder level compared with a
    // plain one.
    EXPECT_EQ(path.count(QLatin1Char('/')),
        SingleInstance::LockFilePath(QStringLiteral("plain")).count(QLatin1Char('/')));
    EXPECT_FALSE(path.contains(QStringLiteral("/../")));
    SingleInstance lock;
    EXPECT_TRUE(lock.Acquire(QStringLiteral("../../etc/x/y")));
}

TEST(NetState, ProbeCanBeReplaced)
{
    // The probe is shared by the whole process, so the test ends by passing an empty function,
    // which puts the real one back.
    SetInternetConnectedProbe([] { return false; });
    EXPECT_FALSE(IsInternetConnected());
    SetInternetConnectedProbe([] { return true; });
    EXPECT_TRUE(IsInternetConnected());
    SetInternetConnectedProbe({});
    (void)IsInternetConnected(); // the real probe answers without blocking
}

TEST(NetState, LoopbackHostsAreKnownWithoutAnyLookUp)
{
    // The cases mark the borders of the rule. Any 127.x.x.x address counts, also when mapped into
    // IPv6, and so does a name whose last label is localhost. "notlocalhost" lacks the dot before
    // the suffix, and "localhost.example.com" has the word in the wrong place.
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        { "127.0.0.1", true },
        { "127.45.6.7", true },
        { "::1", true },
        { "[::1]", true },
        { "::ffff:127.0.0.1", true },
        { "localhost", true },
        { "LocalHost.", true },
        { "cam.localhost", true },
        { "128.0.0.1", false },
        { "192.168.1.21", false },
        { "::2", false },
        { "::ffff:10.0.0.1", false },
        { "notlocalhost", false },
        { "localhost.example.com", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
}

TEST(Trace, LineFormsAndLevelFilter)
{
    QStringList lines;
    // The sink holds a reference to the local list, so it must be removed before this function
    // returns.
    SetTraceSink([&](const QString& line) { lines.append(line); });
    TraceBanner(QStringLiteral("Start Connect Device"));
    TraceTiming("CVyraClientDoc::OnNewDocument()", QStringLiteral("Connect Device"), 12);
    TraceKeepAlive(QStringLiteral(" CheckKeppAlive : NVS[3] OK !!"));
    TraceLive(QStringLiteral("MJPEG Decode Error"));
    // Text that already ends in a line break gets no second one, as the expected list shows.
    Trace(QStringLiteral("already ends\n"));
    EXPECT_EQ(TraceThreshold(), 0);
    // With a threshold of 0, level 2 is dropped and level 0 still passes, so a line is kept when
    // its level is not greater than the threshold.
    TraceLevel(2, QStringLiteral("above the threshold"));
    TraceLevel(0, QStringLiteral("at the threshold"));
    SetTraceSink({});
    EXPECT_EQ(lines,
        (QStringList {
            QStringLiteral("==========Start Connect Device==========\n"),
            QStringLiteral(
                "CVyraClientDoc::OnNewDocument()--Connect Device. spend: 12 millisecond\n"),
            QStringLiteral("==== CheckKeppAlive : NVS[3] OK !!====\n"),
            QStringLiteral("================MJPEG Decode Error\n"),
            QStringLiteral("already ends\n"),
            QStringLiteral("at the threshold\n"),
        }));
}
