#pragma once
// The end of the program once its close is confirmed and every file is saved. Whatever it still
// waits for then (a device that never answers, a thread joined on the way out, a window that
// keeps the event loop running) keeps neither the process nor the instance locks that the next
// start asks for.

namespace vyra {

// How long the process may still run once the files are saved.
inline constexpr int kExitGraceMs = 8000;

// VYRA_EXIT_GRACE_MS when it holds a number from 0 to 600000 (unattended runs), else
// kExitGraceMs.
int ExitGraceMs();

// Any thread, once per process (later calls do nothing). Should the process still run graceMs
// from now, standard output and error are flushed and it ends with exit code 0, as a finished
// exit would.
void ArmExitWatchdog(int graceMs);
bool ExitWatchdogArmed();

// UI thread. Ends the application's event loop once the waits running now have returned (the
// outermost loop runs again): a window of the program's own still shown without a parent (a
// busy box, a message) would otherwise keep it running after the main window has gone.
void EndEventLoopAfterTheClose();

// Unattended runs only (VYRA_EXIT_HOLD_AFTER_SAVE=1): the exit then waits, events running, for
// something that never comes, as it would for a device that never answers. Does nothing
// otherwise. UI thread.
void HoldExitForTests();

} // namespace vyra
