#pragma once
// The program's main window, the stand-in of AfxGetMainWnd. The main frame registers itself
// when it is created; the registration ends when the window is destroyed.

#include <QWidget>

namespace vyra {

class CommandTarget;

// The main window on the UI thread; nullptr on any other thread and when there is none.
QWidget* MainWindow();
// Whether a main window exists. Any thread.
bool MainWindowExists();
// The main window's command target, for SendCommand/PostCommand from any thread (those check
// that the target still lives); nullptr when there is none.
CommandTarget* MainCommandTarget();

// UI thread. Registers window (and its command target, usually the same object) as the main
// window; nullptr clears it. Cleared automatically when the window is destroyed.
void SetMainWindow(QWidget* window, CommandTarget* target);

} // namespace vyra
