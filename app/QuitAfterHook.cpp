#include "app/QuitAfterHook.h"

#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vyra {

int QuitAfterMsFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VYRA_QUIT_AFTER_MS", &ok);
    if (!ok || ms < 0 || ms > 24 * 60 * 60 * 1000)
        return -1;
    return ms;
}

bool ArmQuitAfterHook(QWidget* window)
{
    const int ms = QuitAfterMsFromEnvironment();
    if (ms < 0 || !window)
        return false;
    QTimer::singleShot(ms, window, [w = QPointer<QWidget>(window)] {
        if (!w)
            return;
        Trace(QStringLiteral("VYRA_QUIT_AFTER_MS: closing the main window"));
        MessageBox::SetAutoAnswer(IDYES);
        w->close();
    });
    return true;
}

} // namespace vyra
