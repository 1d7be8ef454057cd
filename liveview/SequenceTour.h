#pragma once

// The live-view tour through the layouts of one sequence group: which layout shows next and
// when. The frame checks it on every pass of the image pump's timer; a layout stays until more
// than its dwell time in whole seconds has passed on the monotonic clock (a negative dwell
// counts as 0). The tour holds GUIDs only and looks the group and its layouts up at every step:
// a layout removed meanwhile is skipped, a group removed ends the tour.
// User-interface thread only.

#include "platform/core/Clock.h"

#include <QString>

#include <functional>

class CSeqLayoutInfo;
class CSeqManager;

class CSequenceTour {
public:
    enum class StepResult { Shown, Nothing, GroupGone };
    using Display = std::function<void(const QString& layoutGuid, CSeqLayoutInfo* layout)>;

    explicit CSequenceTour(vyra::Clock& clock = vyra::SystemClock())
        : m_clock(&clock)
    {
    }
    void SetClock(vyra::Clock& clock) { m_clock = &clock; }

    // Begins with the group's first layout and shows it. False when the group is missing or
    // has no layout (nothing shown; the tour still counts as started).
    bool Start(const CSeqManager& groups, const QString& groupGuid, const Display& display);
    void Stop();
    bool IsStarted() const { return m_started; }

    // One check of the timer's pass: steps when the dwell has passed.
    StepResult Check(const CSeqManager& groups, const Display& display);
    // Shows the current layout and moves on to the next, wrapping to the first.
    StepResult Step(const CSeqManager& groups, const Display& display);

    QString GroupGUID() const { return m_groupGuid; }
    QString CurrentLayoutGUID() const { return m_currentGuid; }
    QString ShownLayoutGUID() const { return m_shownGuid; }
    int Dwell() const { return m_dwell; }
    int Position() const { return m_position; }

private:
    vyra::Clock* m_clock;
    bool m_started = false;
    QString m_groupGuid;
    QString m_currentGuid; // shown at the next step
    QString m_shownGuid;
    int m_position = 0; // index of m_currentGuid in the group when it was chosen
    int m_dwell = 0;
    uint64_t m_startMs = 0;
};
