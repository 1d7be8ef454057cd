#include "liveview/SequenceTour.h"

#include "liveview/SeqManager.h"

bool CSequenceTour::Start(
    const CSeqManager& groups, const QString& groupGuid, const Display& display)
{
    Stop();
    m_started = true;
    m_groupGuid = groupGuid;
    CSeqGroupInfo* group = nullptr;
    if (!groups.FindGroup(groupGuid, &group) || group->GetLayoutCount() == 0)
        return false;
    CSeqLayoutInfo* first = group->Layouts().front().get();
    m_currentGuid = first->GetGUID();
    m_position = 0;
    m_dwell = std::max(0, first->GetTime());
    m_startMs = m_clock->NowMs(); // not an older tour's start while the first layout comes up
    Step(groups, display);
    // Timed from when the layout is up: showing it waits for the old streams to stop.
    m_startMs = m_clock->NowMs();
    return true;
}

void CSequenceTour::Stop()
{
    m_started = false;
    m_groupGuid.clear();
    m_currentGuid.clear();
    m_shownGuid.clear();
    m_position = 0;
    m_dwell = 0;
}

CSequenceTour::StepResult CSequenceTour::Check(const CSeqManager& groups, const Display& display)
{
    if (!m_started || m_currentGuid.isEmpty())
        return StepResult::Nothing;
    const uint64_t elapsed = (m_clock->NowMs() - m_startMs) / 1000;
    if (elapsed <= uint64_t(m_dwell))
        return StepResult::Nothing;
    const StepResult result = Step(groups, display);
    // The dwell counts from when the layout is up, not from before the stop wait.
    m_startMs = m_clock->NowMs();
    return result;
}

CSequenceTour::StepResult CSequenceTour::Step(const CSeqManager& groups, const Display& display)
{
    if (m_groupGuid.isEmpty() || m_currentGuid.isEmpty())
        return StepResult::Nothing;
    CSeqGroupInfo* group = nullptr;
    if (!groups.FindGroup(m_groupGuid, &group))
        return StepResult::GroupGone;
    const auto& layouts = group->Layouts();
    if (layouts.empty())
        return StepResult::Nothing;
    int index = -1;
    for (size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i]->GetGUID() == m_currentGuid) {
            index = int(i);
            break;
        }
    }
    if (index < 0) // removed: the layout that took its place comes instead
        index = m_position < int(layouts.size()) ? m_position : 0;
    CSeqLayoutInfo* layout = layouts[size_t(index)].get();
    m_shownGuid = layout->GetGUID();
    m_dwell = std::max(0, layout->GetTime());
    if (display)
        display(m_shownGuid, layout);
    // The display may have changed the groups; look again before moving on.
    if (!groups.FindGroup(m_groupGuid, &group) || group->Layouts().empty())
        return StepResult::Shown;
    const auto& now = group->Layouts();
    int shownAt = 0;
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i]->GetGUID() == m_shownGuid)
            shownAt = int(i);
    m_position = (shownAt + 1) % int(now.size());
    m_currentGuid = now[size_t(m_position)]->GetGUID();
    return StepResult::Shown;
}
