#include "app/QuitAfterHook.h"

#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace vyra {

int QuitAfterMsFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VYRA_QUIT_AFTER_MS", &ok);
    if (!ok || ms < 0 || ms > 24 * 60 * 60 * 1000)
        return -1;
    return ms;
}

namespace {

void CloseNow(QWidget* w)
{
    Trace(QStringLiteral("VYRA_QUIT_AFTER_MS: closing the main window"));
    MessageBox::SetAutoAnswer(IDYES);
    // What an unattended run measures of the exit: how long the close took, and its longest
    // stretch without events (the window not answering).
    QElapsedTimer closing;
    closing.start();
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout,
        [&longest, &sinceTick] { longest = std::max(longest, sinceTick.restart()); });
    ticks.start(10);
    w->close();
    longest = std::max(longest, sinceTick.elapsed());
    Trace(QStringLiteral("VYRA_QUIT_AFTER_MS: the close took %1 ms, at most %2 ms of it "
                         "without events")
              .arg(closing.elapsed())
              .arg(longest));
}

// Closes once `playing` says so, looking again every 50 ms, or when `left` looks are used up.
void CloseWhenPlaying(QPointer<QWidget> w, std::function<bool()> playing, int left)
{
    if (!w)
        return;
    if (left <= 0 || !playing || playing()) {
        CloseNow(w);
        return;
    }
    QTimer::singleShot(50, w, [w, playing = std::move(playing), left]() mutable {
        CloseWhenPlaying(w, std::move(playing), left - 1);
    });
}

} // namespace

bool ArmQuitAfterHook(QWidget* window, std::function<bool()> playing)
{
    const int ms = QuitAfterMsFromEnvironment();
    if (ms < 0 || !window)
        return false;
    if (qgetenv("VYRA_QUIT_WHEN_PLAYING") != "1")
        playing = {};
    constexpr int kLooks = 2 * 60 * 20; // two minutes of 50 ms looks
    QTimer::singleShot(ms, window,
        [w = QPointer<QWidget>(window), playing]() { CloseWhenPlaying(w, playing, kLooks); });
    return true;
}

} // namespace vyra
