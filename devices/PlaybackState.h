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

// Where one playback driver keeps its play state (same codes as above). By default that is the
// process-wide record, which the Playback tab and the time search read and write. A playback
// that runs beside them (an instant-playback pop-up) keeps a state of its own, so its controls
// leave the tab's state, speed and rate alone. Any thread.
class CPlayStateRecord {
public:
    // From now on the driver writes and reads a state of its own. Call before the driver is used
    // on another thread.
    void KeepOwn() { m_own = true; }
    bool IsOwn() const { return m_own; }

    std::atomic<int>& PlayState() { return m_own ? m_playState : g_nPlayState; }
    std::atomic<int>& PlayRate() { return m_own ? m_playRate : g_nPlayRate; }
    std::atomic<int>& ShownPlayState() { return m_own ? m_shownPlayState : g_nShownPlayState; }
    std::atomic<int>& ShownSpeed() { return m_own ? m_shownSpeed : g_nShownSpeed; }

private:
    bool m_own = false;
    std::atomic<int> m_playState { 0 };
    std::atomic<int> m_playRate { 0 };
    std::atomic<int> m_shownPlayState { 0 };
    std::atomic<int> m_shownSpeed { 0 };
};
