// The real program started and ended as an operator would: a clean exit every time, and one
// program per data folder whatever runtime folder each start has.
#include "app/VyraClientApp.h"

#include "settings/LoginDefaults.h"
#include "tests/app/AppTestEnv.h"
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

using namespace vyra;

#ifdef VYRA_CLIENT_EXE
namespace {

// Long enough for the live view to play before the quit, on a loaded machine too: the producers
// start with a cell's first read and draw their first picture then.
constexpr int kQuitAfterMs = 2000;
constexpr int kExitRuns = 10;

QProcessEnvironment ProgramEnvironment(const test::AppFolders& folders)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VYRA_LOGIN_AUTOANSWER"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYRA_LOGIN_USER"), DefaultAccountName());
    env.insert(QStringLiteral("VYRA_LOGIN_PASSWORD"), DefaultAccountPassword());
    env.insert(QStringLiteral("VYRA_DOCUMENTS_DIR"), folders.root + QStringLiteral("/Documents"));
    env.insert(QStringLiteral("VYRA_COMMON_APPDATA_DIR"), folders.root + QStringLiteral("/common"));
    env.remove(QStringLiteral("VYRA_MESSAGEBOX_AUTOANSWER"));
    return env;
}

QString RuntimeFolder(const test::AppFolders& folders, const char* name)
{
    const QString path = folders.root + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// The frame producers of the simulated cameras run while the window closes; the exit stops
// them before the statics they read go, every time. The data folder holds the demo world and
// its live view of four playing channels, so that producers are running when the program ends.
TEST(ProgramExit, StartsAndExitsWithPlayingCellsWithoutASanitizerReport)
{
    test::AppFolders folders;
    QProcessEnvironment env = ProgramEnvironment(folders);
    QProcess seed;
    seed.setProcessEnvironment(env);
    seed.start(QStringLiteral(VYRA_DEMO_SEED_EXE), {});
    ASSERT_TRUE(seed.waitForFinished(120000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();

    env.insert(QStringLiteral("VYRA_TRACE"), QStringLiteral("1"));
    // Producers draw only a few pictures a second; drawing every frame keeps them reading what
    // the exit destroys, as they do on a loaded machine.
    env.insert(QStringLiteral("VYRA_SIM_RENDER_EVERY_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYRA_QUIT_AFTER_MS"), QStringLiteral("%1").arg(kQuitAfterMs));
    // On a loaded machine the cells may take longer to play: the close waits for them.
    env.insert(QStringLiteral("VYRA_QUIT_WHEN_PLAYING"), QStringLiteral("1"));
    const QRegularExpression stopping(QStringLiteral("vyrasite: stopping (\\d+) running frame"));
    int runsWithProducers = 0;
    for (int run = 0; run < kExitRuns; ++run) {
        const test::ProgramRun r = test::RunProgram(QStringLiteral(VYRA_CLIENT_EXE), env);
        ASSERT_TRUE(r.finished) << run << r.err.toStdString();
        ASSERT_FALSE(test::HasSanitizerReport(r.err)) << run << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << run << r.err.toStdString();
        const QRegularExpressionMatch m = stopping.match(r.err);
        ASSERT_TRUE(m.hasMatch()) << run << r.err.toStdString();
        // A producer nobody reads stops by itself after a few seconds: on a slow machine (a
        // thread sanitizer's build) the close may outlast that, and such a run shows nothing.
        if (m.captured(1).toInt() > 0)
            ++runsWithProducers;
    }
    if (runsWithProducers == 0)
        GTEST_SKIP() << "in no run were the producers still running when the exit came";
}

// Once the close is confirmed and the files are saved, whatever the program still waits for
// (here a wait held on purpose that never ends) keeps neither the next start out nor the process
// alive: a start meanwhile is not refused, and the program ends by itself with the normal code.
TEST(ProgramExit, EndsSoonAfterTheSaveWhateverStillWaits)
{
    test::AppFolders folders;
    QProcessEnvironment env = ProgramEnvironment(folders);
    env.insert(QStringLiteral("VYRA_QUIT_AFTER_MS"), QStringLiteral("0"));
    QProcessEnvironment held = env;
    held.insert(QStringLiteral("VYRA_TRACE"), QStringLiteral("1"));
    held.insert(QStringLiteral("VYRA_EXIT_HOLD_AFTER_SAVE"), QStringLiteral("1"));
    // Long enough that the second start below comes while this one still runs.
    held.insert(QStringLiteral("VYRA_EXIT_GRACE_MS"), QStringLiteral("20000"));
    QProcess first;
    first.setProcessEnvironment(held);
    first.start(QStringLiteral(VYRA_CLIENT_EXE), {});
    QString seen;
    ASSERT_TRUE(test::WaitForOutput(first, seen, QStringLiteral("Exit: held after the save")))
        << seen.toStdString();

    const test::ProgramRun second = test::RunProgram(QStringLiteral(VYRA_CLIENT_EXE), env);
    ASSERT_TRUE(second.finished) << second.err.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();

    const bool ended = first.waitForFinished(test::kProgramDeadlineMs);
    seen += QString::fromUtf8(first.readAllStandardError());
    if (!ended) {
        first.kill();
        first.waitForFinished();
    }
    ASSERT_TRUE(ended) << seen.toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << seen.toStdString();
    EXPECT_FALSE(test::HasSanitizerReport(seen)) << seen.toStdString();
}

// Two starts on one data folder, each with a runtime folder of its own: the second is refused,
// ends with a code that says so and, with no screen to show a box on, says why on standard
// error instead of waiting for an answer.
TEST(ProgramExit, SecondStartOnTheSameDataFolderIsRefused)
{
    test::AppFolders folders;
    QProcessEnvironment env = ProgramEnvironment(folders);
    env.insert(QStringLiteral("VYRA_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder(folders, "run-first"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VYRA_CLIENT_EXE), {});
    QString seen;
    ASSERT_TRUE(test::WaitForOutput(first, seen,
        QStringLiteral("Single instance: holding ")
            + SingleInstanceName(QStringLiteral("Kestrava"))))
        << seen.toStdString();

    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder(folders, "run-second"));
    env.remove(QStringLiteral("VYRA_TRACE"));
    const test::ProgramRun second = test::RunProgram(QStringLiteral(VYRA_CLIENT_EXE), env);
    ASSERT_TRUE(second.finished) << second.err.toStdString();
    EXPECT_EQ(second.exitCode, CVyraClientApp::kAnotherInstanceExitCode)
        << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(
        QStringLiteral("KEST-Client is being accessed from another location.  Please exit from "
                       "other location or try again later.")))
        << second.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}
#endif
