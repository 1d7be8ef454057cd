/*
 * Keeps one process-wide record of the main window and its command target. The widget pointer is
 * given out on the UI thread only, while the two atomics let other threads ask for the target or
 * for existence.
 */
#include "platform/ui/MainWindow.h"

#include "platform/core/Waits.h"
#include "platform/ui/Command.h"

#include <QPointer>

#include <atomic>

namespace vyra {

namespace {

QPointer<QWidget> g_mainWindow; // touched on the UI thread only
std::atomic<CommandTarget*> g_mainTarget { nullptr };
std::atomic<bool> g_mainExists { false };
QMetaObject::Connection g_destroyedConnection;

} // namespace

QWidget* MainWindow()
{
    return IsUiThread() ? g_mainWindow.data() : nullptr;
}

bool MainWindowExists()
{
    return g_mainExists.load();
}

CommandTarget* MainCommandTarget()
{
    return g_mainExists.load() ? g_mainTarget.load() : nullptr;
}

void SetMainWindow(QWidget* window, CommandTarget* target)
{
    // Without this, a replaced window that is destroyed later would clear the record of its
    // successor.
    if (g_destroyedConnection)
        QObject::disconnect(g_destroyedConnection);
    g_mainWindow = window;
    g_mainTarget.store(window ? target : nullptr);
    g_mainExists.store(window != nullptr);
    if (window) {
        g_destroyedConnection = QObject::connect(window, &QObject::destroyed, [] {
            g_mainExists.store(false);
            g_mainTarget.store(nullptr);
            g_mainWindow = nullptr;
        });
    }
}

} // namespace vyra
