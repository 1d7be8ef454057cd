#include "app/ExitWatchdog.h"

#include "platform/core/Trace.h"
#include "platform/core/Waits.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace vyra {

namespace {

std::atomic<bool> g_armed { false };

} // namespace

int ExitGraceMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VYRA_EXIT_GRACE_MS", &ok);
    return ok && ms >= 0 && ms <= 600000 ? ms : kExitGraceMs;
}

void ArmExitWatchdog(int graceMs)
{
    if (g_armed.exchange(true))
        return;
    Trace(QStringLiteral("Exit: the files are saved; the process ends within %1 ms").arg(graceMs));
    // Detached, and touching nothing but the standard streams: it may fire while the statics
    // are being destroyed by a finishing exit.
    std::thread([graceMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(graceMs));
        if (TraceEnabled()) {
            static const char line[] = "Exit: still running after the save; ending now\n";
            (void)!::write(STDERR_FILENO, line, sizeof line - 1);
        }
        std::fflush(nullptr);
        ::_exit(0);
    }).detach();
}

bool ExitWatchdogArmed()
{
    return g_armed.load();
}

void EndEventLoopAfterTheClose()
{
    // Inside a wait the loop that ends must be the outermost one, not the wait's own.
    constexpr int kLookAgainMs = 20;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (QThread::currentThread()->loopLevel() > 1) {
            QTimer::singleShot(kLookAgainMs, QCoreApplication::instance(),
                [] { EndEventLoopAfterTheClose(); });
            return;
        }
        QCoreApplication::exit(0);
    });
}

void HoldExitForTests()
{
    if (qgetenv("VYRA_EXIT_HOLD_AFTER_SAVE") != "1")
        return;
    Trace(QStringLiteral("Exit: held after the save"));
    WaitPumping([] { return false; }, -1);
}

} // namespace vyra
