#pragma once
// Test hook for unattended start-save-exit runs: with VYRA_QUIT_AFTER_MS=N in the environment
// the main window is closed through its normal close path N ms after it was shown, any exit
// question answered Yes, so the program saves and ends as if the operator had closed it. The
// trace (VYRA_TRACE) then tells how long the close took and its longest stretch without events.
// With VYRA_QUIT_WHEN_PLAYING=1 as well, the close waits after those N ms until some camera
// plays (at most two minutes), so that a run on a loaded machine still ends with live cells.
// UI thread.

#include <functional>

class QWidget;

namespace vyra {

// The delay from the environment: N for VYRA_QUIT_AFTER_MS=N (0 to 24 hours); -1 when unset
// or not such a number.
int QuitAfterMsFromEnvironment();

// Arms the hook for `window` when the environment asks for it; true when armed. `playing`
// tells whether some camera plays (for VYRA_QUIT_WHEN_PLAYING).
bool ArmQuitAfterHook(QWidget* window, std::function<bool()> playing = {});

} // namespace vyra
