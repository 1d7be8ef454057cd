#pragma once

#include <functional>

// Whether the remote playback program is installed, as the Playback button asks it. The
// program's own lookup is installed at start-up with SetPlaybackProgramCheck; without one the
// program counts as absent. UI thread only.
bool IsPlaybackProgramPresent();
void SetPlaybackProgramCheck(std::function<bool()> check);
