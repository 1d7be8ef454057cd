#pragma once
// Runs the real program (Vyra-Client) to its end and keeps what it said on standard error.

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace vyra::test {

struct ProgramRun {
    bool finished = false; // ended by itself, not by a signal
    int exitCode = -1;
    QString err;
};

// How long one run of the program may take before the test gives up on it: a start-save-exit
// takes seconds even under the sanitizers, so a program still running then hangs.
inline constexpr int kProgramDeadlineMs = 60000;

inline ProgramRun RunProgram(const QString& program, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, {});
    ProgramRun run;
    run.finished = process.waitForFinished(kProgramDeadlineMs);
    if (!run.finished) {
        // A report written from a thread at exit can leave the program hanging: keep what it
        // said so the failure shows it.
        process.kill();
        process.waitForFinished();
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Reads a running program's standard error into seen until it holds text; false when the
// program ended first, or had not said it within the deadline (a hung program fails the test
// instead of stalling the run). Waits on the program's words, not on a time.
inline bool WaitForOutput(QProcess& program, QString& seen, const QString& text)
{
    program.setReadChannel(QProcess::StandardError);
    const QDeadlineTimer deadline(kProgramDeadlineMs);
    while (!seen.contains(text)) {
        if (program.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        program.waitForReadyRead(1000);
        seen += QString::fromUtf8(program.readAllStandardError());
    }
    return true;
}

// What a sanitizer writes first when it reports (also from a thread at exit, after which the
// exit code may still be 0).
inline bool HasSanitizerReport(const QString& err)
{
    for (const char* mark :
        { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error: " })
        if (err.contains(QLatin1String(mark)))
            return true;
    return false;
}

} // namespace vyra::test
