#pragma once

#include <atomic>

// The playback state record, written by the playback drivers of both NVR families and read by
// the playback dialogs. Any thread.
// g_nPlayState and g_nShownPlayState: 0 none, 1 playing, 2 paused, 3 fast forward, 4 rewind.
// g_nPlayRate: the last rate code asked for (0, 1 to 6 forward, -1 to -6 backward).
// g_nShownSpeed: the speed index shown (0 to 6).
extern std::atomic<int> g_nPlayState;
extern std::atomic<int> g_nPlayRate;
extern std::atomic<int> g_nShownPlayState;
extern std::atomic<int> g_nShownSpeed;
