#pragma once

#include <functional>

// Whether the remote playback program is installed, as the Playback button asks it: the
// start-up's lookup (FindPlaybackProgram) unless a check was installed (tests). UI thread only.
bool IsPlaybackProgramPresent();
// An empty function restores the start-up's lookup.
void SetPlaybackProgramCheck(std::function<bool()> check);
